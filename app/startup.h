// What the shell does from program entry until its window would open.
#pragma once

namespace velumbra {

// Loads the packaged options and copies the content archive out of the executable.
// Returns the process exit code.
int RunShell();

}  // namespace velumbra
