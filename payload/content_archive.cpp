#include "payload/content_archive.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "payload/extract_payload.h"
#include "payload/path_hash.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using platform::PathFromUtf8;
using platform::PathToUtf8;

std::string Join(const std::string& folder, const std::string& name) {
  return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(name));
}

// A name no other running copy picks for its own temporary archive.
std::string TemporaryNameBeside(const std::string& path) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return path + "." + std::to_string(generator()) + ".tmp";
}

bool SameContent(const std::string& a, const std::string& b) {
  using platform::FileAccess;
  using platform::FileCreation;
  constexpr unsigned kShare = platform::kShareRead | platform::kShareWrite | platform::kShareDelete;
  platform::FileStream first(a, FileAccess::kRead, FileCreation::kOpenExisting, kShare);
  platform::FileStream second(b, FileAccess::kRead, FileCreation::kOpenExisting, kShare);
  if (first.Size() != second.Size()) return false;
  std::vector<std::uint8_t> left(kPayloadCopyChunk), right(kPayloadCopyChunk);
  for (;;) {
    const std::size_t got = first.Read(left.data(), left.size());
    if (got == 0) return true;
    second.ReadExact(right.data(), got);
    if (std::memcmp(left.data(), right.data(), got) != 0) return false;
  }
}

}  // namespace

std::string ExecutableFolderText(const std::string& executable_path) {
  const auto separator =
      executable_path.find_last_of(static_cast<char>(fs::path::preferred_separator));
  if (separator == std::string::npos) return {};
  return executable_path.substr(0, separator + 1);
}

std::string AppDataFolderFor(const std::string& appdata_root, const std::string& executable_path) {
  return Join(appdata_root, PathHash(ExecutableFolderText(executable_path)));
}

std::string ContentArchivePathFor(const std::string& data_folder) {
  return Join(Join(data_folder, "temp"), "UI.zip");
}

bool ReplaceContentArchive(const std::string& executable_path, const std::string& archive_path,
                           std::string& message) {
  const std::string temporary = TemporaryNameBeside(archive_path);
  if (!ExtractPayload(executable_path, temporary, message)) return false;
  std::error_code error;
  try {
    if (fs::exists(PathFromUtf8(archive_path), error) && SameContent(temporary, archive_path)) {
      fs::remove(PathFromUtf8(temporary), error);
      return true;
    }
  } catch (const std::exception&) {
    // Unreadable old archive: replace it.
  }
  fs::rename(PathFromUtf8(temporary), PathFromUtf8(archive_path), error);
  if (error) {
    message = error.message();
    fs::remove(PathFromUtf8(temporary), error);
    return false;
  }
  return true;
}

bool ExtractUIZip(bool url_mode, const std::string& executable_path,
                  const std::string& archive_path, std::string& message) {
  message.clear();
  if (url_mode) return false;
  try {
    std::error_code ignored;  // a folder that cannot be made fails the copy with its reason
    fs::create_directories(PathFromUtf8(archive_path).parent_path(), ignored);
    return ReplaceContentArchive(executable_path, archive_path, message);
  } catch (const std::exception& failure) {
    message = failure.what();
    return false;
  }
}

}  // namespace velumbra
