// The development run: `velumbra-pack dev` starts an unpacked shell on a content folder and an
// options document with two switches. A packaged application never takes them: its own
// payload decides what it shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra {

inline constexpr std::string_view kDevelopmentContentSwitch = "--velumbra-dev-content=";
inline constexpr std::string_view kDevelopmentOptionsSwitch = "--velumbra-dev-options=";

struct DevelopmentRun {
  std::string content_folder;  // UTF-8, served in place of the archive
  std::string options_path;    // the options document as the packer prepared it

  bool operator==(const DevelopmentRun&) const = default;
};

// The two switches for `run`, as the packer passes them.
std::vector<std::string> DevelopmentArguments(const DevelopmentRun& run);

// The run the arguments ask for: nothing unless both switches are there with a value.
std::optional<DevelopmentRun> DevelopmentRunFromArguments(
    const std::vector<std::string>& arguments);

// True when the executable at `path` carries a content payload (a packaged application), so
// that it must ignore the development switches. An unreadable file counts as packaged.
bool CarriesPayload(const std::string& executable_path);

// What the shell takes from its arguments: the development run they ask for, only when the
// executable carries no payload.
std::optional<DevelopmentRun> DevelopmentRunFor(const std::string& executable_path,
                                                const std::vector<std::string>& arguments);

}  // namespace velumbra
