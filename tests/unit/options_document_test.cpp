#include "tools/packer/options_document.h"

#include <gtest/gtest.h>

#include <string>

#include "payload/option_set.h"
#include "tests/unit/test_bytes.h"
#include "tools/packer/pack_errors.h"
#include "velumbra/build_settings.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::TextBytes;

struct PrepareCase {
  std::string input;
  std::string expected;
};

class PrepareOptionsTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareOptionsTest, EscapesNonAsciiAndKeepsEverythingElse) {
  EXPECT_EQ(PrepareOptionsForSealing(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PrepareOptionsTest,
    ::testing::Values(
        // Number text, duplicates, order and white space stay as written.
        PrepareCase{"{ \"b\" : 2.10,\r\n\t\"a\":1, \"a\":-0 }",
                    "{ \"b\" : 2.10,\r\n\t\"a\":1, \"a\":-0 }"},
        PrepareCase{R"({"t":"caf\u00e9 \"x\""})", R"({"t":"caf\u00e9 \"x\""})"},
        PrepareCase{"{\"t\":\"caf\xC3\xA9\"}", R"({"t":"caf\u00e9"})"},
        PrepareCase{"{\"\xE4\xB8\xAD\xE6\x96\x87\":\"\xE4\xB8\xAD\"}",
                    R"({"\u4e2d\u6587":"\u4e2d"})"},
        PrepareCase{"{\"t\":\"\xF0\x9F\x98\x80!\"}", R"({"t":"\ud83d\ude00!"})"},
        PrepareCase{"{\"t\":\"\xF4\x8F\xBF\xBF\"}", R"({"t":"\udbff\udfff"})"},
        PrepareCase{"{\"t\":\"\xDF\xBF\xE0\xA0\x80\"}", R"({"t":"\u07ff\u0800"})"},
        PrepareCase{"\xEF\xBB\xBF{\"t\":1}", "{\"t\":1}"}));

class RejectedOptionsTest : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(RejectedOptionsTest, ThrowsPackErrorWithReason) {
  try {
    PrepareOptionsForSealing(GetParam().first);
    FAIL() << "accepted " << GetParam().first;
  } catch (const PackError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(GetParam().second)) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RejectedOptionsTest,
    ::testing::Values(
        std::pair<std::string, std::string>{"", "options file is not valid JSON: "},
        std::pair<std::string, std::string>{"{\"a\":", "options file is not valid JSON: "},
        std::pair<std::string, std::string>{"{\"a\":1} x", "options file is not valid JSON: "},
        std::pair<std::string, std::string>{"{\"a\":\"\xFF\"}", "options file is not valid JSON: "},
        std::pair<std::string, std::string>{"[1, 2]", "options file must hold a JSON object"},
        std::pair<std::string, std::string>{"\"text\"", "options file must hold a JSON object"}));

TEST(SealOptionsDocumentTest, NonAsciiTextsSurviveTheRoundTripIntoTheOptionSet) {
  const std::string document =
      "{\"EX_Title_String\":\"\xE6\xBC\x94\xE7\xA4\xBA caf\xC3\xA9 \xF0\x9F\x98\x80\","
      "\"EX_Version\":2.10,\"EX_Language_ID\":1,\"EX_Language_ID\":2}";
  const std::string sealed = SealOptionsDocument(document);
  const OptionSet options = OptionSetFromSealedResource(TextBytes(sealed));
  EXPECT_EQ(options.EX_Title_String, "\xE6\xBC\x94\xE7\xA4\xBA caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(options.EX_Version, "2.10");
  EXPECT_EQ(options.EX_Language_ID, 1);
}

TEST(SealOptionsDocumentTest, RejectsADocumentTooLargeForTheShell) {
  // Base64 grows the text by a third, so this fills more than the room.
  const std::string document =
      "{\"EX_Splash_Image\":\"" + std::string(settings::kUserDataCapacity * 3 / 4, 'A') + "\"}";
  try {
    SealOptionsDocument(document);
    FAIL() << "accepted a document larger than the room";
  } catch (const PackError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("options file too large: sealed size "))
        << error.what();
  }
}

TEST(SealOptionsDocumentTest, RejectsInvalidJsonBeforeSealing) {
  EXPECT_THROW(SealOptionsDocument("not json"), PackError);
}

}  // namespace
}  // namespace velumbra::packer
