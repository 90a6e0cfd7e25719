#include "main/AppMain.h"

#include <cstdio>
#include <exception>

#include "loop/QtLoop.h"
#include "native/Engine.h"

extern "C" int MosaroAppMain(QWidget* /*window*/) {
  try {
    // Both live for the whole run of the program and are never destroyed: the host may call back into
    // the library until the process ends.
    static mosaro::QtLoop* const loop = new mosaro::QtLoop();
    static mosaro::Engine* const engine = new mosaro::Engine(*loop);
    const bool onMain = engine->isMainThread();
    std::fprintf(stderr, "Mosaro: library started, host bound (main thread: %s)\n", onMain ? "yes" : "no");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Mosaro: library could not start: %s\n", error.what());
    return 1;
  }
}
