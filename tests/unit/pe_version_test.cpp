// Setting the file version of a Windows executable in place: the version block itself, and
// the packer's command on a small PE image made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extras/file_version.h"
#include "tests/unit/minimal_pe.h"
#include "tests/unit/packer_command_runner.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/packer_cli.h"
#include "tools/packer/pe_resources.h"
#include "tools/packer/version_resource.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::FixtureResource;
using velumbra::testing::MinimalPe;
using velumbra::testing::Pad4;
using velumbra::testing::Put16;
using velumbra::testing::Put32;
using velumbra::testing::PutText;
using velumbra::testing::ReadFile;
using velumbra::testing::TestFolder;
using velumbra::testing::WriteFile;

// One node of a version block as the resource compiler lays it out; `value_length` counts
// bytes for binary values and UTF-16 units for texts.
Bytes VersionNode(std::u16string_view key, std::size_t type, const Bytes& value,
                  std::size_t value_length, const std::vector<Bytes>& children) {
  Bytes node;
  Put16(node, 0);
  Put16(node, value_length);
  Put16(node, type);
  PutText(node, key);
  Put16(node, 0);
  Pad4(node);
  node.insert(node.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    Pad4(node);
    node.insert(node.end(), child.begin(), child.end());
  }
  node[0] = static_cast<std::uint8_t>(node.size());
  node[1] = static_cast<std::uint8_t>(node.size() >> 8);
  return node;
}

// A text value of `room` units (its NUL included), the rest of the room NULs.
Bytes TextValue(std::u16string_view key, std::string_view text, std::size_t room) {
  Bytes value;
  for (std::size_t i = 0; i < room; ++i) Put16(value, i < text.size() ? text[i] : 0);
  return VersionNode(key, 1, value, room, {});
}

struct VersionTexts {
  std::string file_text;
  std::size_t file_room;
  std::string product_text;
  std::size_t product_room;
};

// A whole version block: the fixed part of `fixed`, the two version texts, a description
// and the translation list.
Bytes VersionBlock(const FileVersion& fixed, const VersionTexts& texts) {
  const Bytes built = BuildVersionInfo(fixed);
  const Bytes fixed_part(built.end() - 52, built.end());
  const Bytes table =
      VersionNode(u"040904B0", 1, {}, 0,
                  {TextValue(u"FileDescription", "Demo", 5),
                   TextValue(u"FileVersion", texts.file_text, texts.file_room),
                   TextValue(u"ProductVersion", texts.product_text, texts.product_room)});
  Bytes translation;
  Put32(translation, 0x04B00409);
  const Bytes var_info =
      VersionNode(u"VarFileInfo", 1, {}, 0, {VersionNode(u"Translation", 0, translation, 4, {})});
  return VersionNode(u"VS_VERSION_INFO", 0, fixed_part, 52,
                     {VersionNode(u"StringFileInfo", 1, {}, 0, {table}), var_info});
}

Bytes BlankUserData() { return Bytes(64, ' '); }

Bytes ShellWithVersion(const Bytes& version_block) {
  return MinimalPe({{10, u"USER_DATA", BlankUserData()}, {16, u"", version_block}});
}

Bytes VersionBlockOf(const Bytes& image) {
  const PeResourceSlot slot = FindPeVersionSlot(image);
  return Bytes(image.begin() + static_cast<std::ptrdiff_t>(slot.file_offset),
               image.begin() + static_cast<std::ptrdiff_t>(slot.file_offset + slot.size));
}

using velumbra::testing::Outcome;
using velumbra::testing::RunWords;

TEST(PeVersionTest, RewritesTheFixedPartAndTheTextsThatFitTheirRoom) {
  struct Case {
    const char* name;
    VersionTexts before;
    FileVersion version;
    VersionTexts expected;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"same length", {"1.0.0.1", 8, "1.0.0.1", 8}, {1, 1, 0, 0}, {"1.1.0.0", 8, "1.1.0.0", 8}, {}},
      {"shorter, padded with NULs",
       {"10.20.30.40", 12, "10.20.30.40", 12},
       {2, 0, 0, 0},
       {"2.0.0.0", 12, "2.0.0.0", 12},
       {}},
      {"longer than both",
       {"1.0.0.1", 8, "1.0.0.1", 8},
       {1, 0, 0, 10},
       {"1.0.0.1", 8, "1.0.0.1", 8},
       {"FileVersion", "ProductVersion"}},
      {"fits only the product's room",
       {"1.0.0.1", 8, "1.0.0.1 (release build)", 24},
       {65535, 65535, 65535, 65535},
       {"1.0.0.1", 8, "65535.65535.65535.65535", 24},
       {"FileVersion"}},
      {"exactly fills the room",
       {"1.0.0.1", 9, "1.0.0.1", 9},
       {1, 0, 0, 10},
       {"1.0.0.10", 9, "1.0.0.10", 9},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = VersionBlock({1, 0, 0, 1}, c.before);
    const std::size_t size = block.size();
    EXPECT_EQ(RewriteVersionInfo(block, c.version), c.kept);
    EXPECT_EQ(block.size(), size);
    EXPECT_EQ(VersionTextFromVersionInfo(block),
              std::to_string(c.version[0]) + "." + std::to_string(c.version[1]) + "." +
                  std::to_string(c.version[2]) + "." + std::to_string(c.version[3]));
    EXPECT_EQ(block, VersionBlock(c.version, c.expected));
  }
}

