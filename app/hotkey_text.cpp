#include "app/hotkey_text.h"

#include <array>

#include "app/hotkey_code.h"
#include "payload/ascii_text.h"

namespace velumbra {
namespace {

struct NamedModifier {
  std::string_view name;
  std::uint32_t code_bit;
};

// In the order HotKeyText writes them.
constexpr std::array<NamedModifier, 5> kModifiers = {{
    {"Ctrl", kHotKeyCodeCtrl},
    {"Control", kHotKeyCodeCtrl},
    {"Alt", kHotKeyCodeAlt},
    {"Shift", kHotKeyCodeShift},
    {"Win", kHotKeyCodeWin},
}};

struct NamedKey {
  std::string_view name;
  std::uint32_t virtual_key;
};

// The keys both desktops can register; the first name of a key is the one HotKeyText writes.
constexpr std::array<NamedKey, 19> kNamedKeys = {{
    {"Backspace", 0x08}, {"Tab", 0x09},    {"Enter", 0x0D},    {"Esc", 0x1B},  {"Escape", 0x1B},
    {"Space", 0x20},     {"PageUp", 0x21}, {"PageDown", 0x22}, {"End", 0x23},  {"Home", 0x24},
    {"Left", 0x25},      {"Up", 0x26},     {"Right", 0x27},    {"Down", 0x28}, {"Insert", 0x2D},
    {"Delete", 0x2E},    {"Return", 0x0D}, {"Ins", 0x2D},      {"Del", 0x2E},
}};

constexpr std::uint32_t kVirtualKeyF1 = 0x70;
constexpr std::uint32_t kFunctionKeyCount = 24;
constexpr std::uint32_t kVirtualKeyNumPad0 = 0x60;
constexpr std::string_view kNumPadPrefix = "NumPad";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<std::uint32_t> SmallNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

std::optional<std::uint32_t> VirtualKeyOfName(std::string_view name) {
  if (name.size() == 1) {
    const char c = ToUpperAscii(name)[0];
    const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter_or_digit) return static_cast<std::uint32_t>(c);
    return std::nullopt;
  }
  for (const NamedKey& key : kNamedKeys) {
    if (EqualsIgnoringAsciiCase(key.name, name)) return key.virtual_key;
  }
  if (name.size() > kNumPadPrefix.size() &&
      EqualsIgnoringAsciiCase(name.substr(0, kNumPadPrefix.size()), kNumPadPrefix)) {
    const auto digit = SmallNumber(name.substr(kNumPadPrefix.size()));
    if (digit && *digit <= 9) return kVirtualKeyNumPad0 + *digit;
    return std::nullopt;
  }
  if (name[0] == 'F' || name[0] == 'f') {
    const auto number = SmallNumber(name.substr(1));
    if (number && *number >= 1 && *number <= kFunctionKeyCount) return kVirtualKeyF1 + *number - 1;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ModifierBitOfName(std::string_view name) {
  for (const NamedModifier& modifier : kModifiers) {
    if (EqualsIgnoringAsciiCase(modifier.name, name)) return modifier.code_bit;
  }
  return std::nullopt;
}

std::string NameOfVirtualKey(std::uint32_t virtual_key) {
  const bool letter = virtual_key >= 'A' && virtual_key <= 'Z';
  const bool digit = virtual_key >= '0' && virtual_key <= '9';
  if (letter || digit) return std::string(1, static_cast<char>(virtual_key));
  if (virtual_key >= kVirtualKeyF1 && virtual_key < kVirtualKeyF1 + kFunctionKeyCount) {
    return "F" + std::to_string(virtual_key - kVirtualKeyF1 + 1);
  }
  if (virtual_key >= kVirtualKeyNumPad0 && virtual_key <= kVirtualKeyNumPad0 + 9) {
    return std::string(kNumPadPrefix) + std::to_string(virtual_key - kVirtualKeyNumPad0);
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.virtual_key == virtual_key) return std::string(key.name);
  }
  return "";
}

}  // namespace

std::optional<std::uint32_t> ParseHotKeyText(std::string_view text) {
  std::uint32_t modifiers = 0;
  std::optional<std::uint32_t> virtual_key;
  while (true) {
    const auto plus = text.find('+');
    const std::string_view word = Trimmed(text.substr(0, plus));
    if (word.empty() || virtual_key) return std::nullopt;  // "Ctrl++", or a word after the key
    if (const auto bit = ModifierBitOfName(word)) {
      if (modifiers & *bit) return std::nullopt;
      modifiers |= *bit;
    } else if (const auto key = VirtualKeyOfName(word)) {
      virtual_key = key;
    } else {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    text.remove_prefix(plus + 1);
  }
  if (!virtual_key) return std::nullopt;
  return modifiers | *virtual_key;
}

std::string HotKeyText(std::uint32_t code) {
  if (code == 0 || SignificantHotKeyBits(code) != code) return "";
  const std::string key = NameOfVirtualKey(code & kHotKeyCodeVirtualKeyMask);
  if (key.empty()) return "";
  std::string text;
  std::uint32_t written = 0;
  for (const NamedModifier& modifier : kModifiers) {
    if ((code & modifier.code_bit) && !(written & modifier.code_bit)) {
      text += std::string(modifier.name) + "+";
      written |= modifier.code_bit;
    }
  }
  return text + key;
}

std::vector<std::string> HotKeyModifierNames() {
  std::vector<std::string> names;
  names.reserve(kModifiers.size());
  for (const NamedModifier& modifier : kModifiers) names.emplace_back(modifier.name);
  return names;
}

std::vector<std::string> HotKeyKeyNames() {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (std::uint32_t f = 1; f <= kFunctionKeyCount; ++f) names.push_back("F" + std::to_string(f));
  for (int n = 0; n <= 9; ++n) names.push_back(std::string(kNumPadPrefix) + std::to_string(n));
  for (const NamedKey& key : kNamedKeys) names.emplace_back(key.name);
  return names;
}

}  // namespace velumbra
