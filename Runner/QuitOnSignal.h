#pragma once

#include <functional>

namespace mosaro::host {

// Makes SIGTERM, SIGINT and SIGHUP run `quit` on the Qt event loop, so the program shuts down as after a
// quit (exit status 0). Call once, after the QApplication exists.
void quitOnSignals(std::function<void()> quit);

}  // namespace mosaro::host
