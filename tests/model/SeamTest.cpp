/*
 * Checks the geometry that turns a tree of splits and zones into movable seams, and the edits made
 * through them. A layout is built from JSON and measured with an area and a gap of 8: nodeRects
 * gives the rectangles and seams the seam list, which the line, junction, piece, range and
 * snapping functions work on. moveSeam, evenOut and transpose write to the tree itself, so their
 * results are read from the weights or from rectangles computed afresh. The closing tests ask
 * splitBlocker for its message and need the language their fixture sets.
 */
#include "model/Seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "TilingFixtures.h"
#include "model/LayoutSolver.h"
#include "model/SplitBlocker.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

using namespace tiling_testing;

// NaN makes every ordered comparison false, so it passes through a plain check for values below
// zero. The tests use it as a weight, a position and a minimum.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The grid of TilingFixtures in (8, 8, 1000, 800): rows 396 high, zones 496 wide, the horizontal seam at
// y = 408 and the vertical ones at x = 508.
const Bounds kGridArea(0, 0, 1016, 816);

// "split#index@position[start..end]", in list order.
std::string describe(const std::vector<Seam>& list) {
  // %g prints at most six significant digits, so a rounding error in the last bits of a position
  // does not reach the compared text. snprintf cuts an entry off at the buffer's size, so ids used
  // here have to stay short.
  std::string out;
  for (const Seam& s : list) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s%s#%d@%g[%g..%g]", out.empty() ? "" : " ", s.split->id.c_str(), s.index,
                  s.position, s.start, s.end);
    out += buffer;
  }
  return out;
}

// Shows the split ids only: a space joins the seams of one line and a bar separates lines, so "a
// b" is one line of two seams and "a | b" is two lines.
std::string describe(const std::vector<std::vector<Seam>>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += out.empty() ? "" : " | ";
    for (std::size_t i = 0; i < line.size(); ++i) out += (i ? " " : "") + line[i].split->id;
  }
  return out;
}

// A free-standing seam of a split of its own with the given id and axis.
Seam seamOf(const std::string& id, SplitAxis axis, double position, double start, double end) {
  // A row split puts its children side by side, so its seam is vertical: position is an x, start
  // and end are y values. For a column split it is the other way round. Index 0 is the gap between
  // the first and the second child.
  return Seam{SplitNode::make(axis, {ZoneNode::make(), ZoneNode::make()}, id), 0, position, start, end};
}

ZoneMinimumFn minimumsById(std::map<std::string, MinSize> table) {
  // The table is moved into the lambda, so the callback owns its data and can outlive the argument
  // it was made from. A zone that is not listed gets a default MinSize.
  return [table = std::move(table)](const ZoneNode& zone) {
    const auto found = table.find(zone.id);
    return found == table.end() ? MinSize() : found->second;
  };
}

Bounds rectOf(const Layout& layout, const Bounds& area, const std::string& id) {
  // The lookup result is dereferenced unchecked, so the id has to name a node of the layout.
  // Rectangles are computed anew on each call, which is why calls before and after an edit can be
  // compared.
  return *nodeRects(*layout.root, area, layout.gap).find(id);
}

TEST(Seams, FollowTheTreeSplitBeforeChildren) {
  const Layout grid = layoutFrom(kGrid);
  EXPECT_EQ(describe(seams(grid.root, kGridArea, 8)),
            "g#0@408[8..1008] top#0@508[8..404] bottom#0@508[412..808]");
  // The split is 984 wide inside the outer gaps, so each column gets (984 - 8) / 2 = 488: they
  // cover 8..496 and 504..992, and the middle of the gap is 500.
  const Layout columns = layoutFrom(kColumnsWithStack);
  // Midway in the gap, spanning the split's height.
  EXPECT_EQ(describe(seams(columns.root, Bounds(0, 0, 1000, 600), 8)), "r#0@500[8..592]");
  EXPECT_EQ(describe(seams(layoutFrom(R"({"name": "One", "root": {"id": "z"}})").root, kGridArea, 8)), "");
}

