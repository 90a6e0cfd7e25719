/*
 * Checks how dragging the seams between zones changes a layout's weights. A preset is read from
 * JSON, its seams or junctions are found from the node rectangles, a SeamDragSession is opened on
 * one of them, and update then writes new weights into that same layout; the rectangles are
 * computed afresh to see the effect. LiveLayout adds a reduced copy of the tree for the shown
 * zones, whose weights reach the preset only through writeBack. moveZoneEdge and resizeZone do one
 * such move in a single call.
 */
#include "model/SeamDragSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "TilingFixtures.h"
#include "model/LayoutSolver.h"
#include "model/LiveLayout.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

using namespace tiling_testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// (8, 8, 1000, 800) inside the gap.
const Bounds kArea(0, 0, 1016, 816);

// Low enough to stay out of the way in tests that are not about limits.
const ZoneMinimumFn kSmall = [](const ZoneNode&) { return MinSize(10, 10); };
// The limits that the expected stops at 240 and 160 come from.
const ZoneMinimumFn kUsual = [](const ZoneNode&) { return MinSize(240, 160); };

// Computes the rectangles anew from the current weights, so it shows what a drag has done so far.
// An unknown id gives NaN in each field, which no numeric comparison accepts, so a wrong id fails
// the check and does not pass by accident.
Bounds rectOf(const Layout& layout, const Bounds& area, const std::string& id) {
  const OrderedMap<Bounds> rects = nodeRects(*layout.root, area, layout.gap);
  const Bounds* rect = rects.find(id);
  return rect ? *rect : Bounds(kNaN, kNaN, kNaN, kNaN);
}

void expectRect(const Layout& layout, const Bounds& area, const std::string& id, const Bounds& expected) {
  const Bounds actual = rectOf(layout, area, id);
  EXPECT_TRUE(actual.closeTo(expected, 1e-6)) << id << ": " << actual.toString() << " is not " << expected.toString();
}

// Walks the whole tree and stops at the first weight that is NaN or infinite. Rectangles are
// shared out by weight, so one such value would spoil its siblings too.
bool allWeightsFinite(const LayoutNode& node) {
  if (!std::isfinite(node.weight)) return false;
  if (const SplitNode* split = node.asSplit()) {
    for (const NodePtr& child : split->children) {
      if (!allWeightsFinite(*child)) return false;
    }
  }
  return true;
}

// The piece of `splitId`'s seam whose extent holds `along`.
SeamPiece pieceAt(const Layout& layout, const Bounds& area, const std::string& splitId, double along) {
  // One split's seam can fall into several pieces, so the split's id alone does not name a piece.
  // `along` is the coordinate on the seam's own direction: a y for a vertical seam, an x for a
  // horizontal one. Both ends count as inside, and the first match wins.
  const auto rects = nodeRects(*layout.root, area, layout.gap);
  for (const SeamPiece& piece : seamPieces(seams(layout.root, area, layout.gap), rects, layout.gap)) {
    if (piece.seam.split->id == splitId && piece.start <= along && along <= piece.end) return piece;
  }
  // ASSERT macros need a function that returns void; here the failure is recorded and an empty
  // piece is returned.
  ADD_FAILURE() << "no piece of " << splitId << " at " << along;
  return {};
}

// Two columns of stacked zones whose horizontal seams do not line up: the left one at y = 408, the
// right one at y = 210.
constexpr const char* kUnevenColumns = R"({"name": "U", "root": {"type": "split", "id": "r", "axis": "row",
    "children": [
      {"type": "split", "id": "left", "axis": "column", "children": [{"id": "l1"}, {"id": "l2"}]},
      {"type": "split", "id": "right", "axis": "column", "children": [{"id": "r1"}, {"id": "r2", "weight": 3}]}]}})";

