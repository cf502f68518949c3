// Integer values in an INI file (the saved window position).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velumbra::platform {

// nullopt when the file, the section or the key is missing, or the value is not a 32-bit
// decimal integer.
std::optional<std::int32_t> ReadIniInteger(const std::string& path, const std::string& section,
                                           const std::string& key);

// Sets the keys in the section, keeping every other key and section of the file; creates the
// file (not its folder). Throws std::runtime_error when the file cannot be written.
void WriteIniIntegers(const std::string& path, const std::string& section,
                      const std::vector<std::pair<std::string, std::int32_t>>& values);

// The integer an INI value holds: optional surrounding blanks, an optional sign, decimal
// digits, within the 32-bit range. Anything else gives nullopt.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

}  // namespace velumbra::platform
