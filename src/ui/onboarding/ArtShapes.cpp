/*
 * Paints the small shapes from which the onboarding pictures are put together. Each function draws
 * with the caller's painter at the place it is given. Where one sets the painter's transform, pen
 * or brush itself, it does so between save and restore, so the next shape starts from the caller's
 * state. paintFaded works on other painting code instead: at partial opacity it runs that code on
 * an image of its own, then lays the image down in one go.
 */
#include "ui/onboarding/ArtShapes.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"

namespace mosaro::ui::art {

using kit::Palette;
using kit::Role;

// The shadow goes down first so that the slab covers its middle. A 100 x 60 rect gives back 90 x
// 50.
QRectF paintBezel(QPainter& painter, const QRectF& rect, double radius) {
  kit::paintSoftShadow(painter, rect, radius, QColor(0, 0, 0, 41), 30, 14);
  kit::paintRoundedBox(painter, rect, radius, Palette::current()[Role::bezel]);
  return rect.adjusted(5, 5, -5, -5);
}

void paintPointer(QPainter& painter, QPointF topLeft, double width) {
  // The arrow in an 18 x 24 design space.
  static const QPainterPath arrow = [] {
    QPainterPath path;
    // The tip lies 2 units in from both edges, so at width 18 it shows at topLeft + (2, 2), not at
    // topLeft.
    path.moveTo(2, 2);
    path.lineTo(2, 19);
    path.lineTo(6.3, 15);
    path.lineTo(9.4, 22);
    path.lineTo(12.4, 20.7);
    path.lineTo(9.4, 13.8);
    path.lineTo(15, 13.8);
    path.closeSubpath();
    return path;
  }();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(topLeft);
  // One factor for both axes keeps the shape: width 27 scales by 1.5 and makes the box 36 high.
  painter.scale(width / 18, width / 18);
  // A soft shadow a little below the arrow.
  painter.setBrush(Qt::NoBrush);
  // Strokes 4.5, 3.5 and 2.5 wide lie over each other, so the shade is densest near the outline
  // and thins outwards.
  for (int i = 3; i >= 1; --i) {
    painter.setPen(QPen(QColor(0, 0, 0, 22), 1.5 + i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow.translated(0, 1));
  }
  painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(QColor(0x111111));
  painter.drawPath(arrow);
  painter.restore();
}

void paintDashedBox(QPainter& painter, const QRectF& rect, const QColor& stroke, const QColor& fill, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(rect, radius, radius);
  constexpr double kWidth = 1.5;
  // Flat caps keep the dashes to their length; square or round ones would add 0.75 at each end and
  // halve the gaps.
  QPen pen(stroke, kWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({4 / kWidth, 3 / kWidth});  // in pen widths
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so the path moves in by half the pen to keep the dashes
  // within rect. The radius shrinks as much, and stops at 0 for corners tighter than 0.75.
  const double inset = kWidth / 2;
  const double r = std::max(0.0, radius - inset);
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), r, r);
  painter.restore();
}

void paintTrayMark(QPainter& painter, QPointF topLeft, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(topLeft);
  painter.scale(16.0 / 24, 16.0 / 24);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // In a 24-unit square the blocks span 3 to 21, which the scale turns into 2 to 14 of the 16. On
  // the right, 7 + 2 + 9 matches the 18 of the left block.
  for (const QRectF& block : {QRectF(3, 3, 8, 18), QRectF(13, 3, 8, 7), QRectF(13, 12, 8, 9)}) {
    painter.drawRoundedRect(block, 2, 2);
  }
  painter.restore();
}

void paintSwitch(QPainter& painter, QPointF topLeft, bool on, const QColor& fill) {
  const QRectF track(topLeft, QSizeF(kSwitchWidth, kSwitchHeight));
  kit::paintRoundedBox(painter, track, 10, fill);
  constexpr double kKnob = 15, kInset = 2;
  // The knob's left edge is 15 from the track's when on (32 - 2 - 15) and 2 when off.
  const QRectF knob(on ? track.right() - kInset - kKnob : track.left() + kInset, track.top() + kInset, kKnob, kKnob);
  kit::paintSoftShadow(painter, knob, kKnob / 2, QColor(0, 0, 0, 51), 2, 1);
  kit::paintRoundedBox(painter, knob, kKnob / 2, Qt::white);
}

void paintMiniMark(QPainter& painter, QPointF topLeft) {
  const QRectF square(topLeft, QSizeF(kMiniMarkSize, kMiniMarkSize));
  kit::paintRoundedBox(painter, square, 5, Palette::current()[Role::accent]);
  const QRectF inner = square.adjusted(4, 4, -4, -4);  // 12 x 12
  constexpr double kGap = 2;
  // Of the 12 inside, 2 go to the gap, which leaves columns 5 wide and right-hand blocks 5 high.
  const double column = (inner.width() - kGap) / 2;
  const double block = (inner.height() - kGap) / 2;
  kit::paintRoundedBox(painter, QRectF(inner.left(), inner.top(), column, inner.height()), 1.5, Qt::white);
  const double right = inner.left() + column + kGap;
  kit::paintRoundedBox(painter, QRectF(right, inner.top(), column, block), 1.5, Qt::white);
  kit::paintRoundedBox(painter, QRectF(right, inner.top() + block + kGap, column, block), 1.5, Qt::white);
}

void paintFaded(QPainter& painter, double opacity, const QRectF& bounds, const std::function<void(QPainter&)>& paint) {
  const double o = std::clamp(opacity, 0.0, 1.0);
  // Written as a negation so that a NaN opacity also paints nothing.
  if (!(o > 0)) return;
  if (o >= 1) {
    paint(painter);
    return;
  }
  QPaintDevice* device = painter.device();
  const double ratio = device->devicePixelRatioF();
  QRect area(0, 0, device->width(), device->height());
  // The bounds are mapped to device coordinates and cut to the device, so the layer is no larger
  // than what can show.
  if (!bounds.isEmpty()) area &= painter.worldTransform().mapRect(bounds).toAlignedRect();
  if (area.isEmpty()) return;
  QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  {
    // The inner painter takes over hints, transform and font only; `paint` must set its own pen
    // and brush. The block ends this painter before the layer is drawn.
    QPainter inner(&layer);
    inner.setRenderHints(painter.renderHints());
    // Shifts the area's corner to the layer's origin: with the area at (40, 10), device point (45,
    // 12) lands on (5, 2).
    inner.setTransform(painter.worldTransform() * QTransform::fromTranslate(-area.left(), -area.top()));
    inner.setFont(painter.font());
    paint(inner);
  }
  painter.save();
  // The layer already holds transformed content, so the transform must not apply a second time.
  painter.resetTransform();
  // Multiplied, so an opacity already set on the painter still counts: 0.8 and 0.5 give 0.4.
  painter.setOpacity(painter.opacity() * o);
  painter.drawImage(QPointF(area.topLeft()), layer);
  painter.restore();
}

}  // namespace mosaro::ui::art
