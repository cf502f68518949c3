// Errors the packer reports to its user: the text is the whole message.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velumbra::packer {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line the packer does not understand: answered with the usage and exit code 2.
class UsageError : public PackError {
 public:
  using PackError::PackError;
};

// An options file with problems: one line per problem, each naming the file, line and key.
class OptionsRefused : public PackError {
 public:
  explicit OptionsRefused(const std::vector<std::string>& lines) : PackError(Joined(lines)) {}

 private:
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
  }
};

}  // namespace velumbra::packer
