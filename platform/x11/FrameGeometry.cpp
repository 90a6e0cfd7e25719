#include "platform/x11/FrameGeometry.h"

#include <algorithm>

namespace mosaro::platform::x11 {

Box intersection(const Box& a, const Box& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

namespace {

long long areaOf(const Box& b) { return b.empty() ? 0 : static_cast<long long>(b.w) * b.h; }

// The area of the window shown on any of the monitors; where monitors overlap (mirrors) it counts once.
long long shownArea(const Box& frame, const std::vector<Box>& monitors) {
  std::vector<Box> parts;
  std::vector<int> xs, ys;
  for (const Box& m : monitors) {
    const Box inside = intersection(frame, m);
    if (inside.empty()) continue;
    parts.push_back(inside);
    xs.insert(xs.end(), {inside.x, inside.right()});
    ys.insert(ys.end(), {inside.y, inside.bottom()});
  }
  std::ranges::sort(xs);
  std::ranges::sort(ys);
  long long area = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const Box cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      if (cell.empty()) continue;
      if (std::ranges::any_of(parts, [&](const Box& p) { return intersection(cell, p) == cell; }))
        area += areaOf(cell);
    }
  return area;
}

// Squared distance between two boxes; 0 when they touch or overlap.
long long gap(const Box& a, const Box& b) {
  const long long dx = std::max({0, b.x - a.right(), a.x - b.right()});
  const long long dy = std::max({0, b.y - a.bottom(), a.y - b.bottom()});
  return dx * dx + dy * dy;
}

}  // namespace

std::optional<Box> broughtOnScreen(const Box& frame, const std::vector<Box>& before,
                                   const std::vector<MonitorArea>& now) {
  if (frame.empty() || now.empty()) return std::nullopt;
  std::vector<Box> nowAreas;
  for (const MonitorArea& m : now) nowAreas.push_back(m.area);
  const long long whole = areaOf(frame), shownBefore = shownArea(frame, before);
  // A window the user left partly outside all monitors keeps its place; only what the change hid counts.
  if (2 * shownBefore < whole || shownArea(frame, nowAreas) >= shownBefore) return std::nullopt;
  const MonitorArea* home = nullptr;
  long long best = 0;
  for (const MonitorArea& m : now) {
    if (m.area.empty()) continue;
    const long long area = areaOf(intersection(frame, m.area));
    // Most of the window first; with none on any monitor, the nearest one.
    const long long rank = area > 0 ? -area : gap(frame, m.area);
    if (!home || rank < best) {
      home = &m;
      best = rank;
    }
  }
  if (!home) return std::nullopt;
  const Box& free = home->visible.empty() ? home->area : home->visible;
  // A window larger than the area it comes onto is made to fit, as the system does with the windows of
  // a display unplugged: kept at its size, its far side would stay out of reach.
  Box moved = frame;
  moved.w = std::min(frame.w, free.w);
  moved.h = std::min(frame.h, free.h);
  moved.x = std::max(free.x, std::min(frame.x, free.right() - moved.w));
  moved.y = std::max(free.y, std::min(frame.y, free.bottom() - moved.h));
  return moved;
}

std::string describe(const Box& box) {
  return std::to_string(box.w) + "x" + std::to_string(box.h) + (box.x < 0 ? "" : "+") + std::to_string(box.x) +
         (box.y < 0 ? "" : "+") + std::to_string(box.y);
}

Box outerFrame(const Box& client, const Extents& decorations, const Extents& shadows) {
  return {client.x - decorations.left + shadows.left, client.y - decorations.top + shadows.top,
          client.w + decorations.left + decorations.right - shadows.left - shadows.right,
          client.h + decorations.top + decorations.bottom - shadows.top - shadows.bottom};
}

MoveRequest requestFor(const Box& target, const Extents& decorations, const Extents& shadows) {
  // With north-west gravity the window manager puts the top-left of the decorated frame at x, y; the
  // shadows lie inside the client, so the frame starts that much further out.
  return {target.x - shadows.left, target.y - shadows.top,
          std::max(1, target.w - decorations.left - decorations.right + shadows.left + shadows.right),
          std::max(1, target.h - decorations.top - decorations.bottom + shadows.top + shadows.bottom)};
}

}  // namespace mosaro::platform::x11
