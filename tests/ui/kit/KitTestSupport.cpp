/*
 * Helpers that the kit's tests share: they show a widget as an active window, move the pointer,
 * run due events, and read back or compare pixels. The fakes for data and presets live here too.
 * Showing comes first, since the pointer helpers need the native window, which exists only once
 * the widget has been shown.
 */
#include "KitTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace mosaro::kit::test {

void hover(QWidget* widget, std::optional<QPoint> pos) {
  QWidget* window = widget->window();
  const QPoint local = pos.value_or(widget->rect().center());
  // Qt drops a move to where the pointer already is: come from elsewhere.
  QTest::mouseMove(window->windowHandle(), QPoint(0, 0));
  QTest::mouseMove(window->windowHandle(), widget->mapTo(window, local));
  settle();
}

void unhover(QWidget* widget) {
  QWidget* window = widget->window();
  // The window's bottom right corner, where the tests put no control.
  QTest::mouseMove(window->windowHandle(), QPoint(window->width() - 1, window->height() - 1));
  settle();
}

// Handling one event may post others, so a single pass can leave work behind; three passes let
// such follow-ups run too.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// One fixed format, with alpha not multiplied in, so that images and pixels compare alike whatever
// the grab produced.
QImage grabbed(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

void showWindow(QWidget* widget, QSize size) {
  widget->resize(size);
  widget->show();
  QApplication::setActiveWindow(widget);
  (void)QTest::qWaitForWindowExposed(widget);
  settle();
}

// Lookups that find nothing are counted too, so a test can tell whether a control asked again at
// all.
std::optional<std::vector<std::uint8_t>> FakeKitData::icon(const std::string& bundle) {
  ++iconReads;
  const auto found = icons.find(bundle);
  if (found == icons.end()) return std::nullopt;
  return found->second;
}

std::string FakeKitData::appName(const std::string& bundle) {
  const auto found = names.find(bundle);
  return found == names.end() ? std::string() : found->second;
}

std::vector<std::uint8_t> pngOf(const QColor& color, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// One list makes the zone itself the root, with no split around it; several become the children of
// a row in the order given. The gap is 0, so a preset adds no spacing of its own to what a test
// measures.
Layout rowPreset(const std::vector<std::vector<std::string>>& zoneApps, DisplayTarget display) {
  std::vector<NodePtr> zones;
  for (const auto& apps : zoneApps) zones.push_back(ZoneNode::make({.apps = apps}));
  NodePtr root = zones.size() == 1 ? zones.front() : NodePtr(SplitNode::make(SplitAxis::row, zones));
  LayoutOptions options;
  options.display = display;
  options.gap = 0;
  return Layout("Test", root, options);
}

}  // namespace mosaro::kit::test
