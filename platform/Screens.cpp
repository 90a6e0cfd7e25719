#include "platform/Screens.h"

namespace mosaro::platform {

double mainScreenHeight(const std::vector<Screen>& screens) {
  return screens.empty() ? 0 : screens.front().frame.height();
}

Rect toTopLeft(const Rect& bottomLeft, double mainHeight) {
  const Rect r = bottomLeft.standardized();
  return Rect::make(r.minX(), mainHeight - r.maxY(), r.width(), r.height());
}

Rect toBottomLeft(const Rect& topLeft, double mainHeight) { return toTopLeft(topLeft, mainHeight); }

Point toTopLeft(Point bottomLeft, double mainHeight) { return {bottomLeft.x, mainHeight - bottomLeft.y}; }

}  // namespace mosaro::platform