// The dead zone is a threshold and is not subtracted: at 5 the line moves by the full 5, from 496
// to 501. The last row runs into both limits: the right column keeps 240, leaving 1000 - 8 - 240 =
// 752 for tl, and tl keeps a height of 160, so br starts at 8 + 160 + 8 = 176.
TEST(JunctionDrag, MovesBothDirectionsBeyondTheDeadZone) {
  struct Row {
    const char* name;
    double dx;
    double dy;
    Bounds tl;
    Bounds br;
  };
  const Row rows[] = {
      {"4 pt stays in the dead zone", 4, 0, Bounds(8, 8, 496, 396), Bounds(512, 412, 496, 396)},
      {"5 pt moves the vertical line", 5, 0, Bounds(8, 8, 501, 396), Bounds(517, 412, 491, 396)},
      {"both directions at once", -100, 50, Bounds(8, 8, 396, 446), Bounds(412, 462, 596, 346)},
      {"limits of the zones' minimums", 900, -900, Bounds(8, 8, 752, 160), Bounds(768, 176, 240, 632)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from a fresh layout, because update changes the weights of the one it was
    // given.
    Layout grid = layoutFrom(kGrid);
    const std::vector<Junction> found = junctions(seams(grid.root, kArea, 8), 8);
    ASSERT_EQ(found.size(), 1u);
    SeamDragSession session = SeamDragSession::junction(grid, kArea, found[0], kUsual);
    // One drag for each direction.
    ASSERT_EQ(session.drags().size(), 2u);
    // The result tells whether the seam snapped to a target, not whether it moved.
    EXPECT_FALSE(session.update(row.dx, row.dy));
    expectRect(grid, kArea, "tl", row.tl);
    expectRect(grid, kArea, "br", row.br);
    // The bottom row follows the top row: the line moves as one.
    EXPECT_NEAR(rectOf(grid, kArea, "bl").right(), rectOf(grid, kArea, "tl").right(), 1e-6);
  }
}

// Movements count from where the drag began: 60 and then 30 gives 496 + 30 = 526, not 586. Going
// back to zero restores the start, even though zero lies inside the dead zone.
TEST(JunctionDrag, UpdatesAreAbsoluteNotCumulative) {
  Layout grid = layoutFrom(kGrid);
  SeamDragSession session = SeamDragSession::junction(grid, kArea, junctions(seams(grid.root, kArea, 8), 8)[0], kUsual);
  session.update(60, 0);
  session.update(30, 0);
  expectRect(grid, kArea, "tl", Bounds(8, 8, 526, 396));
  session.update(0, 0);
  expectRect(grid, kArea, "tl", Bounds(8, 8, 496, 396));
}

// A seam's position is the middle of its gap. The left seam starts at 408 and the target is 210,
// so -190 leads to 218, which is 8 away and snaps; l1 is then 210 - 4 - 8 = 198 high. With -187
// the seam is at 221, 11 away, and stays there with l1 at 209. A minimum of 250 keeps the seam
// from going above 262, so the target cannot be reached and the limit wins.
TEST(PieceDrag, SnapsToTheSeamItContinuesWithinItsRange) {
  struct Row {
    const char* name;
    double dy;
    ZoneMinimumFn minimum;
    bool snapped;
    double l1Height;
  };
  const Row rows[] = {
      {"8 pt from the target snaps to it", -190, kUsual, true, 198},
      {"11 pt from the target does not", -187, kUsual, false, 209},
      {"a target outside the range stops at the range's end, no snap", -190,
       [](const ZoneNode&) { return MinSize(0, 250); }, false, 250},
      {"far past the range stops at its other end", 1000, kUsual, false, 632},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(kUnevenColumns);
    SeamDragSession session = SeamDragSession::piece(layout, kArea, pieceAt(layout, kArea, "left", 200), row.minimum);
    ASSERT_EQ(session.drags().size(), 1u);
    EXPECT_EQ(session.drags()[0].targets, std::vector<double>{210});
    EXPECT_EQ(session.update(0, row.dy), row.snapped);
    EXPECT_NEAR(rectOf(layout, kArea, "l1").h, row.l1Height, 1e-6);
    EXPECT_NEAR(rectOf(layout, kArea, "r1").h, 198, 1e-6);  // the other column stays
  }
}

// The same movement as the snapping row above: the seam stays at 218, which leaves l1 a height of
// 218 - 4 - 8 = 206.
TEST(PieceDrag, SnappingOffMovesFreely) {
  Layout layout = layoutFrom(kUnevenColumns);
  SeamDragSession session = SeamDragSession::piece(layout, kArea, pieceAt(layout, kArea, "left", 200), kUsual);
  EXPECT_FALSE(session.update(0, -190, {.snapping = false}));
  EXPECT_NEAR(rectOf(layout, kArea, "l1").h, 206, 1e-6);
}

// A wide gap and nested rows: the middle column's rows need 4 x 240 + 3 x 64 pt, far more than the
// column has, so the first seam's minimums cannot both be met.
constexpr const char* kCrowded = R"({"name": "C", "gap": 64, "root": {"type": "split", "id": "r", "axis": "row",
    "children": [
      {"id": "a"},
      {"type": "split", "id": "mid", "axis": "column", "children": [
        {"type": "split", "id": "top", "axis": "row", "children": [{"id": "t1"}, {"id": "t2"}, {"id": "t3"}, {"id": "t4"}]},
        {"type": "split", "id": "bottom", "axis": "row", "children": [{"id": "b1"}, {"id": "b2"}, {"id": "b3"}, {"id": "b4"}]}]},
      {"type": "split", "id": "side", "axis": "column", "children": [{"id": "s1"}, {"id": "s2"}, {"id": "s3"}, {"id": "s4"}, {"id": "s5"}]}]}})";

