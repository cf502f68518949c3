// Values given to the packer's flags, read strictly: the whole word, nothing guessed.
#pragma once

#include <cstdint>
#include <string>

namespace velumbra::packer {

// Reads `text`, the value of "--`flag`", as a number from `least` to `most`. Throws PackError
// naming the flag for anything else: a sign, blanks, letters after the digits, a value out of
// range.
std::uint64_t ParseNumberOption(const std::string& flag, const std::string& text,
                                std::uint64_t least, std::uint64_t most);

// Reads "yes" or "no". Throws PackError naming the flag for anything else.
bool ParseYesNoOption(const std::string& flag, const std::string& text);

}  // namespace velumbra::packer
