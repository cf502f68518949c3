// Text rules that touch only the ASCII letters A to Z, as the archive names, media types, host
// names and resource names of the shell compare them. Bytes of multi-byte UTF-8 sequences are
// all >= 0x80 and pass unchanged, so UTF-8 text stays valid.
#pragma once

#include <string>
#include <string_view>

namespace velumbra {

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Equal when the texts differ at most in the case of the letters A to Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` with every occurrence of `piece` removed, left to right; an empty piece removes
// nothing.
std::string RemoveAll(std::string_view text, std::string_view piece);

}  // namespace velumbra
