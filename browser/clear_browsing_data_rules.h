// Clearing browsing data: what the clear-data dialog's answer clears, the dialog's texts,
// which browser a request goes to, and which profile folder goes when the program ends.
// The GUI layer maps the kinds onto its engine's data kinds and runs the dialog.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "payload/option_set.h"

namespace velumbra {

// The engine's data kinds the dialog can clear (bdCacheStorage, bdDiskCache,
// bdGeneralAutoFill, bdPasswordAutoSave). Cookies, local storage and history never go.
enum class BrowsingDataKind : std::uint8_t {
  CacheStorage = 1 << 0,
  DiskCache = 1 << 1,
  GeneralAutofill = 1 << 2,
  PasswordAutosave = 1 << 3,
};

class BrowsingDataKinds {
 public:
  constexpr BrowsingDataKinds() = default;
  constexpr BrowsingDataKinds(std::initializer_list<BrowsingDataKind> kinds) {
    for (BrowsingDataKind kind : kinds) bits_ |= static_cast<std::uint8_t>(kind);
  }
  constexpr bool Contains(BrowsingDataKind kind) const {
    return (bits_ & static_cast<std::uint8_t>(kind)) != 0;
  }
  constexpr bool empty() const { return bits_ == 0; }
  bool operator==(const BrowsingDataKinds&) const = default;

 private:
  std::uint8_t bits_ = 0;
};

// The dialog's answer, iResult.
inline constexpr std::uint8_t kClearNothing = 0;            // closed without the button
inline constexpr std::uint8_t kClearCache = 1;              // button, check box clear
inline constexpr std::uint8_t kClearCacheAndPasswords = 2;  // button, check box checked

// BitBtn1Click's answer: 2 with the check box checked, else 1.
std::uint8_t ClearKindForButton(bool check_box_checked);

// The kinds for an answer; nothing for 0 and for any value the dialog never gives.
BrowsingDataKinds KindsToClear(std::uint8_t clear_kind);

// TForm_ClearBrowsingData's texts: Chinese only, shown whatever the language.
inline constexpr std::string_view kClearDialogCaption = "清理系统缓存数据";
inline constexpr std::string_view kClearCheckBoxText = "  清除缓存，同时清除缓存的密码";
inline constexpr std::string_view kClearHintText =
    "提示：勾选后，原来缓存的密码将会被清除，登录的地方需要重新登陆！";
inline constexpr std::string_view kClearButtonText = "立即清理";
inline constexpr std::string_view kClearButtonImage = "清理缓存64";
inline constexpr std::string_view kClearButtonHotImage = "清理缓存64hot";
// Shown (information icon, OK) only when the engine reports success.
inline constexpr std::string_view kClearDoneMessage = "系统缓存数据清理完成！";
inline constexpr std::string_view kClearDoneCaption = "提示";

enum class ClearTarget {
  None,         // no browser to clear through: nothing is attempted
  MainBrowser,  // single-browser mode: the main window's own browser
  ActivePage,   // tabbed mode: the active page's browser; all pages share its profile
};

ClearTarget ChooseClearTarget(const OptionSet& options, bool main_browser_exists,
                              bool active_page_exists);

// The main browser's profile inside EngineFolder.
inline constexpr std::string_view kEngineProfileFolderName = "EBWebView";
// The longest wait at exit, after the main browser is closed, for its engine to let go of the
// profile's files before they are deleted.
inline constexpr std::chrono::milliseconds kProfileReleaseLimit{5000};

// The folder deleted at exit: EngineFolder + "EBWebView" when EX_Clear_Data_on_Exit is on.
// Whether it exists is checked when deleting. The tab pages' shared profile is never touched.
std::optional<std::filesystem::path> ProfileFolderToDeleteOnExit(
    const OptionSet& options, const std::filesystem::path& engine_folder);

}  // namespace velumbra
