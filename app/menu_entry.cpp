#include "app/menu_entry.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "payload/path_hash.h"
#include "platform/desktop_entry.h"
#include "platform/partial_file.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;

std::uint32_t BigEndian32(ByteView bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

void WriteWholeFile(const fs::path& path, ByteView content) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) {
    throw std::runtime_error("cannot create " + platform::PathToUtf8(path.parent_path()) + ": " +
                             error.message());
  }
  platform::PartialFile file(platform::PathToUtf8(path));
  file.stream().Write(content.data(), content.size());
  file.Commit();
}

bool RemoveFile(const fs::path& path) {
  std::error_code error;
  const bool removed = fs::remove(path, error);
  if (error) {
    throw std::runtime_error("cannot remove " + platform::PathToUtf8(path) + ": " +
                             error.message());
  }
  return removed;
}

}  // namespace

std::string MenuEntryId(const std::string& executable_path) {
  return "velumbra-app-" + PathHash(executable_path);
}

std::string UserDataHome() {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (auto xdg = platform::GetEnvironmentVariableUtf8("XDG_DATA_HOME");
      xdg && xdg->starts_with('/'))
    return *xdg;
  if (auto home = platform::GetEnvironmentVariableUtf8("HOME"); home && home->starts_with('/'))
    return *home + "/.local/share";
  throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PngSize(ByteView png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr std::uint8_t kHeader[] = {'I', 'H', 'D', 'R'};
  if (png.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()) ||
      !std::equal(std::begin(kHeader), std::end(kHeader), png.begin() + 12)) {
    return std::nullopt;
  }
  return std::make_pair(BigEndian32(png, 16), BigEndian32(png, 20));
}

std::string InstallMenuEntry(const MenuEntry& entry, const std::string& data_home) {
  const fs::path home = platform::PathFromUtf8(data_home);
  std::string icon_name;
  if (const auto size = PngSize(entry.icon_png)) {
    const std::string folder = std::to_string(size->first) + "x" + std::to_string(size->second);
    WriteWholeFile(home / "icons" / "hicolor" / folder / "apps" / (entry.id + ".png"),
                   entry.icon_png);
    icon_name = entry.id;
  }
  const fs::path path = home / "applications" / (entry.id + ".desktop");
  const std::string text = platform::MenuDesktopEntry(entry.name, entry.command, icon_name);
  WriteWholeFile(path, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return platform::PathToUtf8(path);
}

bool RemoveMenuEntry(const std::string& id, const std::string& data_home) {
  const fs::path home = platform::PathFromUtf8(data_home);
  bool removed = RemoveFile(home / "applications" / (id + ".desktop"));
  std::error_code error;
  for (fs::directory_iterator size(home / "icons" / "hicolor", error);
       !error && size != fs::directory_iterator(); size.increment(error)) {
    removed = RemoveFile(size->path() / "apps" / (id + ".png")) || removed;
  }
  return removed;
}

}  // namespace velumbra
