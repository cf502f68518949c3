/*
 * Calls the C runtime's _heapmin to release unused heap memory.
 */
#include <malloc.h>

#include "platform/free_memory.h"

namespace velumbra::platform {

void ReturnFreeMemoryToSystem() { _heapmin(); }

}  // namespace velumbra::platform
