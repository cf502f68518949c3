// Errors the packer reports to its user: the text is the whole message.
#pragma once

#include <stdexcept>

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

}  // namespace velumbra::packer
