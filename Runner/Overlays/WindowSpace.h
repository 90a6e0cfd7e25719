#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

#include "platform/Geometry.h"
#include "platform/Screens.h"

namespace mosaro::platform {
class PanelWindows;
}

namespace mosaro::host {

// The platform counts the X server's pixels from the first screen's corner; Qt places our windows in its
// own global coordinates, which it scales per screen by that screen's device pixel ratio (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS). Every crossing between the two goes through here. Main thread.
class WindowSpace {
 public:
  // `panels` tells where the platform's origin lies among the root window's pixels; none: at its corner.
  explicit WindowSpace(platform::PanelWindows* panels);

  // The device pixel ratio of the screen that shows the point (platform top-left space); 1 without screens.
  double scaleAt(platform::Point topLeft) const;
  QPointF toWidgets(platform::Point topLeft) const;
  // The rectangle's corner and size by the ratio of the screen that shows its middle.
  QRectF toWidgets(const platform::Rect& topLeft) const;
  QRect toWidgetPixels(const platform::Rect& topLeft) const;
  // The rectangle among the root window's pixels, its edges rounded to whole pixels.
  QRect toRootPixels(const platform::Rect& topLeft) const;
  // Where Qt puts a top-level window asked for at `global` (Qt's units) among the root window's pixels:
  // it scales by the ratio of the screen that holds the middle and rounds corner and size apart.
  QRect rootPixelsOfWidgets(const QRect& global) const;
  platform::Point fromWidgets(QPointF global) const;

  // For code that lays out our own windows, whose sizes are in Qt's units: the screens, a pointer position
  // and a frame in the platform's bottom-left space, measured in Qt's units around the first screen's
  // corner. A frame in that space goes back to Qt's global coordinates with `widgetsFromBottomLeft`.
  std::vector<platform::Screen> screensInWidgetUnits(const std::vector<platform::Screen>& screens) const;
  platform::Point pointInWidgetUnits(platform::Point bottomLeft, const std::vector<platform::Screen>& screens) const;
  QRectF widgetsFromBottomLeft(const platform::Rect& bottomLeft, const std::vector<platform::Screen>& inWidgetUnits) const;
  platform::Rect bottomLeftFromWidgets(const QRectF& global, const std::vector<platform::Screen>& inWidgetUnits) const;

 private:
  platform::Point origin_;
};

}  // namespace mosaro::host
