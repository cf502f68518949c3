// UTF-8 and UTF-16 for the texts of Windows resources (version values, resource names).
#pragma once

#include <string>
#include <string_view>

namespace velumbra::packer {

// Throws PackError for text that is not UTF-8.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace velumbra::packer
