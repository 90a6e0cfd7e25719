/*
 * Works out where a stacking zone's windows, its bar and the switcher on that bar go, by plain
 * arithmetic on rectangles. stackWindows and stackBar resolve an automatic side from the same full
 * zone, so with equal arguments an outside bar lands in the strip the windows leave free.
 * stackSwitcherPosition undoes stackSwitcher for a pointer at the switcher's centre, apart from
 * snapping and clamping.
 */
#include "model/StackGeometry.h"

#include <algorithm>
#include <cmath>

namespace mosaro {
namespace {

// Clamped without std::clamp, whose bounds must be ordered: NaN never reaches a comparison here.
double clampUnit(double value) { return std::isnan(value) ? 0.5 : std::max(0.0, std::min(value, 1.0)); }

}  // namespace

StackSide resolveStackSide(StackSide side, const Bounds& rect, const Bounds& area) {
  if (side != StackSide::automatic) return side;
  if (rect.h >= kStackTopHeight || rect.h >= rect.w) return StackSide::top;
  // Equal centres go right. A 600 by 200 zone at x = 0 in an area 1200 wide has its centre at 300,
  // before 600, and goes left.
  return rect.centerX() >= area.centerX() ? StackSide::right : StackSide::left;
}

Bounds stackWindows(const Bounds& zoneRect, const Bounds& area, StackSide side, bool inside) {
  if (inside) return zoneRect;
  const Bounds& r = zoneRect;
  switch (resolveStackSide(side, zoneRect, area)) {
    case StackSide::bottom: return Bounds(r.x, r.y, r.w, r.h - kStackReserve);
    case StackSide::left: return Bounds(r.x + kStackReserve, r.y, r.w - kStackReserve, r.h);
    case StackSide::right: return Bounds(r.x, r.y, r.w - kStackReserve, r.h);
    case StackSide::top:
    case StackSide::automatic: break;
  }
  // The origin moves down as the height shrinks, so the bottom edge stays put. The strip is 40 and
  // the bar 36, which leaves 4 points between bar and windows.
  return Bounds(r.x, r.y + kStackReserve, r.w, r.h - kStackReserve);
}

Bounds stackBar(const Bounds& zoneRect, const Bounds& area, StackSide side, bool inside) {
  const Bounds b = inside ? zoneRect.deflate(kStackBarInset) : zoneRect;
  // Resolved on the full zone, not on the inset `b`: a zone just over 320 high must not change
  // sides because of the inset.
  switch (resolveStackSide(side, zoneRect, area)) {
    case StackSide::bottom: return Bounds(b.x, b.y + b.h - kStackBarThickness, b.w, kStackBarThickness);
    case StackSide::left: return Bounds(b.x, b.y, kStackBarThickness, b.h);
    case StackSide::right: return Bounds(b.x + b.w - kStackBarThickness, b.y, kStackBarThickness, b.h);
    case StackSide::top:
    case StackSide::automatic: break;
  }
  return Bounds(b.x, b.y, b.w, kStackBarThickness);
}

double stackSwitcherLength(int count) {
  const double items = std::max(count, 0);
  // Three windows need 78 + 12 + 12 = 102; a count of 0 or less gives 0 - 6 + 12 = 6.
  return items * kSwitcherItem + (items - 1) * kSwitcherItemGap + kSwitcherPadding;
}

Bounds stackSwitcher(const Bounds& bar, StackSide side, int count, double position) {
  const double length = stackSwitcherLength(count);
  const bool along = side != StackSide::left && side != StackSide::right;
  const double room = std::max(0.0, (along ? bar.w : bar.h) - length);
  const double offset = clampUnit(position) * room;
  return along ? Bounds(bar.x + offset, bar.y, length, bar.h) : Bounds(bar.x, bar.y + offset, bar.w, length);
}

double stackSwitcherPosition(int count, double pointer, double start, double end) {
  const double half = stackSwitcherLength(count) / 2;
  const double lo = start + half;
  const double hi = end - half;
  // Written as a negation so that a NaN in `start` or `end` ends here too.
  if (!(hi > lo) || std::isnan(pointer)) return 0.5;
  const double range = hi - lo;
  // Distances are measured in points, not as fractions times the range, so that a pointer exactly
  // at the snap distance snaps however the division rounds.
  const double offset = std::max(0.0, std::min(pointer - lo, range));
  // With a range of 200, an offset of 80 is 20 from the middle and gives 0.5, while 60 is near no
  // snap point and gives 0.3.
  for (const double snap : {0.0, 0.5, 1.0}) {
    if (std::fabs(offset - snap * range) <= kSwitcherSnap) return snap;
  }
  return offset / range;
}

}  // namespace mosaro
