/*
 * Checks what happens when a window is dragged onto a tiled layout, from reading the pointer to
 * changing the preset. A pointer position is first turned into a drop target; applying the target
 * then edits the tree of zones, the applications and title pieces listed in them, and the pins
 * that tie single windows to zones. The tests write trees and pins as short text, so an expected
 * result can be compared as one string. The last test covers the preview, which computes
 * rectangles from a layout and the windows present.
 */
#include "model/WindowDrop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "TilingFixtures.h"
#include "model/LayoutSolver.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

using namespace tiling_testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// (8, 8, 1000, 800) inside the gap. In the grid the horizontal seam lies at y = 408, the vertical
// ones at x = 508.
const Bounds kArea(0, 0, 1016, 816);

// The tree as text: zones as id[apps; titles], splits as axis(children), weights left out.
std::string shape(const LayoutNode& node) {
  if (const ZoneNode* zone = node.asZone()) {
    std::string out = zone->id + "[";
    for (std::size_t i = 0; i < zone->apps.size(); ++i) out += (i ? "," : "") + zone->apps[i];
    for (const auto& [bundle, piece] : zone->titles) out += "; " + bundle + "=" + piece;
    return out + "]";
  }
  const SplitNode& split = *node.asSplit();
  std::string out = std::string(name(split.axis)) + "(";
  for (std::size_t i = 0; i < split.children.size(); ++i) out += (i ? " " : "") + shape(*split.children[i]);
  return out + ")";
}

// The tree's shape with every id the test did not write (new zones) shown as "new".
std::string shapeOf(const Layout& layout, const std::string& newId = {}) {
  std::string out = shape(*layout.root);
  // An empty id would be found at position 0 again and again, so the loop must not start with one.
  // The search also restarts from the front after a replacement, so the id must not be a part of
  // the word "new".
  if (!newId.empty()) {
    for (std::size_t at = out.find(newId); at != std::string::npos; at = out.find(newId)) out.replace(at, newId.size(), "new");
  }
  return out;
}

// Written as key>zone pairs in the order the layout holds its pins, with the id of a newly made
// zone replaced as in the tree's text.
std::string pinsOf(const Layout& layout, const std::string& newId = {}) {
  std::string out;
  for (const auto& [key, zone] : layout.pins) out += (out.empty() ? "" : " ") + key + ">" + (zone == newId ? "new" : zone);
  return out;
}

// Offers the full title as the piece to remember, so a test decides by its titles alone whether
// the piece tells windows apart.
const TitlePieceFn kWholeTitle = [](const WindowInfo& w) { return w.title; };

std::string describeTarget(const std::optional<DropTarget>& target) { return target ? describe(*target) : "none"; }

