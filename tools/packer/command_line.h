// A verb's arguments: positional words and "--name value" options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velumbra::packer {

struct CommandLine {
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;
  std::set<std::string> switches;  // "--name" options that take no value

  // Throws PackError when the option is missing.
  std::string Required(const std::string& name) const;
  std::optional<std::string> Optional(const std::string& name) const;
  std::vector<std::string> All(const std::string& name) const;
  bool Has(const std::string& switch_name) const;
};

// Every "--name" takes the next word as its value, except the names in `switch_names`.
// Throws PackError for a dangling option.
CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::set<std::string>& switch_names = {});

}  // namespace velumbra::packer
