// Which screen a rectangle belongs to, which part of a screen is pictured, which windows count as hidden,
// how pictures stack, and how long a glide may take.
#include <gtest/gtest.h>

#include "Animation/GlideGeometry.h"

namespace mosaro::animation {
namespace {

using host::WindowMove;

// A screen given in top-left points; the first screen's height makes the flip.
Screen screenAt(Rect topLeft, double menuBar, double mainHeight, std::uint32_t id = 1) {
  // The menu bar is taken off the top before the flip: a 1440 x 900 screen with a 25-point bar
  // keeps y 25 to 900, a height of 875.
  Screen s;
  s.displayId = id;
  s.frame = platform::toBottomLeft(topLeft, mainHeight);
  s.visibleFrame = platform::toBottomLeft(
      Rect::make(topLeft.minX(), topLeft.minY() + menuBar, topLeft.width(), topLeft.height() - menuBar), mainHeight);
  return s;
}

// A screen whose panels reserve `visible`'s complement; both in top-left points.
Screen screenWithPanels(Rect topLeft, Rect visible, double mainHeight, std::uint32_t id) {
  // The menu bar is passed as 0 and the visible frame replaced afterwards, so `visible` must
  // already leave out the bar as well as the panels.
  Screen s = screenAt(topLeft, 0, mainHeight, id);
  s.visibleFrame = platform::toBottomLeft(visible, mainHeight);
  return s;
}

TEST(ScreenContaining, MostOverlapWinsTiesKeepTheEarlierAndNoOverlapGetsTheFirst) {
  // The shared edge at x 1000 decides the rows. A rectangle from 900 to 1100 has 100 points on
  // each screen and stays with index 0; from 950 to 1150 it has 50 against 100 and goes to index
  // 1.
  const std::vector<Screen> two = {screenAt(Rect::make(0, 0, 1000, 800), 25, 800, 1),
                                   screenAt(Rect::make(1000, 0, 1000, 800), 0, 800, 2)};
  struct Row {
    const char* name;
    Rect r;
    std::size_t expected;
  } rows[] = {
      {"split evenly", Rect::make(900, 100, 200, 100), 0},
      {"mostly on the second", Rect::make(950, 100, 200, 100), 1},
      {"on no screen", Rect::make(5000, 5000, 10, 10), 0},
      {"wholly on the second", Rect::make(1200, 0, 10, 10), 1},
  };
  for (const Row& row : rows) {
    const auto at = screenContaining(row.r, two);
    ASSERT_TRUE(at) << row.name;
    EXPECT_EQ(*at, row.expected) << row.name;
  }
  // No overlap still yields the first screen, so an empty list is the case that has no index to
  // give.
  EXPECT_FALSE(screenContaining(Rect::make(0, 0, 10, 10), {}));
}

TEST(RegionOn, KeepsToTheVisibleFrameAndGrowsToWholePoints) {
  const Screen main = screenAt(Rect::make(0, 0, 1440, 900), 25, 900);
  const Screen right = screenAt(Rect::make(1440, 100, 800, 600), 0, 900, 2);
  // A 48-point panel on the left edge and a 30-point one along the bottom.
  const Screen docked = screenWithPanels(Rect::make(0, 0, 1440, 900), Rect::make(48, 25, 1392, 845), 900, 1);
  // The second monitor's own panel on its right edge.
  const Screen rightDocked = screenWithPanels(Rect::make(1440, 100, 800, 600), Rect::make(1440, 100, 760, 600), 900, 2);
  struct Row {
    const char* name;
    Rect r;
    // A reference to one of the screens above, which outlive the rows.
    const Screen& screen;
    Rect expected;
  } rows[] = {
      {"fractional edges grow outwards", Rect::make(10.5, 30.2, 100, 100), main, Rect::make(10, 30, 101, 101)},
      {"cut at the menu bar's lower edge", Rect::make(100, 0, 200, 100), main, Rect::make(100, 25, 200, 75)},
      {"off the screen", Rect::make(2000, 2000, 50, 50), main, Rect{}},
      {"only inside the menu bar", Rect::make(0, 0, 50, 20), main, Rect{}},
      {"a screen without menu bar keeps its top", Rect::make(1400, 50, 200, 200), right, Rect::make(1440, 100, 160, 150)},
      {"the whole screen", Rect::make(0, 0, 1440, 900), main, Rect::make(0, 25, 1440, 875)},
      {"the whole screen between its panels", Rect::make(0, 0, 1440, 900), docked, Rect::make(48, 25, 1392, 845)},
      {"cut at the left panel", Rect::make(0, 300, 200, 100), docked, Rect::make(48, 300, 152, 100)},
      {"cut at the bottom panel", Rect::make(300, 800, 200, 100), docked, Rect::make(300, 800, 200, 70)},
      {"only on the bottom panel", Rect::make(300, 875, 200, 25), docked, Rect{}},
      {"the second monitor's panel", Rect::make(1440, 100, 800, 600), rightDocked, Rect::make(1440, 100, 760, 600)},
  };
  // The 900 is the first screen's height, also for the second monitor, since both were flipped
  // with it. Edges round outwards before the size follows: 10.5 to 110.5 becomes 10 to 111, a
  // width of 101. The bottom panel starts at 870, so a rectangle from 800 to 900 keeps 70 points.
  for (const Row& row : rows) EXPECT_EQ(regionOn(row.r, row.screen, 900), row.expected) << row.name;
}

TEST(Near, AllowsOnePointOnEachValue) {
  // The limit holds for x, y, width and height separately: the first row is off by one point in
  // two of them and still counts as near.
  const Rect base = Rect::make(100, 100, 400, 300);
  struct Row {
    const char* name;
    Rect other;
    bool expected;
  } rows[] = {
      {"one point in x and in height", Rect::make(101, 100, 400, 301), true},
      {"the same", base, true},
      {"1.5 in x", Rect::make(101.5, 100, 400, 300), false},
      {"1.5 in y", Rect::make(100, 98.5, 400, 300), false},
      {"1.5 in width", Rect::make(100, 100, 401.5, 300), false},
      {"1.5 in height", Rect::make(100, 100, 400, 298.5), false},
  };
  for (const Row& row : rows) EXPECT_EQ(near(base, row.other), row.expected) << row.name;
}

TEST(Covered, OnlyOneStillWindowInFrontHidingMoreThanHalfCounts) {
  // The old frame is what must be hidden; the target at x 500 touches none of the windows below. A
  // window at x 40 hides 60 x 100 of the 100 x 100 points, which is 60 %.
  const WindowMove m{1, 10, Rect::make(0, 0, 100, 100), Rect::make(500, 0, 100, 100)};
  struct Row {
    const char* name;
    FrameMap frames;
    // Depth 0 is the front, and larger numbers lie further back. A moving window without a depth
    // cannot be judged and counts as not hidden.
    DepthMap depth;
    // Holds the tested window itself in each row; a window in front that is listed here too will
    // leave its place, so it hides nothing.
    std::set<std::uint32_t> moving;
    bool expected;
  } rows[] = {
      {"60 % behind one window in front", {{20, Rect::make(40, 0, 100, 100)}}, {{20, 0}, {10, 1}}, {10}, true},
      {"30 % behind each of two windows",
       {{20, Rect::make(70, 0, 100, 100)}, {21, Rect::make(-70, 0, 100, 100)}},
       {{20, 0}, {21, 1}, {10, 2}},
       {10},
       false},
      {"behind a window that moves too", {{20, Rect::make(40, 0, 100, 100)}}, {{20, 0}, {10, 1}}, {10, 20}, false},
      {"the other window is behind", {{20, Rect::make(0, 0, 100, 100)}}, {{10, 0}, {20, 1}}, {10}, false},
      {"absent from the depth map", {{20, Rect::make(0, 0, 100, 100)}}, {{20, 0}}, {10}, false},
      {"an empty depth map", {{20, Rect::make(0, 0, 100, 100)}}, {}, {10}, false},
      {"exactly half is not more", {{20, Rect::make(50, 0, 100, 100)}}, {{20, 0}, {10, 1}}, {10}, false},
  };
  // Shares of different windows are not added up: two windows hiding 30 % each would make 60 %
  // together, yet the answer is false.
  for (const Row& row : rows) EXPECT_EQ(covered(m, row.frames, row.depth, row.moving), row.expected) << row.name;

  // A width of 0 gives an area of 0, so there is no share to compute even though the other window
  // lies over the place.
  const WindowMove empty{1, 10, Rect::make(0, 0, 0, 100), Rect::make(0, 0, 100, 100)};
  EXPECT_FALSE(covered(empty, {{20, Rect::make(0, 0, 100, 100)}}, {{20, 0}, {10, 1}}, {10})) << "a window without area";
}

TEST(BackToFront, FrontMostLastUnknownFirstAndStable) {
  const DepthMap depth{{1, 0}, {2, 1}, {3, 2}};
  std::vector<std::uint32_t> windows{1, 9, 3, 8, 2};
  // The last argument gets the window id out of an element, so lists of other types can be sorted
  // by the same depths. Windows 9 and 8 have no depth and go to the back in the order they were
  // given.
  backToFront(windows, depth, [](std::uint32_t w) { return w; });
  EXPECT_EQ(windows, (std::vector<std::uint32_t>{9, 8, 3, 2, 1}));

  std::vector<std::uint32_t> unchanged{2, 1, 3};
  backToFront(unchanged, {}, [](std::uint32_t w) { return w; });
  EXPECT_EQ(unchanged, (std::vector<std::uint32_t>{2, 1, 3})) << "no depth map leaves the order alone";
}

// The expected values fit travel + windows x stagger + 0.5 s: four windows give 0.6 + 0.32 + 0.5 =
// 1.42. The release has no stagger set, so 3 and 30 windows take the same 0.78 s, and without a
// choreography the time is a flat 1.5 s.
TEST(PlannedDuration, FollowsTheChoreographyAndTheBatchSize) {
  host::Choreography arrange;
  arrange.travel = 0.6;
  arrange.stagger = 0.08;
  host::Choreography release;
  release.travel = 0.28;
  EXPECT_DOUBLE_EQ(plannedDuration(4, arrange), 1.42);
  EXPECT_DOUBLE_EQ(plannedDuration(10, arrange), 1.9);
  EXPECT_DOUBLE_EQ(plannedDuration(3, release), 0.78);
  EXPECT_DOUBLE_EQ(plannedDuration(30, release), 0.78);
  EXPECT_DOUBLE_EQ(plannedDuration(7, std::nullopt), 1.5);
}

}  // namespace
}  // namespace mosaro::animation