// "a" and the middle column share 2 × 554.67 = 1109.33, but the middle needs 1152. Its limit alone
// would put "a" at -42.67, far on the other side of the start, so a plain clamp would move the
// seam left while the pointer goes right. The range therefore has to contain the starting position
// as well.
TEST(PieceDrag, MinimumsThatCannotBothBeMetNeverPullTheSeamAgainstThePointer) {
  const Bounds screen(0, 0, 1920, 1080);
  struct Row {
    const char* name;
    double dx;
    double aWidth;
  };
  // "a" starts 554.67 wide; its own minimum allows shrinking it to 240, the crowded column allows no growth.
  const Row rows[] = {
      {"towards the crowded side it stays", 100, 1664.0 / 3},
      {"a small move towards it stays too", 10, 1664.0 / 3},
      {"away from it the seam follows", -100, 1664.0 / 3 - 100},
      {"and stops at the other side's minimum", -1000, 240},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(kCrowded);
    SeamDragSession session = SeamDragSession::piece(layout, screen, pieceAt(layout, screen, "r", 500), kUsual);
    session.update(row.dx, 0, {.snapping = false});
    EXPECT_NEAR(rectOf(layout, screen, "a").w, row.aWidth, 1e-6);
    // A drag can always bring the seam back where it started.
    session.update(0, 0, {.snapping = false});
    EXPECT_NEAR(rectOf(layout, screen, "a").w, 1664.0 / 3, 1e-6);
  }
}

// The seam of the outer split "g" runs across both columns, so moving it would move both. Opening
// the session on one piece turns rows of columns into columns of rows, which gives the left column
// a seam of its own. The second update counts from the start: 396 + 60 = 456.
TEST(PieceDrag, ATableIsTurnedAroundOnceSoOnlyTheGrabbedHalfMoves) {
  Layout grid = layoutFrom(kGrid);
  SeamDragSession session = SeamDragSession::piece(grid, kArea, pieceAt(grid, kArea, "g", 200), kUsual);
  EXPECT_EQ(grid.root->asSplit()->axis, SplitAxis::row);  // turned at the start
  // Held to notice a second turn, which would put another root in its place.
  const NodePtr turnedRoot = grid.root;
  session.update(0, 50);
  session.update(0, 60);
  EXPECT_EQ(grid.root, turnedRoot);  // and only once
  expectRect(grid, kArea, "tl", Bounds(8, 8, 496, 456));
  expectRect(grid, kArea, "bl", Bounds(8, 472, 496, 336));
  expectRect(grid, kArea, "tr", Bounds(512, 8, 496, 396));
  expectRect(grid, kArea, "br", Bounds(512, 412, 496, 396));
}

