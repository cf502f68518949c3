// Giving memory that the process has freed back to the system, so that what a burst of work
// allocated on many threads does not stay resident once the burst is over.
#pragma once

namespace velumbra::platform {

// Returns the free pages of every heap (glibc: each thread's arena) to the system. Takes a
// moment with large heaps: call it when work has settled, not per request.
void ReturnFreeMemoryToSystem();

}  // namespace velumbra::platform
