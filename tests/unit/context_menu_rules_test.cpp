/*
 * Tests that the shell rebuilds the engine's context menu from the item names it offers and the
 * option set. A parameterized suite turns each built menu into one text line per entry and
 * compares it with the expected list, so a failure shows the whole menu. The cases show the
 * shell's own order rather than the engine's: emoji and a separator, then the edit items, back,
 * reload, the image items, the clear-cache command, and optionally About and Exit, each after a
 * separator. Three further tests check the index a built-in entry keeps, the exact-name lookup,
 * and the command each shell entry carries.
 */
#include "browser/context_menu_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velumbra {
namespace {

// The tests compare these labels byte for byte as UTF-8. The cases show the two non-English labels
// used for language 1 and for any unknown language such as 7.
const std::string kClearCache =
    "\xE6\xB8\x85\xE9\x99\xA4\xE7\xBC\x93\xE5\xAD\x98                F4";
const std::string kAboutChinese = "\xE5\x85\xB3\xE4\xBA\x8E";
const std::string kExitChinese = "\xE9\x80\x80\xE5\x87\xBA\xE7\xA8\x8B\xE5\xBA\x8F";

// Everything the engine may offer on an editable image inside a page, in the engine's own
// order, with items the shell never keeps mixed in.
const std::vector<std::string> kEverythingOffered = {"back",
                                                     "forward",
                                                     "reload",
                                                     "saveAs",
                                                     "print",
                                                     "other",
                                                     "emoji",
                                                     "undo",
                                                     "redo",
                                                     "cut",
                                                     "copy",
                                                     "paste",
                                                     "pasteAndMatchStyle",
                                                     "selectAll",
                                                     "saveImageAs",
                                                     "copyImage",
                                                     "inspectElement"};

// One line per entry, so whole menus compare as readable lists.
std::vector<std::string> Describe(const std::vector<ContextMenuEntry>& menu) {
  std::vector<std::string> lines;
  for (const ContextMenuEntry& entry : menu) {
    // A built-in entry prints as its name and a separator as "-". A command prints its label and
    // icon resource in brackets, so a command with no icon shows as "label|]".
    switch (entry.kind) {
      case ContextMenuEntry::Kind::BuiltIn:
        lines.push_back(entry.name);
        break;
      case ContextMenuEntry::Kind::Separator:
        lines.push_back("-");
        break;
      case ContextMenuEntry::Kind::Command:
        lines.push_back("[" + entry.label + "|" + entry.icon_resource + "]");
        break;
    }
  }
  return lines;
}

// Every flag defaults to false and the language to 0, so each case's designated initializer names
// only the flags it turns on; {} means all options off.
struct OptionFlags {
  bool return_menu = false;
  bool image_menu = false;
  bool keep_on_top = false;
  bool about = false;
  bool fullscreen = false;
  bool private_mode = false;
  int language = 0;
};

// Only these seven OptionSet fields are set from the flags. Any other field keeps whatever
// OptionSet's default construction gives it.
OptionSet MakeOptions(const OptionFlags& flags) {
  OptionSet options;
  options.EX_ReturnMenu = flags.return_menu;
  options.EX_Image_Related_Menu = flags.image_menu;
  options.EX_Keep_on_top = flags.keep_on_top;
  options.EX_AboutDialog = flags.about;
  options.EX_Launch_Fullscreen = flags.fullscreen;
  options.EX_InprivateMode = flags.private_mode;
  options.EX_Language_ID = flags.language;
  return options;
}

struct MenuCase {
  const char* description;
  OptionFlags flags;
  std::vector<std::string> offered;
  std::vector<std::string> expected;
};

// Without this overload, gtest would print a failing parameter as raw bytes; with it, failures and
// test names show the case's description.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.description; }

class BuildContextMenuTest : public testing::TestWithParam<MenuCase> {};

TEST_P(BuildContextMenuTest, RebuildsTheMenuInTheShellsOrder) {
  const MenuCase& c = GetParam();
  EXPECT_EQ(Describe(BuildContextMenu(c.offered, MakeOptions(c.flags))), c.expected)
      << c.description;
}

// Edit items in the order they come out of the built menu, which is also their order in
// kEverythingOffered.
const std::vector<std::string> kEditItems = {
    "undo", "redo", "cut", "copy", "paste", "pasteAndMatchStyle", "selectAll"};

// Concatenates the parts in the order given, so an expected menu can be written as a prefix, the
// shared edit items, and a tail.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// The cases show these rules. The clear-cache command is always present, even when nothing is
// offered, and has no icon. Forward, print, saveAs, other and inspectElement are never kept, and
// the emoji separator appears only with emoji. Back needs the return menu option. Image items need
// the image option, and being kept on top drops saveImageAs. Language 2 gives English and anything
// else gives the other labels. Private mode switches the About icon from green to white and the
// Exit icon from red to white.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildContextMenuTest,
    testing::Values(
        MenuCase{"all options false: no back, forward, image items, About or Exit",
                 {},
                 kEverythingOffered,
                 Join({{"emoji", "-"}, kEditItems, {"reload", "[" + kClearCache + "|]"}})},
        MenuCase{"nothing offered still gives the clear-cache command",
                 {},
                 {},
                 {"[" + kClearCache + "|]"}},
        MenuCase{"no emoji offered: no leading separator",
                 {},
                 {"reload", "copy", "other", "forward"},
                 {"copy", "reload", "[" + kClearCache + "|]"}},
        MenuCase{"back only with the return menu option, before reload",
                 {.return_menu = true},
                 {"reload", "forward", "back"},
                 {"back", "reload", "[" + kClearCache + "|]"}},
        MenuCase{"image items when the window is not kept on top",
                 {.image_menu = true},
                 {"copyImage", "saveImageAs", "reload"},
                 {"reload", "saveImageAs", "copyImage", "[" + kClearCache + "|]"}},
        MenuCase{"kept on top: copyImage but no saveImageAs",
                 {.image_menu = true, .keep_on_top = true},
                 {"copyImage", "saveImageAs", "reload"},
                 {"reload", "copyImage", "[" + kClearCache + "|]"}},
        MenuCase{"kept on top alone does not bring image items",
                 {.keep_on_top = true},
                 {"copyImage", "saveImageAs"},
                 {"[" + kClearCache + "|]"}},
        MenuCase{"About in Chinese for language 1",
                 {.about = true, .language = 1},
                 {"copy"},
                 {"copy", "[" + kClearCache + "|]", "-", "[" + kAboutChinese + "|about_green]"}},
        MenuCase{"About in Chinese for an unknown language",
                 {.about = true, .language = 7},
                 {},
                 {"[" + kClearCache + "|]", "-", "[" + kAboutChinese + "|about_green]"}},
        MenuCase{"About in English, private-mode icon",
                 {.about = true, .private_mode = true, .language = 2},
                 {},
                 {"[" + kClearCache + "|]", "-", "[About|about_white]"}},
        MenuCase{"full screen ends the menu with a separator and Exit",
                 {.fullscreen = true, .language = 1},
                 {"reload"},
                 {"reload", "[" + kClearCache + "|]", "-", "[" + kExitChinese + "|exit_red]"}},
        MenuCase{"everything on, English, private mode",
                 {.return_menu = true,
                  .image_menu = true,
                  .about = true,
                  .fullscreen = true,
                  .private_mode = true,
                  .language = 2},
                 kEverythingOffered,
                 Join({{"emoji", "-"},
                       kEditItems,
                       {"back", "reload", "saveImageAs", "copyImage", "[" + kClearCache + "|]", "-",
                        "[About|about_white]", "-", "[Exit|exit_white]"}})}));