// With turning forbidden the outer split keeps its axis, so tl and tr grow together to 396 + 50 =
// 446.
TEST(PieceDrag, WithoutTransposingTheWholeSeamMoves) {
  Layout grid = layoutFrom(kGrid);
  SeamDragSession session = SeamDragSession::piece(grid, kArea, pieceAt(grid, kArea, "g", 200), kUsual,
                                                   {.allowTranspose = false});
  session.update(0, 50);
  EXPECT_EQ(grid.root->id, "g");
  expectRect(grid, kArea, "tl", Bounds(8, 8, 496, 446));
  expectRect(grid, kArea, "tr", Bounds(512, 8, 496, 446));
}

TEST(PieceDrag, ASeamNotFoundAfterTheTurnGivesASessionThatMovesNothing) {
  // A piece of another preset's table: nothing to turn around here, nothing to find.
  const Layout other = layoutFrom(kGrid);
  Layout grid = layoutFrom(kGrid);
  // Taken before the session opens, so the comparison at the end also shows that opening it did
  // not turn the table.
  const std::string stored = grid.toJson().dump();
  SeamDragSession session = SeamDragSession::piece(grid, kArea, pieceAt(other, kArea, "g", 200), kUsual);
  // Both layouts come from the same text and have equal ids, so an equal id is not enough to match
  // a seam.
  EXPECT_TRUE(session.drags().empty());
  EXPECT_FALSE(session.update(0, 50));
  EXPECT_EQ(grid.toJson().dump(), stored);
}

// An infinite movement is ignored and not treated as a very long one: a finite 1000 would stop at
// the range's end, while here the left zone keeps its 496.
TEST(PieceDrag, MovementsThatAreNoNumbersMoveNothing) {
  for (const auto& [dx, dy] : {std::pair(kNaN, 0.0), std::pair(kInf, 0.0), std::pair(-kInf, kNaN)}) {
    Layout layout = layoutFrom(kColumnsWithStack);
    SeamDragSession session =
        SeamDragSession::piece(layout, kArea, pieceAt(layout, kArea, "r", 100), kSmall);
    EXPECT_FALSE(session.update(dx, dy));
    EXPECT_TRUE(allWeightsFinite(*layout.root));
    expectRect(layout, kArea, "left", Bounds(8, 8, 496, 800));
  }
}

TEST(PieceDrag, AnAreaOrGapThatIsNoNumberLeavesEveryWeightFinite) {
  Layout layout = layoutFrom(kGrid);
  // Taken while area and gap are still valid, so the sessions below get a proper piece and only
  // their own geometry is broken.
  const SeamPiece piece = pieceAt(layout, kArea, "top", 100);
  SeamDragSession broken = SeamDragSession::piece(layout, Bounds(0, kNaN, 1016, 816), piece, kUsual);
  broken.update(40, 40);
  EXPECT_TRUE(allWeightsFinite(*layout.root));
  layout.gap = kNaN;
  SeamDragSession gapless = SeamDragSession::piece(layout, kArea, piece, kUsual);
  gapless.update(40, 0);
  EXPECT_TRUE(allWeightsFinite(*layout.root));
  expectRect(layout, kArea, "tl", Bounds(0, 0, 548, 408));  // no gap at all: the seam went from 508 to 548
}

