#include <glib.h>

#include <memory>
#include <stdexcept>

#include "platform/ini_file.h"

// GLib's key files read and write the same [section] key=value layout as Windows INI files.

namespace velumbra::platform {

namespace {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

KeyFilePtr LoadKeyFile(const std::string& path, ErrorPtr& error) {
  KeyFilePtr file(g_key_file_new());
  GError* raw_error = nullptr;
  if (!g_key_file_load_from_file(
          file.get(), path.c_str(),
          static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
          &raw_error)) {
    error.reset(raw_error);
    return nullptr;
  }
  return file;
}

}  // namespace

std::optional<std::int32_t> ReadIniInteger(const std::string& path, const std::string& section,
                                           const std::string& key) {
  ErrorPtr error;
  const KeyFilePtr file = LoadKeyFile(path, error);
  if (!file) return std::nullopt;
  std::unique_ptr<gchar, decltype(&g_free)> value(
      g_key_file_get_value(file.get(), section.c_str(), key.c_str(), nullptr), &g_free);
  if (!value) return std::nullopt;
  return ParseIniInteger(value.get());
}

void WriteIniIntegers(const std::string& path, const std::string& section,
                      const std::vector<std::pair<std::string, std::int32_t>>& values) {
  ErrorPtr error;
  KeyFilePtr file = LoadKeyFile(path, error);
  // A file that is missing or not in key-file form is started afresh: the values must land.
  if (!file) file.reset(g_key_file_new());
  for (const auto& [key, value] : values) {
    g_key_file_set_integer(file.get(), section.c_str(), key.c_str(), value);
  }
  GError* raw_error = nullptr;
  // Written to a temporary file and renamed, so a failed write leaves the old file whole.
  if (!g_key_file_save_to_file(file.get(), path.c_str(), &raw_error)) {
    error.reset(raw_error);
    throw std::runtime_error(error->message);
  }
}

}  // namespace velumbra::platform