// Rows go from the outside in: the bands along the screen's edges come before seams, and seams
// before zones. The seam at y = 408 reaches 18 pt, so 426 is between zones and 427 is already in
// bl. Near the top, a window from the tiles is taken out of them, while another one gets a new
// zone there. BetweenZones names the split and the child before the seam.
TEST(DropTarget, ReadsThePointer) {
  struct Row {
    const char* name;
    const char* layout;
    bool shift;
    bool inTiles;
    double x;
    double y;
    const char* expected;
  };
  const Row rows[] = {
      {"10 pt below the top, window in the tiles", kGrid, false, true, 300, 10, "OutOfTiles"},
      {"10 pt below the top, window not in the tiles", kGrid, false, false, 300, 10, "AtScreenEdge(top)"},
      {"the top band takes the corners", kGrid, false, false, 5, 5, "AtScreenEdge(top)"},
      {"20 pt from the left", kGrid, false, true, 20, 300, "AtScreenEdge(left)"},
      {"near the right", kGrid, false, true, 1000, 300, "AtScreenEdge(right)"},
      {"near the bottom", kGrid, false, true, 300, 800, "AtScreenEdge(bottom)"},
      {"outside the area", kGrid, false, true, 1017, 300, "none"},
      {"18 pt beside a seam, inside its extent", kGrid, false, true, 300, 426, "BetweenZones(g, top)"},
      {"19 pt beside it falls into a zone", kGrid, false, true, 300, 427, "BesideZone(bl, top)"},
      {"on a vertical seam", kGrid, false, true, 500, 200, "BetweenZones(top, tl)"},
      {"the middle of a zone", kGrid, false, true, 250, 200, "IntoZone(tl)"},
      {"the middle of a zone with Shift", kGrid, true, true, 250, 200, "IntoZone(tl, shift)"},
      {"15% from a tall zone's left edge", kColumnsWithStack, false, true, 4 + 0.15 * 504, 408, "BesideZone(left, left)"},
      {"25% from it", kColumnsWithStack, false, true, 4 + 0.25 * 504, 408, "IntoZone(left)"},
      {"near the right edge of the right zone", kColumnsWithStack, false, true, 950, 408, "BesideZone(right, right)"},
      {"near a zone's bottom", kGrid, false, true, 250, 350, "BesideZone(tl, bottom)"},
      {"a pointer that is no number", kGrid, false, true, kNaN, 300, "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The expressions with 504 count half of the gap on either side as part of a zone: the left
    // column's 496 pt grow to 504 and start at x = 4. A share of 0.15 falls in the band along the
    // zone's edge, 0.25 is past it.
    const Layout layout = layoutFrom(row.layout);
    EXPECT_EQ(describeTarget(dropTarget(layout, kArea, row.shift, row.inTiles, row.x, row.y)), row.expected);
  }
}

// A drop on a preset with the windows it holds.
struct DropCase {
  Layout layout;
  std::vector<WindowInfo> windows;

  std::optional<std::string> drop(const DropTarget& target, std::int64_t wid, const TitlePieceFn& piece = kWholeTitle) {
    // The id must belong to one of the windows, because the pointer is dereferenced below without
    // a check.
    const WindowInfo* dragged = nullptr;
    for (const WindowInfo& w : windows) {
      if (w.wid == wid) dragged = &w;
    }
    // The windows are assigned to zones before applyDrop changes the layout, so it sees where each
    // one was when the drag ended.
    return applyDrop(layout, target, *dragged, windowsByZone(layout, windows), piece);
  }
};

// The process id has to match the one that the window fixture gives to all its windows.
std::string key(std::int64_t wid) { return windowKey(100, wid); }

TEST(ApplyDrop, OntoItsOwnZoneChangesNothingButThePinsOfItsApplication) {
  DropCase c{layoutFrom(kGrid), {window(1, "a"), window(2, "a"), window(3, "b")}};
  const std::string before = shapeOf(c.layout);
  EXPECT_EQ(c.drop(IntoZone{"tl", false}, 1), "tl");
  EXPECT_EQ(shapeOf(c.layout), before);
  // The dragged window gets no pin, but the other window of a is pinned to the zone it is in.
  EXPECT_EQ(pinsOf(c.layout), key(2) + ">tl");
}

// A swap moves the applications' entries along with the windows. When a still has window 5 in tl,
// its entry stays there, that window is pinned, and tr stores the title piece that tells window 1
// from it. When tl is left without windows it is removed, and its row, down to one child, is
// replaced by tr. An entry without a window, like b in the last row, does not make a zone
// occupied, so there is nothing to swap with.
TEST(ApplyDrop, IntoAnotherZone) {
  struct Row {
    const char* name;
    std::vector<WindowInfo> windows;
    bool shift;
    const char* shape;
    const char* pins;
  };
  const Row rows[] = {
      {"without Shift the two windows change zones", {window(1, "a"), window(2, "b")}, false,
       "column(row(tl[b] tr[a]) row(bl[c] br[d]))", "100:1>tr 100:2>tl"},
      {"an entry stays where its application keeps a window",
       {window(1, "a", "Report"), window(5, "a", "Notes"), window(2, "b")}, false,
       "column(row(tl[a,b] tr[a; a=Report]) row(bl[c] br[d]))", "100:1>tr 100:2>tl 100:5>tl"},
      {"with Shift the window joins and the emptied zone goes", {window(1, "a"), window(2, "b")}, true,
       "column(tr[b,a] row(bl[c] br[d]))", "100:1>tr"},
      {"into an empty zone the window simply moves", {window(1, "a")}, false,
       "column(tr[b,a] row(bl[c] br[d]))", "100:1>tr"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DropCase c{layoutFrom(kGrid), row.windows};
    EXPECT_EQ(c.drop(IntoZone{"tr", row.shift}, 1), "tr");
    EXPECT_EQ(shapeOf(c.layout), row.shape);
    EXPECT_EQ(pinsOf(c.layout), row.pins);
  }
}

// A zone added along the direction of the parent split becomes another child of it; across that
// direction the zone is wrapped in a new split. Below its own zone, the window moves to the new
// half, the old half is empty and goes, and the wrapping column collapses again, so tl is simply
// replaced by the new zone.
TEST(ApplyDrop, BesideAZone) {
  struct Row {
    const char* name;
    std::string zone;
    ZoneEdge edge;
    const char* shape;
  };
  const Row rows[] = {
      {"right of a zone in a row: the row grows, the emptied source goes and its sibling takes the row's place",
       "br", ZoneEdge::right, "column(tr[b] row(bl[c] br[d] new[a]))"},
      {"left of it: the new zone comes first", "br", ZoneEdge::left, "column(tr[b] row(bl[c] new[a] br[d]))"},
      {"above a zone in a row: the zone is wrapped", "br", ZoneEdge::top,
       "column(tr[b] row(bl[c] column(new[a] br[d])))"},
      {"below its own zone", "tl", ZoneEdge::bottom, "column(row(new[a] tr[b]) row(bl[c] br[d]))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DropCase c{layoutFrom(kGrid), {window(1, "a"), window(2, "b"), window(3, "c"), window(4, "d")}};
    const std::optional<std::string> added = c.drop(BesideZone{row.zone, row.edge}, 1);
    // Stops the test before the returned id is dereferenced when no zone was made.
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(shapeOf(c.layout, *added), row.shape);
    EXPECT_EQ(pinsOf(c.layout, *added), "100:1>new");
  }
}

TEST(ApplyDrop, BetweenTwoZonesTakesAThirdOfTheirWeight) {
  DropCase c{layoutFrom(R"({"name": "B", "root": {"type": "split", "id": "r", "axis": "row", "children": [
      {"id": "x", "weight": 1, "apps": ["x"]}, {"id": "y", "weight": 2, "apps": ["y"]}]}})"),
             {window(1, "x"), window(2, "y"), window(3, "z")}};
  const std::optional<std::string> added = c.drop(BetweenZones{"r", "x"}, 3);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(shapeOf(c.layout, *added), "row(x[x] new[z] y[y])");
  // Each neighbour gives up a third of its weight: 1 becomes 2/3 and 2 becomes 4/3, and the new
  // zone gets 1/3 + 2/3 = 1. The sum stays 3, so other children of such a split would keep their
  // share.
  const SplitNode& r = *c.layout.root->asSplit();
  EXPECT_DOUBLE_EQ(r.children[0]->weight, 2.0 / 3);
  EXPECT_DOUBLE_EQ(r.children[1]->weight, 1);
  EXPECT_DOUBLE_EQ(r.children[2]->weight, 4.0 / 3);
}

