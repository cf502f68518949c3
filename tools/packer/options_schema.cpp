#include "tools/packer/options_schema.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "app/hotkey_code.h"
#include "app/hotkey_text.h"
#include "extras/ole_date_time.h"
#include "payload/option_table.h"

namespace velumbra::packer {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kSchemaDraft = "https://json-schema.org/draft/2020-12/schema";
constexpr std::string_view kSchemaKey = "$schema";

// A regular expression matching `text` in any letter case; the schema's patterns have no
// case-insensitive flag.
std::string AnyCase(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte)) {
      pattern += '[';
      pattern += static_cast<char>(std::toupper(byte));
      pattern += static_cast<char>(std::tolower(byte));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string AnyOf(const std::vector<std::string>& words) {
  std::string pattern;
  for (const std::string& word : words) pattern += (pattern.empty() ? "" : "|") + AnyCase(word);
  return "(" + pattern + ")";
}

std::string HotKeyPattern() {
  return "^\\s*(" + AnyOf(HotKeyModifierNames()) + "\\s*\\+\\s*)*" + AnyOf(HotKeyKeyNames()) +
         "\\s*$";
}

std::string NamesPattern(const OptionEntry& option) {
  std::vector<std::string> names(option.names.begin(), option.names.end());
  return "^(" + AnyOf(names) + ")?$";
}

// Text, 0, or a code of modifier bits (each a multiple of 0x2000) and a key 1 to 255: one
// range per combination of modifiers, so codes with the unused bits 8-12 are refused.
Json HotKeySchema() {
  Json forms = Json::array({Json{{"const", 0}}});
  constexpr std::int64_t kModifierStep = kHotKeyCodeShift;  // the lowest modifier bit
  constexpr std::int64_t kModifierCombinations = 16;
  for (std::int64_t modifiers = 0; modifiers < kModifierCombinations; ++modifiers) {
    forms.push_back({{"type", "integer"},
                     {"minimum", modifiers * kModifierStep + 1},
                     {"maximum", modifiers * kModifierStep + kHotKeyCodeVirtualKeyMask}});
  }
  forms.push_back({{"type", "string"}, {"pattern", HotKeyPattern()}});
  return {{"anyOf", forms}};
}

Json DefaultOf(OptionType type) {
  switch (type) {
    case OptionType::kFlag:
      return false;
    case OptionType::kInteger:
      return 0;
    case OptionType::kText:
      return "";
    case OptionType::kDateTime:
      return 0.0;
  }
  return nullptr;
}

Json Ranged(std::string_view type, const OptionEntry& option) {
  Json schema = {{"type", type}};
  if (option.minimum) schema["minimum"] = *option.minimum;
  if (option.maximum) schema["maximum"] = *option.maximum;
  return schema;
}

Json TextSchema(const OptionEntry& option) {
  if (option.names.empty()) return {{"type", Json::array({"string", "number"})}};
  Json names = Json::array({""});
  for (const std::string_view name : option.names) names.push_back(name);
  // The enum offers the names to editors; the pattern takes them in any letter case.
  return {{"anyOf", Json::array({Json{{"enum", names}},
                                 Json{{"type", "string"}, {"pattern", NamesPattern(option)}}})}};
}

Json ValueSchema(const OptionEntry& option) {
  switch (TypeOf(option)) {
    case OptionType::kFlag:
      return {{"type", "boolean"}};
    case OptionType::kInteger:
      if (option.form == OptionForm::kHotKeyText) return HotKeySchema();
      return Ranged("integer", option);
    case OptionType::kText:
      return TextSchema(option);
    case OptionType::kDateTime:
      return Ranged("number", option);
  }
  return {};
}

Json PropertySchema(const OptionEntry& option) {
  Json schema = {{"description", option.summary}};
  schema.update(ValueSchema(option));
  schema["default"] = DefaultOf(TypeOf(option));
  return schema;
}

std::string_view TypeName(OptionType type) {
  switch (type) {
    case OptionType::kFlag:
      return "flag";
    case OptionType::kInteger:
      return "integer";
    case OptionType::kText:
      return "text";
    case OptionType::kDateTime:
      return "date-time";
  }
  return "";
}

std::string DefaultText(OptionType type) {
  switch (type) {
    case OptionType::kFlag:
      return "`false`";
    case OptionType::kInteger:
      return "`0`";
    case OptionType::kText:
      return "`\"\"`";
    case OptionType::kDateTime:
      return "`0` (1899-12-30 00:00:00)";
  }
  return "";
}

std::string AllowedText(const OptionEntry& option) {
  const OptionType type = TypeOf(option);
  if (type == OptionType::kFlag) return "`true`, `false`";
  if (type == OptionType::kText) {
    if (option.names.empty()) return "any text (a number is taken as its text)";
    std::string names = "`\"\"`";
    for (const std::string_view name : option.names) names += ", `\"" + std::string(name) + "\"`";
    return names + " (letter case ignored)";
  }
  if (type == OptionType::kDateTime) {
    return "a number of days, " +
           FormatOleDateTime(static_cast<double>(*option.minimum)).substr(0, 10) + " to " +
           FormatOleDateTime(static_cast<double>(*option.maximum)).substr(0, 10);
  }
  std::string range = std::to_string(*option.minimum) + " to " + std::to_string(*option.maximum);
  if (option.form == OptionForm::kHotKeyText) {
    return "key text such as `\"Ctrl+Alt+H\"` (see below), or the code " + range;
  }
  return range;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

constexpr std::string_view kReferenceIntro =
    "# The options file\n"
    "\n"
    "<!-- Written by `velumbra-pack schema --markdown` from the option table; a test keeps "
    "this copy equal to it. -->\n"
    "\n"
    "The options file is a JSON object whose members are the `EX_` keys below; the packer "
    "seals it into the package as the shell reads it. Name the schema in it (a path relative "
    "to the file, as `examples/options.json` does), and editors complete and check the keys "
    "as you type:\n"
    "\n"
    "    \"$schema\": \"../docs/options.schema.json\"\n"
    "\n"
    "The schema is `docs/options.schema.json`; `velumbra-pack schema` prints the same, and "
    "`velumbra-pack init` puts a copy beside a starter app's options file. The packer ignores "
    "`$schema`.\n"
    "\n"
    "`velumbra-pack pack` checks the file first and refuses it, writing nothing, with one line "
    "per problem naming the file, the line and the key: an unknown key (with the nearest "
    "known key), a value of the wrong type, a number out of its range, a name not among the "
    "allowed ones, hotkey text that names no key, a key named twice (the shell reads only "
    "the first). `--allow-unknown` packs such a file anyway, as a file written for another "
    "version needs, and prints the problems as warnings; the shell then reads a value of the "
    "wrong type as the default.\n"
    "\n"
    "Types: a flag is `true` or `false`; an integer is a whole number written without a "
    "fraction or exponent; a text is a JSON string (a number is taken as its text exactly as "
    "written, so `2.10` stays \"2.10\"); a date-time is a number of days since 1899-12-30 "
    "00:00, the time of day as the fraction (an OLE Automation date). A key left out takes "
    "its default.\n"
    "\n"
    "Targets: \"both\" means the Windows shell and the Linux shell honour the key the same "
    "way.\n"
    "\n";

}  // namespace

std::string OptionsSchemaJson() {
  Json properties = Json::object();
  properties[std::string(kSchemaKey)] = {
      {"description", "The schema this file follows; the packer ignores it."}, {"type", "string"}};
  for (const OptionEntry& option : OptionTable()) {
    properties[std::string(option.key)] = PropertySchema(option);
  }
  const Json schema = {
      {"$schema", kSchemaDraft},
      {"title", "Velumbra options file"},
      {"description",
       "The options of a packaged app, sealed into it by velumbra-pack. Written from the "
       "shell's option table by velumbra-pack schema."},
      {"type", "object"},
      {"properties", properties},
      {"additionalProperties", false},
  };
  return schema.dump(2) + "\n";
}

std::string OptionsReferenceMarkdown() {
  std::string text(kReferenceIntro);
  text += "| Key | Type | Default | Allowed values | What the user sees | Targets |\n";
  text += "|---|---|---|---|---|---|\n";
  for (const OptionEntry& option : OptionTable()) {
    const OptionType type = TypeOf(option);
    text += "| `" + std::string(option.key) + "` | " + std::string(TypeName(type)) + " | " +
            DefaultText(type) + " | " + AllowedText(option) + " | " + std::string(option.summary) +
            " | " + std::string(option.targets) + " |\n";
  }
  text +=
      "\n## Hotkey text\n"
      "\n"
      "`EX_Hotkey` takes modifiers and one key joined by \"+\", letter case and spaces around "
      "\"+\" ignored; the packer stores the code the shell reads (\"Ctrl+Alt+H\" is 49224, "
      "0xC048).\n"
      "\n"
      "- Modifiers: " +
      Joined(HotKeyModifierNames()) +
      "\n"
      "- Keys: " +
      Joined(HotKeyKeyNames()) +
      "\n"
      "\n"
      "## Build time\n"
      "\n"
      "When the file leaves `EX_BuildTime` out, the packer stamps the packing time (the "
      "packing machine's local time), so the About box shows when the package was made; "
      "`velumbra-pack inspect` shows it as a date.\n";
  return text;
}

}  // namespace velumbra::packer
