#include "payload/option_set.h"

#include <charconv>
#include <cstdio>
#include <type_traits>

#include "payload/json_members.h"
#include "payload/option_table.h"
#include "payload/sealed_text.h"
#include "platform/stream.h"
#include "velumbra/build_settings.h"

namespace velumbra {
namespace {

using Kind = JsonMemberValue::Kind;

bool ToFlag(const JsonMemberValue& value) { return value.kind == Kind::kBoolean && value.boolean; }

// Only a number written as a plain integer (no fraction, no exponent) that fits 32 bits.
std::int32_t ToInteger(const JsonMemberValue& value) {
  if (value.kind != Kind::kNumber) return 0;
  const std::string& text = value.text;
  std::int32_t result = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  const bool whole_text = end == text.data() + text.size();
  return error == std::errc{} && whole_text ? result : 0;
}

std::string ToText(const JsonMemberValue& value) {
  const bool has_text = value.kind == Kind::kString || value.kind == Kind::kNumber;
  return has_text ? value.text : std::string();
}

double ToDateTime(const JsonMemberValue& value) {
  return value.kind == Kind::kNumber ? value.number : 0.0;
}

void StoreField(OptionSet& options, const OptionFieldRef& field, const JsonMemberValue& value) {
  std::visit(
      [&](auto member) {
        auto& target = options.*member;
        using Field = std::remove_reference_t<decltype(target)>;
        if constexpr (std::is_same_v<Field, bool>) target = ToFlag(value);
        if constexpr (std::is_same_v<Field, std::int32_t>) target = ToInteger(value);
        if constexpr (std::is_same_v<Field, std::string>) target = ToText(value);
        if constexpr (std::is_same_v<Field, double>) target = ToDateTime(value);
      },
      field);
}

}  // namespace

OptionSet ParseOptionSet(std::string_view json_text) {
  OptionSet options;
  const auto members = ReadTopLevelMembers(json_text);
  if (!members) return options;
  const JsonMemberValue missing;
  for (const OptionEntry& option : OptionTable()) {
    const auto found = members->find(std::string(option.key));
    StoreField(options, option.field, found != members->end() ? found->second : missing);
  }
  return options;
}

OptionSet OptionSetFromSealedResource(const std::optional<Bytes>& resource) {
  if (!resource) return {};
  platform::MemoryStream stream(*resource);
  // A failed open leaves the text empty, which parses to all defaults.
  std::string json_text;
  OpenSealedStream(stream, settings::kConfigIvText, settings::kConfigKeyText, json_text);
  return ParseOptionSet(json_text);
}

std::vector<std::pair<std::string, std::string>> DescribeOptionSet(const OptionSet& options) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const OptionEntry& option : OptionTable()) {
    std::string text = std::visit(
        [&](auto member) -> std::string {
          const auto& value = options.*member;
          using Field = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<Field, bool>) return value ? "true" : "false";
          if constexpr (std::is_same_v<Field, std::int32_t>) return std::to_string(value);
          if constexpr (std::is_same_v<Field, std::string>) return value;
          if constexpr (std::is_same_v<Field, double>) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.10g", value);
            return buffer;
          }
        },
        option.field);
    lines.emplace_back(option.key, std::move(text));
  }
  return lines;
}

}  // namespace velumbra
