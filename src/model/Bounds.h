#pragma once

#include <cstddef>
#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// A rectangle in screen points: origin at the top-left corner of the main screen, y growing downward.
// A plain value: every operation answers a new rectangle. Width and height may be negative; only
// deflate() clamps them.
struct Bounds {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  Bounds() = default;
  Bounds(double x, double y, double w, double h) : x(x), y(y), w(w), h(h) {}

  double right() const { return x + w; }
  double bottom() const { return y + h; }
  double centerX() const { return x + w / 2; }
  double centerY() const { return y + h / 2; }

  // Reads {"x", "y", "w", "h"}; each member is required and must be a number.
  static Bounds fromJson(const json::Reader& object);
  // {"x", "y", "w", "h"} in this order, each as a floating-point number.
  json::Json toJson() const;

  // Moved in by `d` on every side; the size never goes below 0 while the position still moves.
  Bounds deflate(double d) const;
  // The edges (not the size) rounded to whole points, halves away from zero.
  Bounds rounded() const;
  // Area of the intersection; rectangles that only touch overlap by 0.
  double overlap(const Bounds& other) const;
  // True when every field differs from the other's by at most `tolerance` (NaN never is close).
  bool closeTo(const Bounds& other, double tolerance = 2.0) const;

  // "Bounds(10.0, 20.0, 300.0 × 200.0)", for logs.
  std::string toString() const;

  // Exact comparison of the four doubles; NaN makes values unequal.
  bool operator==(const Bounds& other) const = default;
};

// Shortest round-trip decimal form with at least one digit after the point (10 gives "10.0").
std::string formatDouble(double value);

}  // namespace mosaro

template <>
struct std::hash<mosaro::Bounds> {
  std::size_t operator()(const mosaro::Bounds& b) const noexcept;
};
