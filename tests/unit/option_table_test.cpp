#include "payload/option_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/theme_table.h"

namespace velumbra {
namespace {

TEST(OptionTableTest, EveryKeyOnceAndEveryFieldOnce) {
  std::set<std::string_view> keys;
  std::vector<OptionFieldRef> fields;
  for (const OptionEntry& option : OptionTable()) {
    EXPECT_TRUE(keys.insert(option.key).second) << option.key;
    EXPECT_EQ(std::count(fields.begin(), fields.end(), option.field), 0) << option.key;
    fields.push_back(option.field);
    EXPECT_EQ(FindOption(option.key), &option);
  }
  EXPECT_EQ(keys.size(), 56u);  // the 55 of the options file and the packer's update key
  EXPECT_EQ(FindOption("EX_init_height"), nullptr);  // spelling counts, letter case too
}

TEST(OptionTableTest, RangesBelongToNumbersAndNamesToTexts) {
  for (const OptionEntry& option : OptionTable()) {
    SCOPED_TRACE(std::string(option.key));
    const OptionType type = TypeOf(option);
    const bool number = type == OptionType::kInteger || type == OptionType::kDateTime;
    EXPECT_EQ(option.minimum.has_value(), option.maximum.has_value());
    if (option.minimum) {
      EXPECT_TRUE(number);
      EXPECT_LE(*option.minimum, *option.maximum);
    }
    if (!option.names.empty()) {
      EXPECT_EQ(type, OptionType::kText);
    }
    if (option.form == OptionForm::kHotKeyText) {
      EXPECT_EQ(type, OptionType::kInteger);
    }
    EXPECT_FALSE(option.summary.empty());
    EXPECT_FALSE(option.targets.empty());
  }
}

TEST(OptionTableTest, TheTitleThemeNamesAreTheThemeTablesNames) {
  const auto allowed = TitleThemeNames();
  EXPECT_EQ(std::vector<std::string>(allowed.begin(), allowed.end()), ThemeNames());
  const OptionEntry* theme = FindOption("EX_Title_Theme");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->names.data(), allowed.data());
}

TEST(OptionTableTest, TypesFollowTheFields) {
  EXPECT_EQ(TypeOf(*FindOption("EX_is_URL")), OptionType::kFlag);
  EXPECT_EQ(TypeOf(*FindOption("EX_Hotkey")), OptionType::kInteger);
  EXPECT_EQ(TypeOf(*FindOption("EX_Version")), OptionType::kText);
  EXPECT_EQ(TypeOf(*FindOption("EX_BuildTime")), OptionType::kDateTime);
}

}  // namespace
}  // namespace velumbra
