#pragma once

#include <QWidget>

namespace mosaro::host {

// The program's one window, in which the library builds its interface. Hidden until a mode shows it.
class MainWindow final : public QWidget {
 public:
  MainWindow();
};

}  // namespace mosaro::host
