/*
 * Answers the geometric and stacking questions of a glide without keeping state. The rectangle
 * helpers build on intersection(), and the screen functions first turn screen frames into top-left
 * coordinates so that they compare with window frames. The window server functions each take a new
 * list and return an empty map or 0 when there is none. covered() then combines a frame map and a
 * depth map, which should describe the same moment.
 */
#include "Animation/GlideGeometry.h"

#include <cmath>

namespace mosaro::animation {

bool near(const Rect& a, const Rect& b) {
  return std::abs(a.origin.x - b.origin.x) <= 1 && std::abs(a.origin.y - b.origin.y) <= 1 &&
         std::abs(a.size.width - b.size.width) <= 1 && std::abs(a.size.height - b.size.height) <= 1;
}

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
  const double y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

double overlapArea(const Rect& a, const Rect& b) {
  const auto i = intersection(a, b);
  return i ? i->width() * i->height() : 0;
}

Rect unite(const Rect& a, const Rect& b) {
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  return Rect::make(x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0);
}

bool containsRect(const Rect& outer, const Rect& inner) {
  return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
         inner.maxY() <= outer.maxY();
}

Rect topLeftFrame(const Screen& screen, double mainHeight) { return platform::toTopLeft(screen.frame, mainHeight); }

std::optional<std::size_t> screenContaining(const Rect& r, const std::vector<Screen>& screens) {
  if (screens.empty()) return std::nullopt;
  const double h0 = platform::mainScreenHeight(screens);
  std::size_t best = 0;
  for (std::size_t i = 1; i < screens.size(); ++i) {
    // The strict comparison keeps the earlier screen: overlaps of 0, 300 and 300 choose index 1.
    if (overlapArea(r, topLeftFrame(screens[best], h0)) < overlapArea(r, topLeftFrame(screens[i], h0))) best = i;
  }
  return best;
}

Rect regionOn(const Rect& r, const Screen& screen, double mainHeight) {
  // The overlay stands above every window, docks and panels included: a picture over an edge a panel
  // reserves would hide that panel for the whole glide, so only the area the struts leave free is used.
  const auto usable = intersection(topLeftFrame(screen, mainHeight), platform::toTopLeft(screen.visibleFrame, mainHeight));
  if (!usable) return {};
  const auto cut = intersection(r.standardized(), *usable);
  if (!cut || !cut->isFinite()) return {};
  // Rounds the edges outward, not the size: 10.4 to 20.2 becomes 10 to 21, a width of 11, so no
  // part of the cut is lost.
  const double x0 = std::floor(cut->minX()), y0 = std::floor(cut->minY());
  return Rect::make(x0, y0, std::ceil(cut->maxX()) - x0, std::ceil(cut->maxY()) - y0);
}

double plannedDuration(std::size_t moves, const std::optional<host::Choreography>& c) {
  if (!c) return 1.5;
  // With a travel of 0.4, a stagger of 0.05 and 4 moves: 0.4 + 0.2 + 0.5 = 1.1 seconds.
  return c->travel + (c->stagger * static_cast<double>(moves) + 0.5);
}

DepthMap depthOrder(platform::WindowServer& server) {
  DepthMap depth;
  const auto list = server.windowList(platform::WindowListOption::onScreenOnly);
  if (!list) return depth;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& number = (*list)[i].number;
    // An entry without a number still uses up its index, so depths can have gaps; only their order
    // matters.
    if (number) depth[static_cast<std::uint32_t>(*number)] = static_cast<int>(i);
  }
  return depth;
}

FrameMap onScreenFrames(platform::WindowServer& server) {
  FrameMap frames;
  const auto list = server.windowList(platform::WindowListOption::onScreenOnly |
                                      platform::WindowListOption::excludeDesktopElements);
  if (!list) return frames;
  for (const auto& e : *list) {
    if (!e.number || !e.layer || !e.bounds || *e.layer != 0) continue;
    frames[static_cast<std::uint32_t>(*e.number)] = *e.bounds;
  }
  return frames;
}

std::int64_t layerOf(platform::WindowServer& server, std::uint32_t window) {
  // Asks for all windows, so one that is off screen is found too.
  const auto list = server.windowList(platform::WindowListOption::all);
  if (!list) return 0;
  for (const auto& e : *list)
    if (e.number && static_cast<std::uint32_t>(*e.number) == window) return e.layer.value_or(0);
  return 0;
}

bool covered(const host::WindowMove& move, const FrameMap& frames, const DepthMap& depth,
             const std::set<std::uint32_t>& moving) {
  const auto own = depth.find(move.wid);
  // A window of unknown depth counts as uncovered, as does one whose old frame has no area.
  if (own == depth.end()) return false;
  const double area = move.from.width() * move.from.height();
  if (!(area > 0)) return false;
  for (const auto& [wid, frame] : frames) {
    // Windows that move in the same group do not count as cover.
    if (moving.count(wid)) continue;
    const auto d = depth.find(wid);
    // A smaller index is nearer the front; windows at or behind the own depth cannot cover it.
    if (d == depth.end() || d->second >= own->second) continue;
    // Each window is judged alone: two that hide 40% each leave this one uncovered.
    if (overlapArea(frame, move.from) > area * 0.5) return true;
  }
  return false;
}

}  // namespace mosaro::animation
