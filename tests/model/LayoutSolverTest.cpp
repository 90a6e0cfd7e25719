/*
 * Checks how windows are assigned to zones and how zones are turned into window frames on a
 * screen. windowsByZone picks a zone for each window from applications, pins and title pieces;
 * solveLayout goes on to compute rectangles and returns placements that hold the slot a zone gave
 * and the final frame. Most tests are tables whose rows give a layout, windows and exact results,
 * worked out for a gap of 8 around and between tiles. Further tests call the tree, visibility and
 * division functions directly. The last fixture checks general properties over combinations of
 * screens, presets and windows.
 */
#include "model/LayoutSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TilingFixtures.h"
#include "common/Concat.h"

namespace mosaro {
namespace {

using namespace tiling_testing;

// NaN is unequal even to itself, so a check that a stored NaN was kept has to use std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// "zone:wid,wid zone:wid", in the assignment's order.
std::string describe(const WindowsByZone& byZone) {
  std::string out;
  // The order of the entries is part of what the tests check: "z2:10 z1:20" and "z1:20 z2:10" are
  // different results.
  for (const auto& [zone, list] : byZone) {
    out += text::concat(out.empty() ? "" : " ", zone, ":");
    for (std::size_t i = 0; i < list.size(); ++i) out += text::concat(i ? "," : "", std::to_string(list[i].wid));
  }
  return out;
}

// Window number -> frame.
std::map<std::int64_t, Bounds> framesOf(const std::vector<Placement>& placements) {
  std::map<std::int64_t, Bounds> out;
  // Keyed by number, so the order of the placements is lost and a number that came twice would
  // keep its last frame. Tests that care about order or count look at the placements themselves.
  for (const Placement& p : placements) out[p.window.wid] = p.frame;
  return out;
}

// The 100 has to match the first key part of the windows built by window(), or the pins in the
// tables would not be found.
std::string pinKey(std::int64_t wid) { return windowKey(100, wid); }

// Both zones list the same application, because a pin only counts when its application has more
// than one zone to choose from.
constexpr const char* kTwoZonesOfA = R"({"name": "Two", "root": {"type": "split", "axis": "row", "children": [
    {"id": "z1", "apps": ["A"]}, {"id": "z2", "apps": ["A"]}]}})";
// Windows of "A" without "Report" in their title still have z2 to go to.
constexpr const char* kReportAndPlain = R"({"name": "RP", "root": {"type": "split", "axis": "row", "children": [
    {"id": "z1", "apps": ["A"], "titles": {"A": "Report"}}, {"id": "z2", "apps": ["A"]}]}})";
// Both zones ask for a title piece, so a window matching neither has no plain zone to fall back
// on.
constexpr const char* kReportAndDraft = R"({"name": "RD", "root": {"type": "split", "axis": "row", "children": [
    {"id": "z1", "apps": ["A"], "titles": {"A": "Report"}}, {"id": "z2", "apps": ["A"], "titles": {"A": "draft"}}]}})";

