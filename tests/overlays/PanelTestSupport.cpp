/*
 * Steps the virtual clock and empties Qt's event queue, so that widget tests see settled state.
 */
#include "PanelTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <cstdlib>

namespace mosaro::host::testing {

PanelTest::~PanelTest() { deleted(); }

void PanelTest::advance(double seconds) {
  // Rounds to the loop's nearest tick; a plain duration_cast would cut fractions off.
  loop->advance(std::chrono::round<Duration>(std::chrono::duration<double>(seconds)));
  QCoreApplication::processEvents();
}

void PanelTest::deleted() {
  // Deferred deletions are sent by name, since processEvents() alone does not run them outside an
  // event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void PanelTest::keepScreenshot(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(MOSARO_SCREENSHOTS);
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + "/" + name)) << name.toStdString();
}

bool near(const QColor& a, const QColor& b, int slack) {
  return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
         std::abs(a.blue() - b.blue()) <= slack && std::abs(a.alpha() - b.alpha()) <= slack;
}

}  // namespace mosaro::host::testing
