#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <variant>

namespace mosaro::layers {

// A layer's transform: a scale and a translation in three dimensions (no rotation), applied around the
// layer's anchor point. Interpolates component by component.
struct Transform3D {
  double sx = 1, sy = 1, sz = 1;
  double tx = 0, ty = 0, tz = 0;

  static Transform3D scale(double x, double y, double z = 1) { return {x, y, z, 0, 0, 0}; }
  static Transform3D translation(double x, double y, double z = 0) { return {1, 1, 1, x, y, z}; }
  bool isIdentity() const { return *this == Transform3D{}; }
  bool operator==(const Transform3D&) const = default;
};

// The outline a shape layer draws or a shadow takes. A rounded rectangle keeps its rectangle and radii,
// so that two of them interpolate by rectangle and radius; any other outline is a painter path, which
// interpolates point by point with one of the same structure and otherwise jumps to the end value.
class Path {
 public:
  Path() = default;
  explicit Path(QPainterPath path);
  // Radii are limited to half the rectangle's sides when drawn.
  static Path roundedRect(const QRectF& rect, double rx, double ry);
  static Path roundedRect(const QRectF& rect, double radius) { return roundedRect(rect, radius, radius); }
  static Path rect(const QRectF& rect) { return roundedRect(rect, 0, 0); }

  bool isEmpty() const;
  QPainterPath painterPath() const;
  QRectF boundingRect() const;
  // The rectangle and radii, for a rounded rectangle.
  struct Rounded {
    QRectF rect;
    double rx = 0, ry = 0;
    bool operator==(const Rounded&) const = default;
  };
  const std::optional<Rounded>& rounded() const { return rounded_; }

  friend Path interpolate(const Path& from, const Path& to, double t);
  bool operator==(const Path& other) const;

 private:
  std::optional<Rounded> rounded_;
  QPainterPath general_;
};

// A value of an animatable property. Colours are QColor; an invalid QColor is "no colour".
using Value = std::variant<std::monostate, double, QPointF, QSizeF, QRectF, Transform3D, QColor, Path>;

// The value a share `t` of the way from `from` to `to`. Values of different kinds, and kinds without
// interpolation, give `from` before the end and `to` at it (t >= 1).
Value interpolate(const Value& from, const Value& to, double t);

// Colours interpolate channel by channel in sRGB, alpha included; "no colour" counts as clear.
QColor interpolate(const QColor& from, const QColor& to, double t);

}  // namespace mosaro::layers
