// Ctrl+C in the terminal (SIGINT) or a polite stop (SIGTERM), for the packer's commands that
// run until the user ends them.
#pragma once

namespace velumbra::packer {

// True once SIGINT or SIGTERM has arrived; the first call installs the handlers.
bool InterruptedByUser();

// Blocks until SIGINT or SIGTERM arrives.
void WaitForInterrupt();

}  // namespace velumbra::packer
