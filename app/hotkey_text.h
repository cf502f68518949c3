// EX_Hotkey as people write it: "Ctrl+Alt+H", "Shift+F9", "Win+Space". Modifiers are Ctrl
// (or Control), Alt, Shift and Win, in any order; then one key: a letter, a digit, F1-F24,
// NumPad0-NumPad9 or a named key (Space, Enter, Tab, Esc, Backspace, Insert, Delete, Home,
// End, PageUp, PageDown, Left, Up, Right, Down). Letter case and spaces around "+" don't count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra {

// The hotkey code of the text; none when the text names no key, names two, or repeats a
// modifier.
std::optional<std::uint32_t> ParseHotKeyText(std::string_view text);

// The text of a code ("Ctrl+Alt+H"); empty for 0 and for a code whose key has no name here
// or that sets bits outside the key and the four modifiers.
std::string HotKeyText(std::uint32_t code);

// The modifier words and key names the text may use, as written above (for the schema and
// the reference).
std::vector<std::string> HotKeyModifierNames();
std::vector<std::string> HotKeyKeyNames();

}  // namespace velumbra
