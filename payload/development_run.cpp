/*
 * Builds and reads the two development switches. DevelopmentRunFor accepts a run only when both
 * switches carry a value and the executable has no valid payload footer.
 */
#include "payload/development_run.h"

#include "payload/payload_footer.h"
#include "platform/file_stream.h"

namespace velumbra {

std::vector<std::string> DevelopmentArguments(const DevelopmentRun& run) {
  return {std::string(kDevelopmentContentSwitch) + run.content_folder,
          std::string(kDevelopmentOptionsSwitch) + run.options_path};
}

std::optional<DevelopmentRun> DevelopmentRunFromArguments(
    const std::vector<std::string>& arguments) {
  DevelopmentRun run;
  for (const std::string& argument : arguments) {
    // A later copy of a switch overrides an earlier one, and an empty value leaves its field
    // empty, which makes the check below refuse the run.
    if (argument.starts_with(kDevelopmentContentSwitch))
      run.content_folder = argument.substr(kDevelopmentContentSwitch.size());
    if (argument.starts_with(kDevelopmentOptionsSwitch))
      run.options_path = argument.substr(kDevelopmentOptionsSwitch.size());
  }
  if (run.content_folder.empty() || run.options_path.empty()) return std::nullopt;
  return run;
}

bool CarriesPayload(const std::string& executable_path) {
  try {
    platform::FileStream file(executable_path, platform::FileAccess::kRead,
                              platform::FileCreation::kOpenExisting,
                              platform::kShareRead | platform::kShareWrite);
    return FindValidPayloadFooter(file).has_value();
  } catch (...) {
    // Any failure to open or read counts as carrying a payload, so a file that cannot be checked
    // still ignores the switches.
    return true;
  }
}

std::optional<DevelopmentRun> DevelopmentRunFor(const std::string& executable_path,
                                                const std::vector<std::string>& arguments) {
  std::optional<DevelopmentRun> run = DevelopmentRunFromArguments(arguments);
  if (!run || CarriesPayload(executable_path)) return std::nullopt;
  return run;
}

}  // namespace velumbra
