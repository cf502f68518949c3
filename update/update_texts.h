// The texts of the online update's windows: the what's-new window (TForm_WhatsNew), the
// download's progress window and the two refusals before an update. Language 2 is English;
// every other value shows the Chinese the forms are designed in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velumbra {

struct WhatsNewTexts {
  std::string caption;
  std::string current_label;    // Label1
  std::string current_version;  // Label_oldVersion
  std::string latest_label;     // Label2
  std::string latest_version;   // Label_newVersion
  std::string notes_label;      // Label3
  std::string notes;            // Memo_WhatsNew: each note followed by CR LF
  std::string restart_hint;     // Label4
  std::string start_button;     // SpeedButton1

  bool operator==(const WhatsNewTexts&) const = default;
};

WhatsNewTexts WhatsNewTextsFor(std::int32_t language_id, const std::string& current_version,
                               const std::string& latest_version,
                               const std::vector<std::string>& notes);

struct UpdateProgressTexts {
  std::string caption;
  std::string downloading;  // above the bar
  std::string cancel_button;
};

UpdateProgressTexts UpdateProgressTextsFor(std::int32_t language_id);

// "1.5 MB / 12.0 MB": the progress window's count of bytes.
std::string UpdateProgressCount(std::uint64_t done, std::uint64_t total);

// Shown in Chinese whatever the language, caption "警告".
inline constexpr const char* kUpdateWarningCaption = "警告";
inline constexpr const char* kReadOnlyExecutableMessage =
    "程序发现新版本需要进行升级！\r\n\r\n但目前程序是只读属性，无法写入，将会导致循环升级，请将程序"
    "只读属性"
    "关闭！";
inline constexpr const char* kUnwritableFolderMessage =
    "程序发现新版本需要进行升级！\r\n\r\n但目前程序所在目录不允许写入，将会导致循环升级，请将程序允"
    "许写入"
    "权限打开！";

}  // namespace velumbra