TEST(AlignedLines, JoinSeamsThatContinueOneAnother) {
  struct Row {
    const char* name;
    std::vector<Seam> seams;
    const char* expected;
  };
  // The rows close in on two tolerances. Across the seam, 0.3 apart joins and 1 apart does not;
  // along it, a distance of 8, the gap itself, joins and 9 does not. Positions within the
  // tolerance count as equal when sorting: "high" at 400.2 precedes "low" at 400 because it starts
  // at 0 rather than 108.
  const Row rows[] = {
      {"within half a point and a gap apart: one line",
       {seamOf("a", SplitAxis::row, 400.3, 0, 100), seamOf("b", SplitAxis::row, 400.6, 108, 200)}, "a b"},
      {"a point apart: two lines",
       {seamOf("a", SplitAxis::row, 400, 0, 100), seamOf("b", SplitAxis::row, 401, 108, 200)}, "a | b"},
      {"more than a gap apart along their length: two lines",
       {seamOf("a", SplitAxis::row, 400, 0, 100), seamOf("b", SplitAxis::row, 400, 109, 200)}, "a | b"},
      {"equal positions are ordered by start",
       {seamOf("low", SplitAxis::row, 400, 108, 200), seamOf("high", SplitAxis::row, 400.2, 0, 100)}, "high low"},
      {"row lines come before column lines",
       {seamOf("h", SplitAxis::column, 50, 0, 100), seamOf("v", SplitAxis::row, 50, 0, 100)}, "v | h"},
      {"seams of the two directions never share a line",
       {seamOf("v", SplitAxis::row, 50, 0, 100), seamOf("h", SplitAxis::column, 50, 100, 200)}, "v | h"},
      // Within the tolerance b < a and c < b by start, yet a < c by position: no strict weak order. The
      // stable insertion sort still gives one answer: [b, a, c], so c starts a line of its own.
      {"a tolerance cycle sorts by insertion",
       {seamOf("a", SplitAxis::row, 100.0, 200, 292), seamOf("b", SplitAxis::row, 100.4, 100, 192),
        seamOf("c", SplitAxis::row, 100.8, 0, 92)},
       "b a | c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(describe(alignedLines(row.seams, 8)), row.expected);
  }
}

TEST(Junctions, TheGridHasOneAtItsCentreCrossedByTheOtherSeam) {
  const Layout grid = layoutFrom(kGrid);
  const std::vector<Seam> all = seams(grid.root, kGridArea, 8);
  // The seams of top and bottom form one line, and the space between them, 404..412, has its
  // middle at y = 408. The seam of g is a line with a single seam, so there is no such space in it
  // and it adds no second junction.
  const std::vector<Junction> found = junctions(all, 8);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].x, 508);
  EXPECT_EQ(found[0].y, 408);
  EXPECT_EQ(describe(found[0].line), "top#0@508[8..404] bottom#0@508[412..808]");
  // ASSERT ends the test here when there is no crossing; EXPECT would go on and dereference an
  // empty optional.
  ASSERT_TRUE(found[0].crossing.has_value());
  EXPECT_EQ(found[0].crossing->split->id, "g");

  // Rows whose middles do not line up make two lines and no junction.
  const Layout uneven = layoutFrom(R"({"name": "U", "root": {"type": "split", "id": "g", "axis": "column",
      "children": [{"type": "split", "id": "top", "axis": "row", "children": [{"id": "tl"}, {"id": "tr"}]},
                   {"type": "split", "id": "bottom", "axis": "row", "children": [{"id": "bl", "weight": 2}, {"id": "br"}]}]}})");
  // The top row's seam is at 508. With weights 2 and 1 the bottom row's first zone is 992 * 2 / 3,
  // about 661.3 wide, which puts its seam near 673.3, far beyond the tolerance.
  EXPECT_TRUE(junctions(seams(uneven.root, kGridArea, 8), 8).empty());
}

