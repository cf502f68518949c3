#include "tools/packer/options_check.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/hotkey_code.h"
#include "app/hotkey_text.h"
#include "payload/ascii_text.h"
#include "payload/option_table.h"
#include "tools/packer/json_member_spans.h"
#include "tools/packer/terminal_text.h"

namespace velumbra::packer {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kSchemaKey = "$schema";

std::string KindOfValue(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_null()) return "null";
  if (value.is_string()) return "the text " + value.dump();
  if (value.is_number()) return value.dump();
  return value.is_array() ? "an array" : "an object";
}

std::string RangeText(const OptionEntry& option) {
  return std::to_string(*option.minimum) + " to " + std::to_string(*option.maximum);
}

std::optional<std::string> OutOfRange(const OptionEntry& option, double value,
                                      std::string_view written) {
  if (!option.minimum || !option.maximum) return std::nullopt;
  const bool inside = value >= static_cast<double>(*option.minimum) &&
                      value <= static_cast<double>(*option.maximum);
  if (inside) return std::nullopt;
  return std::string(written) + " is out of range: " + RangeText(option);
}

// Only an integer as the loader takes it: digits with an optional minus sign, within 32 bits.
std::optional<std::string> CheckInteger(const OptionEntry& option, const Json& value,
                                        std::string_view written) {
  const bool plain_integer =
      value.is_number_integer() && written.find_first_of(".eE") == std::string_view::npos;
  if (!plain_integer) return "takes a whole number, not " + KindOfValue(value);
  std::int64_t number = 0;
  const auto [end, error] =
      std::from_chars(written.data(), written.data() + written.size(), number);
  if (error != std::errc{} || end != written.data() + written.size()) {
    return std::string(written) + " is out of range: " + RangeText(option);
  }
  return OutOfRange(option, static_cast<double>(number), written);
}

std::optional<std::string> CheckHotKey(const OptionEntry& option, const Json& value,
                                       std::string_view written) {
  if (value.is_string()) {
    if (ParseHotKeyText(value.get<std::string>())) return std::nullopt;
    return value.dump() +
           " names no key: write modifiers (Ctrl, Alt, Shift, Win) and one key joined by "
           "\"+\", such as \"Ctrl+Alt+H\"";
  }
  if (!value.is_number()) {
    return "takes a hotkey such as \"Ctrl+Alt+H\" or its code, not " + KindOfValue(value);
  }
  if (auto problem = CheckInteger(option, value, written)) return problem;
  const auto code = value.get<std::int64_t>();
  const auto unsigned_code = static_cast<std::uint32_t>(code);
  const bool usable = code == 0 || (SignificantHotKeyBits(unsigned_code) == unsigned_code &&
                                    (unsigned_code & kHotKeyCodeVirtualKeyMask) != 0);
  if (usable) return std::nullopt;
  return std::string(written) + " is no hotkey code: the key in bits 0-7, Shift 0x2000, " +
         "Ctrl 0x4000, Alt 0x8000, Win 0x10000, nothing else";
}

std::optional<std::string> CheckText(const OptionEntry& option, const Json& value) {
  if (!value.is_string() && !value.is_number()) return "takes a text, not " + KindOfValue(value);
  if (option.names.empty() || !value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  const bool known = text.empty() || std::any_of(option.names.begin(), option.names.end(),
                                                 [&](std::string_view name) {
                                                   return EqualsIgnoringAsciiCase(name, text);
                                                 });
  if (known) return std::nullopt;
  std::string allowed;
  for (const std::string_view name : option.names) {
    allowed += (allowed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  }
  return value.dump() + " is not one of " + allowed;
}

std::optional<std::string> CheckValue(const OptionEntry& option, std::string_view written) {
  const Json value = Json::parse(written);
  switch (TypeOf(option)) {
    case OptionType::kFlag:
      if (value.is_boolean()) return std::nullopt;
      return "takes true or false, not " + KindOfValue(value);
    case OptionType::kInteger:
      if (option.form == OptionForm::kHotKeyText) return CheckHotKey(option, value, written);
      return CheckInteger(option, value, written);
    case OptionType::kText:
      return CheckText(option, value);
    case OptionType::kDateTime:
      if (!value.is_number()) {
        return "takes a date as a number of days since 1899-12-30, not " + KindOfValue(value);
      }
      return OutOfRange(option, value.get<double>(), written);
  }
  return std::nullopt;
}

std::size_t EditDistanceIgnoringCase(std::string_view a, std::string_view b) {
  const std::string x = ToLowerAscii(a);
  const std::string y = ToLowerAscii(b);
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::string UnknownKeyText(std::string_view key) {
  const std::string nearest = NearestKnownKey(key);
  if (nearest.empty()) return "unknown key";
  return "unknown key; did you mean " + nearest + "?";
}

}  // namespace

std::string NearestKnownKey(std::string_view key) {
  const std::size_t allowed = std::max<std::size_t>(2, key.size() / 4);
  std::string nearest;
  std::size_t best = allowed + 1;
  for (const OptionEntry& option : OptionTable()) {
    const std::size_t distance = EditDistanceIgnoringCase(key, option.key);
    if (distance < best) {
      best = distance;
      nearest = option.key;
    }
  }
  return nearest;
}

std::vector<OptionProblem> CheckOptionsText(std::string_view json_object) {
  std::vector<OptionProblem> problems;
  std::map<std::string, std::size_t> first_lines;
  for (const JsonMemberSpan& member : TopLevelMemberSpans(json_object)) {
    if (member.key == kSchemaKey) continue;
    const auto [first, is_first] = first_lines.try_emplace(member.key, member.line);
    if (!is_first) {
      problems.push_back({member.line, member.key,
                          "named again (first on line " + std::to_string(first->second) +
                              "); the shell reads only the first"});
      continue;
    }
    const OptionEntry* option = FindOption(member.key);
    if (option == nullptr) {
      problems.push_back({member.line, member.key, UnknownKeyText(member.key)});
      continue;
    }
    const std::string_view written =
        json_object.substr(member.value_begin, member.value_end - member.value_begin);
    if (auto text = CheckValue(*option, written)) {
      problems.push_back({member.line, member.key, std::move(*text)});
    }
  }
  return problems;
}

std::string ProblemLine(std::string_view file, const OptionProblem& problem) {
  // A key may hold any character; escaped, it cannot start a line of its own.
  return std::string(file) + ":" + std::to_string(problem.line) + ": " +
         EscapedForTerminal(problem.key) + ": " + problem.text;
}

}  // namespace velumbra::packer
