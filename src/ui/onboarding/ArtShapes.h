#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace mosaro::ui::art {

// The shapes the onboarding pictures are made of, painted in logical points.

// A screen: a rounded `Palette.bezel` slab with a soft shadow. Returns the area inside its edge, 5 in,
// where its content goes.
QRectF paintBezel(QPainter& painter, const QRectF& rect, double radius);

// A mouse pointer `width` wide (24/18 of that high) with its top-left corner at `topLeft`.
void paintPointer(QPainter& painter, QPointF topLeft, double width);

// A drop target: a rounded box in `fill` outlined by dashes 4 long, 3 apart, in `stroke`.
void paintDashedBox(QPainter& painter, const QRectF& rect, const QColor& stroke, const QColor& fill, double radius);

// The program's menu-bar icon in `color`, filling a 16 x 16 square at `topLeft`.
void paintTrayMark(QPainter& painter, QPointF topLeft, const QColor& color);

// A switch 32 x 19 at `topLeft` with its knob right when `on`.
inline constexpr double kSwitchWidth = 32, kSwitchHeight = 19;
void paintSwitch(QPainter& painter, QPointF topLeft, bool on, const QColor& fill);

// The program's mark, 20 x 20, at `topLeft`.
inline constexpr double kMiniMarkSize = 20;
void paintMiniMark(QPainter& painter, QPointF topLeft);

// Runs `paint` so that what it paints shows as one layer at `opacity` (clamped to 0..1): overlapping
// shapes do not show through each other while the layer fades. `bounds`, in the painter's coordinates,
// holds all that `paint` paints (shadows too); an empty one stands for the whole device.
void paintFaded(QPainter& painter, double opacity, const QRectF& bounds, const std::function<void(QPainter&)>& paint);

}  // namespace mosaro::ui::art