TEST(ApplyDrop, BetweenZonesWithUnusableWeightsKeepsEveryWeightFinite) {
  DropCase c{layoutFrom(R"({"name": "B", "root": {"type": "split", "id": "r", "axis": "row", "children": [
      {"id": "x", "apps": ["x"]}, {"id": "y", "weight": 3, "apps": ["y"]}]}})"),
             {window(3, "z")}};
  // Set directly on the tree because JSON has no way to write NaN.
  c.layout.root->asSplit()->children[0]->weight = kNaN;
  ASSERT_TRUE(c.drop(BetweenZones{"r", "x"}, 3).has_value());
  for (const NodePtr& child : c.layout.root->asSplit()->children) EXPECT_TRUE(std::isfinite(child->weight));
}

// tr is the last child of its row, so there is no seam after it, and tl is a zone without
// children. Neither call adds a zone, yet window 2, the other one of a, is still pinned where it
// is.
TEST(ApplyDrop, BetweenZonesWithoutANextChildDoesNothingButPin) {
  DropCase c{layoutFrom(kGrid), {window(1, "a"), window(2, "a")}};
  const std::string before = shapeOf(c.layout);
  EXPECT_EQ(c.drop(BetweenZones{"top", "tr"}, 1), std::nullopt);
  EXPECT_EQ(c.drop(BetweenZones{"tl", "tr"}, 1), std::nullopt);  // not a split
  EXPECT_EQ(shapeOf(c.layout), before);
  EXPECT_EQ(pinsOf(c.layout), "100:2>tl");
}

