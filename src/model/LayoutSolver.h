#pragma once

#include <string>
#include <vector>

#include "model/Bounds.h"
#include "model/Layout.h"
#include "model/OrderedMap.h"
#include "model/SizeLimits.h"
#include "model/TilingCallbacks.h"
#include "model/WindowInfo.h"

namespace mosaro {

// The target of one window.
struct Placement {
  WindowInfo window;
  Bounds frame;  // whole points: what is sent to the window
  // Unrounded: what the zone gave this window before its stored place and its growth to the minimum
  // were applied (the stack's window rectangle for a stacking zone). Stored places are relative to it.
  Bounds slot;
};

// Zone id -> the windows assigned to it, zone ids in the order in which each first received a window.
// A zone without windows has no entry.
using WindowsByZone = OrderedMap<std::vector<WindowInfo>>;

// Which window goes to which zone. Minimized and full-screen windows, and windows of applications no
// zone names, go nowhere. An application named by one zone without a title piece sends every window
// there; otherwise each window goes to its pinned zone, else to the first zone whose title piece its
// title contains, else to a free plain zone, else to the last plain zone, else nowhere. Within a zone,
// windows are ordered by their application's place in the zone's `apps`, then by window number.
WindowsByZone windowsByZone(const Layout& layout, const std::vector<WindowInfo>& windows);

// One target frame per assigned window, zone by zone in zone order. `area` is the screen's visible
// area; the preset's gap separates the tiles from each other and from the area's edges. Empty when no
// zone takes part. Every frame is finite: weights that are not positive numbers count as 0 (children
// of a split whose weights sum to 0 share it equally), and unusable gaps, places and minimums are
// ignored.
std::vector<Placement> solveLayout(const Layout& layout, const Bounds& area, const std::vector<WindowInfo>& windows,
                                   const AppMinimumFn& appMinimum);

// The rectangle of every node of the tree laid out in `area` inset by `gap`, root first, then depth
// first. Every node takes part, whether it holds windows or not.
OrderedMap<Bounds> nodeRects(const LayoutNode& root, const Bounds& area, double gap);

// The ids of the zones that are shown: with `collapseEmpty`, those that receive a window (in the
// assignment's order); otherwise every zone in zone order.
std::vector<std::string> shownZones(const Layout& layout, const std::vector<WindowInfo>& windows);

// Shares a zone among `count` windows side by side (a zone at least as wide as high) or one above the
// other, `gap` apart, switching direction when a window's minimum does not fit the parts and every
// minimum fits the other way. Always at least one slot.
std::vector<Bounds> divide(const Bounds& rect, int count, const std::vector<MinSize>& minimums, double gap);

// Each share of a split's length for children of `weights`, before the gaps: weights that are not
// finite and above 0 count as 0, and when none is left every child gets an equal share. `length` is
// what remains of the split after the gaps; nothing below 0 is shared.
std::vector<double> shareLength(const std::vector<double>& weights, double length);

}  // namespace mosaro
