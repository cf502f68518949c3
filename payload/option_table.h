// The one table of the configuration keys: the field each fills, its type, the values a
// vendor may write and what the key does. The loader reads by it; the packer checks options
// files, writes the schema and the reference from it, so none of them can drift apart.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "payload/option_set.h"

namespace velumbra {

using OptionFieldRef = std::variant<bool OptionSet::*, std::int32_t OptionSet::*,
                                    std::string OptionSet::*, double OptionSet::*>;

enum class OptionType { kFlag, kInteger, kText, kDateTime };

// Where a key's value may come from besides a plain value of its type.
enum class OptionForm {
  kPlain,
  kHotKeyText,  // an integer also written as key text ("Ctrl+Alt+H")
};

struct OptionEntry {
  std::string_view key;
  OptionFieldRef field;
  // Integers and date-times: the range a vendor may write (the loader takes any value).
  std::optional<std::int64_t> minimum;
  std::optional<std::int64_t> maximum;
  // Texts: the names a vendor may write, letter case ignored; empty means any text.
  std::span<const std::string_view> names;
  OptionForm form = OptionForm::kPlain;
  std::string_view summary;  // what the user sees
  std::string_view targets;  // which target honours it and how
};

// Every key, in the order the loader reads them.
std::span<const OptionEntry> OptionTable();

OptionType TypeOf(const OptionEntry& option);

// The table's entry for `key` (exact spelling); nullptr for a key the shell does not read.
const OptionEntry* FindOption(std::string_view key);

// The theme names EX_Title_Theme accepts (besides the empty text).
std::span<const std::string_view> TitleThemeNames();

}  // namespace velumbra
