#include "tools/packer/packer_cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velumbra::packer {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome RunWords(const std::vector<std::string>& words) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunPackerCommand(words, out, err);
  return {code, out.str(), err.str()};
}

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

}  // namespace
}  // namespace velumbra::packer
