#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mosaro::platform::x11 {

// A rectangle in root-window pixels, origin top-left.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
};

Box intersection(const Box& a, const Box& b);

// Where a window goes when a change of monitors left it mostly outside all of them: onto the monitor
// nearest to it, moved as little as possible and made no larger than that monitor. Nothing when the
// window was not at least half on the monitors `before`, or still is on those `now`.
std::optional<Box> broughtOnScreen(const Box& frame, const std::vector<Box>& before, const std::vector<Box>& now);

std::string describe(const Box& box);  // "WxH+X+Y", for logs and test messages

// Widths of the four sides of a window's border area.
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Extents&) const = default;
};

// The frame the user sees: the client area grown by the window manager's decorations and shrunk by the
// shadows a client draws inside its own window (client-side decorations).
Box outerFrame(const Box& client, const Extents& decorations, const Extents& shadows);

// What to ask of the window manager (frame position with north-west gravity, client size) so that the
// outer frame lands on `target`.
struct MoveRequest {
  int x = 0, y = 0, clientW = 0, clientH = 0;
  bool operator==(const MoveRequest&) const = default;
};
MoveRequest requestFor(const Box& target, const Extents& decorations, const Extents& shadows);

}  // namespace mosaro::platform::x11
