#pragma once

#include "model/Bounds.h"
#include "model/LayoutEnums.h"

namespace mosaro {

// Strip an outside stack bar takes from its zone.
inline constexpr double kStackReserve = 40;
inline constexpr double kStackBarThickness = 36;
// Inset of a bar that lies over the stacked windows from the zone's edges.
inline constexpr double kStackBarInset = 6;
// Zones at least this high put an `automatic` bar on top.
inline constexpr double kStackTopHeight = 320;
inline constexpr double kSwitcherItem = 26;
inline constexpr double kSwitcherItemGap = 6;
inline constexpr double kSwitcherPadding = 12;
// How close the switcher must come to its start, middle or end position to snap there.
inline constexpr double kSwitcherSnap = 24;

// The side an `automatic` bar takes on a zone `rect` within `area`: top on a zone that is tall
// (at least 320 pt) or at least as high as wide, else the side nearer the area's edge. Other sides are
// answered as they are.
StackSide resolveStackSide(StackSide side, const Bounds& rect, const Bounds& area);

// The rectangle the windows of a stacking zone share: the zone itself when the bar lies inside,
// otherwise the zone less the bar's strip.
Bounds stackWindows(const Bounds& zoneRect, const Bounds& area, StackSide side, bool inside);

// The stack bar of a zone.
Bounds stackBar(const Bounds& zoneRect, const Bounds& area, StackSide side, bool inside);

// Length of a switcher for `count` windows along its bar.
double stackSwitcherLength(int count);

// The switcher on a bar of a resolved `side` (along the bar for top and bottom, down it for left and
// right), placed at `position` (0 = start, 1 = end, clamped) of the room the bar leaves. An `automatic`
// side is taken as horizontal.
Bounds stackSwitcher(const Bounds& bar, StackSide side, int count, double position);

// The switcher position for a pointer at `pointer` along a bar that runs from `start` to `end`,
// snapping to the start, the middle and the end. 0.5 when the bar has no room to move the switcher.
double stackSwitcherPosition(int count, double pointer, double start, double end);

}  // namespace mosaro
