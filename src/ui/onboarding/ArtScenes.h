#pragma once

#include <QColor>
#include <QRectF>

#include <functional>

#include "ui/onboarding/OnboardingArt.h"

class QPainter;

namespace mosaro::ui::art {

// The parts of a scene, each placed at a rectangle of its scene.

// A filled rounded rectangle.
void paintTile(QPainter& painter, const QRectF& rect, const QColor& color, double radius = 5);

// A dashed drop target in the accent colours, scaled about its centre, at `visibility` (0..1).
void paintTarget(QPainter& painter, const QRectF& rect, double visibility, double radius = 5, double scale = 1);

struct WindowLook {
  double bar = 6;  // height of the title bar
  bool lifted = true;
  double radius = 4;
  double rotate = 0;  // degrees, about the centre, after the scale
  double scale = 1;   // about the centre
};
// A window with its title bar, at `visibility` (0..1).
void paintWindow(QPainter& painter, const QRectF& rect, const QColor& fill, double visibility,
                 const WindowLook& look = {});

// What stands right of a pointer, painted with its top-left corner at the origin.
using Beside = std::function<void(QPainter&)>;
// A pointer `width` wide with its tip at (x, y) and `beside` to its right, scaled about the tip, at
// `visibility` (0..1).
void paintScenePointer(QPainter& painter, double x, double y, double visibility, const Beside& beside = {},
                       double scale = 1, double width = 18);

// The looping stories, in scene coordinates, for loop time t.
void paintWelcomeScene(QPainter& painter, double t);
void paintRecordScene(QPainter& painter, double t);
void paintPresetScene(QPainter& painter, PresetMode mode, double t);   // the 330 x 124 desk
void paintGestureScene(QPainter& painter, Gesture gesture, double t);  // the 160 x 90 screen

}  // namespace mosaro::ui::art
