#pragma once

#include <algorithm>
#include <cmath>

namespace mosaro::platform {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle in points. Its edges are those of the area it covers: a negative width or height counts
// from the other side of the origin, as the window server's rectangles do.
struct Rect {
  Point origin;
  Size size;

  static constexpr Rect make(double x, double y, double width, double height) {
    return Rect{{x, y}, {width, height}};
  }

  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double midX() const { return origin.x + size.width / 2; }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return std::abs(size.width); }
  double height() const { return std::abs(size.height); }

  // The same area with a non-negative width and height.
  Rect standardized() const { return make(minX(), minY(), width(), height()); }
  // Half-open on the far edges, so two touching rectangles never both contain a point.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  bool isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
  }

  bool operator==(const Rect&) const = default;
};

}  // namespace mosaro::platform
