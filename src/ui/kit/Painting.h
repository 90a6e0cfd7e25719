#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace mosaro::kit {

// Marks `container` as clipping its children to its rect with rounded corners of `radius` (cards,
// groups, sheets). Kit widgets that fill up to their edges clip to it when they paint.
void setClipRadius(QWidget* container, double radius);
// Clips `painter`, which paints on `widget`, to the rounded shapes of every marked ancestor.
void clipToRoundedAncestors(QPainter& painter, const QWidget* widget);

// A rounded rectangle filled with `fill` and, when `borderWidth` is above 0, outlined inside its edge.
void paintRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
                     const QColor& border = QColor(), double borderWidth = 0);

// A soft shadow under a rounded rectangle: `color` spread by `blur` and moved down by `offsetY`.
// Each shadow is drawn once into an image and kept for the next paints of its size (in a few MiB at
// most), since the pictures that animate draw the same shadows every frame.
void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur,
                     double offsetY);
// Frees the kept shadow images.
void dropDrawnShadows();

// The keyboard focus ring just inside `rect`: it covers the outer 3.5 points.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);

}  // namespace mosaro::kit
