#include "platform/x11/FrameGeometry.h"

#include <algorithm>

namespace mosaro::platform::x11 {

Box intersection(const Box& a, const Box& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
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
