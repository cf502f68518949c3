// Where each top-level member of a JSON object sits in its text, for messages that name a
// line and for rewriting one value in place while every other byte stays as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra::packer {

struct JsonMemberSpan {
  std::string key;       // unescaped
  std::size_t line = 0;  // of the key, counting from 1
  std::size_t value_begin = 0;
  std::size_t value_end = 0;  // one past the value's last byte
};

// The members in the order written, duplicates included. The text must be a valid JSON
// object (checked before); throws PackError when it is not.
std::vector<JsonMemberSpan> TopLevelMemberSpans(std::string_view json_object);

}  // namespace velumbra::packer