// Two columns with the left zone starting at x = 100 and the seam at 300.
class StepDrag : public ::testing::Test {
 protected:
  // Gives a simple conversion for the steps below: a zone "a" of width w puts the seam at 100 + w
  // + 4, the 4 being half the gap.
  const Bounds area{92, 0, 416, 316};  // (100, 8, 400, 300) inside the gap
  static constexpr const char* kTwoZones = R"({"name": "S", "root": {"type": "split", "id": "r", "axis": "row",
      "children": [{"id": "a"}, {"id": "b"}]}})";
  // A member, so that a test can look at the other zone after widthAfter has returned.
  Layout layout = layoutFrom(kTwoZones);

  // a's width after a drag of the seam from 300 to `value`, on a fresh preset each time.
  double widthAfter(double value, std::map<std::string, SizeStep> steps) {
    layout = layoutFrom(kTwoZones);
    // Captures the steps by value, so the function does not depend on the parameter's lifetime.
    // Steps apply to widths only; on the other axis no step is reported.
    const ZoneStepFn zoneStep = [steps](const ZoneNode& zone, SplitAxis axis) -> std::optional<SizeStep> {
      const auto found = steps.find(zone.id);
      if (found == steps.end() || axis != SplitAxis::row) return std::nullopt;
      return found->second;
    };
    SeamDragSession session =
        SeamDragSession::piece(layout, area, pieceAt(layout, area, "r", 100), kSmall, {.zoneStep = zoneStep});
    // Snapping is off so that only the step can shift the seam away from `value`.
    session.update(value - 300, 0, {.snapping = false});
    return rectOf(layout, area, "a").w;
  }
};

// The nearest step counts, even if it lies beyond the pointer: (50 - 3) / 7 = 6.7 goes up to 7,
// and the seam lands at 156, not at 154.
TEST_F(StepDrag, LandsTheZoneBeforeTheSeamOnItsStep) {
  // Value 154 would make a 50 wide: 3 + 7 × 7 = 52. Value 152.5 makes 48.5: (48.5 - 3) / 7 = 6.5 rounds
  // down, 3 + 6 × 7 = 45.
  EXPECT_NEAR(widthAfter(154, {{"a", SizeStep(7, 3)}}), 52, 1e-9);
}

// Rounding halves up would give 7 steps and 52 here.
TEST_F(StepDrag, AnExactHalfStepRoundsDown) { EXPECT_NEAR(widthAfter(152.5, {{"a", SizeStep(7, 3)}}), 45, 1e-9); }

TEST_F(StepDrag, LandsTheZoneAfterTheSeamWhenOnlyItHasAStep) {
  // b would be 500 - 327 = 173 wide; on steps of 10 it is 170, so the seam lands at 326.
  widthAfter(323, {{"b", SizeStep(10, 0)}});
  EXPECT_NEAR(rectOf(layout, area, "b").w, 170, 1e-9);
}

TEST_F(StepDrag, TheZoneBeforeTheSeamWins) {
  EXPECT_NEAR(widthAfter(154, {{"a", SizeStep(7, 3)}, {"b", SizeStep(10, 0)}}), 52, 1e-9);
}

// 50 / 100 is an exact half, so it goes down to zero steps and not up to 100.
TEST_F(StepDrag, AStepOutsideTheLimitsIsNotTaken) {
  // Steps of 100 put a at 0 wide, below its minimum of 10: the pointer's position stays.
  EXPECT_NEAR(widthAfter(154, {{"a", SizeStep(100, 0)}}), 50, 1e-9);
}

// A step of zero would mean a division by zero, and NaN would carry over into the weights; in both
// cases the zone is treated as if it had no step.
TEST_F(StepDrag, AnUnusableStepIsIgnored) {
  EXPECT_NEAR(widthAfter(154, {{"a", SizeStep(0, 3)}}), 50, 1e-9);
  EXPECT_NEAR(widthAfter(154, {{"a", SizeStep(kNaN, 3)}}), 50, 1e-9);
}

// Addresses are compared, not contents: with nothing to leave out there is no copy, and a drag on
// layout() changes the preset directly. A preset that does not collapse empty zones is used as it
// is, even though only "tl" is shown. The empty list of splits means there is nothing to write
// back.
TEST(LiveLayoutTest, IsThePresetItselfWhenNothingIsHidden) {
  Layout keep = layoutFrom(kGrid);
  keep.collapseEmpty = false;
  LiveLayout notCollapsing(keep, {"tl"});
  EXPECT_EQ(&notCollapsing.layout(), &keep);
  EXPECT_TRUE(notCollapsing.splits().empty());

  Layout grid = layoutFrom(kGrid);
  LiveLayout allShown(grid, {"tl", "tr", "bl", "br"});
  EXPECT_EQ(&allShown.layout(), &grid);
}

