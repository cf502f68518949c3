/*
 * Checks the INI integer helpers. ParseIniInteger accepts only signed decimal text that fits in 32
 * bits. ReadIniInteger looks up one section and key in a file and returns nothing for anything
 * absent or not numeric. WriteIniIntegers sets several keys of one section, creating the file when
 * needed and keeping other sections, keys and comment lines.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::TestFolder;

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps the CRLF and LF line ends exactly as given, so the reader is tried on both.
  std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
}

TEST(IniIntegerTest, ParsesDecimalIntegersOnly) {
  // Surrounding blanks are allowed, with at most one sign, and the value must fit in int32:
  // 2147483648 is one past the top and is refused.
  const struct {
    const char* text;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"0", 0},
      {"1920", 1920},
      {"-35", -35},
      {"+12", 12},
      {"  77\t", 77},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"12px", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.expected) << c.text;
}

TEST(IniFileTest, ReadsOnlyIntegerValuesOfTheRightSectionAndKey) {
  TestFolder folder;
  const std::string path = folder.File("positon.ini");
  WriteText(path,
            "[position]\r\nleft=-120\r\ntop=40\r\nwidth=wide\r\nheight=\r\n"
            "[other]\r\nscale=150\r\n");
  // A key that exists only in another section, a non-numeric value and an empty value all read as
  // empty, just as a missing section does.
  const struct {
    const char* section;
    const char* key;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"position", "left", -120}, {"position", "top", 40},   {"position", "width", {}},
      {"position", "height", {}}, {"position", "scale", {}}, {"other", "scale", 150},
      {"missing", "left", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadIniInteger(path, c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
  // A file that does not exist reads as empty instead of throwing.
  EXPECT_EQ(ReadIniInteger(folder.File("absent.ini"), "position", "left"), std::nullopt);
}

TEST(IniFileTest, WriteCreatesTheFileAndReadsBack) {
  TestFolder folder;
  const std::string path = folder.File("positon.ini");
  WriteIniIntegers(path, "position",
                   {{"scale", 125}, {"left", -8}, {"top", 0}, {"width", 1936}, {"height", -1}});
  EXPECT_EQ(ReadIniInteger(path, "position", "scale"), 125);
  EXPECT_EQ(ReadIniInteger(path, "position", "left"), -8);
  EXPECT_EQ(ReadIniInteger(path, "position", "top"), 0);
  EXPECT_EQ(ReadIniInteger(path, "position", "width"), 1936);
  EXPECT_EQ(ReadIniInteger(path, "position", "height"), -1);
}

TEST(IniFileTest, WriteReplacesItsKeysAndKeepsEverythingElse) {
  TestFolder folder;
  const std::string path = folder.File("positon.ini");
  // The hand-written file has a comment line, a key with brackets in its name and the same key in
  // another section, and the writes must leave all of them alone.
  WriteText(path, "# saved by hand\n[position]\nleft=1\nkeep=5\nkeep[de]=6\n[other]\nleft=9\n");
  WriteIniIntegers(path, "position", {{"left", 2}, {"top", 3}});
  // Writing to a section that does not exist yet adds that section.
  WriteIniIntegers(path, "third", {{"left", 4}});
  EXPECT_EQ(ReadIniInteger(path, "position", "left"), 2);
  EXPECT_EQ(ReadIniInteger(path, "position", "top"), 3);
  EXPECT_EQ(ReadIniInteger(path, "position", "keep"), 5);
  EXPECT_EQ(ReadIniInteger(path, "position", "keep[de]"), 6);
  EXPECT_EQ(ReadIniInteger(path, "other", "left"), 9);
  EXPECT_EQ(ReadIniInteger(path, "third", "left"), 4);
  // The comment line is checked in the raw text because ReadIniInteger cannot see it.
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("# saved by hand"), std::string::npos) << text;
}

TEST(IniFileTest, WriteIntoAMissingFolderThrows) {
  TestFolder folder;
  const std::string path = folder.File("no-such-folder/positon.ini");
  // Writing does not create folders, and the failure surfaces as std::runtime_error.
  EXPECT_THROW(WriteIniIntegers(path, "position", {{"left", 1}}), std::runtime_error);
}

}  // namespace
}  // namespace velumbra::platform
