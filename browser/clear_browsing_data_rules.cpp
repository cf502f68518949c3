#include "browser/clear_browsing_data_rules.h"

#include "platform/utf8_path.h"

namespace velumbra {

std::uint8_t ClearKindForButton(bool check_box_checked) {
  return check_box_checked ? kClearCacheAndPasswords : kClearCache;
}

BrowsingDataKinds KindsToClear(std::uint8_t clear_kind) {
  switch (clear_kind) {
    case kClearCache:
      return {BrowsingDataKind::CacheStorage, BrowsingDataKind::DiskCache};
    case kClearCacheAndPasswords:
      return {BrowsingDataKind::CacheStorage, BrowsingDataKind::DiskCache,
              BrowsingDataKind::GeneralAutofill, BrowsingDataKind::PasswordAutosave};
    default:
      return {};
  }
}

ClearTarget ChooseClearTarget(const OptionSet& options, bool main_browser_exists,
                              bool active_page_exists) {
  if (options.EX_TabStyle) return active_page_exists ? ClearTarget::ActivePage : ClearTarget::None;
  return main_browser_exists ? ClearTarget::MainBrowser : ClearTarget::None;
}

std::optional<std::filesystem::path> ProfileFolderToDeleteOnExit(
    const OptionSet& options, const std::filesystem::path& engine_folder) {
  if (!options.EX_Clear_Data_on_Exit || engine_folder.empty()) return std::nullopt;
  return engine_folder / platform::PathFromUtf8(kEngineProfileFolderName);
}

}  // namespace velumbra