// Zones "a" and "d" are hidden. Splits left with a single child stay in the tree, because each
// copied split has to carry its weight back to the split it was made from. Name, id and gap are
// carried over; the display, the pins and the collapsing flag are reset in the copy.
TEST(LiveLayoutTest, KeepsNestedSplitsOfAShownZoneAndWritesTheirWeightsBack) {
  Layout source = layoutFrom(R"({"id": "p", "name": "Nested", "gap": 12, "display": "external",
      "root": {"type": "split", "id": "r", "axis": "row", "children": [
        {"id": "a"}, {"type": "split", "id": "c", "axis": "column", "weight": 2, "children": [{"id": "b"}, {"id": "d"}]}]}})");
  source.pins["1:2"] = "b";
  LiveLayout live(source, {"b"});
  Layout& shown = live.layout();
  EXPECT_NE(&shown, &source);
  EXPECT_EQ(shown.id, "p");
  EXPECT_EQ(shown.name, "Nested");
  EXPECT_EQ(shown.gap, 12);
  EXPECT_FALSE(shown.collapseEmpty);
  EXPECT_EQ(shown.display, DisplayTarget::main);
  EXPECT_TRUE(shown.pins.empty());

  const SplitNode* r = shown.root->asSplit();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "r");
  ASSERT_EQ(r->children.size(), 1u);
  const SplitNode* c = r->children[0]->asSplit();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id, "c");
  EXPECT_EQ(c->weight, 2);
  ASSERT_EQ(c->children.size(), 1u);
  EXPECT_EQ(c->children[0], source.find("b"));  // the source's own zone
  // The two copies, r and c; zones are not copied and so are not listed.
  EXPECT_EQ(live.splits().size(), 2u);

  // Changes a copied split, so the preset still holds the old weight until writeBack.
  r->children[0]->weight = 5;
  shown.root->weight = 7;
  EXPECT_EQ(source.find("c")->weight, 2);
  live.writeBack();
  EXPECT_EQ(source.find("c")->weight, 5);
  EXPECT_EQ(source.root->weight, 7);
}

// The tree still needs a root, so a new zone stands in, with an id that the preset does not
// contain.
TEST(LiveLayoutTest, NoShownZoneGivesAFreshEmptyZone) {
  Layout grid = layoutFrom(kGrid);
  LiveLayout live(grid, {});
  ASSERT_TRUE(live.layout().root->isZone());
  EXPECT_EQ(grid.find(live.layout().root->id), nullptr);
  EXPECT_TRUE(live.splits().empty());
}

TEST(LiveLayoutTest, ADragOnTheShownTreeReachesThePresetThroughWriteBack) {
  // br is empty: the bottom row shows bl alone across the whole width.
  Layout grid = layoutFrom(kGrid);
  // Leaving out "br" makes the lower row a split with one child, yet "top" and "bottom" remain
  // separate copies whose weights can be written back.
  LiveLayout live(grid, {"tl", "tr", "bl"});
  Layout& shown = live.layout();
  // Measured before the drag; the last check uses it to show that bl alone took the full 1000.
  const auto rects = nodeRects(*shown.root, kArea, shown.gap);
  SeamDragSession session = SeamDragSession::piece(shown, kArea, pieceAt(shown, kArea, "g", 200), kUsual,
                                                   {.allowTranspose = false});
  session.update(0, 100);
  // Zones are shared, so a row drag would show at once; the rows are copies until written back.
  EXPECT_EQ(grid.find("top")->weight, 1);
  live.writeBack();
  Layout& source = live.source();
  // In the preset br still has its place, so bl is back to a width of 496, while the new heights
  // apply: 396 + 100 = 496 for the upper row and 296 for the lower one.
  expectRect(source, kArea, "tl", Bounds(8, 8, 496, 496));
  expectRect(source, kArea, "bl", Bounds(8, 512, 496, 296));
  EXPECT_TRUE(rects.find("bl")->closeTo(Bounds(8, 412, 1000, 396), 1e-9));
}

