#include "payload/option_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "payload/sealed_text.h"
#include "tests/unit/test_bytes.h"
#include "velumbra/build_settings.h"

namespace velumbra {
namespace {

using velumbra::testing::TextBytes;

std::string Document(std::string_view key, std::string_view value_json) {
  return "{\"" + std::string(key) + "\":" + std::string(value_json) + "}";
}

template <typename T>
struct ConversionCase {
  std::string value_json;
  T expected;
};

template <typename T>
std::ostream& operator<<(std::ostream& out, const ConversionCase<T>& c) {
  return out << c.value_json;
}

class IntegerOptionTest : public ::testing::TestWithParam<ConversionCase<std::int32_t>> {};

TEST_P(IntegerOptionTest, TakesOnlyIntegersWithinThirtyTwoBits) {
  EXPECT_EQ(ParseOptionSet(Document("EX_SplashDelay", GetParam().value_json)).EX_SplashDelay,
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, IntegerOptionTest,
    ::testing::Values(
        ConversionCase<std::int32_t>{"3", 3}, ConversionCase<std::int32_t>{"-7", -7},
        ConversionCase<std::int32_t>{"0", 0}, ConversionCase<std::int32_t>{"-0", 0},
        ConversionCase<std::int32_t>{"2147483647", 2147483647},
        ConversionCase<std::int32_t>{"-2147483648", std::numeric_limits<std::int32_t>::min()},
        ConversionCase<std::int32_t>{"2147483648", 0},
        ConversionCase<std::int32_t>{"-2147483649", 0},
        ConversionCase<std::int32_t>{"99999999999999999999999", 0},
        ConversionCase<std::int32_t>{"3.5", 0}, ConversionCase<std::int32_t>{"3.0", 0},
        ConversionCase<std::int32_t>{"3e0", 0}, ConversionCase<std::int32_t>{"\"3\"", 0},
        ConversionCase<std::int32_t>{"true", 0}, ConversionCase<std::int32_t>{"null", 0},
        ConversionCase<std::int32_t>{"[3]", 0},
        ConversionCase<std::int32_t>{"{\"EX_SplashDelay\":3}", 0}));

class TextOptionTest : public ::testing::TestWithParam<ConversionCase<std::string>> {};

TEST_P(TextOptionTest, TakesStringsAndNumberTextAsWritten) {
  EXPECT_EQ(ParseOptionSet(Document("EX_Version", GetParam().value_json)).EX_Version,
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, TextOptionTest,
    ::testing::Values(
        ConversionCase<std::string>{"\"1.0 beta\"", "1.0 beta"},
        ConversionCase<std::string>{"\"\"", ""},
        ConversionCase<std::string>{R"("a\"b\\c\/d\n\u00e9\u4e2d\ud83d\ude00")",
                                    "a\"b\\c/d\n\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        ConversionCase<std::string>{"\"\xE4\xB8\xAD\"", "\xE4\xB8\xAD"},
        ConversionCase<std::string>{"2.10", "2.10"}, ConversionCase<std::string>{"42", "42"},
        ConversionCase<std::string>{"-42", "-42"}, ConversionCase<std::string>{"-0", "-0"},
        ConversionCase<std::string>{"1E5", "1E5"},
        ConversionCase<std::string>{"-1.50e-3", "-1.50e-3"},
        ConversionCase<std::string>{"123456789012345678901234567890",
                                    "123456789012345678901234567890"},
        ConversionCase<std::string>{"true", ""}, ConversionCase<std::string>{"null", ""},
        ConversionCase<std::string>{"[\"x\"]", ""},
        ConversionCase<std::string>{"{\"EX_Version\":\"x\"}", ""}));

class FlagOptionTest : public ::testing::TestWithParam<ConversionCase<bool>> {};

TEST_P(FlagOptionTest, TakesOnlyJsonBooleans) {
  EXPECT_EQ(ParseOptionSet(Document("EX_is_URL", GetParam().value_json)).EX_is_URL,
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, FlagOptionTest,
    ::testing::Values(ConversionCase<bool>{"true", true}, ConversionCase<bool>{"false", false},
                      ConversionCase<bool>{"1", false}, ConversionCase<bool>{"\"true\"", false},
                      ConversionCase<bool>{"null", false}, ConversionCase<bool>{"[true]", false}));

class DateTimeOptionTest : public ::testing::TestWithParam<ConversionCase<double>> {};

TEST_P(DateTimeOptionTest, TakesAnyNumber) {
  EXPECT_DOUBLE_EQ(ParseOptionSet(Document("EX_BuildTime", GetParam().value_json)).EX_BuildTime,
                   GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Conversion, DateTimeOptionTest,
                         ::testing::Values(ConversionCase<double>{"45123.75", 45123.75},
                                           ConversionCase<double>{"45123", 45123.0},
                                           ConversionCase<double>{"-1.25", -1.25},
                                           ConversionCase<double>{"4.5e4", 45000.0},
                                           ConversionCase<double>{"\"45123.75\"", 0.0},
                                           ConversionCase<double>{"true", 0.0},
                                           ConversionCase<double>{"null", 0.0}));

TEST(ParseOptionSetTest, ReadsEveryKeyIntoItsField) {
  const OptionSet options = ParseOptionSet(R"({
    "EX_is_URL": true, "EX_Web_URL_File": "https://example.org/",
    "EX_Init_Width": 1024, "EX_init_Height": 768, "EX_Init_Pos_Center": true,
    "EX_exeFileName": "demo.exe", "EX_Language_ID": 2, "EX_Title_String": "Demo",
    "EX_Title_Mode": true, "EX_Title_MinButton": true, "EX_Title_MaxButton": true,
    "EX_Title_Theme": "Carbon", "EX_Include_SplashForm": true, "EX_Splash_Title": "Hello",
    "EX_Splash_Detail": "Loading", "EX_Splash_Image": "iVBORw0=", "EX_SplashDelay": 3,
    "EX_SplashScale": 40, "EX_Version": "1.2.3", "EX_Company": "Acme",
    "EX_SoftName": "Demo App", "EX_SoftDescript": "A demo", "EX_SoftCopyright": "(c) Acme",
    "EX_SingleInstance": true, "EX_Autostartonboot": true, "EX_TabStyle": true,
    "EX_Disabledebug": true, "EX_WindowResize": true, "EX_Keep_on_top": true,
    "EX_LaunchMaximized": true, "EX_Launch_Fullscreen": true, "EX_ReturnMenu": true,
    "EX_Image_Related_Menu": true, "EX_RefreshMenu": true, "EX_InprivateMode": true,
    "EX_AboutDialog": true, "EX_Scroll_Wheel_Zoom": true,
    "EX_Minimize_to_Tray_on_Close": true, "EX_Clear_Data_on_Exit": true,
    "EX_No_Network_Notification_on_Homepage": true, "EX_Prevent_Screen_Capture": true,
    "EX_Supports_API": true, "EX_Save_Window_Pos_Size": true,
    "EX_Display_Download_Dialog": true, "EX_Installation_Mode": true,
    "EX_Touch_Swipe_to_Turn_Pages": true, "EX_Pinch_to_Zoom": true,
    "EX_PasswordAutosave": true, "EX_Confirm_on_Exit": true, "EX_ExitPassword": "secret",
    "EX_UserAgent": "DemoAgent/1.0", "EX_Hotkey": 16465, "EX_BuildTime": 45123.5,
    "EX_Create_Update": true, "EX_Update_URL": "https://example.org/update/"
  })");

  OptionSet expected;
  expected.EX_is_URL = true;
  expected.EX_Web_URL_File = "https://example.org/";
  expected.EX_Init_Width = 1024;
  expected.EX_init_Height = 768;
  expected.EX_Init_Pos_Center = true;
  expected.EX_exeFileName = "demo.exe";
  expected.EX_Language_ID = 2;
  expected.EX_Title_String = "Demo";
  expected.EX_Title_Mode = true;
  expected.EX_Title_MinButton = true;
  expected.EX_Title_MaxButton = true;
  expected.EX_Title_Theme = "Carbon";
  expected.EX_Include_SplashForm = true;
  expected.EX_Splash_Title = "Hello";
  expected.EX_Splash_Detail = "Loading";
  expected.EX_Splash_Image = "iVBORw0=";
  expected.EX_SplashDelay = 3;
  expected.EX_SplashScale = 40;
  expected.EX_Version = "1.2.3";
  expected.EX_Company = "Acme";
  expected.EX_SoftName = "Demo App";
  expected.EX_SoftDescript = "A demo";
  expected.EX_SoftCopyright = "(c) Acme";
  expected.EX_SingleInstance = true;
  expected.EX_Autostartonboot = true;
  expected.EX_TabStyle = true;
  expected.EX_Disabledebug = true;
  expected.EX_WindowResize = true;
  expected.EX_Keep_on_top = true;
  expected.EX_LaunchMaximized = true;
  expected.EX_Launch_Fullscreen = true;
  expected.EX_ReturnMenu = true;
  expected.EX_Image_Related_Menu = true;
  expected.EX_RefreshMenu = true;
  expected.EX_InprivateMode = true;
  expected.EX_AboutDialog = true;
  expected.EX_Scroll_Wheel_Zoom = true;
  expected.EX_Minimize_to_Tray_on_Close = true;
  expected.EX_Clear_Data_on_Exit = true;
  expected.EX_No_Network_Notification_on_Homepage = true;
  expected.EX_Prevent_Screen_Capture = true;
  expected.EX_Supports_API = true;
  expected.EX_Save_Window_Pos_Size = true;
  expected.EX_Display_Download_Dialog = true;
  expected.EX_Installation_Mode = true;
  expected.EX_Touch_Swipe_to_Turn_Pages = true;
  expected.EX_Pinch_to_Zoom = true;
  expected.EX_PasswordAutosave = true;
  expected.EX_Confirm_on_Exit = true;
  expected.EX_ExitPassword = "secret";
  expected.EX_UserAgent = "DemoAgent/1.0";
  expected.EX_Hotkey = 16465;
  expected.EX_BuildTime = 45123.5;
  expected.EX_Create_Update = true;
  expected.EX_Update_URL = "https://example.org/update/";
  EXPECT_EQ(options, expected);
}

class NotAnObjectTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NotAnObjectTest, GivesAllDefaults) { EXPECT_EQ(ParseOptionSet(GetParam()), OptionSet{}); }

INSTANTIATE_TEST_SUITE_P(Documents, NotAnObjectTest,
                         ::testing::Values("", "   \r\n", "null", "2", "\"EX_Language_ID\"",
                                           "[{\"EX_Language_ID\":2}]", "{\"EX_Language_ID\":2",
                                           "{\"EX_Language_ID\":2,}", "{\"EX_Language_ID\":2} {}",
                                           "{\"EX_Language_ID\":2} x", "{'EX_Language_ID':2}",
                                           "{\"EX_Language_ID\":02}",
                                           "{\"EX_Language_ID\":2 /* comment */}",
                                           "{\"EX_Language_ID\":2, \"EX_Version\":\"\xFF\"}"));

TEST(ParseOptionSetTest, NamesCompareWithLetterCase) {
  const OptionSet options = ParseOptionSet(R"({"EX_Init_Height": 600, "ex_init_width": 800})");
  EXPECT_EQ(options.EX_init_Height, 0);
  EXPECT_EQ(options.EX_Init_Width, 0);
}

TEST(ParseOptionSetTest, FirstOfTwoMembersWithTheSameNameCounts) {
  EXPECT_EQ(ParseOptionSet(R"({"EX_Language_ID": 1, "EX_Language_ID": 2})").EX_Language_ID, 1);
  // Even when the first one has the wrong type.
  EXPECT_EQ(ParseOptionSet(R"({"EX_Language_ID": null, "EX_Language_ID": 2})").EX_Language_ID, 0);
  EXPECT_EQ(ParseOptionSet(R"({"EX_Version": {}, "EX_Version": "2"})").EX_Version, "");
}

TEST(ParseOptionSetTest, OnlyTopLevelMembersCount) {
  const OptionSet options = ParseOptionSet(R"({
    "nested": {"EX_Language_ID": 1, "deeper": [{"EX_Version": "inner"}, [1, {"a": {}}]]},
    "list": [{"EX_SplashDelay": 9}],
    "EX_Language_ID": 2,
    "EX_SplashDelay": 5
  })");
  EXPECT_EQ(options.EX_Language_ID, 2);
  EXPECT_EQ(options.EX_SplashDelay, 5);
  EXPECT_EQ(options.EX_Version, "");
}

TEST(ParseOptionSetTest, IgnoresUnknownMembersAndConvertsEachFieldOnItsOwn) {
  const OptionSet options = ParseOptionSet(
      R"({"Unknown": 1, "EX_Title_String": 7, "EX_Hotkey": "65", "EX_TabStyle": true})");
  EXPECT_EQ(options.EX_Title_String, "7");
  EXPECT_EQ(options.EX_Hotkey, 0);
  EXPECT_TRUE(options.EX_TabStyle);
}

OptionSet FromSealed(std::string_view json_text) {
  return OptionSetFromSealedResource(
      TextBytes(SealText(json_text, settings::kConfigIvText, settings::kConfigKeyText)));
}

TEST(OptionSetFromSealedResourceTest, OpensWithTheSharedIvAndKey) {
  const OptionSet options = FromSealed(R"({"EX_Language_ID": 2, "EX_Version": 2.10})");
  EXPECT_EQ(options.EX_Language_ID, 2);
  EXPECT_EQ(options.EX_Version, "2.10");
}

TEST(OptionSetFromSealedResourceTest, MissingOrDamagedResourceGivesAllDefaults) {
  EXPECT_EQ(OptionSetFromSealedResource(std::nullopt), OptionSet{});
  EXPECT_EQ(OptionSetFromSealedResource(Bytes{}), OptionSet{});
  Bytes damaged = TextBytes(
      SealText(R"({"EX_Language_ID": 2})", settings::kConfigIvText, settings::kConfigKeyText));
  damaged[3] = damaged[3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(OptionSetFromSealedResource(damaged), OptionSet{});
  // Sealed with IV and key swapped: the digest matches, the text is garbage.
  EXPECT_EQ(OptionSetFromSealedResource(TextBytes(SealText(
                R"({"EX_Language_ID": 2})", settings::kConfigKeyText, settings::kConfigIvText))),
            OptionSet{});
}

TEST(OptionSetFromSealedResourceTest, PassesOnTheErrorOfAPartialBlock) {
  // 15 bytes of ciphertext with a matching digest over their hexadecimal text
  // (MD5 of "000000000000000000000000000000"), in Base64.
  const Bytes sealed = TextBytes("AAAAAAAAAAAAAAAAAAAAHQBkOVrzx0X2wxlOkjc9eg==");
  EXPECT_THROW(OptionSetFromSealedResource(sealed), std::invalid_argument);
}

}  // namespace
}  // namespace velumbra
