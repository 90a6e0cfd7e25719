/*
 * Holds the cards' line drawings as paths built in code and strokes them at whatever size is asked
 * for. stroke() looks the name up through path(), maps the result into the target square and draws
 * it, so a new drawing only needs a branch in path().
 */
#include "Overlays/Toasts/Glyphs.h"

#include <QPainter>

#include <initializer_list>

namespace mosaro::host {
namespace {

// Starts a new open stroke in the path; needs at least one point, because the first is read
// unchecked.
void line(QPainterPath& path, std::initializer_list<QPointF> points) {
  auto it = points.begin();
  path.moveTo(*it);
  for (++it; it != points.end(); ++it) path.lineTo(*it);
}

}  // namespace

std::optional<QPainterPath> Glyphs::path(std::string_view name) {
  QPainterPath p;
  if (name == "desktop" || name == "display") {
    p.addRoundedRect(QRectF(1.5, 2.5, 13, 8.5), 1.5, 1.5);
    line(p, {{6, 14}, {10, 14}});
    line(p, {{8, 11}, {8, 14}});
  } else if (name == "resize") {
    line(p, {{8, 2}, {8, 14}});
    line(p, {{4.5, 5.5}, {2, 8}, {4.5, 10.5}});
    line(p, {{11.5, 5.5}, {14, 8}, {11.5, 10.5}});
  } else if (name == "arranged") {
    p.addRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    line(p, {{6, 2.5}, {6, 13.5}});
    line(p, {{6, 8}, {14.5, 8}});
  } else if (name == "check") {
    line(p, {{3, 8.5}, {6.5, 12}, {13, 4.5}});
  } else if (name == "clock") {
    p.addEllipse(QRectF(1.8, 1.8, 12.4, 12.4));
    line(p, {{8, 4.5}, {8, 8}, {10.2, 9.8}});
  } else if (name == "shield") {
    p.moveTo(8, 1.5);
    p.lineTo(13.5, 4);
    p.lineTo(13.5, 8);
    p.cubicTo(13.5, 11.2, 11.1, 13.6, 8, 14.5);
    p.cubicTo(4.9, 13.6, 2.5, 11.2, 2.5, 8);
    p.lineTo(2.5, 4);
    p.closeSubpath();
  } else if (name == "close") {
    line(p, {{4.5, 4.5}, {11.5, 11.5}});
    line(p, {{11.5, 4.5}, {4.5, 11.5}});
  } else {
    return std::nullopt;
  }
  return p;
}

void Glyphs::stroke(QPainter& painter, std::string_view name, const QRectF& square, double width, const QColor& colour) {
  const auto glyph = path(name);
  if (!glyph) return;
  QTransform place;
  place.translate(square.x(), square.y());
  // Points are scaled first and then moved: in a square of 32 at (10, 10), the centre (8, 8) lands
  // on (26, 26).
  place.scale(square.width() / 16, square.height() / 16);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The path is mapped instead of the painter, so the pen keeps `width` whatever the square's
  // size.
  painter.strokePath(place.map(*glyph), QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.restore();
}

}  // namespace mosaro::host
