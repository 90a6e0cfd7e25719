#include "ui/kit/Painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

#include "ui/kit/Palette.h"

namespace mosaro::kit {
namespace {

constexpr const char* kClipRadius = "mosaroClipRadius";

}  // namespace

void setClipRadius(QWidget* container, double radius) { container->setProperty(kClipRadius, radius); }

void clipToRoundedAncestors(QPainter& painter, const QWidget* widget) {
  for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    const QVariant radius = ancestor->property(kClipRadius);
    if (radius.isValid()) {
      QPainterPath shape;
      const QPoint offset = widget->mapTo(ancestor, QPoint(0, 0));
      shape.addRoundedRect(QRectF(ancestor->rect()).translated(-offset), radius.toDouble(), radius.toDouble());
      painter.setClipPath(shape, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (ancestor->isWindow()) break;
  }
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                     double borderWidth) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (fill.isValid() && fill.alpha() > 0) {
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
  }
  if (borderWidth > 0 && border.isValid() && border.alpha() > 0) {
    const double half = borderWidth / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, borderWidth));
    const double r = std::max(0.0, radius - half);
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), r, r);
  }
  painter.restore();
}

void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur,
                     double offsetY) {
  if (!(blur > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Stacked rings that grow and fade approximate a gaussian spread of `blur`.
  const int steps = std::clamp(static_cast<int>(blur / 2), 4, 16);
  const QRectF base = rect.translated(0, offsetY);
  for (int i = steps; i >= 1; --i) {
    const double spread = blur / 2 * i / steps;
    const double share = 1.0 / steps;
    painter.setBrush(withOpacity(color, share * 1.6 * (1 - static_cast<double>(i - 1) / steps)));
    painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
  }
  painter.restore();
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(Palette::current()[Role::accent], 0.6), 2));
  painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), std::max(0.0, radius - 1));
  painter.restore();
}

}  // namespace mosaro::kit
