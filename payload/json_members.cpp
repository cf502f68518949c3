/*
 * Collects the members of a top-level JSON object with a SAX parse, building no tree. Each
 * top-level key maps to a JsonMemberValue with its kind, text, number and boolean. A nested object
 * or array is recorded only as a default value, and its content is skipped by counting depth. A
 * failed parse or a root that is not an object yields nullopt.
 */
#include "payload/json_members.h"

#include <nlohmann/json.hpp>

namespace velumbra {
namespace {

using Json = nlohmann::json;

// The lexer writes the locale's decimal point into the number text; JSON only knows '.'.
std::string NumberTextAsWritten(std::string text) {
  for (char& c : text) {
    const bool json_number_char =
        (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E';
    // Any character other than digits, signs and exponent letters is taken as the decimal point;
    // for example, "1,5e3" becomes "1.5e3".
    if (!json_number_char) c = '.';
  }
  return text;
}

JsonMemberValue MakeValue(JsonMemberValue::Kind kind, std::string text = {}, double number = 0.0,
                          bool boolean = false) {
  JsonMemberValue value;
  value.kind = kind;
  value.text = std::move(text);
  value.number = number;
  value.boolean = boolean;
  return value;
}

class TopLevelMemberCollector : public nlohmann::json_sax<Json> {
 public:
  std::map<std::string, JsonMemberValue>& members() { return members_; }

  bool null() override { return Scalar({}); }
  bool boolean(bool value) override {
    return Scalar(MakeValue(JsonMemberValue::Kind::kBoolean, {}, 0.0, value));
  }
  // Non-negative integers arrive here, so the text is the plain decimal form.
  bool number_unsigned(number_unsigned_t value) override {
    return Number(std::to_string(value), static_cast<double>(value));
  }
  // Only negative integers and "-0" arrive here; the sign of zero is in the text only.
  bool number_integer(number_integer_t value) override {
    return Number(value == 0 ? "-0" : std::to_string(value), static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t& text) override {
    return Number(NumberTextAsWritten(text), value);
  }
  bool string(string_t& value) override {
    return Scalar(MakeValue(JsonMemberValue::Kind::kString, std::move(value)));
  }
  bool binary(binary_t&) override { return Scalar({}); }

  bool start_object(std::size_t) override { return Open(/*is_object=*/true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(/*is_object=*/false); }
  bool end_array() override { return Close(); }

  bool key(string_t& name) override {
    // Only keys of the top-level object are kept, so pending_key_ always names the member whose
    // value comes next at depth 1.
    if (depth_ == 1) pending_key_ = std::move(name);
    return true;
  }

  // Returning false ends the parse, so malformed text gives nullopt rather than a partial map.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Number(std::string text, double value) {
    return Scalar(MakeValue(JsonMemberValue::Kind::kNumber, std::move(text), value));
  }

  // A value at depth 0 is a top-level scalar: not an object, stop at once.
  bool Scalar(JsonMemberValue value) {
    if (depth_ == 0) return false;
    // try_emplace keeps the first of duplicate keys: {"a":1,"a":2} yields a with number 1.
    if (depth_ == 1) members_.try_emplace(std::move(pending_key_), std::move(value));
    return true;
  }

  bool Open(bool is_object) {
    // A root array stops the parse; a nested container gets a default member, and its content is
    // ignored while depth_ exceeds 1.
    if (depth_ == 0 && !is_object) return false;
    if (depth_ == 1) members_.try_emplace(std::move(pending_key_), JsonMemberValue{});
    ++depth_;
    return true;
  }

  bool Close() {
    --depth_;
    return true;
  }

  std::map<std::string, JsonMemberValue> members_;
  std::string pending_key_;
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<std::map<std::string, JsonMemberValue>> ReadTopLevelMembers(
    std::string_view json_text) {
  TopLevelMemberCollector collector;
  // sax_parse fails when a callback returns false, which includes a top-level scalar; "{}" gives
  // an empty map.
  if (!Json::sax_parse(json_text.begin(), json_text.end(), &collector)) return std::nullopt;
  return std::move(collector.members());
}

}  // namespace velumbra