TEST(WindowsByZone, AssignsWindowsToZones) {
  struct Row {
    const char* name;
    const char* layout;
    std::vector<WindowInfo> windows;
    // Maps a window key to a zone id.
    std::map<std::string, std::string> pins;
    // Empty when no window is assigned to a zone.
    const char* expected;
  };
  // In the first row the windows are taken by number: 10 gets z1, 20 gets z2, and 30 finds no free
  // zone and joins the last plain one. In the second row the pin puts 10 into z2, 20 takes the
  // free z1 and 30 again goes to z2. There z2 is listed first because it received the first
  // window.
  const Row rows[] = {
      {"windows beyond the free zones go to the last plain zone", kTwoZonesOfA,
       {window(30, "A"), window(10, "A"), window(20, "A")}, {}, "z1:10 z2:20,30"},
      {"a pin to a plain zone is followed, the rest fill the free zones", kTwoZonesOfA,
       {window(10, "A"), window(20, "A"), window(30, "A")}, {{pinKey(10), "z2"}}, "z2:10,30 z1:20"},
      {"a pin to a zone whose title piece the title lacks is not followed", kReportAndPlain,
       {window(10, "A", "Notes"), window(20, "A", "report q3")}, {{pinKey(10), "z1"}}, "z1:20 z2:10"},
      {"a pin wins over an earlier zone whose piece also matches", kReportAndDraft,
       {window(10, "A", "Report - DRAFT 2")}, {{pinKey(10), "z2"}}, "z2:10"},
      {"without a pin the first matching title piece wins", kReportAndDraft,
       {window(10, "A", "Report - DRAFT 2")}, {}, "z1:10"},
      {"a single zone with a title piece takes only the matching windows",
       R"({"name": "R", "root": {"id": "z1", "apps": ["A"], "titles": {"A": "Report"}}})",
       {window(10, "A", "Report 1"), window(20, "A", "Notes")}, {}, "z1:10"},
      {"no plain zone: unmatched windows go nowhere", kReportAndDraft, {window(10, "A", "Notes")}, {}, ""},
      {"title pieces ignore case beyond ASCII",
       R"({"name": "T", "root": {"type": "split", "axis": "row", "children": [
           {"id": "z1", "apps": ["A"], "titles": {"A": "Отчёт"}}, {"id": "z2", "apps": ["A"]}]}})",
       {window(10, "A", "ОТЧЁТ за май"), window(20, "A", "Письмо")}, {}, "z1:10 z2:20"},
      {"an empty title piece counts as none",
       R"({"name": "E", "root": {"type": "split", "axis": "row", "children": [
           {"id": "z1", "apps": ["A"], "titles": {"A": ""}}, {"id": "z2", "apps": ["A"]}]}})",
       {window(20, "A"), window(10, "A")}, {}, "z1:10 z2:20"},
      {"minimized, full-screen and unclaimed windows are left out", kGrid,
       {window(1, "a", "", {.minimized = true}), window(2, "b", "", {.fullscreen = true}), window(3, "x"),
        window(4, "c")},
       {}, "bl:4"},
      {"an application with one zone ignores pins", kGrid, {window(1, "a")}, {{pinKey(1), "tr"}}, "tl:1"},
      {"zones come in the order of their first window", kGrid, {window(4, "d"), window(1, "a"), window(2, "a")},
       {}, "br:4 tl:1,2"},
      {"windows follow the zone's application order, then their numbers",
       R"({"name": "O", "root": {"id": "z", "apps": ["b", "a"]}})", {window(5, "a"), window(9, "b"), window(3, "a")},
       {}, "z:9,3,5"},
      {"an application listed twice in one zone still lands there",
       R"({"name": "D", "root": {"id": "z", "apps": ["A", "A"]}})", {window(20, "A"), window(10, "A")}, {},
       "z:10,20"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(row.layout);
    // Replaces the layout's pins as a whole, so a row with no pins runs without any.
    layout.pins = row.pins;
    EXPECT_EQ(describe(windowsByZone(layout, row.windows)), row.expected);
  }
}

TEST(WindowsByZone, ZonesSharingAnIdShareOneEntry) {
  // Two separate zones carry the id "same", with another zone between them. An assignment keyed by
  // id cannot tell them apart, so the solver must not place windows from that map alone.
  const Layout layout = layoutFrom(R"({"name": "S", "root": {"type": "split", "axis": "row", "children": [
      {"id": "same", "apps": ["a"]}, {"id": "other", "apps": ["c"]}, {"id": "same", "apps": ["b"]}]}})");
  // The shared entry holds 2 before 1, the order in which the windows were given, although the
  // zone for "a" comes first in the tree.
  EXPECT_EQ(describe(windowsByZone(layout, {window(2, "b"), window(3, "c"), window(1, "a")})), "same:2,1 other:3");
  // Solving still places each window once, in its own zone.
  const auto frames = framesOf(solveLayout(layout, Bounds(0, 0, 316, 116), {window(2, "b"), window(3, "c"), window(1, "a")}, {}));
  // The three zones share 300 - 2 * 8 = 284, about 94.67 each. The first runs from 8 to 102.67 and
  // the last from 213.33 to 308; with the edges rounded both are 95 wide.
  EXPECT_EQ(frames.at(1), Bounds(8, 8, 95, 100));
  EXPECT_EQ(frames.at(2), Bounds(213, 8, 95, 100));
}

class GridSolve : public ::testing::Test {
 protected:
  // Tests may change this layout, since each one gets its own fixture object.
  Layout grid = layoutFrom(kGrid);
  const Bounds area{0, 0, 1016, 816};  // (8, 8, 1000, 800) inside the gap
  // One window for each of the four zones, so no zone is empty unless a test passes fewer windows.
  std::vector<WindowInfo> all{window(1, "a"), window(2, "b"), window(3, "c"), window(4, "d")};
};

