#include "payload/option_set.h"

#include <charconv>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "payload/json_members.h"
#include "payload/sealed_text.h"
#include "platform/stream.h"
#include "velumbra/build_settings.h"

namespace velumbra {
namespace {

using FieldRef = std::variant<bool OptionSet::*, std::int32_t OptionSet::*,
                              std::string OptionSet::*, double OptionSet::*>;

struct OptionField {
  std::string_view key;
  FieldRef field;
};

// The key is spelled from the field name, so the two cannot drift apart.
#define VELUMBRA_OPTION(name) \
  OptionField { #name, &OptionSet::name }

// In the order the loader reads them.
const OptionField kOptionFields[] = {
    VELUMBRA_OPTION(EX_is_URL),
    VELUMBRA_OPTION(EX_Web_URL_File),
    VELUMBRA_OPTION(EX_Init_Width),
    VELUMBRA_OPTION(EX_init_Height),
    VELUMBRA_OPTION(EX_Init_Pos_Center),
    VELUMBRA_OPTION(EX_exeFileName),
    VELUMBRA_OPTION(EX_Language_ID),
    VELUMBRA_OPTION(EX_Title_String),
    VELUMBRA_OPTION(EX_Title_Mode),
    VELUMBRA_OPTION(EX_Title_MinButton),
    VELUMBRA_OPTION(EX_Title_MaxButton),
    VELUMBRA_OPTION(EX_Title_Theme),
    VELUMBRA_OPTION(EX_Include_SplashForm),
    VELUMBRA_OPTION(EX_Splash_Title),
    VELUMBRA_OPTION(EX_Splash_Detail),
    VELUMBRA_OPTION(EX_Splash_Image),
    VELUMBRA_OPTION(EX_SplashDelay),
    VELUMBRA_OPTION(EX_SplashScale),
    VELUMBRA_OPTION(EX_Version),
    VELUMBRA_OPTION(EX_Company),
    VELUMBRA_OPTION(EX_SoftName),
    VELUMBRA_OPTION(EX_SoftDescript),
    VELUMBRA_OPTION(EX_SoftCopyright),
    VELUMBRA_OPTION(EX_SingleInstance),
    VELUMBRA_OPTION(EX_Autostartonboot),
    VELUMBRA_OPTION(EX_TabStyle),
    VELUMBRA_OPTION(EX_Disabledebug),
    VELUMBRA_OPTION(EX_WindowResize),
    VELUMBRA_OPTION(EX_Keep_on_top),
    VELUMBRA_OPTION(EX_LaunchMaximized),
    VELUMBRA_OPTION(EX_Launch_Fullscreen),
    VELUMBRA_OPTION(EX_ReturnMenu),
    VELUMBRA_OPTION(EX_Image_Related_Menu),
    VELUMBRA_OPTION(EX_RefreshMenu),
    VELUMBRA_OPTION(EX_InprivateMode),
    VELUMBRA_OPTION(EX_AboutDialog),
    VELUMBRA_OPTION(EX_Scroll_Wheel_Zoom),
    VELUMBRA_OPTION(EX_Minimize_to_Tray_on_Close),
    VELUMBRA_OPTION(EX_Clear_Data_on_Exit),
    VELUMBRA_OPTION(EX_No_Network_Notification_on_Homepage),
    VELUMBRA_OPTION(EX_Prevent_Screen_Capture),
    VELUMBRA_OPTION(EX_Supports_API),
    VELUMBRA_OPTION(EX_Save_Window_Pos_Size),
    VELUMBRA_OPTION(EX_Display_Download_Dialog),
    VELUMBRA_OPTION(EX_Installation_Mode),
    VELUMBRA_OPTION(EX_Touch_Swipe_to_Turn_Pages),
    VELUMBRA_OPTION(EX_Pinch_to_Zoom),
    VELUMBRA_OPTION(EX_PasswordAutosave),
    VELUMBRA_OPTION(EX_Confirm_on_Exit),
    VELUMBRA_OPTION(EX_ExitPassword),
    VELUMBRA_OPTION(EX_UserAgent),
    VELUMBRA_OPTION(EX_Hotkey),
    VELUMBRA_OPTION(EX_BuildTime),
    VELUMBRA_OPTION(EX_Create_Update),
    VELUMBRA_OPTION(EX_Update_URL),
    VELUMBRA_OPTION(EX_Update_PublicKey),
};

#undef VELUMBRA_OPTION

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

void StoreField(OptionSet& options, const FieldRef& field, const JsonMemberValue& value) {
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
  for (const OptionField& option : kOptionFields) {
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
  for (const OptionField& option : kOptionFields) {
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