// The coordinate is where the zone's edge should end up, not the middle of the gap: a right edge
// at 600 makes tl 600 - 8 = 592 wide. A request beyond the range still counts as moved: with 0 for
// the left edge of br the seam stops where bl keeps 240, so br starts at 8 + 240 + 8 = 256.
// Without a seam, a known zone or a finite coordinate the layout stays as it was.
TEST(MoveZoneEdge, MovesTheSeamAtThatEdge) {
  struct Row {
    const char* name;
    const char* zone;
    ZoneEdge edge;
    bool allowTranspose;
    double coordinate;
    bool moved;
    std::map<std::string, Bounds> expected;
  };
  const Row rows[] = {
      {"the right edge of a grid zone moves its row only", "tl", ZoneEdge::right, true, 600, true,
       {{"tl", Bounds(8, 8, 592, 396)}, {"bl", Bounds(8, 412, 496, 396)}}},
      {"the bottom edge of a table turns it around", "tl", ZoneEdge::bottom, true, 300, true,
       {{"tl", Bounds(8, 8, 496, 292)}, {"tr", Bounds(512, 8, 496, 396)}}},
      {"without turning the whole seam moves", "tl", ZoneEdge::bottom, false, 300, true,
       {{"tl", Bounds(8, 8, 496, 292)}, {"tr", Bounds(512, 8, 496, 292)}}},
      {"as far as the range allows", "br", ZoneEdge::left, true, 0, true,
       {{"bl", Bounds(8, 412, 240, 396)}, {"br", Bounds(256, 412, 752, 396)}}},
      {"an edge on the screen's border has no seam", "tl", ZoneEdge::left, true, 100, false,
       {{"tl", Bounds(8, 8, 496, 396)}}},
      {"an unknown zone", "nowhere", ZoneEdge::right, true, 600, false, {{"tl", Bounds(8, 8, 496, 396)}}},
      {"a coordinate that is no number", "tl", ZoneEdge::right, true, kNaN, false, {{"tl", Bounds(8, 8, 496, 396)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout grid = layoutFrom(kGrid);
    EXPECT_EQ(moveZoneEdge(grid, kArea, row.zone, row.edge, row.allowTranspose, kUsual, row.coordinate), row.moved);
    // Only the zones that tell the cases apart are listed: the neighbour shows whether one piece
    // or the whole seam moved.
    for (const auto& [id, rect] : row.expected) expectRect(grid, kArea, id, rect);
  }
}

// The seam after the zone is used if there is one, otherwise the one before it. The right zone has
// none after it, so its right end stays at 1008 and its left edge goes to 1008 - 596 = 412. The
// left zone fills the full height, so there is no seam to change its height with, and the call
// reports false and leaves the frame alone.
TEST(ResizeZone, GrowsRightOrDownAndOtherwiseLeftOrUp) {
  struct Row {
    const char* name;
    const char* zone;
    SplitAxis axis;
    double size;
    bool resized;
    Bounds expected;
  };
  // Two columns of 496 in (8, 8, 1000, 800); the right one holds b and c.
  const Row rows[] = {
      {"the left zone grows rightwards", "left", SplitAxis::row, 546, true, Bounds(8, 8, 546, 800)},
      {"the rightmost zone grows leftwards", "right", SplitAxis::row, 596, true, Bounds(412, 8, 596, 800)},
      {"no seam along the other axis", "left", SplitAxis::column, 500, false, Bounds(8, 8, 496, 800)},
      {"a size that is no number", "left", SplitAxis::row, kInf, false, Bounds(8, 8, 496, 800)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(kColumnsWithStack);
    EXPECT_EQ(resizeZone(layout, kArea, row.zone, row.axis, row.size, kSmall), row.resized);
    expectRect(layout, kArea, row.zone, row.expected);
  }
}

}  // namespace
}  // namespace mosaro