TEST(PeVersionTest, RefusesBlocksWithoutAValidFixedPart) {
  const Bytes good = VersionBlock({1, 0, 0, 1}, {"1.0.0.1", 8, "1.0.0.1", 8});
  Bytes bad_signature = good;
  bad_signature[40] ^= 0xFF;  // the signature follows the key "VS_VERSION_INFO" at 40
  Bytes wrong_key = good;
  wrong_key[6] = 'W';
  Bytes too_long = good;
  too_long[0] = 0xFF;
  too_long[1] = 0xFF;
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"signature", bad_signature},
      {"key", wrong_key},
      {"length", too_long},
      {"cut short", Bytes(good.begin(), good.begin() + 30)},
      {"empty", {}}};
  for (auto [name, block] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(RewriteVersionInfo(block, {2, 0, 0, 0}), PackError);
  }
}

TEST(PeVersionTest, AddResourceSetsTheVersionOfAWindowsShellInPlace) {
  TestFolder folder;
  const std::string shell = folder.File("shell.exe");
  const Bytes before = ShellWithVersion(VersionBlock({1, 0, 0, 1}, {"1.0.0.1", 8, "1.0.0.1", 8}));
  WriteFile(shell, before);

  const Outcome set = RunWords({"add-resource", shell, "--version", "1.1.0.0"});
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "");
  const Bytes after = ReadFile(shell);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after, ShellWithVersion(VersionBlock({1, 1, 0, 0}, {"1.1.0.0", 8, "1.1.0.0", 8})));

  // A longer text keeps the built ones and says so; the fixed part still changes.
  const Outcome longer = RunWords({"add-resource", shell, "--version", "1.1.0.10"});
  EXPECT_EQ(longer.code, 0) << longer.err;
  EXPECT_NE(longer.out.find("FileVersion is left as built"), std::string::npos) << longer.out;
  EXPECT_NE(longer.out.find("ProductVersion is left as built"), std::string::npos) << longer.out;
  EXPECT_EQ(VersionTextFromVersionInfo(VersionBlockOf(ReadFile(shell))), "1.1.0.10");
  EXPECT_EQ(ReadFile(shell).size(), before.size());
}

TEST(PeVersionTest, AddResourceRefusesWhatItCannotSetAndLeavesTheFileAsItWas) {
  TestFolder folder;
  const Bytes versioned = ShellWithVersion(BuildVersionInfo({1, 0, 0, 1}));
  Bytes packed =
      MinimalPe({{10, u"USER_DATA", Bytes(64, 'x')}, {16, u"", BuildVersionInfo({1, 0, 0, 1})}});
  Bytes bad_signature = versioned;
  const std::size_t block = FindPeVersionSlot(bad_signature).file_offset;
  bad_signature[block + 40] ^= 0xFF;
  struct Case {
    const char* name;
    Bytes image;
    std::vector<std::string> options;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"three parts", versioned, {"--version", "1.2.3"}, "version must look like 1.2.0.15"},
      {"part too big", versioned, {"--version", "1.2.3.65536"}, "version must look like"},
      {"not a number", versioned, {"--version", "1.2.3.x"}, "version must look like"},
      {"no version resource",
       MinimalPe({{10, u"USER_DATA", BlankUserData()}}),
       {"--version", "1.1.0.0"},
       "has no version resource"},
      {"no resources at all", MinimalPe({}), {"--version", "1.1.0.0"}, "has no version resource"},
      {"damaged fixed part", bad_signature, {"--version", "1.1.0.0"}, "no fixed file information"},
      {"already packed", packed, {"--version", "1.1.0.0"}, "already packaged"},
      {"other resources",
       versioned,
       {"--rcdata", "A=a", "--version", "1.1.0.0"},
       "takes only --version"},
      {"no version given", versioned, {}, "takes only --version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shell = folder.File("shell.exe");
    WriteFile(shell, c.image);
    std::vector<std::string> words = {"add-resource", shell};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const Outcome outcome = RunWords(words);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(shell), c.image);
  }
}

}  // namespace
}  // namespace velumbra::packer
