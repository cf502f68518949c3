#include "app/exit_password_rules.h"

#include <algorithm>
#include <cstddef>

namespace velumbra {
namespace {

// Bytes of 32 or below are exactly the UTF-16 units of 32 or below: every byte of a
// multi-byte UTF-8 sequence is 0x80 or more.
bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

bool ExitPasswordOkEnabled(std::string_view entered_text) {
  return std::any_of(entered_text.begin(), entered_text.end(),
                     [](char c) { return !IsTrimmedByte(c); });
}

bool ExitPasswordMatches(std::string_view entered_text, std::string_view exit_password) {
  // Walk the longer text in full and fold every difference into one value, so neither the
  // first differing byte nor a length mismatch ends the loop early.
  const std::size_t length = std::max(entered_text.size(), exit_password.size());
  unsigned difference = entered_text.size() == exit_password.size() ? 0u : 1u;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char a =
        i < entered_text.size() ? static_cast<unsigned char>(entered_text[i]) : 0;
    const unsigned char b =
        i < exit_password.size() ? static_cast<unsigned char>(exit_password[i]) : 0;
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0;
}

}  // namespace velumbra
