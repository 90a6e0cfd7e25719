#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <chrono>

#include "HostFixture.h"

namespace mosaro::host::testing {

// A host test with panels: the simulated desktop, the engine and the offscreen widget toolkit. Panels
// closed with deleteLater are gone once deleted() ran.
class PanelTest : public HostTest {
 protected:
  ~PanelTest() override;

  // Moves the virtual clock on by `seconds`, running what falls due.
  void advance(double seconds);
  // Runs the toolkit's pending deletions and events.
  static void deleted();
  // How many panels of type T exist now.
  template <class T>
  static int count();

  platform::sim::SimPanelWindows& panels() { return platform->panels(); }
  // Writes `image` to the screenshots folder of the build for review.
  static void keepScreenshot(const QImage& image, const QString& name);
};

// Whether two colours are equal within `slack` on every channel.
bool near(const QColor& a, const QColor& b, int slack = 2);

}  // namespace mosaro::host::testing

#include <QApplication>
#include <QWidget>

template <class T>
int mosaro::host::testing::PanelTest::count() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<T*>(w)) ++n;
  return n;
}
