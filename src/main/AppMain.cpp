#include "main/AppMain.h"

#include <cstdio>
#include <exception>

#include "native/MosaroBindings.h"

namespace {

mosaro::MosaroBindings& bindings() {
  static mosaro::MosaroBindings table;
  return table;
}

}  // namespace

extern "C" int MosaroAppMain(QWidget* /*window*/) {
  try {
    const bool onMain = bindings().isMainThread();
    std::fprintf(stderr, "Mosaro: library started, host bound (main thread: %s)\n", onMain ? "yes" : "no");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Mosaro: library could not start: %s\n", error.what());
    return 1;
  }
}
