// Linux has no shell verb that raises a program's rights, and the server there needs none.
#include "server/local_server_start.h"

namespace velumbra {

bool RunElevated(const std::string&, const std::string&) { return false; }

}  // namespace velumbra
