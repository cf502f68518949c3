// The velumbra-pack command line: builds packaged executables and looks inside them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velumbra::packer {

// Runs the verb in `words` (the arguments after the program's name). The usage asked for with
// "help [VERB]", "--help" or "-h" goes to `out`, exit code 0; a wrong command line gets the
// usage on `err` and 2; any other failure its message on `err` and 1.
int RunPackerCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace velumbra::packer
