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

// A monitor as a window may be brought onto it: its whole area, and the part that panels leave free.
struct MonitorArea {
  Box area, visible;
  MonitorArea(const Box& whole) : area(whole), visible(whole) {}  // NOLINT: a monitor without panels
  MonitorArea(const Box& whole, const Box& free) : area(whole), visible(free) {}
};

// Where a window goes when a change of monitors took away part of what was shown of it: wholly onto the
// monitor that holds most of it now (else the nearest one), into the area its panels leave free, moved as
// little as possible and made no larger than that area. Nothing when the window was not at least half on
// the monitors `before`, or the change hid nothing of it.
std::optional<Box> broughtOnScreen(const Box& frame, const std::vector<Box>& before,
                                   const std::vector<MonitorArea>& now);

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