TEST(Junctions, ALineOfColumnSeamsMeetsAtItsGap) {
  // A row of two columns: the horizontal seams line up at y = 408 and meet around x = 508.
  const Layout layout = layoutFrom(R"({"name": "C", "root": {"type": "split", "id": "r", "axis": "row", "children": [
      {"type": "split", "id": "left", "axis": "column", "children": [{"id": "l1"}, {"id": "l2"}]},
      {"type": "split", "id": "right", "axis": "column", "children": [{"id": "r1"}, {"id": "r2"}]}]}})");
  // The same case with the axes swapped: the line is now horizontal, its two seams span 8..504 and
  // 512..1008, and the middle of the space between them gives x = 508. The seam of r runs through
  // that space and is the crossing.
  const std::vector<Junction> found = junctions(seams(layout.root, kGridArea, 8), 8);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].x, 508);
  EXPECT_EQ(found[0].y, 408);
  ASSERT_TRUE(found[0].crossing.has_value());
  EXPECT_EQ(found[0].crossing->split->id, "r");
}

TEST(CanTranspose, OnlyRegularTablesOfSplits) {
  struct Row {
    const char* name;
    const char* layout;
    bool expected;
  };
  // Each rejected row breaks one condition of a table. In the row moved by a point, the weight
  // 1.004 makes the first zone 992 * 1.004 / 2.004, about 496.99 wide instead of 496, so the seams
  // are about 0.99 apart. A table also needs at least two rows and at least two zones in each.
  const Row rows[] = {
      {"a 2x2 grid with aligned middles", kGrid, true},
      {"a row moved by a point",
       R"({"name": "M", "root": {"type": "split", "id": "g", "axis": "column", "children": [
           {"type": "split", "axis": "row", "children": [{"id": "tl", "weight": 1.004}, {"id": "tr"}]},
           {"type": "split", "axis": "row", "children": [{"id": "bl"}, {"id": "br"}]}]}})",
       false},
      {"rows of different lengths",
       R"({"name": "L", "root": {"type": "split", "id": "g", "axis": "column", "children": [
           {"type": "split", "axis": "row", "children": [{"id": "a"}, {"id": "b"}]},
           {"type": "split", "axis": "row", "children": [{"id": "c"}, {"id": "d"}, {"id": "e"}]}]}})",
       false},
      {"a zone among the children",
       R"({"name": "Z", "root": {"type": "split", "id": "g", "axis": "column", "children": [
           {"type": "split", "axis": "row", "children": [{"id": "a"}, {"id": "b"}]}, {"id": "c"}]}})",
       false},
      {"children of the same axis",
       R"({"name": "S", "root": {"type": "split", "id": "g", "axis": "column", "children": [
           {"type": "split", "axis": "column", "children": [{"id": "a"}, {"id": "b"}]},
           {"type": "split", "axis": "column", "children": [{"id": "c"}, {"id": "d"}]}]}})",
       false},
      {"a single row", R"({"name": "O", "root": {"type": "split", "id": "g", "axis": "column", "children": [
           {"type": "split", "axis": "row", "children": [{"id": "a"}, {"id": "b"}]}]}})",
       false},
      {"rows of one zone each", R"({"name": "O", "root": {"type": "split", "id": "g", "axis": "column", "children": [
           {"type": "split", "axis": "row", "children": [{"id": "a"}]},
           {"type": "split", "axis": "row", "children": [{"id": "b"}]}]}})",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Layout layout = layoutFrom(row.layout);
    // Each root in the rows is a split, so the result of asSplit can be dereferenced; a layout of
    // a single zone could not be passed this way.
    EXPECT_EQ(canTranspose(*layout.root->asSplit(), nodeRects(*layout.root, kGridArea, 8)), row.expected);
  }
}