TEST_F(GridSolve, FullGridGivesEachZoneItsQuarter) {
  const auto placements = solveLayout(grid, area, all, {});
  ASSERT_EQ(placements.size(), 4u);
  EXPECT_EQ(placements[0].window.wid, 1);
  // Each side loses one gap and is halved: (1000 - 8) / 2 = 496 and (800 - 8) / 2 = 396. The
  // second column therefore starts at 8 + 496 + 8 = 512 and the second row at 412.
  EXPECT_EQ(placements[0].frame, Bounds(8, 8, 496, 396));
  EXPECT_EQ(placements[1].frame, Bounds(512, 8, 496, 396));
  EXPECT_EQ(placements[2].frame, Bounds(8, 412, 496, 396));
  EXPECT_EQ(placements[3].frame, Bounds(512, 412, 496, 396));
  // All edges are whole numbers here, and no minimum or stored place applies, so nothing sets the
  // frame apart from the slot.
  for (const Placement& p : placements) EXPECT_EQ(p.slot, p.frame);
}

TEST_F(GridSolve, EmptyZonesGiveTheirRoomAway) {
  struct Row {
    const char* name;
    bool collapseEmpty;
    std::vector<WindowInfo> windows;
    std::map<std::int64_t, Bounds> frames;
  };
  // A zone that collapses also gives up the gap beside it, so its neighbour grows from 496 to 496
  // + 8 + 496 = 1000. The tree is a column of rows, which is why windows 1 and 3 get full rows and
  // not the left half. A row that is left without any window disappears in the same way.
  const Row rows[] = {
      {"one window per row: each takes its whole row", true, {window(1, "a"), window(4, "d")},
       {{1, Bounds(8, 8, 1000, 396)}, {4, Bounds(8, 412, 1000, 396)}}},
      {"one window in one column: it takes the column", true, {window(1, "a"), window(3, "c")},
       {{1, Bounds(8, 8, 1000, 396)}, {3, Bounds(8, 412, 1000, 396)}}},
      {"a lone window takes the whole area", true, {window(2, "b")}, {{2, Bounds(8, 8, 1000, 800)}}},
      {"kept empty zones keep their room", false, {window(2, "b")}, {{2, Bounds(512, 8, 496, 396)}}},
      {"no window in any zone places nothing", true, {window(9, "x")}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The fixture's layout is shared by all rows of the table, so the flag has to be set for each
    // of them.
    grid.collapseEmpty = row.collapseEmpty;
    EXPECT_EQ(framesOf(solveLayout(grid, area, row.windows, {})), row.frames);
  }
}

TEST_F(GridSolve, WindowsGrowToTheirApplicationsMinimum) {
  struct Row {
    const char* name;
    // Keyed by application, so a minimum holds for all windows of that application.
    std::map<std::string, MinSize> minimums;
    std::int64_t wid;
    Bounds frame;
  };
  // A window first grows right and down from its slot and is then moved back into the area. For
  // "b", 512 + 600 = 1112 passes the right edge 1008, so it starts at 1008 - 600 = 408. For "d",
  // 412 + 500 = 912 passes 808, so it starts at 308. If the minimum is larger than the area, the
  // window keeps the area's left and top edge and sticks out on the far side.
  const Row rows[] = {
      {"a wider window grows to the right", {{"a", MinSize(600, 0)}}, 1, Bounds(8, 8, 600, 396)},
      {"growing right would pass the area: it moves left over its neighbour", {{"b", MinSize(600, 0)}}, 2,
       Bounds(408, 8, 600, 396)},
      {"a taller window near the bottom moves up", {{"d", MinSize(0, 500)}}, 4, Bounds(512, 308, 496, 500)},
      {"a window larger than the area starts at its edge", {{"b", MinSize(1200, 900)}}, 2, Bounds(8, 8, 1200, 900)},
      {"a minimum already met changes nothing", {{"a", MinSize(496, 396)}}, 1, Bounds(8, 8, 496, 396)},
      {"minimums that are no sizes ask for nothing", {{"a", MinSize(kNaN, -50)}}, 1, Bounds(8, 8, 496, 396)},
      {"an infinite minimum asks for nothing", {{"a", MinSize(kInf, kInf)}}, 1, Bounds(8, 8, 496, 396)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All four windows are passed although one frame is checked, so the others keep their zones
    // from collapsing and the slot stays a quarter.
    const auto placements = solveLayout(grid, area, all, minimumsFrom(row.minimums));
    EXPECT_EQ(framesOf(placements).at(row.wid), row.frame);
    for (const Placement& p : placements) {
      if (p.window.wid == row.wid) {
        EXPECT_EQ(p.slot.w, 496);  // the slot is what the zone gave
      }
    }
  }
}

TEST_F(GridSolve, GapThatIsNoNumberCountsAsNone) {
  // A NaN gap would spread into every edge computed from it. Counted as 0, it leaves the full 1000
  // by 800 and quarters of exactly 500 by 400.
  grid.gap = kNaN;
  const auto frames = framesOf(solveLayout(grid, Bounds(0, 0, 1000, 800), all, {}));
  EXPECT_EQ(frames.at(1), Bounds(0, 0, 500, 400));
  EXPECT_EQ(frames.at(4), Bounds(500, 400, 500, 400));
}

TEST(SolveLayout, SplitSharesByWeightWithOneGapBetween) {
  const Layout layout = layoutFrom(R"({"name": "W", "root": {"type": "split", "axis": "row", "children": [
      {"apps": ["a"], "weight": 1}, {"apps": ["b"], "weight": 2}]}})");
  const auto placements = solveLayout(layout, Bounds(0, 0, 1016, 316), {window(1, "a"), window(2, "b")}, {});
  ASSERT_EQ(placements.size(), 2u);
  // The gap is taken off before the weights apply: 1000 - 8 = 992, shared 1 to 2.
  EXPECT_NEAR(placements[0].slot.w, 330.667, 0.001);
  EXPECT_NEAR(placements[1].slot.w, 661.333, 0.001);
  EXPECT_NEAR(placements[1].slot.x, placements[0].slot.right() + 8, 1e-9);
  // Edges are rounded, not sizes: the rounded tiles keep exactly one gap between them.
  EXPECT_EQ(placements[0].frame, Bounds(8, 8, 331, 300));
  // The first tile ends at 338.67, rounded to 339, and the second starts at 346.67, rounded to
  // 347, which leaves 8 between them. Its right edge stays at 1008, so its width is 661.
  EXPECT_EQ(placements[1].frame, Bounds(347, 8, 661, 300));
}

