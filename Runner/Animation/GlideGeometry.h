#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Engine/WindowAnimator.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"

// The rules that place pictures: which screen a rectangle belongs to, which part of a screen may be
// pictured, which windows stand in front of which, and when two frames are the same. Rectangles are in
// global top-left points.
namespace mosaro::animation {

using platform::Rect;
using platform::Screen;

// Window number -> index in the on-screen list, front to back (0 is the front-most window).
using DepthMap = std::map<std::uint32_t, int>;
using FrameMap = std::map<std::uint32_t, Rect>;

// Whether the two differ by at most 1 point in each of x, y, width and height.
bool near(const Rect& a, const Rect& b);
// The common part, none when they do not overlap (touching edges do not).
std::optional<Rect> intersection(const Rect& a, const Rect& b);
double overlapArea(const Rect& a, const Rect& b);
Rect unite(const Rect& a, const Rect& b);
// Whether `outer` holds all of `inner`.
bool containsRect(const Rect& outer, const Rect& inner);

// A screen's frame in top-left points, `mainHeight` being the first screen's height.
Rect topLeftFrame(const Screen& screen, double mainHeight);
// The index of the screen that shows most of `r`: ties keep the earlier screen, and a rectangle on no
// screen gets the first. None without screens.
std::optional<std::size_t> screenContaining(const Rect& r, const std::vector<Screen>& screens);
// The part of `r` on the screen's visible frame (every panel's reserved edge left out), grown to whole
// points; the zero rectangle when there is none.
Rect regionOn(const Rect& r, const Screen& screen, double mainHeight);

// The planned length of a glide of `moves` windows, in seconds.
double plannedDuration(std::size_t moves, const std::optional<host::Choreography>& choreography);

// From the window server's on-screen list: every window's depth; the frames of the normal-layer windows
// (desktop elements left out); one window's layer, 0 when unknown.
DepthMap depthOrder(platform::WindowServer& server);
FrameMap onScreenFrames(platform::WindowServer& server);
std::int64_t layerOf(platform::WindowServer& server, std::uint32_t window);

// Whether one still window in front of the move's window covers more than half of its old frame.
bool covered(const host::WindowMove& move, const FrameMap& frames, const DepthMap& depth,
             const std::set<std::uint32_t>& moving);

// Sorts back to front (the front-most window last), a window without depth counting as furthest back;
// stable, and an empty map leaves the order alone. `number` gives an element's window number.
template <class T, class Number>
void backToFront(std::vector<T>& items, const DepthMap& depth, Number number) {
  if (depth.empty()) return;
  const auto rank = [&](const T& item) {
    const auto it = depth.find(number(item));
    return it == depth.end() ? INT32_MAX : it->second;
  };
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return rank(b) < rank(a); });
}

}  // namespace mosaro::animation