TEST(SeamPieces, CutTheTableSeamWhereTheOtherSeamsCrossIt) {
  const Layout grid = layoutFrom(kGrid);
  const std::vector<SeamPiece> pieces =
      seamPieces(seams(grid.root, kGridArea, 8), nodeRects(*grid.root, kGridArea, 8), 8);
  std::string out;
  for (const SeamPiece& p : pieces) {
    out += (out.empty() ? "" : " ") + p.seam.split->id + "[" + formatDouble(p.start) + ".." + formatDouble(p.end) +
           (p.transposable ? "]t" : "]");
  }
  // The seam of g is cut at x = 508 with half a gap left free on either side, hence 504 and 512.
  // The vertical seams already end at 404 and begin at 412, so they stay whole. A "t" marks a
  // transposable piece: g is a table of splits, while top and bottom hold zones only.
  EXPECT_EQ(out, "g[8.0..504.0]t g[512.0..1008.0]t top[8.0..404.0] bottom[412.0..808.0]");
}

TEST(Transpose, TurnsAColumnOfRowsIntoARowOfColumns) {
  Layout grid = layoutFrom(R"({"name": "W", "root": {"type": "split", "id": "g", "axis": "column", "weight": 5,
      "children": [
        {"type": "split", "id": "top", "axis": "row", "weight": 1, "children": [
          {"id": "tl", "weight": 1, "apps": ["a"]}, {"id": "tr", "weight": 2}]},
        {"type": "split", "id": "bottom", "axis": "row", "weight": 3, "children": [
          {"id": "bl", "weight": 1}, {"id": "br", "weight": 2}]}]}})");
  // The zone pointer and the rectangles have to be taken before transpose, which rebuilds the tree
  // they are later compared with.
  const ZonePtr tl = sharedZone(grid.find("tl"));
  std::map<std::string, Bounds> before;
  for (const char* id : {"tl", "tr", "bl", "br"}) before[id] = rectOf(grid, kGridArea, id);

  // transpose puts a new split in the old root's place and returns it. The new node has an id of
  // its own but takes over the weight 5, the share the old one would have in a parent.
  const SplitPtr turned = transpose(grid, sharedSplit(grid.root));
  ASSERT_TRUE(turned);
  EXPECT_EQ(grid.root, turned);
  EXPECT_EQ(turned->axis, SplitAxis::row);
  EXPECT_EQ(turned->weight, 5);
  EXPECT_NE(turned->id, "g");
  ASSERT_EQ(turned->children.size(), 2u);
  const SplitNode& first = *turned->children[0]->asSplit();
  const SplitNode& second = *turned->children[1]->asSplit();
  EXPECT_EQ(first.axis, SplitAxis::column);
  // The weights change places: the columns take the weights 1 and 2 that the zones had within a
  // row, and the zones take the rows' weights 1 and 3.
  EXPECT_EQ(first.weight, 1);   // tl's old weight
  EXPECT_EQ(second.weight, 2);  // tr's old weight
  EXPECT_EQ(first.children[0], tl);  // zones keep their identity
  EXPECT_EQ(first.children[1]->id, "bl");
  EXPECT_EQ(second.children[0]->id, "tr");
  EXPECT_EQ(second.children[1]->id, "br");
  EXPECT_EQ(first.children[0]->weight, 1);  // the top row's weight
  EXPECT_EQ(first.children[1]->weight, 3);  // the bottom row's weight
  // Rows and columns keep their proportions and the same number of gaps, so each zone must end up
  // where it was.
  for (const auto& [id, rect] : before) {
    EXPECT_TRUE(rectOf(grid, kGridArea, id).closeTo(rect, 0.5)) << id;
  }
}

TEST(Transpose, AnswersNullAndChangesNothingForWhatIsNoTable) {
  Layout columns = layoutFrom(kColumnsWithStack);
  // The dump covers the stored layout, so comparing it afterwards also catches a change to a
  // weight or an id, not just to the root pointer.
  const std::string stored = columns.toJson().dump();
  EXPECT_FALSE(transpose(columns, sharedSplit(columns.root)));
  Layout grid = layoutFrom(kGrid);
  const Layout other = layoutFrom(kGrid);
  // The other layout comes from the same JSON and its root is also called g, so the null shows
  // that the node itself has to be in the layout; an equal id is not enough.
  EXPECT_FALSE(transpose(grid, sharedSplit(other.root)));  // not part of this preset
  EXPECT_EQ(columns.toJson().dump(), stored);
  EXPECT_EQ(grid.root->id, "g");
}

