// Runs the packer's command line in the test process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/packer/packer_cli.h"

namespace velumbra::testing {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

inline Outcome RunWords(const std::vector<std::string>& words) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = packer::RunPackerCommand(words, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace velumbra::testing
