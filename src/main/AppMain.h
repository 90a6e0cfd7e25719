#pragma once

class QWidget;

// The library's entry point, looked up by the main program after it loads the library. `window` is the
// program's main window, in which the library builds its interface. Answers 0 when the library started.
extern "C" __attribute__((visibility("default"))) int MosaroAppMain(QWidget* window);