// An edge along the root's direction adds a child to the root with the mean weight: (1 + 3) / 2 =
// 2. Otherwise the old root is wrapped and weighted 2 to 1, which gives the new zone a third. The
// zones p and q hold no windows but stay, as a drop clears away the zone the window came from, not
// others that are empty.
TEST(ApplyDrop, AtTheScreensEdge) {
  struct Row {
    const char* name;
    const char* layout;
    ZoneEdge edge;
    const char* shape;
    std::vector<double> weights;  // of the root's children
  };
  const Row rows[] = {
      {"right of a single zone: a third of the screen",
       R"({"name": "S", "root": {"id": "only", "apps": ["b"]}})", ZoneEdge::right, "row(only[b] new[z])", {2, 1}},
      {"left of a row: the mean weight, first",
       R"({"name": "R", "root": {"type": "split", "axis": "row", "children": [
           {"id": "p", "weight": 1}, {"id": "q", "weight": 3}]}})",
       ZoneEdge::left, "row(new[z] p[] q[])", {2, 1, 3}},
      {"below a row: a new column root", R"({"name": "R", "root": {"type": "split", "axis": "row", "children": [
           {"id": "p"}, {"id": "q"}]}})",
       ZoneEdge::bottom, "column(row(p[] q[]) new[z])", {2, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DropCase c{layoutFrom(row.layout), {window(9, "z")}};
    const std::optional<std::string> added = c.drop(AtScreenEdge{row.edge}, 9);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(shapeOf(c.layout, *added), row.shape);
    std::vector<double> weights;
    for (const NodePtr& child : c.layout.root->asSplit()->children) weights.push_back(child->weight);
    // Exact comparison works here because the expected weights are whole numbers, which doubles
    // hold exactly.
    EXPECT_EQ(weights, row.weights);
  }
}

// Taking a window out removes its pin, its application's entry and the zone this empties. The
// result names no zone even though the layout changed, so an empty result does not mean that
// nothing happened.
TEST(ApplyDrop, OutOfTheTiles) {
  DropCase c{layoutFrom(kGrid), {window(1, "a"), window(2, "b")}};
  c.layout.pins[key(1)] = "tl";
  EXPECT_EQ(c.drop(OutOfTiles{}, 1), std::nullopt);
  EXPECT_EQ(shapeOf(c.layout), "column(tr[b] row(bl[c] br[d]))");
  EXPECT_EQ(pinsOf(c.layout), "");

  // A window not in the tiles changes nothing.
  DropCase outside{layoutFrom(kGrid), {window(7, "x")}};
  EXPECT_EQ(outside.drop(OutOfTiles{}, 7), std::nullopt);
  EXPECT_EQ(shapeOf(outside.layout), "column(row(tl[a] tr[b]) row(bl[c] br[d]))");
}

