#include "browser/context_menu_rules.h"

#include <map>
#include <utility>

namespace velumbra {
namespace {

constexpr std::int32_t kEnglishLanguageId = 2;

// The Chinese label pads "F4" to the right edge of the menu; the spacing is part of the text.
constexpr const char* kClearCacheLabel =
    "\xE6\xB8\x85\xE9\x99\xA4\xE7\xBC\x93\xE5\xAD\x98"  // 清除缓存
    "                F4";
constexpr const char* kAboutLabelChinese = "\xE5\x85\xB3\xE4\xBA\x8E";  // 关于
constexpr const char* kExitLabelChinese =
    "\xE9\x80\x80\xE5\x87\xBA\xE7\xA8\x8B\xE5\xBA\x8F";  // 退出程序

using FoundItems = std::map<std::string_view, std::size_t>;

FoundItems LookUpKnownItems(const std::vector<std::string>& offered_items) {
  FoundItems found;
  for (std::string_view name : kContextMenuItemNames) {
    if (const auto index = FindMenuItem(name, offered_items)) found.emplace(name, *index);
  }
  return found;
}

void AppendIfFound(std::vector<ContextMenuEntry>& menu, const FoundItems& found,
                   std::string_view name) {
  const auto it = found.find(name);
  if (it != found.end()) menu.push_back(BuiltInEntry(std::string(name), it->second));
}

}  // namespace

ContextMenuEntry BuiltInEntry(std::string name, std::size_t offered_index) {
  ContextMenuEntry entry;
  entry.kind = ContextMenuEntry::Kind::BuiltIn;
  entry.name = std::move(name);
  entry.offered_index = offered_index;
  return entry;
}

ContextMenuEntry SeparatorEntry() { return ContextMenuEntry{}; }

ContextMenuEntry CommandEntry(ShellCommand command, std::string label, std::string icon_resource) {
  ContextMenuEntry entry;
  entry.kind = ContextMenuEntry::Kind::Command;
  entry.command = command;
  entry.label = std::move(label);
  entry.icon_resource = std::move(icon_resource);
  return entry;
}

std::optional<std::size_t> FindMenuItem(std::string_view name,
                                        const std::vector<std::string>& offered_items) {
  for (std::size_t i = 0; i < offered_items.size(); ++i) {
    if (offered_items[i] == name) return i;
  }
  return std::nullopt;
}

std::vector<ContextMenuEntry> FilterContextMenu(const std::vector<std::string>& offered_items,
                                                const OptionSet& options) {
  const FoundItems found = LookUpKnownItems(offered_items);
  std::vector<ContextMenuEntry> menu;
  if (found.contains("emoji")) {
    AppendIfFound(menu, found, "emoji");
    menu.push_back(SeparatorEntry());
  }
  for (std::string_view name :
       {"undo", "redo", "cut", "copy", "paste", "pasteAndMatchStyle", "selectAll"}) {
    AppendIfFound(menu, found, name);
  }
  if (options.EX_ReturnMenu) AppendIfFound(menu, found, "back");
  AppendIfFound(menu, found, "reload");
  if (options.EX_Image_Related_Menu) {
    // A window kept on top would hide the save dialog behind it.
    if (!options.EX_Keep_on_top) AppendIfFound(menu, found, "saveImageAs");
    AppendIfFound(menu, found, "copyImage");
  }
  return menu;
}

std::vector<ContextMenuEntry> BuildContextMenu(const std::vector<std::string>& offered_items,
                                               const OptionSet& options) {
  std::vector<ContextMenuEntry> menu = FilterContextMenu(offered_items, options);
  menu.push_back(CommandEntry(ShellCommand::ClearCache, kClearCacheLabel, ""));

  const bool english = options.EX_Language_ID == kEnglishLanguageId;
  const bool private_mode = options.EX_InprivateMode;
  if (options.EX_AboutDialog) {
    menu.push_back(SeparatorEntry());
    menu.push_back(CommandEntry(ShellCommand::About, english ? "About" : kAboutLabelChinese,
                                private_mode ? "about_white" : "about_green"));
  }
  if (options.EX_Launch_Fullscreen) {
    menu.push_back(SeparatorEntry());
    menu.push_back(CommandEntry(ShellCommand::Exit, english ? "Exit" : kExitLabelChinese,
                                private_mode ? "exit_white" : "exit_red"));
  }
  return menu;
}

}  // namespace velumbra
