// Checks an options file against the option table before it is packed: every problem a
// vendor would otherwise find only by running the package, each with its line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra::packer {

struct OptionProblem {
  std::size_t line = 0;
  std::string key;
  std::string text;

  bool operator==(const OptionProblem&) const = default;
};

// Unknown keys (with the nearest known key), values of the wrong type, numbers out of range,
// names not among the allowed ones, hotkey text that names no key, keys named twice. The
// text must be a valid JSON object; "$schema" is the editor's and is not checked.
std::vector<OptionProblem> CheckOptionsText(std::string_view json_object);

// "FILE:LINE: KEY: TEXT", control characters of the key escaped.
std::string ProblemLine(std::string_view file, const OptionProblem& problem);

// The known key nearest to `key` when one is close enough to be a misspelling; empty
// otherwise.
std::string NearestKnownKey(std::string_view key);

}  // namespace velumbra::packer
