// A verb's arguments: positional words and "--name value" options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velumbra::packer {

struct CommandLine {
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;

  // Throws PackError when the option is missing.
  std::string Required(const std::string& name) const;
  std::optional<std::string> Optional(const std::string& name) const;
  std::vector<std::string> All(const std::string& name) const;
};

// Every "--name" takes the next word as its value. Throws PackError for a dangling option.
CommandLine ParseCommandLine(const std::vector<std::string>& words);

}  // namespace velumbra::packer