TEST(MoveSeam, RewritesTheTwoNeighboursOnly) {
  // Three columns of 328 in (8, 8, 1000, 800): seams at 340 and 676.
  Layout layout = layoutFrom(R"({"name": "T", "root": {"type": "split", "id": "r", "axis": "row", "children": [
      {"id": "a"}, {"id": "b"}, {"id": "c"}]}})");
  const auto rects = nodeRects(*layout.root, kGridArea, 8);
  const std::vector<Seam> all = seams(layout.root, kGridArea, 8);
  // The neighbours meet half a gap from the seam on either side. At 440, a covers 8..436, which is
  // 428, and b covers 444..672, which is 228. Together that is still 656, twice 328, so the sum of
  // their weights stays the same and c does not move.
  moveSeam(all[0], rects, 440, 8);
  EXPECT_TRUE(rectOf(layout, kGridArea, "a").closeTo(Bounds(8, 8, 428, 800), 1e-9));
  EXPECT_TRUE(rectOf(layout, kGridArea, "b").closeTo(Bounds(444, 8, 228, 800), 1e-9));
  EXPECT_TRUE(rectOf(layout, kGridArea, "c").closeTo(Bounds(680, 8, 328, 800), 1e-9));
}

TEST(MoveSeam, KeepsAPointOnEachSideAndNeverWritesANonFiniteWeight) {
  const Bounds area(0, 0, 1000, 600);  // two columns of 488, free length 976, seam at 500
  struct Row {
    const char* name;
    double aWeight;
    double bWeight;
    double position;
    double expectedA;
    double expectedB;
  };
  // Each side is measured from its own outer edge, 8 for a and 992 for b, and then raised to at
  // least 1. At position 11, a would be 11 - 4 - 8 = -1 and becomes 1, while b is 992 - 15 = 977.
  // A length turns into a weight by the factor of the pair's total weight over 976: 2 / 976 for
  // weights of 1 and 1, but 1 / 976 when one of them is NaN.
  const Row rows[] = {
      {"3 pt from a's start leaves a 1 pt", 1, 1, 11, 2.0 / 976, 977.0 * 2 / 976},
      {"past b's end leaves b 1 pt", 1, 1, 2000, 1988.0 * 2 / 976, 2.0 / 976},
      {"a position that is no number changes nothing", 1, 1, kNaN, 1, 1},
      {"an unusable weight counts as none", kNaN, 1, 500, 488.0 / 976, 488.0 / 976},
      {"children without usable weights share as weights of 1", 0, 0, 300, 288.0 * 2 / 976, 688.0 * 2 / 976},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = layoutFrom(kColumnsWithStack);
    const SplitPtr split = sharedSplit(layout.root);
    split->children[0]->weight = row.aWeight;
    split->children[1]->weight = row.bWeight;
    // The rectangles are computed after the weights are set, since moveSeam takes its lengths from
    // them.
    const auto rects = nodeRects(*layout.root, area, 8);
    moveSeam(seams(layout.root, area, 8)[0], rects, row.position, 8);
    EXPECT_DOUBLE_EQ(split->children[0]->weight, row.expectedA);
    EXPECT_DOUBLE_EQ(split->children[1]->weight, row.expectedB);
  }
}

TEST(MinExtent, AddsAlongTheAxisAndTakesTheLargestAcross) {
  const Layout grid = layoutFrom(kGrid);
  const auto minimum = minimumsById({{"tl", {300, 200}}, {"tr", {400, 100}}, {"bl", {350, 150}}, {"br", {100, 250}}});
  EXPECT_EQ(minExtent(*grid.root, SplitAxis::row, minimum, 8), 708);     // max(300 + 8 + 400, 350 + 8 + 100)
  EXPECT_EQ(minExtent(*grid.root, SplitAxis::column, minimum, 8), 458);  // 200 + 8 + 250
  EXPECT_EQ(minExtent(*grid.find("tl"), SplitAxis::column, minimum, 8), 200);
  // Minimums that are no numbers ask for nothing; so does a missing callback.
  const ZoneMinimumFn broken = [](const ZoneNode&) { return MinSize(kNaN, -5); };
  // NaN and -5 both count as 0, so what remains of each row is the one gap of 8.
  EXPECT_EQ(minExtent(*grid.root, SplitAxis::row, broken, 8), 8);
  EXPECT_EQ(minExtent(*grid.root, SplitAxis::row, {}, 8), 8);
}