TEST(ContextMenuRulesTest, BuiltInEntriesPointAtTheOfferedItem) {
  const std::vector<std::string> offered = {"other", "copy", "emoji", "copy", "reload"};
  // FilterContextMenu with a default OptionSet keeps only built-ins and the emoji separator, with
  // no clear-cache command, unlike BuildContextMenu.
  const std::vector<ContextMenuEntry> menu = FilterContextMenu(offered, OptionSet{});
  // Each index is a position in offered: emoji is at 2 and reload at 4. The duplicated copy points
  // at its first occurrence, 1, and "other" is dropped.
  const std::vector<ContextMenuEntry> expected = {BuiltInEntry("emoji", 2), SeparatorEntry(),
                                                  BuiltInEntry("copy", 1),
                                                  BuiltInEntry("reload", 4)};
  EXPECT_EQ(menu, expected);
}

TEST(ContextMenuRulesTest, FindMenuItemMatchesTheExactNameOnly) {
  const std::vector<std::string> offered = {"Copy", "copyImage", "copy", "copy"};
  // "copy" matches the first exact occurrence, index 2, not 3. "Copy" at 0 does not match because
  // the comparison is case-sensitive.
  EXPECT_EQ(FindMenuItem("copy", offered), 2u);
  EXPECT_EQ(FindMenuItem("copyImage", offered), 1u);
  // A prefix of an offered name is not a match, and an empty offer list yields nullopt.
  EXPECT_EQ(FindMenuItem("cop", offered), std::nullopt);
  EXPECT_EQ(FindMenuItem("paste", offered), std::nullopt);
  EXPECT_EQ(FindMenuItem("copy", {}), std::nullopt);
}

TEST(ContextMenuRulesTest, CommandsCarryWhatTheyRun) {
  OptionSet options;
  options.EX_AboutDialog = true;
  options.EX_Launch_Fullscreen = true;
  const std::vector<ContextMenuEntry> menu = BuildContextMenu({}, options);
  // With nothing offered, the menu is clear-cache, separator, About, separator, Exit, so the three
  // commands sit at indices 0, 2 and 4.
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].command, ShellCommand::ClearCache);
  EXPECT_EQ(menu[2].command, ShellCommand::About);
  EXPECT_EQ(menu[4].command, ShellCommand::Exit);
}

}  // namespace
}  // namespace velumbra
