/*
 * Converts between the platform's pixels and Qt's global units. The scaling conversions read Qt's
 * screens afresh, let holder() pick one of them, and scale about that screen's corner, which is
 * the same in both systems; origin_ shifts platform coordinates to root window pixels. The
 * bottom-left helpers build on toWidgets(): screensInWidgetUnits() must come first, because its
 * result is what the two frame conversions flip with.
 */
#include "Overlays/WindowSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

#include "platform/PanelWindows.h"

namespace mosaro::host {
namespace {

// One of Qt's screens: Qt keeps a screen's corner where the X server has it and scales what lies on it
// from there.
struct QtScreen {
  QPointF corner;
  QSizeF pixels;
  QSizeF units;
  double ratio = 1;
};

std::vector<QtScreen> qtScreens() {
  std::vector<QtScreen> out;
  // Without a GUI application the list stays empty, and the conversions then use a ratio of 1.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return out;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    const double ratio = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1;
    out.push_back({QPointF(g.topLeft()), QSizeF(g.size()) * ratio, QSizeF(g.size()), ratio});
  }
  return out;
}

// Zero inside the area or on its edge, else the straight-line distance: for an area from 0 to 100
// both ways, the point (103, 104) gives 3 and 4, so 5.
double distance(const QRectF& area, QPointF p) {
  const double dx = std::max({area.left() - p.x(), 0.0, p.x() - area.right()});
  const double dy = std::max({area.top() - p.y(), 0.0, p.y() - area.bottom()});
  return std::hypot(dx, dy);
}

// The screen whose area (in pixels or in Qt's units) holds the point, else the nearest one.
const QtScreen* holder(const std::vector<QtScreen>& screens, QPointF p, bool pixels) {
  const QtScreen* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const QtScreen& s : screens) {
    const double d = distance(QRectF(s.corner, pixels ? s.pixels : s.units), p);
    // Strictly less, so a point on the border shared by two screens, at distance 0 from both, goes
    // to the one listed first. The result is null only when there are no screens.
    if (d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

WindowSpace::WindowSpace(platform::PanelWindows* panels) {
  // Read once: this object keeps converting with the origin found here.
  if (panels) origin_ = panels->windowOrigin();
}

double WindowSpace::scaleAt(platform::Point topLeft) const {
  const auto screens = qtScreens();
  const QtScreen* s = holder(screens, QPointF(topLeft.x + origin_.x, topLeft.y + origin_.y), true);
  return s ? s->ratio : 1;
}

QPointF WindowSpace::toWidgets(platform::Point topLeft) const {
  const QPointF root(topLeft.x + origin_.x, topLeft.y + origin_.y);
  const auto screens = qtScreens();
  const QtScreen* s = holder(screens, root, true);
  // With a corner at (1920, 0) and a ratio of 2, root pixel (2120, 100) lies 200 and 100 from the
  // corner and becomes (2020, 50).
  return s ? s->corner + (root - s->corner) / s->ratio : root;
}

QRectF WindowSpace::toWidgets(const platform::Rect& topLeft) const {
  const platform::Rect r = topLeft.standardized();
  const QPointF root(r.origin.x + origin_.x, r.origin.y + origin_.y);
  const auto screens = qtScreens();
  const QtScreen* s = holder(screens, root + QPointF(r.width() / 2, r.height() / 2), true);
  if (!s) return QRectF(root, QSizeF(r.width(), r.height()));
  return QRectF(s->corner + (root - s->corner) / s->ratio, QSizeF(r.width(), r.height()) / s->ratio);
}

QRect WindowSpace::toWidgetPixels(const platform::Rect& topLeft) const {
  const QRectF r = toWidgets(topLeft);
  const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  return QRect(whole(r.left()), whole(r.top()), whole(r.width()), whole(r.height()));
}

QRect WindowSpace::toRootPixels(const platform::Rect& topLeft) const {
  const platform::Rect r = topLeft.standardized();
  const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  const int left = whole(r.origin.x + origin_.x);
  const int top = whole(r.origin.y + origin_.y);
  // The size is the difference of rounded edges, so rectangles that share an edge still meet. A
  // left of 0.4 and a width of 10.2 give edges 0 and 11, so a width of 11, where rounding the
  // width alone would give 10.
  return QRect(left, top, whole(r.origin.x + r.size.width + origin_.x) - left,
               whole(r.origin.y + r.size.height + origin_.y) - top);
}

QRect WindowSpace::rootPixelsOfWidgets(const QRect& global) const {
  const auto screens = qtScreens();
  const QtScreen* s = holder(screens, QRectF(global).center(), false);
  const double ratio = s ? s->ratio : 1;
  const QPointF corner = s ? s->corner : QPointF();
  // At a ratio of 1.5 with the corner at 0, a left of 101 and a width of 33 become 151.5 and 49.5,
  // rounded to 152 and 50. The right edge is then 202, not the 201 that scaling the edge itself
  // would give.
  const QPointF at = corner + (QPointF(global.topLeft()) - corner) * ratio;
  const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  return QRect(whole(at.x()), whole(at.y()), whole(global.width() * ratio), whole(global.height() * ratio));
}

platform::Point WindowSpace::fromWidgets(QPointF global) const {
  const auto screens = qtScreens();
  // The point is in Qt's units, so the screens are searched by their size in units, not in pixels.
  const QtScreen* s = holder(screens, global, false);
  const QPointF root = s ? s->corner + (global - s->corner) * s->ratio : global;
  return {root.x() - origin_.x, root.y() - origin_.y};
}

std::vector<platform::Screen> WindowSpace::screensInWidgetUnits(const std::vector<platform::Screen>& screens) const {
  if (screens.empty()) return {};
  // Each frame is flipped to top-left in pixels, scaled, moved to the first screen's corner and
  // flipped back in units. On a single 3840x2160 screen at ratio 2, a visible frame with 60 pixels
  // taken off the top becomes 1920x1050 at the bottom of a 1920x1080 screen.
  const double pixelsHigh = platform::mainScreenHeight(screens);
  const QPointF corner = toWidgets(platform::Point{0, 0});
  const auto measured = [&](const platform::Rect& bottomLeft) {
    const QRectF r = toWidgets(platform::toTopLeft(bottomLeft, pixelsHigh)).translated(-corner);
    return platform::Rect::make(r.x(), r.y(), r.width(), r.height());
  };
  // The flip back needs the height in units; pixelsHigh would put the frames too high by the
  // difference, 1080 in that example.
  const double unitsHigh = measured(screens.front().frame).size.height;
  std::vector<platform::Screen> out = screens;
  for (platform::Screen& s : out) {
    s.frame = platform::toBottomLeft(measured(s.frame), unitsHigh);
    s.visibleFrame = platform::toBottomLeft(measured(s.visibleFrame), unitsHigh);
  }
  return out;
}

platform::Point WindowSpace::pointInWidgetUnits(platform::Point bottomLeft,
                                                const std::vector<platform::Screen>& screens) const {
  if (screens.empty()) return bottomLeft;
  const QPointF corner = toWidgets(platform::Point{0, 0});
  const QPointF at = toWidgets(platform::toTopLeft(bottomLeft, platform::mainScreenHeight(screens))) - corner;
  const double unitsHigh = toWidgets(platform::toTopLeft(screens.front().frame, platform::mainScreenHeight(screens))).height();
  // Flipping a point vertically is its own inverse, so toTopLeft also leads back to bottom-left
  // here.
  return platform::toTopLeft(platform::Point{at.x(), at.y()}, unitsHigh);
}

QRectF WindowSpace::widgetsFromBottomLeft(const platform::Rect& bottomLeft,
                                          const std::vector<platform::Screen>& inWidgetUnits) const {
  // Nothing is scaled here: the frame and the screens must both be in Qt's units already, or the
  // flip uses the wrong height.
  const platform::Rect r = platform::toTopLeft(bottomLeft, platform::mainScreenHeight(inWidgetUnits));
  return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height).translated(toWidgets(platform::Point{0, 0}));
}

platform::Rect WindowSpace::bottomLeftFromWidgets(const QRectF& global,
                                                  const std::vector<platform::Screen>& inWidgetUnits) const {
  const QRectF r = global.translated(-toWidgets(platform::Point{0, 0}));
  return platform::toBottomLeft(platform::Rect::make(r.x(), r.y(), r.width(), r.height()),
                                platform::mainScreenHeight(inWidgetUnits));
}

}  // namespace mosaro::host