TEST(SeamRange, ComesFromTheNeighboursMinimumsInAscendingOrder) {
  const Bounds area(0, 0, 1016, 616);  // a split 1000 wide from x = 8 to 1008, seam at 508
  const Layout layout = layoutFrom(R"({"name": "T", "root": {"type": "split", "id": "r", "axis": "row", "children": [
      {"id": "a"}, {"id": "b"}]}})");
  const auto rects = nodeRects(*layout.root, area, 8);
  const Seam seam = seams(layout.root, area, 8)[0];
  // The lower limit is a's start, its minimum and half a gap, 8 + 300 + 4 = 312; the upper one is
  // 1008 - 200 - 4 = 804.
  const auto fits = seamRange(seam, rects, minimumsById({{"a", {300, 0}}, {"b", {200, 0}}}), 8);
  EXPECT_EQ(fits, std::make_pair(312.0, 804.0));
  // The minimums no longer fit: a asks for at least 8 + 700 + 4 = 712 and b for at most 1008 - 500
  // - 4 = 504. The pair is still given with the smaller value first, so callers can rely on first
  // <= second.
  const auto crowded = seamRange(seam, rects, minimumsById({{"a", {700, 0}}, {"b", {500, 0}}}), 8);
  EXPECT_EQ(crowded, std::make_pair(504.0, 712.0));
}

TEST(Snap, TakesTheNearestTargetWithinTheDistance) {
  struct Row {
    const char* name;
    std::vector<double> targets;
    double value;
    double expected;
  };
  // The distance is inclusive: 115 is exactly 10 from 105 and is taken, while 116 and 94 are both
  // 11 away and leave the value as it was.
  const Row rows[] = {
      {"equally near: the earlier one", {100, 110}, 105, 100},
      {"the nearer one", {100, 108}, 105, 108},
      {"exactly at the distance", {115}, 105, 115},
      {"none near enough", {116, 94}, 105, 105},
      {"no targets", {}, 105, 105},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(snap(row.targets, row.value, 10), row.expected);
  }
}

TEST(SnapTargets, AreTheSeamsThatContinueThisOne) {
  const Layout grid = layoutFrom(kGrid);
  const std::vector<Seam> all = seams(grid.root, kGridArea, 8);
  // The list holds g, top and bottom in that order. Top and bottom are 8 apart along their length
  // and so continue one another; g has no other horizontal seam to snap to.
  EXPECT_EQ(snapTargets(all[1], all, 8), std::vector<double>{508});  // the bottom row's seam
  EXPECT_TRUE(snapTargets(all[0], all, 8).empty());

  const Seam self = seamOf("self", SplitAxis::row, 300, 100, 200);
  const std::vector<Seam> others = {
      seamOf("touching", SplitAxis::row, 310, 200, 300),        // d = 0
      seamOf("a gap below", SplitAxis::row, 320, 208.5, 300),  // d = 8.5
      seamOf("too far", SplitAxis::row, 330, 209, 300),        // d = 9
      seamOf("overlapping", SplitAxis::row, 340, 150, 250),    // d = -50
      seamOf("other direction", SplitAxis::column, 350, 200, 300),
      self,
  };
  // Here d is the distance between the two seams along their length, negative when they overlap. A
  // target needs d from 0 up to the gap plus half a point, 8.5, and the same direction. The seam
  // itself overlaps with itself and is left out too.
  EXPECT_EQ(snapTargets(self, others, 8), (std::vector<double>{310, 320}));
}

