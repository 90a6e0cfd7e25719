#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Layout.h"
#include "model/ScreenInfo.h"
#include "store/Pending.h"
#include "ui/kit/KitData.h"

class QWidget;

namespace mosaro::kit::test {

// Moves the pointer over `widget` at `pos` (its centre by default) through the window system, so that
// enter and leave events arrive as they do for a real pointer.
void hover(QWidget* widget, std::optional<QPoint> pos = std::nullopt);
// Moves the pointer to the bottom right corner of the window, away from the controls.
void unhover(QWidget* widget);
// Runs the events that are due, including the queued calls of the next loop turn.
void settle();
// The widget as drawn, at scale 1.
QImage grabbed(QWidget* widget);
// True when the two colours differ by at most `tolerance` in every channel.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// Shows `widget` as a window of `size` and waits until it is exposed.
void showWindow(QWidget* widget, QSize size);

// A callback for Pending::then() that hands on the value.
template <class T>
std::function<void(const Pending<T>&)> withValue(std::function<void(const T&)> use) {
  return [use = std::move(use)](const Pending<T>& done) { use(done.get()); };
}

// A KitData with fixed answers.
class FakeKitData : public KitData {
 public:
  std::optional<ScreenInfo> screen;
  std::map<std::string, std::vector<std::uint8_t>> icons;
  std::map<std::string, std::string> names;
  int iconReads = 0;

  std::optional<ScreenInfo> screenForLayout(const Layout&) override { return screen; }
  std::optional<std::vector<std::uint8_t>> icon(const std::string& bundle) override;
  std::string appName(const std::string& bundle) override;
};

// PNG bytes of a square of one colour.
std::vector<std::uint8_t> pngOf(const QColor& color, int size = 64);

// A preset from its zones' application lists: one zone per list, side by side in a row.
Layout rowPreset(const std::vector<std::vector<std::string>>& zoneApps, DisplayTarget display = DisplayTarget::main);

}  // namespace mosaro::kit::test
