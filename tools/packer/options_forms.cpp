#include "tools/packer/options_forms.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/hotkey_text.h"
#include "tools/packer/json_member_spans.h"

namespace velumbra::packer {
namespace {

constexpr std::string_view kHotKeyKey = "EX_Hotkey";
constexpr std::string_view kBuildTimeKey = "EX_BuildTime";

// Nine decimals keep the millisecond (a day has 86,400,000 of them).
std::string OleDateText(double ole_date) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9f", ole_date);
  return text;
}

// The shell reads the first member of a name; later ones are left as written.
const JsonMemberSpan* FirstNamed(const std::vector<JsonMemberSpan>& members, std::string_view key) {
  const auto found = std::find_if(members.begin(), members.end(),
                                  [&](const JsonMemberSpan& member) { return member.key == key; });
  return found == members.end() ? nullptr : &*found;
}

// Hotkey text that names no key stays text: the shell reads it as 0, no hotkey.
std::string WithHotKeyCode(std::string_view json_object, const JsonMemberSpan& hotkey) {
  const std::string_view written =
      json_object.substr(hotkey.value_begin, hotkey.value_end - hotkey.value_begin);
  const nlohmann::json value = nlohmann::json::parse(written);
  if (!value.is_string()) return std::string(json_object);
  const auto code = ParseHotKeyText(value.get<std::string>());
  if (!code) return std::string(json_object);
  return std::string(json_object.substr(0, hotkey.value_begin)) + std::to_string(*code) +
         std::string(json_object.substr(hotkey.value_end));
}

std::string WithBuildTimeFirst(std::string_view json_object, double packing_time,
                               bool empty_object) {
  const auto open = json_object.find('{');
  std::string out(json_object.substr(0, open + 1));
  out += "\"" + std::string(kBuildTimeKey) + "\":" + OleDateText(packing_time);
  if (!empty_object) out += ",";
  out += json_object.substr(open + 1);
  return out;
}

}  // namespace

std::string WithStoredForms(std::string_view json_object, double packing_time) {
  const std::vector<JsonMemberSpan> members = TopLevelMemberSpans(json_object);
  std::string out(json_object);
  if (const JsonMemberSpan* hotkey = FirstNamed(members, kHotKeyKey)) {
    out = WithHotKeyCode(json_object, *hotkey);
  }
  if (FirstNamed(members, kBuildTimeKey) == nullptr) {
    out = WithBuildTimeFirst(out, packing_time, members.empty());
  }
  return out;
}

}  // namespace velumbra::packer
