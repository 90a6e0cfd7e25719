/*
 * Pins down the geometry and the names behind the quick window actions. Tables of worked-out
 * frames check quickFrame on two screens, a sweep over screens and gaps checks that neighbouring
 * targets tile the area, and another table checks how moveToScreen carries a frame from one
 * visible area to another. The last test ties the enum to its link names, its description and its
 * registration order. The tests share only constant areas and expectNear, so they do not depend on
 * the order they run in.
 */
#include "model/QuickAction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TilingFixtures.h"

namespace mosaro {
namespace {

// The main screen carries the menu bar; a second screen lies left of and above it.
const Bounds kMainVisible(0, 25, 1440, 875);
// Ends at x = 0 and y = -25, so the whole area has negative coordinates; a mistake in the sign of
// an origin shows up here and not on the main screen.
const Bounds kUpperLeftVisible(-1920, -1080, 1920, 1055);

// ASSERT_TRUE returns from this helper only: a missing frame is reported before the dereference
// below, and the caller's loop goes on with its next row.
void expectNear(const std::optional<Bounds>& actual, const Bounds& expected) {
  ASSERT_TRUE(actual.has_value());
  EXPECT_TRUE(actual->closeTo(expected, 0.01)) << actual->toString() << " is not " << expected.toString();
}

// The gap of 8 first shrinks the visible area to (8, 33, 1424, 859). Halves share what one inner
// gap leaves, (1424 - 8) / 2 = 708, so the right one starts at 8 + 708 + 8 = 724. A third is (1424
// - 16) / 3 = 469.333, and two thirds include the gap between them: 2 × 469.333 + 8 = 946.667.
TEST(QuickFrame, TargetsOnTheMainScreen) {
  const Bounds window(300, 200, 400, 300);
  const std::pair<QuickAction, Bounds> rows[] = {
      {QuickAction::maximize, Bounds(8, 33, 1424, 859)},
      {QuickAction::leftHalf, Bounds(8, 33, 708, 859)},
      {QuickAction::rightHalf, Bounds(724, 33, 708, 859)},
      {QuickAction::topHalf, Bounds(8, 33, 1424, 425.5)},
      {QuickAction::bottomHalf, Bounds(8, 466.5, 1424, 425.5)},
      {QuickAction::leftThird, Bounds(8, 33, 469.333, 859)},
      {QuickAction::centerThird, Bounds(485.333, 33, 469.333, 859)},
      {QuickAction::rightThird, Bounds(962.667, 33, 469.333, 859)},
      {QuickAction::leftTwoThirds, Bounds(8, 33, 946.667, 859)},
      {QuickAction::rightTwoThirds, Bounds(485.333, 33, 946.667, 859)},
      {QuickAction::center, Bounds(520, 312.5, 400, 300)},
  };
  for (const auto& [action, frame] : rows) {
    SCOPED_TRACE(describe(action));
    expectNear(quickFrame(action, kMainVisible, window, 8), frame);
  }
}

TEST(QuickFrame, TargetsOnAScreenLeftOfAndAboveTheMainOne) {
  const Bounds window(-1500, -900, 400, 300);
  const std::pair<QuickAction, Bounds> rows[] = {
      {QuickAction::maximize, Bounds(-1912, -1072, 1904, 1039)},
      {QuickAction::leftHalf, Bounds(-1912, -1072, 948, 1039)},
      {QuickAction::rightHalf, Bounds(-956, -1072, 948, 1039)},
      {QuickAction::bottomHalf, Bounds(-1912, -548.5, 1904, 515.5)},
      {QuickAction::rightThird, Bounds(-637.333, -1072, 629.333, 1039)},
      {QuickAction::center, Bounds(-1160, -702.5, 400, 300)},
  };
  for (const auto& [action, frame] : rows) {
    SCOPED_TRACE(describe(action));
    expectNear(quickFrame(action, kUpperLeftVisible, window, 8), frame);
  }
}

TEST(QuickFrame, NeighbouringTargetsLeaveOneGapAndFillTheArea) {
  const std::pair<QuickAction, QuickAction> across[] = {
      {QuickAction::leftHalf, QuickAction::rightHalf},
      {QuickAction::leftThird, QuickAction::rightTwoThirds},
      {QuickAction::leftTwoThirds, QuickAction::rightThird},
      {QuickAction::leftThird, QuickAction::centerThird},
  };
  for (const Bounds& visible : {kMainVisible, kUpperLeftVisible, Bounds(1440, -300, 1080, 1920)}) {
    for (const double gap : {0.0, 8.0, 13.0}) {
      SCOPED_TRACE(visible.toString() + " gap " + std::to_string(gap));
      const Bounds area = visible.deflate(gap);
      const Bounds window(0, 0, 10, 10);
      for (const auto& [first, second] : across) {
        const Bounds a = *quickFrame(first, visible, window, gap);
        const Bounds b = *quickFrame(second, visible, window, gap);
        // Halves and thirds are rounded as doubles, hence the small tolerance; y and height come
        // straight from the area and must match it exactly.
        EXPECT_NEAR(a.right() + gap, b.x, 1e-9) << describe(first);
        EXPECT_NEAR(a.x, area.x, 1e-9);
        EXPECT_EQ(a.y, area.y);
        EXPECT_EQ(a.h, area.h);
      }
      // The loop above ties only the first target of a pair to the area's left edge, so the right
      // end is checked separately.
      EXPECT_NEAR(quickFrame(QuickAction::rightHalf, visible, window, gap)->right(), area.right(), 1e-9);
      EXPECT_NEAR(quickFrame(QuickAction::rightThird, visible, window, gap)->right(), area.right(), 1e-9);
      const Bounds top = *quickFrame(QuickAction::topHalf, visible, window, gap);
      const Bounds bottom = *quickFrame(QuickAction::bottomHalf, visible, window, gap);
      EXPECT_NEAR(top.bottom() + gap, bottom.y, 1e-9);
      EXPECT_NEAR(bottom.bottom(), area.bottom(), 1e-9);
    }
  }
}

// Each axis is cut on its own. A 2000 × 300 window loses width down to 1424 but keeps its height,
// and is then centered at y = 33 + (859 - 300) / 2 = 312.5.
TEST(QuickFrame, CenterKeepsTheWindowsSizeWithinTheArea) {
  expectNear(quickFrame(QuickAction::center, kMainVisible, Bounds(0, 0, 2000, 1000), 8), Bounds(8, 33, 1424, 859));
  expectNear(quickFrame(QuickAction::center, kMainVisible, Bounds(0, 0, 2000, 300), 8), Bounds(8, 312.5, 1424, 300));
}

// An empty result means that no frame follows from the visible area and the window alone; callers
// must handle these two actions before they use the result.
TEST(QuickFrame, RestoreAndNextDisplayAreLeftToTheCaller) {
  EXPECT_EQ(quickFrame(QuickAction::restore, kMainVisible, Bounds(0, 0, 400, 300), 8), std::nullopt);
  EXPECT_EQ(quickFrame(QuickAction::nextDisplay, kMainVisible, Bounds(0, 0, 400, 300), 8), std::nullopt);
}

TEST(MoveToScreen, CarriesTheRelativePlace) {
  const Bounds wide(1440, 0, 1920, 1080);
  struct Row {
    const char* name;
    Bounds frame;
    Bounds from;
    Bounds to;
    Bounds moved;
  };
  // Offset and size scale by the ratio of the two areas on each axis: x = 720 of 1440 becomes 1440
  // + 0.5 × 1920 = 2400. An area with a zero side has no usable ratio, so the frame keeps its size
  // and is only shifted inside, as in 1440 + 1920 - 400 = 2960. One zero side is enough to turn
  // scaling off for both axes.
  const Row rows[] = {
      {"the right half stays the right half", Bounds(720, 25, 720, 875), kMainVisible, wide,
       Bounds(2400, 0, 960, 1080)},
      {"too wide after scaling: cut to the area at its left edge", Bounds(-100, 25, 1600, 875), kMainVisible, wide,
       Bounds(1440, 0, 1920, 1080)},
      {"onto the screen left of and above", Bounds(100, 100, 400, 300), kMainVisible, kUpperLeftVisible,
       Bounds(-1786.667, -989.571, 533.333, 361.714)},
      {"back from the screen left of and above", Bounds(-960, -1080, 960, 1055), kUpperLeftVisible, kMainVisible,
       Bounds(720, 25, 720, 875)},
      {"from an area without size the frame is fitted into the target", Bounds(100, 100, 400, 300),
       Bounds(0, 0, 0, 0), wide, Bounds(1440, 100, 400, 300)},
      {"from an area without width", Bounds(3000, 1000, 400, 300), Bounds(0, 0, 0, 900), wide,
       Bounds(2960, 780, 400, 300)},
      {"fitting cuts a frame larger than the target", Bounds(0, 0, 3000, 2000), Bounds(0, 0, 0, 0), wide, wide},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bounds moved = moveToScreen(row.frame, row.from, row.to);
    EXPECT_TRUE(moved.closeTo(row.moved, 0.01)) << moved.toString();
  }
}

TEST(QuickActionNames, LinkNamesAndRegistrationOrder) {
  const std::pair<QuickAction, const char*> rows[] = {
      {QuickAction::maximize, "maximize"},
      {QuickAction::leftHalf, "left-half"},
      {QuickAction::rightTwoThirds, "right-two-thirds"},
      {QuickAction::centerThird, "center-third"},
      {QuickAction::nextDisplay, "next-display"},
  };
  for (const auto& [action, link] : rows) {
    EXPECT_EQ(linkName(action), link);
    EXPECT_EQ(quickActionFromLink(link), action);
  }
  // Covers the actions the table leaves out: a link name that is duplicated or missing in one
  // direction fails here.
  for (const QuickAction action : allQuickActions()) EXPECT_EQ(quickActionFromLink(linkName(action)), action);
  // Lookup is exact: case, separator and trailing blanks all count, and the empty text is no
  // action.
  for (const char* unknown : {"", "left_half", "Left-Half", "leftHalf", "left-half "}) {
    EXPECT_EQ(quickActionFromLink(unknown), std::nullopt) << unknown;
  }
  EXPECT_EQ(describe(QuickAction::leftHalf), "QuickAction.leftHalf");
  // Hot key registration ids run 1 to 13 in this order.
  EXPECT_EQ(allQuickActions().front(), QuickAction::maximize);
  // Index 10 stands for registration id 11. An action inserted before center, or added after
  // nextDisplay, breaks one of these checks, because it would shift or extend the ids.
  EXPECT_EQ(allQuickActions()[10], QuickAction::center);
  EXPECT_EQ(allQuickActions().back(), QuickAction::nextDisplay);
}

}  // namespace
}  // namespace mosaro
