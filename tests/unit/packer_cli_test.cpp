#include "tools/packer/packer_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/packer_command_runner.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::Outcome;
using velumbra::testing::RunWords;

TEST(PackerCommandLineTest, HelpGoesToStandardOutputAndSucceeds) {
  const std::vector<std::vector<std::string>> asks = {
      {"--help"}, {"-h"}, {"help"}, {"help", "extract"}, {"extract", "--help"}, {"serve", "-h"}};
  for (const auto& words : asks) {
    SCOPED_TRACE(words[0] + (words.size() > 1 ? " " + words[1] : ""));
    const Outcome outcome = RunWords(words);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out.rfind("usage:\n", 0), 0u);
    EXPECT_EQ(outcome.err, "");
  }
  const std::string extract = RunWords({"help", "extract"}).out;
  EXPECT_NE(extract.find("velumbra-pack extract APP ENTRY"), std::string::npos);
  EXPECT_EQ(extract.find("velumbra-pack pack "), std::string::npos);
  EXPECT_NE(RunWords({"help"}).out.find("velumbra-pack serve APP"), std::string::npos);
}

TEST(PackerCommandLineTest, WrongCommandLinesGetTheUsageOnStandardErrorAndExitTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate"},
      {"help", "frobnicate"},
      {"help", "pack", "extra"},
      {"inspect"},
      {"inspect", "a", "b"},
      {"extract", "app"},
      {"pack", "--shell"},
      {"pack", "--shell", "s", "--content", "c", "--options", "o"},
  };
  for (const auto& words : wrong) {
    SCOPED_TRACE(words.empty() ? "(nothing)" : words[0]);
    const Outcome outcome = RunWords(words);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("velumbra-pack: ", 0), 0u);
  }
  EXPECT_NE(RunWords({"frobnicate"}).err.find("usage:"), std::string::npos);
}

TEST(PackerCommandLineTest, FailuresOfAWellFormedCommandExitOne) {
  const Outcome outcome = RunWords({"inspect", "/nonexistent/velumbra-app"});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind("velumbra-pack: ", 0), 0u);
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(PackerCommandLineTest, ExtractToAFileLeavesItAsItWasWhenExtractionFails) {
  const testing::TestFolder folder;
  std::filesystem::create_directories(folder.path() / "content");
  testing::WriteFile(folder.File("content/index.html"), TextBytes("<p>page</p>"));
  testing::WriteFile(folder.File("options.json"), TextBytes("{}"));
  testing::WriteFile(folder.File("shell"), TextBytes(std::string("\x7F"
                                                                 "ELF",
                                                                 4) +
                                                     "code"));
  testing::WriteFile(folder.File("not-packed"), TextBytes(std::string("\x7F"
                                                                      "ELF",
                                                                      4) +
                                                          "x"));
  ASSERT_EQ(RunWords({"pack", "--shell", folder.File("shell"), "--content", folder.File("content"),
                      "--options", folder.File("options.json"), "--output", folder.File("app")})
                .code,
            0);
  const std::string output = folder.File("out.html");
  const Bytes earlier = TextBytes("earlier contents");

  struct Case {
    const char* name;
    std::string app;
    std::string entry;
  };
  const Case cases[] = {
      {"missing entry", folder.File("app"), "nowhere.html"},
      {"not a package", folder.File("not-packed"), "index.html"},
      {"missing app", folder.File("no-such-app"), "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(output, earlier);
    const Outcome outcome = RunWords({"extract", c.app, c.entry, "--output", output});
    EXPECT_EQ(outcome.code, 1) << outcome.err;
    EXPECT_EQ(testing::ReadFile(output), earlier);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.html.partial"));
  }

  EXPECT_EQ(RunWords({"extract", folder.File("app"), "index.html", "--output", output}).code, 0);
  EXPECT_EQ(testing::ReadFile(output), TextBytes("<p>page</p>"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.html.partial"));
}

}  // namespace
}  // namespace velumbra::packer
