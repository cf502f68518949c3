// Errors the packer reports to its user: the text is the whole message.
#pragma once

#include <stdexcept>

namespace velumbra::packer {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velumbra::packer
