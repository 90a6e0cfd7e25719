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

long long shownArea(const Box& frame, const std::vector<Box>& monitors) {
  long long area = 0;
  for (const Box& m : monitors) {
    const Box inside = intersection(frame, m);
    area += static_cast<long long>(inside.w) * inside.h;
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

std::optional<Box> broughtOnScreen(const Box& frame, const std::vector<Box>& before, const std::vector<Box>& now) {
  if (frame.empty() || now.empty()) return std::nullopt;
  const long long whole = static_cast<long long>(frame.w) * frame.h;
  if (2 * shownArea(frame, before) < whole || 2 * shownArea(frame, now) >= whole) return std::nullopt;
  const Box* home = nullptr;
  long long best = 0;
  for (const Box& m : now) {
    if (m.empty()) continue;
    const Box inside = intersection(frame, m);
    const long long area = static_cast<long long>(inside.w) * inside.h;
    // Most of the window first; with none on any monitor, the nearest one.
    const long long rank = area > 0 ? -area : gap(frame, m);
    if (!home || rank < best) {
      home = &m;
      best = rank;
    }
  }
  if (!home) return std::nullopt;
  // A window larger than the monitor it comes onto is made to fit, as the system does with the windows
  // of a display unplugged: kept at its size, its far side would stay out of reach.
  Box moved = frame;
  moved.w = std::min(frame.w, home->w);
  moved.h = std::min(frame.h, home->h);
  moved.x = std::max(home->x, std::min(frame.x, home->right() - moved.w));
  moved.y = std::max(home->y, std::min(frame.y, home->bottom() - moved.h));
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
