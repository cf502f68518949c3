#include "tools/packer/options_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "payload/option_set.h"
#include "shipped/optionscases.h"
#include "tools/packer/options_forms.h"

namespace velumbra::packer {
namespace {

using Json = nlohmann::json;

std::string FileText(const Json& file_case) {
  std::string text;
  for (const auto& line : file_case.at("lines")) text += line.get<std::string>() + "\n";
  return text;
}

const Json& Cases() {
  static const Json cases = Json::parse(testing::shipped::kOptionsCases);
  return cases;
}

TEST(OptionsCheckTest, EachBadFileGivesItsOneProblemWithLineAndKey) {
  ASSERT_FALSE(Cases().at("bad").empty());
  for (const auto& bad : Cases().at("bad")) {
    SCOPED_TRACE(bad.at("name").get<std::string>());
    const std::vector<OptionProblem> problems = CheckOptionsText(FileText(bad));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(ProblemLine("options.json", problems[0]),
              "options.json:" + bad.at("problem").get<std::string>());
  }
}

TEST(OptionsCheckTest, GoodFormsHaveNoProblemAndAreStoredAsTheShellReadsThem) {
  ASSERT_FALSE(Cases().at("good").empty());
  for (const auto& good : Cases().at("good")) {
    SCOPED_TRACE(good.at("name").get<std::string>());
    const std::string text = FileText(good);
    EXPECT_EQ(CheckOptionsText(text), std::vector<OptionProblem>{});
    const OptionSet stored = ParseOptionSet(WithStoredForms(text, 46000.25));
    for (const auto& [key, value] : DescribeOptionSet(stored)) {
      if (good.at("stored").contains(key)) {
        EXPECT_EQ(value, good.at("stored").at(key)) << key;
      }
    }
  }
}

TEST(OptionsCheckTest, EveryProblemOfAFileIsReportedOnItsOwnLine) {
  const std::string text =
      "{\"EX_Titel_String\": 1,\n"
      " \"EX_Init_Width\": \"wide\",\n"
      "\n"
      " \"EX_Init_Width\": 800, \"EX_is_URL\": 1,\n"
      " \"EX_Hotkey\": \"Ctrl+Alt\", \"nested\": {\"EX_is_URL\": \"x\"}}";
  const std::vector<OptionProblem> problems = CheckOptionsText(text);
  ASSERT_EQ(problems.size(), 6u);
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {1, "EX_Titel_String"}, {2, "EX_Init_Width"}, {4, "EX_Init_Width"},
      {4, "EX_is_URL"},       {5, "EX_Hotkey"},     {5, "nested"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(problems[i].line, expected[i].first) << i;
    EXPECT_EQ(problems[i].key, expected[i].second) << i;
  }
  EXPECT_EQ(problems[2].text, "named again (first on line 2); the shell reads only the first");
}

TEST(OptionsCheckTest, KeysWithEscapesAndBracesInsideTextsAreFoundWhereTheyStand) {
  const std::string text =
      "{\"EX_Title_String\": \"a } , \\\" [ {\",\n"
      "\"EX_\\u0054itle_Theme\": \"Nope\"}";
  const std::vector<OptionProblem> problems = CheckOptionsText(text);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 2u);
  EXPECT_EQ(problems[0].key, "EX_Title_Theme");
}

TEST(OptionsCheckTest, AKeyWithALineBreakStaysOnTheLineOfItsProblem) {
  const std::vector<OptionProblem> problems = CheckOptionsText("{\"EX_\\nforged\": 1}");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].key, "EX_\nforged");
  EXPECT_EQ(ProblemLine("o.json", problems[0]), "o.json:1: EX_\\x0aforged: unknown key");
}

TEST(OptionsCheckTest, NearestKnownKeyOnlyForLikelyMisspellings) {
  EXPECT_EQ(NearestKnownKey("EX_Titel_String"), "EX_Title_String");
  EXPECT_EQ(NearestKnownKey("ex_hotkey"), "EX_Hotkey");
  EXPECT_EQ(NearestKnownKey("EX_SplashDelays"), "EX_SplashDelay");
  EXPECT_EQ(NearestKnownKey("Colour"), "");
  EXPECT_EQ(NearestKnownKey("EX_Something_Else_Entirely"), "");
}

TEST(OptionsFormsTest, HotKeyTextBecomesItsCodeAndEverythingElseStaysAsWritten) {
  EXPECT_EQ(
      WithStoredForms("{\"EX_BuildTime\": 1, \"EX_Hotkey\" : \"Ctrl+Alt+H\" , \"v\": 2.10}", 0.0),
      "{\"EX_BuildTime\": 1, \"EX_Hotkey\" : 49224 , \"v\": 2.10}");
  // Only the first member counts for the shell; hotkey text that names no key stays text.
  EXPECT_EQ(WithStoredForms("{\"EX_BuildTime\":1,\"EX_Hotkey\":\"F1\",\"EX_Hotkey\":\"F2\"}", 0),
            "{\"EX_BuildTime\":1,\"EX_Hotkey\":112,\"EX_Hotkey\":\"F2\"}");
  EXPECT_EQ(WithStoredForms("{\"EX_BuildTime\":1,\"EX_Hotkey\":\"Ctrl\"}", 0),
            "{\"EX_BuildTime\":1,\"EX_Hotkey\":\"Ctrl\"}");
}

TEST(OptionsFormsTest, ALeftOutBuildTimeIsStampedToTheMillisecond) {
  const double packed_at = 46369.953755787;  // 2026-12-13 22:53:24.500
  EXPECT_EQ(WithStoredForms("{}", packed_at), "{\"EX_BuildTime\":46369.953755787}");
  const OptionSet stored = ParseOptionSet(WithStoredForms("{ \"EX_Version\": \"1\" }", packed_at));
  EXPECT_NEAR(stored.EX_BuildTime, packed_at, 1e-9);
  EXPECT_EQ(stored.EX_Version, "1");
  EXPECT_EQ(ParseOptionSet(WithStoredForms("{\"EX_BuildTime\": 7}", packed_at)).EX_BuildTime, 7.0);
}

}  // namespace
}  // namespace velumbra::packer
