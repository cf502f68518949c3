// Builds a packaged executable: shell + sealed configuration + encrypted content archive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/packer/vendor_brand.h"

namespace velumbra::packer {

struct PackRequest {
  std::string shell_path;
  std::string content_folder;
  std::string options_path;
  std::string output_path;
  // The vendor's update key (a PEM public key file); required when EX_Create_Update is on.
  std::string update_key_path;
  // Packs despite problems in the options file (unknown keys, wrong types, values out of
  // range), as files written for other versions need; the problems become warnings.
  bool allow_unknown = false;
  // Stamped as EX_BuildTime when the file leaves it out (an OLE Automation date); the
  // packing time when unset.
  std::optional<double> build_time;
  // The vendor's icon and version texts.
  BrandFlags brand;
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

struct PackOutcome {
  // With allow_unknown, the problems of the options file.
  std::vector<std::string> warnings;
  // The shell was signed; its signature was left out of the package.
  bool signature_removed = false;
};

// Throws PackError with a message for the user, one line per problem of the options file.
// The output appears only when complete.
PackOutcome PackApplication(const PackRequest& request, const ProgressSink& progress);

}  // namespace velumbra::packer
