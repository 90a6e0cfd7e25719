#include "MainWindow.h"

namespace mosaro::host {

MainWindow::MainWindow() { setWindowTitle(QStringLiteral("Mosaro")); }

}  // namespace mosaro::host
