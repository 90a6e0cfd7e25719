/*
 * Holds the values that layer properties can take and computes the ones in between for an
 * animation. The general interpolate() checks that both ends are of the same kind and then mixes
 * numbers, points, sizes, rectangles and transforms component by component, passing colours and
 * paths to their own overloads. In all of them a share of 1 or more gives the end value itself,
 * while pairs that cannot be mixed stay at the start value until then.
 */
#include "platform/layers/LayerValue.h"

#include <algorithm>

namespace mosaro::layers {
namespace {

// The share is not limited here, so a negative one runs past the start: from 10 to 30, 0.25 gives
// 15 and -0.5 gives 0.
double mix(double a, double b, double t) { return a + (b - a) * t; }

QRectF mix(const QRectF& a, const QRectF& b, double t) {
  return QRectF(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t), mix(a.width(), b.width(), t), mix(a.height(), b.height(), t));
}

}  // namespace

Path::Path(QPainterPath path) : general_(std::move(path)) {}

Path Path::roundedRect(const QRectF& rect, double rx, double ry) {
  Path p;
  // Negative radii become 0, which also covers radii that interpolation carries below zero.
  p.rounded_ = Rounded{rect, std::max(0.0, rx), std::max(0.0, ry)};
  return p;
}

bool Path::isEmpty() const { return rounded_ ? rounded_->rect.isEmpty() : general_.isEmpty(); }

QPainterPath Path::painterPath() const {
  if (!rounded_) return general_;
  QPainterPath path;
  const QRectF& r = rounded_->rect;
  // The limit applies only to the path handed out; the stored radii stay as given and are what
  // interpolate() mixes. A radius of 50 on a 40 x 40 rectangle is drawn as 20.
  const double rx = std::min(rounded_->rx, r.width() / 2), ry = std::min(rounded_->ry, r.height() / 2);
  if (rx > 0 && ry > 0)
    path.addRoundedRect(r, rx, ry);
  else
    path.addRect(r);
  return path;
}

QRectF Path::boundingRect() const { return rounded_ ? rounded_->rect : general_.boundingRect(); }

bool Path::operator==(const Path& other) const {
  // A rounded rectangle never equals a general path, even when both trace the same outline.
  if (rounded_ || other.rounded_) return rounded_ == other.rounded_;
  return general_ == other.general_;
}

Path interpolate(const Path& from, const Path& to, double t) {
  if (t >= 1) return to;
  if (from.rounded_ && to.rounded_)
    return Path::roundedRect(mix(from.rounded_->rect, to.rounded_->rect, t), mix(from.rounded_->rx, to.rounded_->rx, t),
                             mix(from.rounded_->ry, to.rounded_->ry, t));
  // A rounded rectangle paired with a general path is turned into a painter path here and mixes
  // only if the elements match.
  const QPainterPath a = from.painterPath(), b = to.painterPath();
  // Paths of different structure have no point to point match, so the start is held until the
  // share reaches 1.
  if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule()) return from;
  QPainterPath out = a;
  for (int i = 0; i < a.elementCount(); ++i) {
    const auto ea = a.elementAt(i), eb = b.elementAt(i);
    if (ea.type != eb.type) return from;
    // Only positions change; the copy of the start path keeps its element types and fill rule.
    out.setElementPositionAt(i, mix(ea.x, eb.x, t), mix(ea.y, eb.y, t));
  }
  return Path(out);
}

QColor interpolate(const QColor& from, const QColor& to, double t) {
  // An invalid colour mixes as clear black, so halfway from no colour to opaque red both red and
  // alpha are 0.5.
  const QColor a = from.isValid() ? from.toRgb() : QColor(0, 0, 0, 0);
  const QColor b = to.isValid() ? to.toRgb() : QColor(0, 0, 0, 0);
  // Returns the end untouched, so an invalid colour stays invalid instead of becoming clear black.
  if (t >= 1) return to;
  return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF(), t)), static_cast<float>(mix(a.greenF(), b.greenF(), t)),
                          static_cast<float>(mix(a.blueF(), b.blueF(), t)), static_cast<float>(mix(a.alphaF(), b.alphaF(), t)));
}

Value interpolate(const Value& from, const Value& to, double t) {
  if (t >= 1) return to;
  if (from.index() != to.index()) return from;
  return std::visit(
      [&](const auto& a) -> Value {
        using T = std::decay_t<decltype(a)>;
        // Cannot throw, as both variants were found to hold the same alternative.
        const T& b = std::get<T>(to);
        if constexpr (std::is_same_v<T, double>) {
          return mix(a, b, t);
        } else if constexpr (std::is_same_v<T, QPointF>) {
          return QPointF(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t));
        } else if constexpr (std::is_same_v<T, QSizeF>) {
          return QSizeF(mix(a.width(), b.width(), t), mix(a.height(), b.height(), t));
        } else if constexpr (std::is_same_v<T, QRectF>) {
          return mix(a, b, t);
        } else if constexpr (std::is_same_v<T, Transform3D>) {
          return Transform3D{mix(a.sx, b.sx, t), mix(a.sy, b.sy, t), mix(a.sz, b.sz, t),
                             mix(a.tx, b.tx, t), mix(a.ty, b.ty, t), mix(a.tz, b.tz, t)};
        } else if constexpr (std::is_same_v<T, QColor>) {
          return interpolate(a, b, t);
        } else if constexpr (std::is_same_v<T, Path>) {
          return interpolate(a, b, t);
        } else {
          // Reached by the empty alternative, which has nothing to mix.
          return from;
        }
      },
      from);
}

}  // namespace mosaro::layers