TEST(SolveLayout, WeightsThatAreNoPositiveNumbersCountAsZero) {
  struct Row {
    const char* name;
    double left;
    double right;
    Bounds leftFrame;
    Bounds rightFrame;
  };
  // A child without weight keeps its place and its gap but has no width: on the left the next
  // child starts at 8 + 0 + 8 = 16, on the right the empty one starts at 1008. When no child has a
  // usable weight they share equally, since there is no sum to divide by. In the last row 1e308 +
  // 1e308 is infinite as a double, so dividing each weight by the plain sum would give both
  // children nothing.
  const Row rows[] = {
      {"a zero weight gets nothing", 1, 0, Bounds(8, 8, 992, 100), Bounds(1008, 8, 0, 100)},
      {"all weights zero share equally", 0, 0, Bounds(8, 8, 496, 100), Bounds(512, 8, 496, 100)},
      {"a negative weight counts as zero", -1, 3, Bounds(8, 8, 0, 100), Bounds(16, 8, 992, 100)},
      {"negative weights only share equally", -2, -2, Bounds(8, 8, 496, 100), Bounds(512, 8, 496, 100)},
      {"a weight that is not a number counts as zero", kNaN, 1, Bounds(8, 8, 0, 100), Bounds(16, 8, 992, 100)},
      {"an infinite weight counts as zero", kInf, 1, Bounds(8, 8, 0, 100), Bounds(16, 8, 992, 100)},
      {"huge weights whose sum overflows keep their ratio", 1e308, 1e308, Bounds(8, 8, 496, 100),
       Bounds(512, 8, 496, 100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(R"({"name": "W", "root": {"type": "split", "axis": "row", "children": [
        {"id": "l", "apps": ["a"]}, {"id": "r", "apps": ["b"]}]}})");
    // The weights are set on the nodes because JSON has no way to write NaN or infinity.
    layout.find("l")->weight = row.left;
    layout.find("r")->weight = row.right;
    const auto frames = framesOf(solveLayout(layout, Bounds(0, 0, 1016, 116), {window(1, "a"), window(2, "b")}, {}));
    EXPECT_EQ(frames.at(1), row.leftFrame);
    EXPECT_EQ(frames.at(2), row.rightFrame);
    // The stored weights are not repaired.
    EXPECT_TRUE(layout.find("l")->weight == row.left || (std::isnan(row.left) && std::isnan(layout.find("l")->weight)));
    EXPECT_EQ(layout.find("r")->weight, row.right);
  }
}

