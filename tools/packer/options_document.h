// The options file a vendor writes, turned into the sealed text the shell reads.
#pragma once

#include <string>
#include <string_view>

namespace velumbra::packer {

// Checks that the text is a JSON object and writes every non-ASCII character as a \u
// escape (surrogate pairs above U+FFFF), so the document survives any ANSI code page.
// Everything else stays byte for byte: member order, duplicates, number text. A leading
// UTF-8 byte order mark is dropped. Throws PackError when the text is not a JSON object.
std::string PrepareOptionsForSealing(std::string_view json_text);

// The prepared document with the member "EX_Update_PublicKey" put first, so it is the one
// the shell reads even when the vendor's file names it too.
std::string WithUpdateKeyMember(std::string_view prepared_json, const std::string& key_text);

// The prepared document sealed with the shell's configuration key and IV. Throws
// PackError when it does not fit into the room the shell reserves for it.
std::string SealOptionsDocument(std::string_view json_text);

}  // namespace velumbra::packer
