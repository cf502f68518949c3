#include "tools/packer/command_line.h"

#include "tools/packer/pack_errors.h"

namespace velumbra::packer {

std::string CommandLine::Required(const std::string& name) const {
  if (auto value = Optional(name)) return *value;
  throw UsageError("missing --" + name);
}

std::optional<std::string> CommandLine::Optional(const std::string& name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> CommandLine::All(const std::string& name) const {
  std::vector<std::string> values;
  for (auto [it, end] = options.equal_range(name); it != end; ++it) values.push_back(it->second);
  return values;
}

bool CommandLine::Has(const std::string& switch_name) const {
  return switches.count(switch_name) > 0;
}

CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::set<std::string>& switch_names) {
  CommandLine line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].rfind("--", 0) != 0) {
      line.positional.push_back(words[i]);
      continue;
    }
    if (switch_names.count(words[i].substr(2)) > 0) {
      line.switches.insert(words[i].substr(2));
      continue;
    }
    if (i + 1 >= words.size()) throw UsageError(words[i] + " needs a value");
    line.options.emplace(words[i].substr(2), words[i + 1]);
    ++i;
  }
  return line;
}

}  // namespace velumbra::packer
