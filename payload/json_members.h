// The top-level members of a JSON object, reduced to what the option loader converts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velumbra {

struct JsonMemberValue {
  enum class Kind { kOther, kBoolean, kString, kNumber };
  Kind kind = Kind::kOther;  // kOther: null, object or array
  bool boolean = false;
  std::string text;  // kString: the unescaped value; kNumber: the number as written
  double number = 0.0;
};

// Maps each member name of the top-level object to the value of its first occurrence;
// later duplicates are ignored, names compare exactly. Members of nested objects don't
// count. Returns nullopt for empty text, a syntax error or a top-level non-object.
std::optional<std::map<std::string, JsonMemberValue>> ReadTopLevelMembers(
    std::string_view json_text);

}  // namespace velumbra