// A bar outside the windows takes 40 off the side it sits on: on top, y goes from 8 to 48 and the
// height from 800 to 760; on the left, x goes from 512 to 552 and the width from 496 to 456. All
// windows of the stack get the same remaining rectangle, one on top of the other.
TEST(SolveLayout, StackedZonesShareOneRectangleBesideTheirBar) {
  struct Row {
    const char* name;
    StackSide side;
    // With the bar inside, the windows keep the whole zone, whichever side is set.
    bool inside;
    // When false, the zone is divided. It is taller than wide, so the parts lie one below the
    // other, each (800 - 8) / 2 = 396 high. Window 2 gets the upper part although 3 is passed
    // first: the order is the zone's, not the caller's.
    bool stack;
    std::vector<WindowInfo> windows;
    std::map<std::int64_t, Bounds> frames;
  };
  // The right zone is (512, 8, 496, 800).
  const Row rows[] = {
      {"a tall zone puts the bar on top", StackSide::automatic, false, true, {window(2, "b"), window(3, "c")},
       {{2, Bounds(512, 48, 496, 760)}, {3, Bounds(512, 48, 496, 760)}}},
      {"bar on top", StackSide::top, false, true, {window(2, "b"), window(3, "c")},
       {{2, Bounds(512, 48, 496, 760)}, {3, Bounds(512, 48, 496, 760)}}},
      {"bar at the bottom", StackSide::bottom, false, true, {window(2, "b"), window(3, "c")},
       {{2, Bounds(512, 8, 496, 760)}, {3, Bounds(512, 8, 496, 760)}}},
      {"bar on the left", StackSide::left, false, true, {window(2, "b"), window(3, "c")},
       {{2, Bounds(552, 8, 456, 800)}, {3, Bounds(552, 8, 456, 800)}}},
      {"bar on the right", StackSide::right, false, true, {window(2, "b"), window(3, "c")},
       {{2, Bounds(512, 8, 456, 800)}, {3, Bounds(512, 8, 456, 800)}}},
      {"a bar inside takes no room", StackSide::left, true, true, {window(2, "b"), window(3, "c")},
       {{2, Bounds(512, 8, 496, 800)}, {3, Bounds(512, 8, 496, 800)}}},
      {"one window does not stack", StackSide::top, false, true, {window(2, "b")}, {{2, Bounds(512, 8, 496, 800)}}},
      {"without stacking the windows divide the zone", StackSide::top, false, false,
       {window(3, "c"), window(2, "b")}, {{2, Bounds(512, 8, 496, 396)}, {3, Bounds(512, 412, 496, 396)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(kColumnsWithStack);
    // No row has a window for the rest of the layout. If empty zones collapsed, the right zone
    // would spread over the full width and the numbers would not hold.
    layout.collapseEmpty = false;
    // Refers to the node inside the layout, so the settings below act on the tree that is solved.
    ZoneNode& right = *layout.find("right")->asZone();
    right.stackSide = row.side;
    right.stackInside = row.inside;
    right.stack = row.stack;
    EXPECT_EQ(framesOf(solveLayout(layout, Bounds(0, 0, 1016, 816), row.windows, {})), row.frames);
  }
}

TEST(SolveLayout, AZoneDividesAcrossOrDownByItsWindowsMinimums) {
  // One zone of 1200 × 700 inside the gap, three windows at least 500 wide.
  const Layout layout = layoutFrom(R"({"name": "Z", "root": {"apps": ["a"], "stack": false}})");
  const std::vector<WindowInfo> windows{window(1, "a"), window(2, "a"), window(3, "a")};
  const Bounds area(0, 0, 1216, 716);

  // Side by side each window would get (1200 - 16) / 3 = 394.67, less than the 500 it needs. One
  // below the other each gets (700 - 16) / 3 = 228, enough for 200, so the division turns.
  const auto down = framesOf(solveLayout(layout, area, windows, minimumsFrom({{"a", MinSize(500, 200)}})));
  EXPECT_EQ(down.at(1), Bounds(8, 8, 1200, 228));
  EXPECT_EQ(down.at(2), Bounds(8, 244, 1200, 228));
  EXPECT_EQ(down.at(3), Bounds(8, 480, 1200, 228));

  // Too tall for the slots down: they stay side by side and grow over each other, the last one kept
  // inside the area.
  const auto across = framesOf(solveLayout(layout, area, windows, minimumsFrom({{"a", MinSize(500, 300)}})));
  // The slots start at 8, 410.67 and 813.33. Growing to 500 makes the windows overlap, and the
  // third would end at 1313.33, past the edge at 1208, so it moves back to 1208 - 500 = 708.
  EXPECT_EQ(across.at(1), Bounds(8, 8, 500, 700));
  EXPECT_EQ(across.at(2), Bounds(411, 8, 500, 700));
  EXPECT_EQ(across.at(3), Bounds(708, 8, 500, 700));
}

TEST(SolveLayout, StoredPlacesAndTitlePieces) {
  // Three zones 397.33 wide in (8, 8, 1208, 600): reports, main (stored place for a), spare.
  const Bounds area(0, 0, 1224, 616);
  struct Row {
    const char* name;
    std::vector<WindowInfo> windows;
    std::map<std::string, std::string> pins;
    std::map<std::int64_t, Bounds> frames;
  };
  // The middle zone runs from 413.33 to 810.67 and its two windows are (600 - 8) / 2 = 296 high.
  // The stored place gives window 20 the middle half of its slot's width and the upper half of its
  // height: 512.67 to 711.33, rounded to x 513 and width 198. In the second row two windows of "a"
  // share the zone, so the place is dropped; otherwise each would be shrunk within its own part.
  const Row rows[] = {
      {"a titled window goes to its zone; the place applies to a window alone of its application",
       {window(10, "a", "Report Q3"), window(20, "a", "Notes"), window(30, "b")},
       {},
       {{10, Bounds(8, 8, 397, 600)}, {20, Bounds(513, 8, 198, 148)}, {30, Bounds(413, 312, 398, 296)}}},
      {"two windows of the application in the zone ignore the place",
       {window(20, "a", "Notes"), window(40, "a", "Other")},
       {{pinKey(20), "main"}, {pinKey(40), "main"}},
       {{20, Bounds(413, 8, 398, 296)}, {40, Bounds(413, 312, 398, 296)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(kPlacesAndTitles);
    // The pins hold both windows of "a" in one zone, which is the case the second row needs.
    layout.pins = row.pins;
    EXPECT_EQ(framesOf(solveLayout(layout, area, row.windows, {})), row.frames);
  }
}

TEST(SolveLayout, SlotsStayThoseOfTheZone) {
  Layout layout = layoutFrom(kPlacesAndTitles);
  const auto placements = solveLayout(layout, Bounds(0, 0, 1224, 616), {window(20, "a"), window(30, "b")}, {});
  ASSERT_EQ(placements.size(), 2u);
  // The slot is neither rounded nor narrowed by the stored place. Only the frame of window 20
  // carries those changes, so a caller can still see what the zone offered.
  EXPECT_NEAR(placements[0].slot.x, 413.333, 0.001);
  EXPECT_NEAR(placements[0].slot.w, 397.333, 0.001);
  EXPECT_EQ(placements[0].slot.h, 296);
}

TEST(SolveLayout, StackingZonesApplyThePlaceToEveryWindow) {
  Layout layout = layoutFrom(R"({"name": "S", "root": {"id": "z", "apps": ["a"], "places": {"a": [0, 0, 0.5, 1]}}})");
  // (8, 8, 1000, 600), bar on top: the stack's rectangle is (8, 48, 1000, 560).
  const auto placements = solveLayout(layout, Bounds(0, 0, 1016, 616), {window(1, "a"), window(2, "a")}, {});
  ASSERT_EQ(placements.size(), 2u);
  for (const Placement& p : placements) {
    // The place covers the left half, so the width is 0.5 * 1000 = 500 while the slot below stays
    // 1000 wide.
    EXPECT_EQ(p.frame, Bounds(8, 48, 500, 560));
    EXPECT_EQ(p.slot, Bounds(8, 48, 1000, 560));
  }
  // A place that gives no finite rectangle is ignored.
  layout.find("z")->asZone()->places.set("a", WindowPlace(0, 0, kInf, 1));
  // The infinite right edge gives no usable width, so the windows fall back to the stack's full
  // rectangle.
  for (const Placement& p : solveLayout(layout, Bounds(0, 0, 1016, 616), {window(1, "a"), window(2, "a")}, {})) {
    EXPECT_EQ(p.frame, Bounds(8, 48, 1000, 560));
  }
}

TEST(NodeRects, EveryNodeRootFirstThenDepthFirst) {
  const Layout grid = layoutFrom(kGrid);
  // The area is first reduced by the gap on all four sides, so the root starts at (8, 8); the same
  // gap then separates the children. Splits get an entry of their own, not only zones.
  const OrderedMap<Bounds> rects = nodeRects(*grid.root, Bounds(0, 0, 1016, 816), 8);
  std::vector<std::string> ids;
  for (const auto& [id, rect] : rects) ids.push_back(id);
  // A split comes before its children, so a reader going through the map meets each parent first.
  EXPECT_EQ(ids, (std::vector<std::string>{"g", "top", "tl", "tr", "bottom", "bl", "br"}));
  EXPECT_EQ(*rects.find("g"), Bounds(8, 8, 1000, 800));
  EXPECT_EQ(*rects.find("bottom"), Bounds(8, 412, 1000, 396));
  EXPECT_EQ(*rects.find("tr"), Bounds(512, 8, 496, 396));

  // A unit square without a gap turns the rectangles into plain fractions of the screen.
  const OrderedMap<Bounds> unit = nodeRects(*grid.root, Bounds(0, 0, 1, 1), 0);
  EXPECT_EQ(*unit.find("br"), Bounds(0.5, 0.5, 0.5, 0.5));
}

TEST(ShownZones, CollapsedPresetsShowOnlyZonesWithWindows) {
  Layout grid = layoutFrom(kGrid);
  const std::vector<WindowInfo> windows{window(4, "d"), window(1, "a")};
  // Collapsed, the zones follow the order of their first window, so "br" leads because window 4 is
  // passed first.
  EXPECT_EQ(shownZones(grid, windows), (std::vector<std::string>{"br", "tl"}));
  EXPECT_EQ(shownZones(grid, {}), std::vector<std::string>{});
  grid.collapseEmpty = false;
  // With empty zones kept, the windows no longer matter: all zones are listed in tree order.
  EXPECT_EQ(shownZones(grid, windows), (std::vector<std::string>{"tl", "tr", "bl", "br"}));
}

TEST(Divide, SlotsAcrossOrDown) {
  struct Row {
    const char* name;
    Bounds rect;
    // Zero is treated like one, so the result is never without a slot.
    int count;
    // One entry for each window, or empty when no window asks for a size.
    std::vector<MinSize> minimums;
    double gap;
    std::vector<Bounds> slots;
  };
  // Three parts of a 300 wide zone with gap 6 are (300 - 12) / 3 = 96 wide. The longer side is
  // divided, and a square counts as wide. A minimum of 200 does not fit (300 - 6) / 2 = 147, so
  // the zone is divided down into heights of 100; if another window needs 101 there, neither way
  // fits and the first choice stays. When the gaps exceed the zone, as with 10 - 2 * 8, the parts
  // get size 0 and still step by the gap.
  const Row rows[] = {
      {"one window takes the zone", Bounds(5, 5, 300, 100), 1, {}, 6, {Bounds(5, 5, 300, 100)}},
      {"no window still gives one slot", Bounds(5, 5, 300, 100), 0, {}, 6, {Bounds(5, 5, 300, 100)}},
      {"a wide zone divides across", Bounds(0, 0, 300, 100), 3, {}, 6,
       {Bounds(0, 0, 96, 100), Bounds(102, 0, 96, 100), Bounds(204, 0, 96, 100)}},
      {"a tall zone divides down", Bounds(0, 0, 100, 300), 2, {}, 6, {Bounds(0, 0, 100, 147), Bounds(0, 153, 100, 147)}},
      {"a square zone divides across", Bounds(0, 0, 206, 206), 2, {}, 6,
       {Bounds(0, 0, 100, 206), Bounds(106, 0, 100, 206)}},
      {"a minimum too wide for the parts turns the division down", Bounds(0, 0, 300, 206), 2,
       {MinSize(200, 0), MinSize(0, 0)}, 6, {Bounds(0, 0, 300, 100), Bounds(0, 106, 300, 100)}},
      {"a minimum that fits neither way keeps the division", Bounds(0, 0, 300, 206), 2,
       {MinSize(200, 0), MinSize(0, 101)}, 6, {Bounds(0, 0, 147, 206), Bounds(153, 0, 147, 206)}},
      {"gaps wider than the zone leave empty parts", Bounds(0, 0, 10, 5), 3, {}, 8,
       {Bounds(0, 0, 0, 5), Bounds(8, 0, 0, 5), Bounds(16, 0, 0, 5)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(divide(row.rect, row.count, row.minimums, row.gap), row.slots);
  }
}

// Properties that hold for every preset on every screen.
class SolveInvariants : public ::testing::Test {
 protected:
  // Includes negative origins, so code that takes the top left corner to be (0, 0) fails here.
  const std::vector<Bounds> areas{
      Bounds(0, 25, 1440, 875),       // a laptop with the menu bar
      Bounds(-1920, -1080, 1920, 1055),  // a second screen left of and above the main one
      Bounds(1440, -300, 1080, 1920),  // portrait
      Bounds(0, 0, 5120, 2880),        // large
      Bounds(0, 0, 800, 600),          // small
      Bounds(0, 0, 320, 240),          // tiny
  };
  const std::vector<const char*> presets{
      kGrid, kColumnsWithStack, kPlacesAndTitles,
      R"({"name": "Deep", "root": {"type": "split", "id": "r", "axis": "row", "children": [
          {"id": "a", "apps": ["a"], "weight": 2},
          {"type": "split", "id": "c", "axis": "column", "children": [
            {"id": "b", "apps": ["b"]},
            {"type": "split", "id": "r2", "axis": "row", "weight": 0.5, "children": [
              {"id": "c1", "apps": ["c"]}, {"id": "d1", "apps": ["d"], "weight": 3}]}]}]}})"};
  // The first set has one window per application, the second several windows of the same one, and
  // the third leaves some applications without windows, so that collapsing has something to do.
  const std::vector<std::vector<WindowInfo>> windowSets{
      {window(1, "a"), window(2, "b"), window(3, "c"), window(4, "d")},
      {window(1, "a", "Report"), window(5, "a"), window(2, "b"), window(6, "b"), window(3, "c")},
      {window(2, "b"), window(4, "d")},
  };
};

TEST_F(SolveInvariants, FramesStayInsideTheAreaAndTilesDoNotOverlap) {
  for (const Bounds& area : areas) {
    for (const char* text : presets) {
      for (const auto& windows : windowSets) {
        for (const bool collapse : {true, false}) {
          // Read again for each combination, because the collapse flag is changed on it.
          Layout layout = layoutFrom(text);
          layout.collapseEmpty = collapse;
          SCOPED_TRACE(area.toString() + " " + layout.name + (collapse ? " collapsed" : ""));
          // No minimums are passed. A window that grows to its minimum may cover a neighbour or
          // reach past the area, so neither property would hold with them.
          const auto placements = solveLayout(layout, area, windows, {});
          const WindowsByZone byZone = windowsByZone(layout, windows);
          // Turns the assignment around, from window number to zone id, for the pairwise check
          // below. It relies on each window being in one zone.
          std::map<std::int64_t, std::string> zoneOf;
          for (const auto& [zone, list] : byZone) {
            for (const WindowInfo& w : list) zoneOf[w.wid] = zone;
          }
          for (const Placement& p : placements) {
            EXPECT_GE(p.frame.w, 0);
            EXPECT_GE(p.frame.h, 0);
            EXPECT_GE(p.frame.x, area.x);
            EXPECT_GE(p.frame.y, area.y);
            EXPECT_LE(p.frame.right(), area.right());
            EXPECT_LE(p.frame.bottom(), area.bottom());
            // Rounding a frame again changes nothing, which means all its edges are whole numbers.
            // The areas have whole edges too, so rounding cannot push a frame across them.
            EXPECT_EQ(p.frame, p.frame.rounded());
            for (const Placement& q : placements) {
              // Windows of the same zone may share one rectangle when the zone stacks, so only
              // pairs from different zones must not overlap. This also skips comparing a window
              // with itself.
              if (zoneOf[p.window.wid] != zoneOf[q.window.wid]) {
                EXPECT_EQ(p.frame.overlap(q.frame), 0);
              }
            }
          }
        }
      }
    }
  }
}

// Walks along each split and checks that its children follow one another with one gap between
// them, fill it across and end at its far edge, then does the same for the children. The
// rectangles are looked up by id, so ids must be unique within a preset and each node must have an
// entry.
void expectTilesFillSplits(const LayoutNode& node, const OrderedMap<Bounds>& rects, double gap) {
  const SplitNode* split = node.asSplit();
  // Zones end the recursion. A split without children has nothing to add up.
  if (!split || split->children.empty()) return;
  const Bounds& whole = *rects.find(split->id);
  const bool row = split->axis == SplitAxis::row;
  double position = row ? whole.x : whole.y;
  for (const NodePtr& child : split->children) {
    const Bounds& part = *rects.find(child->id);
    EXPECT_NEAR(row ? part.x : part.y, position, 1e-6) << child->id;
    // Across the axis the size is handed down unchanged, so it is compared exactly; positions
    // along the axis are sums of fractions and need a tolerance.
    EXPECT_EQ(row ? part.h : part.w, row ? whole.h : whole.w) << child->id;
    EXPECT_GE(row ? part.w : part.h, 0) << child->id;
    position += (row ? part.w : part.h) + gap;
    expectTilesFillSplits(*child, rects, gap);
  }
  // The loop adds a gap after the last child as well, so one is taken off before comparing with
  // the far edge.
  EXPECT_NEAR(position - gap, row ? whole.right() : whole.bottom(), 1e-6) << split->id;
}

TEST_F(SolveInvariants, TilesOfASplitAddUpToTheSplit) {
  for (const Bounds& area : areas) {
    for (const char* text : presets) {
      // The fractional 13.5 shows that the sums hold without rounding; nodeRects returns exact
      // rectangles.
      for (const double gap : {0.0, 8.0, 13.5}) {
        const Layout layout = layoutFrom(text);
        SCOPED_TRACE(area.toString() + " " + layout.name + " gap " + std::to_string(gap));
        const OrderedMap<Bounds> rects = nodeRects(*layout.root, area, gap);
        // The root is checked on its own because the walk below only compares children with their
        // parent; a root in the wrong place would go unnoticed there.
        EXPECT_EQ(*rects.find(layout.root->id), area.deflate(gap));
        expectTilesFillSplits(*layout.root, rects, gap);
      }
    }
  }
}

}  // namespace
}  // namespace mosaro
