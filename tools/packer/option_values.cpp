#include "tools/packer/option_values.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "tools/packer/pack_errors.h"

namespace velumbra::packer {

std::uint64_t ParseNumberOption(const std::string& flag, const std::string& text,
                                std::uint64_t least, std::uint64_t most) {
  const std::string range = std::to_string(least) + " to " + std::to_string(most);
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end || error == std::errc::invalid_argument) {
    const bool bounded = least > 0 || most < std::numeric_limits<std::uint64_t>::max();
    throw PackError("--" + flag + " takes a number" + (bounded ? " (" + range + ")" : "") +
                    ", not \"" + text + "\"");
  }
  if (error == std::errc::result_out_of_range || value < least || value > most) {
    throw PackError("--" + flag + " takes " + range + ", not " + text);
  }
  return value;
}

bool ParseYesNoOption(const std::string& flag, const std::string& text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  throw PackError("--" + flag + " takes yes or no, not \"" + text + "\"");
}

}  // namespace velumbra::packer
