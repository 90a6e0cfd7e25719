// The C functions that frame the host's interface to the application library.
#include <cstdlib>

#include "platform/qt/QtMainLoop.h"

extern "C" {

__attribute__((visibility("default"))) void mosaro_free(void* pointer) { std::free(pointer); }

__attribute__((visibility("default"))) bool mosaro_is_main_thread() {
  return mosaro::platform::onProcessMainThread();
}

}  // extern "C"
