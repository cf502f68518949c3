// Text from a package shown on a terminal: names and values come from whoever built the
// package, so control characters must not reach the terminal as such.
#pragma once

#include <string>
#include <string_view>

namespace velumbra::packer {

// Control characters (below 0x20 and 0x7F) as "\xNN" and backslashes doubled, so escape
// sequences can't act and CR or LF can't start a forged line; other bytes (UTF-8) unchanged.
std::string EscapedForTerminal(std::string_view text);

}  // namespace velumbra::packer