TEST(ApplyDrop, KeepsATitlePieceOnlyWhenItTellsTheWindowApart) {
  // a's windows are spread over z1 (plain) and z2 (those with "draft" in the title); z3 holds b and an
  // old title piece for a.
  constexpr const char* kSpread = R"({"name": "T", "root": {"type": "split", "axis": "row", "children": [
      {"id": "z1", "apps": ["a"]}, {"id": "z2", "apps": ["a"], "titles": {"a": "draft"}},
      {"id": "z3", "apps": ["b"], "titles": {"a": "old"}}]}})";
  struct Row {
    const char* name;
    const char* title;
    const char* shape;
  };
  // "Report" also occurs in "Report draft", the title of a's other window, so it could not
  // separate the two and z3 lists a without a piece. "Notes" occurs in neither. In both rows z3
  // loses its old piece for a, and z1 goes because its one window left.
  const Row rows[] = {
      {"a piece another window shares is not stored, the old one goes", "Report",
       "row(z2[a; a=draft] z3[b,a])"},
      {"a telling piece is stored", "Notes", "row(z2[a; a=draft] z3[b,a; a=Notes])"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DropCase c{layoutFrom(kSpread), {window(1, "a", row.title), window(2, "a", "Report draft"), window(3, "b")}};
    EXPECT_EQ(c.drop(IntoZone{"z3", true}, 1), "z3");
    EXPECT_EQ(shapeOf(c.layout), row.shape);
  }
}

// The piece "report" matches the title "Report" regardless of case. z1 keeps a for window 2 but no
// longer filters by title. "Report" is not stored in z3 either, since "Report 2" contains it.
TEST(ApplyDrop, LeavingAZoneDropsItsPieceWhenTheWindowCarriedIt) {
  // Two windows of a in z1; the one titled "Report" leaves, and z1's piece "report" went with it.
  DropCase c{layoutFrom(R"({"name": "T", "root": {"type": "split", "axis": "row", "children": [
      {"id": "z1", "apps": ["a"], "titles": {"a": "report"}}, {"id": "z2", "apps": ["a"]}, {"id": "z3", "apps": ["b"]}]}})"),
             {window(1, "a", "Report"), window(2, "a", "Report 2"), window(3, "b")}};
  EXPECT_EQ(c.drop(IntoZone{"z3", true}, 1), "z3");
  EXPECT_EQ(shapeOf(c.layout), "row(z1[a] z2[a] z3[b,a])");
}

TEST(ApplyDrop, AnUnknownZoneDoesNothing) {
  DropCase c{layoutFrom(kGrid), {window(1, "a")}};
  EXPECT_EQ(c.drop(IntoZone{"nowhere", false}, 1), std::nullopt);
  EXPECT_EQ(c.drop(BesideZone{"top", ZoneEdge::left}, 1), std::nullopt);  // a split, not a zone
  EXPECT_EQ(shapeOf(c.layout), "column(row(tl[a] tr[b]) row(bl[c] br[d]))");
}

TEST(DropPreview, ShowsTheZonesThatHoldWindows) {
  const Layout grid = layoutFrom(kGrid);
  // The windows are passed out of order on purpose: the result follows the order of zones in the
  // tree. Zone br has no window, so bl takes the whole row, 1000 pt wide instead of 496.
  const OrderedMap<Bounds> preview = dropPreview(grid, kArea, {window(3, "c"), window(1, "a"), window(2, "b")});
  std::string out;
  for (const auto& [id, rect] : preview) out += (out.empty() ? "" : " ") + id + "=" + rect.toString();
  EXPECT_EQ(out, "tl=Bounds(8.0, 8.0, 496.0 \u00D7 396.0) tr=Bounds(512.0, 8.0, 496.0 \u00D7 396.0) "
                 "bl=Bounds(8.0, 412.0, 1000.0 \u00D7 396.0)");

  Layout keep = layoutFrom(kGrid);
  keep.collapseEmpty = false;
  // With collapsing off, zones keep their place without windows, so all four are returned for an
  // empty list.
  EXPECT_EQ(dropPreview(keep, kArea, {}).size(), 4u);
  // With no window at all the whole area goes to one fresh empty zone.
  const OrderedMap<Bounds> none = dropPreview(grid, kArea, {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.begin()->second, Bounds(8, 8, 1000, 800));
}

}  // namespace
}  // namespace mosaro
