#include "tools/packer/content_folder.h"

#include <algorithm>
#include <system_error>

#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

namespace fs = std::filesystem;

struct ContentWalk {
  fs::path real_root;
  std::vector<fs::path> open_folders;  // real paths of the folders being walked, root first
  std::vector<ContentFile> files;
  std::vector<std::string>* skipped;
};

bool IsInside(const fs::path& real, const fs::path& real_root) {
  const auto [root_end, ignored] =
      std::mismatch(real_root.begin(), real_root.end(), real.begin(), real.end());
  return root_end == real_root.end();
}

std::string KindOf(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "not a regular file";
  }
}

void Skip(ContentWalk& walk, const std::string& name, const std::string& why) {
  if (walk.skipped) walk.skipped->push_back("skipped " + name + ": " + why);
}

void WalkFolder(ContentWalk& walk, const fs::path& folder, const fs::path& relative);

// One directory entry: a file joins the list, a folder is walked, a link is followed only
// while it stays inside the content folder.
void TakeEntry(ContentWalk& walk, const fs::path& path, const fs::path& relative) {
  const std::string name = platform::PathToUtf8(relative.generic_u8string());
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (error) throw PackError("cannot read " + name + ": " + error.message());
  const bool link = fs::is_symlink(status);
  fs::path real = path;  // a plain file is where its folder is: inside
  if (link || fs::is_directory(status)) {
    real = fs::canonical(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) {
      throw PackError("content link " + name + " leads into a loop");
    }
    if (error) {
      if (!link) throw PackError("cannot read " + name + ": " + error.message());
      Skip(walk, name, "a link to nothing (" + error.message() + ")");
      return;
    }
    // A folder that is no link may still lead elsewhere (a Windows junction).
    if (!IsInside(real, walk.real_root)) {
      throw PackError("content link " + name + " leads out of the content folder, to " +
                      platform::PathToUtf8(real));
    }
    if (link) status = fs::status(real, error);
  }
  if (fs::is_directory(status)) {
    if (std::find(walk.open_folders.begin(), walk.open_folders.end(), real) !=
        walk.open_folders.end()) {
      throw PackError("content link " + name + " leads into a loop (a folder it is in)");
    }
    walk.open_folders.push_back(real);
    WalkFolder(walk, path, relative);
    walk.open_folders.pop_back();
  } else if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(real, error);
    if (error) throw PackError("cannot read " + name + ": " + error.message());
    walk.files.push_back({name, path, static_cast<std::uint64_t>(size)});
  } else {
    Skip(walk, name, KindOf(status));
  }
}

void WalkFolder(ContentWalk& walk, const fs::path& folder, const fs::path& relative) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    TakeEntry(walk, it->path(), relative / it->path().filename());
  }
  if (error) {
    throw PackError("cannot read content folder " + platform::PathToUtf8(folder) + ": " +
                    error.message());
  }
}

}  // namespace

std::vector<ContentFile> ListContentFolder(const std::string& utf8_folder,
                                           std::vector<std::string>* skipped) {
  const fs::path root = platform::PathFromUtf8(utf8_folder);
  std::error_code error;
  if (!fs::is_directory(root, error)) throw PackError("content folder not found: " + utf8_folder);
  ContentWalk walk{fs::canonical(root, error), {}, {}, skipped};
  if (error) throw PackError("cannot read content folder " + utf8_folder + ": " + error.message());
  walk.open_folders.push_back(walk.real_root);
  WalkFolder(walk, root, {});
  if (walk.files.empty()) throw PackError("content folder holds no file: " + utf8_folder);
  std::sort(walk.files.begin(), walk.files.end(),
            [](const ContentFile& a, const ContentFile& b) { return a.entry_name < b.entry_name; });
  return walk.files;
}

}  // namespace velumbra::packer
