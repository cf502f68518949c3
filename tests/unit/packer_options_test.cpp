// The options file through the packer's command line: refusals, warnings, stored forms, the
// schema and reference with their shipped copies, the starter app.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shipped/optionsreference.h"
#include "shipped/optionsschema.h"
#include "tests/unit/packer_command_runner.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::Outcome;
using velumbra::testing::RunWords;

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class PackerOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.path() / "content");
    testing::WriteFile(folder_.File("content/index.html"), TextBytes("<p>page</p>"));
    testing::WriteFile(folder_.File("shell"), TextBytes(std::string("\x7F"
                                                                    "ELF",
                                                                    4) +
                                                        "code"));
  }

  Outcome Pack(const std::string& options_text, std::vector<std::string> extra = {}) {
    testing::WriteFile(folder_.File("options.json"), TextBytes(options_text));
    std::vector<std::string> words = {"pack",
                                      "--shell",
                                      folder_.File("shell"),
                                      "--content",
                                      folder_.File("content"),
                                      "--options",
                                      folder_.File("options.json"),
                                      "--output",
                                      folder_.File("app")};
    words.insert(words.end(), extra.begin(), extra.end());
    return RunWords(words);
  }

  bool Packed() const { return std::filesystem::exists(folder_.path() / "app"); }

  testing::TestFolder folder_;
};

TEST_F(PackerOptionsTest, RefusesAFileWithProblemsOneLinePerProblemAndWritesNothing) {
  const Outcome outcome = Pack(
      "{\n"
      "  \"EX_Titel_String\": \"Demo\",\n"
      "  \"EX_Init_Width\": \"wide\",\n"
      "  \"EX_Hotkey\": \"Ctrl+Alt+H\"\n"
      "}\n");
  EXPECT_EQ(outcome.code, 1);
  const std::string file = folder_.File("options.json");
  EXPECT_EQ(outcome.err, "velumbra-pack: " + file +
                             ":2: EX_Titel_String: unknown key; did you mean EX_Title_String?\n"
                             "velumbra-pack: " +
                             file +
                             ":3: EX_Init_Width: takes a whole number, not the text \"wide\"\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(Packed());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "app.partial"));
}

TEST_F(PackerOptionsTest, AllowUnknownPacksWithTheProblemsAsWarnings) {
  const Outcome outcome =
      Pack("{\"EX_Future_Key\": 1, \"EX_SplashScale\": 400}", {"--allow-unknown"});
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(Packed());
  const std::string file = folder_.File("options.json");
  EXPECT_EQ(outcome.err, "velumbra-pack: warning: " + file +
                             ":1: EX_Future_Key: unknown key\n"
                             "velumbra-pack: warning: " +
                             file + ":1: EX_SplashScale: 400 is out of range: 1 to 100\n");
  EXPECT_NE(RunWords({"inspect", folder_.File("app")}).out.find("EX_SplashScale = 400\n"),
            std::string::npos);
}

TEST_F(PackerOptionsTest, HotKeyTextAndALeftOutBuildTimeAreStoredAsTheShellReadsThem) {
  ASSERT_EQ(Pack("{\"EX_Hotkey\": \"Ctrl+Alt+H\", \"$schema\": \"x.json\"}").code, 0);
  const std::string listing = RunWords({"inspect", folder_.File("app")}).out;
  EXPECT_NE(listing.find("  EX_Hotkey = 49224 (Ctrl+Alt+H)\n"), std::string::npos) << listing;
  // Stamped with the packing time, shown as a date: no test can know the second, so the
  // line is checked for its form and a year that is not the zero of the scale.
  const auto line = listing.find("  EX_BuildTime = ");
  ASSERT_NE(line, std::string::npos) << listing;
  const std::string build_time = listing.substr(line, listing.find('\n', line) - line);
  EXPECT_NE(build_time.find(" (20"), std::string::npos) << build_time;
  EXPECT_EQ(build_time.back(), ')') << build_time;
}

TEST_F(PackerOptionsTest, AGivenBuildTimeIsKeptAndShownAsADate) {
  ASSERT_EQ(Pack("{\"EX_BuildTime\": 46000.5}").code, 0);
  EXPECT_NE(RunWords({"inspect", folder_.File("app")})
                .out.find("  EX_BuildTime = 46000.5 (2025-12-09 12:00:00)\n"),
            std::string::npos);
}

TEST(PackerSchemaTest, TheShippedSchemaAndReferenceAreTheOnesThePackerWrites) {
  const Outcome schema = RunWords({"schema"});
  EXPECT_EQ(schema.code, 0);
  EXPECT_EQ(schema.out, testing::shipped::kOptionsSchema)
      << "docs/options.schema.json differs: velumbra-pack schema > docs/options.schema.json";
  const Outcome reference = RunWords({"schema", "--markdown"});
  EXPECT_EQ(reference.code, 0);
  EXPECT_EQ(reference.out, testing::shipped::kOptionsReference)
      << "docs/options.md differs: velumbra-pack schema --markdown > docs/options.md";
  for (const std::string_view key : {"EX_Hotkey", "EX_init_Height", "EX_Update_PublicKey"}) {
    EXPECT_NE(schema.out.find("\"" + std::string(key) + "\""), std::string::npos) << key;
    EXPECT_NE(reference.out.find("| `" + std::string(key) + "` |"), std::string::npos) << key;
  }
}

TEST(PackerInitTest, AStarterAppPacksAsWrittenAndRefusesAFolderInUse) {
  const testing::TestFolder folder;
  const std::string app = folder.File("starter");
  const Outcome init = RunWords({"init", app});
  ASSERT_EQ(init.code, 0) << init.err;
  for (const char* name : {"content/index.html", "content/main.mjs", "options.json",
                           "options.schema.json", "README.md"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "starter" / name)) << name;
  }
  EXPECT_EQ(testing::ReadFile(folder.File("starter/options.schema.json")),
            TextBytes(RunWords({"schema"}).out));

  testing::WriteFile(folder.File("shell"), TextBytes(std::string("\x7F"
                                                                 "ELF",
                                                                 4) +
                                                     "code"));
  const Outcome pack = RunWords(
      {"pack", "--shell", folder.File("shell"), "--content", folder.File("starter/content"),
       "--options", folder.File("starter/options.json"), "--output", folder.File("app")});
  ASSERT_EQ(pack.code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  const std::string listing = RunWords({"inspect", folder.File("app")}).out;
  EXPECT_NE(listing.find("  EX_Supports_API = true\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  EX_Hotkey = 49224 (Ctrl+Alt+H)\n"), std::string::npos);
  EXPECT_NE(listing.find("  index.html\n"), std::string::npos);
  EXPECT_NE(listing.find("  main.mjs\n"), std::string::npos);

  const Outcome again = RunWords({"init", app});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("is not empty"), std::string::npos) << again.err;
  EXPECT_EQ(RunWords({"init", folder.File("shell")}).code, 1);  // a file, not a folder
}

}  // namespace
}  // namespace velumbra::packer
