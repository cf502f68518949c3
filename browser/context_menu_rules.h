// Which entries the browser's context menu shows: the engine offers its default items by
// name, and the shell keeps a fixed subset of them in its own order, then adds its commands.
// Pure decisions; the GUI layer turns the entries back into engine menu items.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/option_set.h"

namespace velumbra {

// The built-in item names the menu works with, in the order they are looked up.
inline constexpr std::array<std::string_view, 14> kContextMenuItemNames = {
    "emoji",       "undo",     "redo",    "other",
    "cut",         "copy",     "paste",   "pasteAndMatchStyle",
    "selectAll",   "back",     "forward", "reload",
    "saveImageAs", "copyImage"};

// Commands of the shell's own that the menu offers next to the engine's items.
enum class ShellCommand { ClearCache, About, Exit };

struct ContextMenuEntry {
  enum class Kind { BuiltIn, Separator, Command };

  Kind kind = Kind::Separator;
  // BuiltIn: the engine's item name and its index in the offered list, so the caller can
  // re-add that very item (with its sub-menu).
  std::string name;
  std::size_t offered_index = 0;
  // Command: what choosing it does, its label and its icon resource ("" for none).
  ShellCommand command = ShellCommand::ClearCache;
  std::string label;
  std::string icon_resource;

  bool operator==(const ContextMenuEntry&) const = default;
};

ContextMenuEntry BuiltInEntry(std::string name, std::size_t offered_index);
ContextMenuEntry SeparatorEntry();
ContextMenuEntry CommandEntry(ShellCommand command, std::string label, std::string icon_resource);

// Index of the first top-level offered item with exactly this name.
std::optional<std::size_t> FindMenuItem(std::string_view name,
                                        const std::vector<std::string>& offered_items);

// The engine's items that stay, in the shell's order; everything else leaves the menu.
std::vector<ContextMenuEntry> FilterContextMenu(const std::vector<std::string>& offered_items,
                                                const OptionSet& options);

// The whole rebuilt menu: the filtered engine items, then Clear cache, About and Exit as
// the options ask.
std::vector<ContextMenuEntry> BuildContextMenu(const std::vector<std::string>& offered_items,
                                               const OptionSet& options);

}  // namespace velumbra
