#pragma once

#include <malloc.h>

namespace mosaro {

// Gives the pages malloc holds free back to the system. After a large piece of work (reading or
// writing tens of thousands of presets) the freed memory otherwise stays with the process, spread over
// the arenas of the threads that did it, for as long as it runs.
inline void returnFreeMemory() { ::malloc_trim(0); }

}  // namespace mosaro
