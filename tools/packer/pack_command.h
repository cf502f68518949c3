// Builds a packaged executable: shell + sealed configuration + encrypted content archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velumbra::packer {

struct PackRequest {
  std::string shell_path;
  std::string content_folder;
  std::string options_path;
  std::string output_path;
  // The vendor's update key (a PEM public key file); required when EX_Create_Update is on.
  std::string update_key_path;
};

struct PackProgress {
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
};

using ProgressSink = std::function<void(const PackProgress&)>;

// Options files beyond this are refused before they are read.
inline constexpr std::uintmax_t kMaxOptionsFileSize = 64 * 1024 * 1024;

// Throws PackError with a message for the user. The output appears only when complete.
void PackApplication(const PackRequest& request, const ProgressSink& progress);

}  // namespace velumbra::packer
