/*
 * Checks the rules behind clearing browsing data. They cover how the clear dialog's button and
 * numeric answer map to kinds of data, which browser a clear goes through for a given tab option
 * and existing browser, and which profile folder is deleted on exit.
 */
#include "browser/clear_browsing_data_rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"

namespace velumbra {
namespace {

using Kind = BrowsingDataKind;

TEST(ClearBrowsingDataTest, DialogAnswerPicksTheKinds) {
  EXPECT_EQ(ClearKindForButton(false), kClearCache);
  EXPECT_EQ(ClearKindForButton(true), kClearCacheAndPasswords);

  // Answers 1 and 2 both clear cache storage and disk cache, and 2 adds autofill and passwords.
  // Every other value, including 0, gives an empty set.
  const struct {
    std::uint8_t answer;
    bool cache_storage, disk_cache, autofill, passwords;
  } cases[] = {
      {0, false, false, false, false},   {1, true, true, false, false}, {2, true, true, true, true},
      {3, false, false, false, false},  // never given by the dialog: clears nothing
      {255, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    const BrowsingDataKinds kinds = KindsToClear(c.answer);
    EXPECT_EQ(kinds.Contains(Kind::CacheStorage), c.cache_storage);
    EXPECT_EQ(kinds.Contains(Kind::DiskCache), c.disk_cache);
    EXPECT_EQ(kinds.Contains(Kind::GeneralAutofill), c.autofill);
    EXPECT_EQ(kinds.Contains(Kind::PasswordAutosave), c.passwords);
    // The set is empty exactly when cache storage is absent, since every row that clears anything
    // includes it.
    EXPECT_EQ(kinds.empty(), !c.cache_storage);
  }
}

TEST(ClearBrowsingDataTest, ClearsOnlyThroughABrowserThatExists) {
  OptionSet single;
  OptionSet tabbed;
  tabbed.EX_TabStyle = true;
  // Without EX_TabStyle only the first flag leads to the main browser. With it only the second
  // leads to the active page, and the other flag alone gives None.
  EXPECT_EQ(ChooseClearTarget(single, true, false), ClearTarget::MainBrowser);
  EXPECT_EQ(ChooseClearTarget(single, false, true), ClearTarget::None);
  EXPECT_EQ(ChooseClearTarget(tabbed, false, true), ClearTarget::ActivePage);
  EXPECT_EQ(ChooseClearTarget(tabbed, true, false), ClearTarget::None);
}

TEST(ClearBrowsingDataTest, ExitDeletesTheMainProfileOnlyWhenAsked) {
  const std::filesystem::path engine_folder =
      platform::PathFromUtf8("appdata/Velumbra_Child/0A1B2C3D");
  OptionSet options;
  // Default options leave EX_Clear_Data_on_Exit off, so nothing is deleted.
  EXPECT_FALSE(ProfileFolderToDeleteOnExit(options, engine_folder));

  options.EX_Clear_Data_on_Exit = true;
  // The deleted folder is EBWebView inside the engine folder, not the engine folder itself.
  EXPECT_EQ(ProfileFolderToDeleteOnExit(options, engine_folder), engine_folder / "EBWebView");
  // Without an engine folder the name alone would point into the working folder.
  EXPECT_FALSE(ProfileFolderToDeleteOnExit(options, std::filesystem::path()));
}

}  // namespace
}  // namespace velumbra
