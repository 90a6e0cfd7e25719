#pragma once

namespace mosaro::host {

// Makes SIGTERM, SIGINT and SIGHUP end the Qt event loop normally, so the program shuts down as after a
// quit (exit status 0). Call once, after the QApplication exists.
void quitOnSignals();

}  // namespace mosaro::host
