#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace mosaro::layers {

// Draws soft shadows: the shape's blurred silhouette in a colour. Blurred images are cached: a rounded
// rectangle's shadow is cut into nine pieces per corner radius and blur radius, so that any size reuses
// them; other shapes are cached per size and outline. Main thread.
class Shadows {
 public:
  // Draws the shadow of `shape` (in the painter's current coordinates) moved by `offset`, blurred by
  // `radius` (a Gaussian whose deviation is half the radius) in `color`.
  static void draw(QPainter& painter, const QPainterPath& shape, const QPointF& offset, double radius,
                   const QColor& color);
  // The same for a rounded rectangle, through the nine-piece cache.
  static void drawRounded(QPainter& painter, const QRectF& rect, double cornerRadius, const QPointF& offset,
                          double radius, const QColor& color);
  // How far a shadow of that radius reaches beyond its shape.
  static double reach(double radius);
  // The blurred alpha of a shape drawn `margin` inside an image of that size (tests and the cache).
  static QImage blurredAlpha(const QPainterPath& shape, QSize size, double radius);
  static std::size_t cachedImages();
  static void clearCache();
};

}  // namespace mosaro::layers
