/*
 * Chooses the screen a rectangle mostly lies on and flips rectangles and points between
 * bottom-left and top-left coordinates, using the first screen's height.
 */
#include "platform/Screens.h"

#include <algorithm>

namespace mosaro::platform {

const Screen* screenShowingMost(const std::vector<Screen>& screens, const Rect& topLeft) {
  if (screens.empty()) return nullptr;
  const double H = mainScreenHeight(screens);
  const Rect r = topLeft.standardized();
  const auto shown = [&](const Screen& s) {
    const Rect f = toTopLeft(s.frame, H);
    const double w = std::min(r.maxX(), f.maxX()) - std::max(r.minX(), f.minX());
    const double h = std::min(r.maxY(), f.maxY()) - std::max(r.minY(), f.minY());
    // Both signs are tested because a screen apart on both axes gives two negative sides, whose
    // product would pass for an area.
    return w > 0 && h > 0 ? w * h : 0.0;
  };
  const Screen* best = &screens.front();
  for (std::size_t i = 1; i < screens.size(); ++i)
    if (shown(*best) < shown(screens[i])) best = &screens[i];
  // Points into the caller's vector, so it is valid only while that stays unchanged.
  return best;
}

double mainScreenHeight(const std::vector<Screen>& screens) {
  return screens.empty() ? 0 : screens.front().frame.height();
}

Rect toTopLeft(const Rect& bottomLeft, double mainHeight) {
  const Rect r = bottomLeft.standardized();
  // With mainHeight 900, y 100 and height 200, maxY is 300 and the new y 600.
  return Rect::make(r.minX(), mainHeight - r.maxY(), r.width(), r.height());
}

Rect toBottomLeft(const Rect& topLeft, double mainHeight) { return toTopLeft(topLeft, mainHeight); }

Point toTopLeft(Point bottomLeft, double mainHeight) { return {bottomLeft.x, mainHeight - bottomLeft.y}; }

}  // namespace mosaro::platform