TEST(EvenOut, GivesBothNeighboursTheirMeanWeight) {
  Layout layout = layoutFrom(kColumnsWithStack);
  const SplitPtr split = sharedSplit(layout.root);
  // The position and extent can stay 0, because evenOut finds the two weights through the split
  // and the index alone.
  const Seam seam{split, 0, 0, 0, 0};
  split->children[0]->weight = 1;
  split->children[1]->weight = 3;
  evenOut(seam);
  EXPECT_EQ(split->children[0]->weight, 2);
  EXPECT_EQ(split->children[1]->weight, 2);
  // The second child still has the weight 2 from the first call, so the result of 1 is what the
  // mean of 0 and 2 gives.
  split->children[0]->weight = kNaN;
  evenOut(seam);
  EXPECT_EQ(split->children[0]->weight, 1);
  EXPECT_EQ(split->children[1]->weight, 1);
}

class SplitBlockerTest : public ::testing::Test {
 protected:
  // The language is shared by the whole process, so each test sets it before it builds the
  // expected texts, and Russian is set again for whatever runs next.
  void SetUp() override { useLanguage(Language::english); }
  void TearDown() override { useLanguage(Language::russian); }
};

TEST_F(SplitBlockerTest, TellsWhyAZoneCannotBeSplit) {
  const Layout single = layoutFrom(R"({"name": "One", "root": {"id": "z"}})");
  struct Row {
    const char* name;
    double areaWidth;  // the zone is this less 16 wide
    SplitAxis axis;
    MinSize minimum;
    std::optional<std::string> expected;
  };
  // Half of a zone is its length less one gap, divided by two. 496 leaves a zone of 480 and halves
  // of 236, below the least width of 240. The zone's own minimum replaces that least width when it
  // is larger, and is rounded up in the message: 300.5 is reported as 301.
  const Row rows[] = {
      {"half of 492 is 246, at least 240", 516, SplitAxis::row, {200, 0}, std::nullopt},
      {"a 480 pt zone is too narrow for 240", 496, SplitAxis::row, {200, 0}, texts().tooNarrow(240)},
      {"the zone's own minimum counts", 516, SplitAxis::row, {300.5, 0}, texts().tooNarrow(301)},
      {"heights need 160 pt", 516, SplitAxis::column, {0, 0}, texts().tooLow(160)},
      {"a minimum that is no number asks for the least", 516, SplitAxis::row, {kNaN, 0}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MinSize minimum = row.minimum;
    // The column rows use a zone 300 high: (300 - 8) / 2 = 146 < 160.
    const Bounds area(0, 0, row.areaWidth, 316);
    EXPECT_EQ(splitBlocker(single, area, "z", row.axis, [=](const ZoneNode&) { return minimum; }), row.expected);
  }
  // An id that is not in the layout gives no reason, and an empty callback is accepted in place of
  // minimums.
  EXPECT_EQ(splitBlocker(single, Bounds(0, 0, 516, 316), "nowhere", SplitAxis::row, {}), std::nullopt);
}

TEST_F(SplitBlockerTest, TwelveZonesAreTheMostWhateverTheSizes) {
  std::string children;
  // A comma goes before each zone but the first, which keeps the list valid JSON.
  for (int i = 0; i < 12; ++i) children += std::string(i ? "," : "") + R"({"id": "z)" + std::to_string(i) + "\"}";
  const Layout many = layoutFrom(R"({"name": "M", "root": {"type": "split", "axis": "row", "children": [)" + children + "]}}");
  // Each zone is more than 8000 wide here, so size cannot be the reason; the count alone blocks
  // the split.
  EXPECT_EQ(splitBlocker(many, Bounds(0, 0, 100000, 100000), "z0", SplitAxis::row, {}), texts().maxTiles());
  // The count is checked before the zone is looked up: with fewer zones the unknown id above gave
  // no reason, here it gives the limit.
  EXPECT_EQ(splitBlocker(many, Bounds(0, 0, 100000, 100000), "nowhere", SplitAxis::row, {}), texts().maxTiles());
}

}  // namespace
}  // namespace mosaro
