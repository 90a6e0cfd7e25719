/*
 * Resolves host functions by name at run time.
 */
#include "native/MosaroBindings.h"

#include <dlfcn.h>

namespace mosaro {

// RTLD_DEFAULT searches without needing a dlopen handle.
void* lookUpHostSymbol(const char* name) { return dlsym(RTLD_DEFAULT, name); }

}  // namespace mosaro
