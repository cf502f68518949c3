/*
 * Calls malloc_trim with no padding kept at the heap top.
 */
#include <malloc.h>

#include "platform/free_memory.h"

namespace velumbra::platform {

void ReturnFreeMemoryToSystem() { malloc_trim(0); }

}  // namespace velumbra::platform
