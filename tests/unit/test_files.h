// Whole-file reads and writes and byte slices for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bytes.h"
#include "platform/file_stream.h"

namespace velumbra::testing {

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  platform::FileStream file(path, platform::FileAccess::kWrite,
                            platform::FileCreation::kCreateAlways, platform::kShareNone);
  file.Write(bytes.data(), bytes.size());
}

// A text file at `path`, its missing folders made first.
inline void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline Bytes ReadFile(const std::string& path) {
  platform::FileStream file(path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  return platform::ReadAll(file);
}

inline Bytes Slice(const Bytes& bytes, std::uint64_t first, std::uint64_t length) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(first),
               bytes.begin() + static_cast<std::ptrdiff_t>(first + length));
}

}  // namespace velumbra::testing
