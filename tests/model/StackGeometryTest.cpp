/*
 * Checks the geometry of the bar that lists a zone's stacked windows with tables of input and
 * expected rectangles. The tests follow the steps of the calculation: a side is chosen, the zone
 * is divided between bar and windows, the switcher is placed along the bar, and a pointer is
 * turned back into a position. Positions are fractions from 0 to 1 of the room the switcher has to
 * move in, so the last two tests cover opposite directions of one mapping. The functions take
 * plain values and the tests share no state.
 */
#include "model/StackGeometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "TilingFixtures.h"

namespace mosaro {
namespace {

// NaN compares false with everything, so clamping by comparisons does not reliably catch it. The
// rows that use it expect the middle.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Automatic gives a side bar to a zone that is low and wider than high: 300 pt is low enough, 320
// pt is not, and a 200 by 200 square gets the top. Left or right then depends on the centres: a
// zone from 300 to 900 has its centre at 600, equal to the area's, and the tie goes right.
TEST(StackSideResolution, AutomaticFollowsTheZonesShape) {
  const Bounds area(0, 0, 1200, 800);
  struct Row {
    const char* name;
    StackSide side;
    Bounds zone;
    StackSide resolved;
  };
  const Row rows[] = {
      {"a short zone in the right half", StackSide::automatic, Bounds(600, 0, 600, 300), StackSide::right},
      {"a short zone in the left half", StackSide::automatic, Bounds(0, 0, 600, 300), StackSide::left},
      {"a short zone centred on the area", StackSide::automatic, Bounds(300, 0, 600, 300), StackSide::right},
      {"a zone 320 pt high", StackSide::automatic, Bounds(600, 0, 600, 320), StackSide::top},
      {"a zone as high as wide", StackSide::automatic, Bounds(600, 0, 200, 200), StackSide::top},
      {"a chosen side stays", StackSide::bottom, Bounds(600, 0, 600, 300), StackSide::bottom},
      {"a chosen left side stays on the right", StackSide::left, Bounds(600, 0, 600, 300), StackSide::left},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resolveStackSide(row.side, row.zone, area), row.resolved);
  }
}

// Outside, the bar takes 36 pt and a 4 pt gap from the zone, so with a bar on top the windows
// start at 100 + 36 + 4 = 140 and keep 260 of 300. Inside, the bar is inset by 6 pt (400 - 12 =
// 388 long) and floats over windows that keep the whole zone.
TEST(StackBar, EachSideOutsideAndInside) {
  const Bounds area(0, 0, 1200, 800);
  const Bounds zone(100, 100, 400, 300);  // automatic: left
  struct Row {
    const char* name;
    StackSide side;
    bool inside;
    Bounds bar;
    Bounds windows;
  };
  const Row rows[] = {
      {"top", StackSide::top, false, Bounds(100, 100, 400, 36), Bounds(100, 140, 400, 260)},
      {"bottom", StackSide::bottom, false, Bounds(100, 364, 400, 36), Bounds(100, 100, 400, 260)},
      {"left", StackSide::left, false, Bounds(100, 100, 36, 300), Bounds(140, 100, 360, 300)},
      {"right", StackSide::right, false, Bounds(464, 100, 36, 300), Bounds(100, 100, 360, 300)},
      {"automatic on a short zone left of centre", StackSide::automatic, false, Bounds(100, 100, 36, 300),
       Bounds(140, 100, 360, 300)},
      {"inside on top", StackSide::top, true, Bounds(106, 106, 388, 36), zone},
      {"inside at the bottom", StackSide::bottom, true, Bounds(106, 358, 388, 36), zone},
      {"inside on the right", StackSide::right, true, Bounds(458, 106, 36, 288), zone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stackBar(zone, area, row.side, row.inside), row.bar);
    EXPECT_EQ(stackWindows(zone, area, row.side, row.inside), row.windows);
  }
}

TEST(StackSwitcher, SlidesAlongTheRoomTheBarLeaves) {
  // Three windows: 3 × 26 + 2 × 6 + 12 = 102 long; two: 70.
  struct Row {
    const char* name;
    Bounds bar;
    StackSide side;
    int count;
    double position;
    Bounds switcher;
  };
  const Row rows[] = {
      {"at the start", Bounds(100, 100, 400, 36), StackSide::top, 3, 0, Bounds(100, 100, 102, 36)},
      {"in the middle", Bounds(100, 100, 400, 36), StackSide::bottom, 3, 0.5, Bounds(249, 100, 102, 36)},
      {"at the end", Bounds(100, 100, 400, 36), StackSide::top, 3, 1, Bounds(398, 100, 102, 36)},
      {"past the end is the end", Bounds(100, 100, 400, 36), StackSide::top, 3, 2, Bounds(398, 100, 102, 36)},
      {"before the start is the start", Bounds(100, 100, 400, 36), StackSide::top, 3, -1, Bounds(100, 100, 102, 36)},
      {"no position is the middle", Bounds(100, 100, 400, 36), StackSide::top, 3, kNaN, Bounds(249, 100, 102, 36)},
      {"down a side bar", Bounds(100, 100, 36, 300), StackSide::left, 2, 1, Bounds(100, 330, 36, 70)},
      {"a bar shorter than the switcher keeps it at the start", Bounds(100, 100, 50, 36), StackSide::top, 3, 1,
       Bounds(100, 100, 102, 36)},
  };
  // The free room is the bar's length minus the switcher's: 400 - 102 = 298, so position 0.5 gives
  // 100 + 149 = 249. With a bar of 50 the room would be negative; it counts as zero and the
  // switcher keeps its full length past the bar's end.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stackSwitcher(row.bar, row.side, row.count, row.position), row.switcher);
  }
}

TEST(StackSwitcherPosition, SnapsToStartMiddleAndEnd) {
  // Three windows on a bar from 0 to 1000: the switcher's centre runs from 51 to 949, middle at 500.
  const double range = 898;
  struct Row {
    const char* name;
    double pointer;
    double end;
    double position;
  };
  const Row rows[] = {
      {"20 pt past the middle snaps to it", 520, 1000, 0.5},
      {"30 pt past the middle does not", 530, 1000, 479 / range},
      {"24 pt before the middle snaps", 476, 1000, 0.5},
      {"near the start snaps to 0", 60, 1000, 0},
      {"before the bar is the start", -100, 1000, 0},
      {"near the end snaps to 1", 930, 1000, 1},
      {"a bar too short to move on is always the middle", 10, 100, 0.5},
      {"no pointer is the middle", kNaN, 1000, 0.5},
  };
  // The pointer marks the switcher's centre, so 530 gives (530 - 51) / 898, while 520 lies within
  // the snapping distance of 500. A bar of 100 cannot hold the 102 long switcher, which leaves no
  // range to divide by.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DOUBLE_EQ(stackSwitcherPosition(3, row.pointer, 0, row.end), row.position);
  }
}

}  // namespace
}  // namespace mosaro
