/*
 * Checks the editing of layout trees, the templates that build such trees, the picking of a
 * telling piece from a window title, and the conversion between frames and zone fractions. The
 * tree tests parse a layout from JSON text, edit it in place and print the result with shape(), so
 * that structure, ids, weights and applications are compared as one string. Edits that must fail
 * are checked by dumping the layout to JSON before and after. Each test gets a newly built
 * fixture, so edits do not carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "model/Layout.h"
#include "model/LayoutTemplate.h"
#include "model/WindowTitle.h"

namespace mosaro {
namespace {

Layout readLayout(const std::string& text) {
  // Kept in a named local because the reader is built over it and must find it alive for the whole
  // of fromJson.
  const json::Json value = json::parse(text);
  return Layout::fromJson(json::Reader(value));
}

// The tree as a short text: zones as "id:weight[apps]", splits as "axis:weight(children)". Ids that
// were made at run time (not one of `known`) print as "*".
std::string shape(const LayoutNode& node, bool ids = true) {
  std::string weight = std::to_string(node.weight);
  // std::to_string prints six decimals, so 1.5 arrives as "1.500000" and is cut to "1.5", while 2
  // becomes "2." and loses its dot on the next line. For a finite weight the dot stops the search,
  // so 0 still prints as "0".
  weight.erase(weight.find_last_not_of('0') + 1);
  if (weight.back() == '.') weight.pop_back();
  // Only the length tells the two kinds of id apart. An id of seven or more characters written in
  // a test would print as "*" too, so ids in the JSON here have to stay at six or fewer.
  const std::string id = ids ? (node.id.size() <= 6 ? node.id : "*") : "";
  if (const ZoneNode* zone = node.asZone()) {
    std::string apps;
    for (const std::string& app : zone->apps) apps += (apps.empty() ? "" : ",") + app;
    return id + "z" + weight + "[" + apps + "]";
  }
  // A node that is no zone is taken to be a split without a further check.
  const SplitNode& split = *node.asSplit();
  std::string out = id + std::string(name(split.axis)) + weight + "(";
  for (std::size_t i = 0; i < split.children.size(); ++i) out += (i ? " " : "") + shape(*split.children[i], ids);
  return out + ")";
}

std::vector<std::string> zoneIds(const Layout& layout) {
  std::vector<std::string> ids;
  for (const ZonePtr& zone : layout.zones()) ids.push_back(zone->id);
  return ids;
}

// Weights left out of the JSON count as 1, and a node without a "type" is a zone; the expected
// strings below rely on both.
class TreeOperations : public ::testing::Test {
 protected:
  // A 2x2 grid: two rows in a column, and a two-column preset.
  Layout grid = readLayout(R"({"id": "grid", "name": "Grid", "root": {"type": "split", "id": "g", "axis": "column",
      "children": [
        {"type": "split", "id": "top", "axis": "row", "weight": 2, "children": [
          {"id": "tl", "apps": ["a"]}, {"id": "tr", "apps": ["b"], "weight": 3}]},
        {"type": "split", "id": "bot", "axis": "row", "children": [
          {"id": "bl", "apps": ["c", "a"]}, {"id": "br"}]}]}})");
  // The root weighs 4 and its children 2 and 1, so a test can tell whose weight survives when a
  // child replaces the root.
  Layout columns = readLayout(R"({"id": "cols", "name": "Columns", "root": {"type": "split", "id": "r", "axis": "row",
      "weight": 4, "children": [{"id": "left", "apps": ["a"], "weight": 2}, {"id": "right", "apps": ["b"]}]}})");
  Layout single = readLayout(R"({"id": "one", "name": "One", "root": {"id": "only", "weight": 3}})");
};

TEST_F(TreeOperations, WalksZonesInDepthFirstOrder) {
  EXPECT_EQ(zoneIds(grid), (std::vector<std::string>{"tl", "tr", "bl", "br"}));
  EXPECT_EQ(zoneIds(single), (std::vector<std::string>{"only"}));
  // "a" sits in both tl and bl but is listed once, at its first place in zone order.
  EXPECT_EQ(grid.bundles(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TreeOperations, FindsNodesAndTheirParents) {
  struct Case {
    const char* id;
    const char* found;   // empty: none
    const char* parent;  // empty: none
  } cases[] = {
      {"g", "g", ""}, {"top", "top", "g"}, {"tr", "tr", "top"}, {"br", "br", "bot"}, {"nope", "", ""},
  };
  for (const auto& c : cases) {
    const NodePtr found = grid.find(c.id);
    // A missing node is turned into empty text, so hits and misses go through the same comparison.
    EXPECT_EQ(found ? found->id : "", c.found) << c.id;
    const SplitPtr parent = grid.parentOf(c.id);
    EXPECT_EQ(parent ? parent->id : "", c.parent) << c.id;
  }
}

TEST_F(TreeOperations, SplittingAlongTheParentAxisHalvesTheZoneInPlace) {
  const ZonePtr added = grid.splitZone("tr", SplitAxis::row);
  ASSERT_TRUE(added);
  // The weight 3 of tr is divided into 1.5 and 1.5, so tl keeps its share of 1 in 4 and nothing
  // outside the old zone moves.
  EXPECT_EQ(shape(*grid.root), "gcolumn1(toprow2(tlz1[a] trz1.5[b] *z1.5[]) botrow1(blz1[c,a] brz1[]))");
  // This compares pointers: the returned zone has to be the node in the tree, so that a caller can
  // go on changing it.
  EXPECT_EQ(grid.find(added->id), added);
}

TEST_F(TreeOperations, SplittingAcrossTheParentAxisWrapsTheZone) {
  const ZonePtr added = grid.splitZone("tr", SplitAxis::column);
  ASSERT_TRUE(added);
  // The new column takes over weight 3 from tr, which keeps the row's proportions. Inside the
  // column both zones start again at 1.
  EXPECT_EQ(shape(*grid.root), "gcolumn1(toprow2(tlz1[a] *column3(trz1[b] *z1[])) botrow1(blz1[c,a] brz1[]))");
  EXPECT_TRUE(added->stack);
  EXPECT_EQ(added->stackSide, StackSide::automatic);
  // The zone that was split holds "b", so the empty list shows that applications stay behind with
  // the old zone.
  EXPECT_TRUE(added->places.empty() && added->titles.empty() && added->apps.empty());
}

TEST_F(TreeOperations, SplittingTheRootZoneMakesANewRoot) {
  const ZonePtr added = single.splitZone("only", SplitAxis::row);
  ASSERT_TRUE(added);
  // With no parent to insert into, a split is needed even for the first cut. It inherits the
  // root's weight 3.
  EXPECT_EQ(shape(*single.root), "*row3(onlyz1[] *z1[])");
  const ZonePtr again = single.splitZone(added->id, SplitAxis::row);
  ASSERT_TRUE(again);
  // The second cut runs along the new root's axis, so no further level appears: the added zone's 1
  // becomes 0.5 and 0.5.
  EXPECT_EQ(shape(*single.root), "*row3(onlyz1[] *z0.5[] *z0.5[])");
}

TEST_F(TreeOperations, SplittingSomethingThatIsNoZoneChangesNothing) {
  // The full JSON is compared instead of shape(), which would miss a change in the layout's
  // settings.
  const std::string before = json::dumpCompact(grid.toJson());
  for (const char* id : {"top", "g", "nope", ""}) {
    EXPECT_EQ(grid.splitZone(id, SplitAxis::row), nullptr) << id;
    EXPECT_EQ(json::dumpCompact(grid.toJson()), before) << id;
  }
}

TEST_F(TreeOperations, RemovingOneOfTwoLetsTheOtherTakeTheParentsPlace) {
  EXPECT_TRUE(columns.removeZone("left"));
  // The remaining zone gives up its own weight 1 for the root's 4.
  EXPECT_EQ(shape(*columns.root), "rightz4[b]");

  EXPECT_TRUE(grid.removeZone("tr"));
  // The lone child takes the row's place and weight; it is never merged into the column.
  EXPECT_EQ(shape(*grid.root), "gcolumn1(tlz2[a] botrow1(blz1[c,a] brz1[]))");
  // The column is now left with one child, so the row "bot" moves up and becomes the root; the
  // survivor may be a split as well as a zone.
  EXPECT_TRUE(grid.removeZone("tl"));
  EXPECT_EQ(shape(*grid.root), "botrow1(blz1[c,a] brz1[])");
}

TEST_F(TreeOperations, RemovingOneOfThreeKeepsTheOtherWeights) {
  // Cutting "right" along the row gives the three children this test needs, weighing 2, 0.5 and
  // 0.5.
  ASSERT_TRUE(columns.splitZone("right", SplitAxis::row));
  EXPECT_EQ(shape(*columns.root), "rrow4(leftz2[a] rightz0.5[b] *z0.5[])");
  EXPECT_TRUE(columns.removeZone("left"));
  // Two children remain, so the split stays. Their weights are not scaled up to fill the freed 2,
  // since only the ratio between them counts.
  EXPECT_EQ(shape(*columns.root), "rrow4(rightz0.5[b] *z0.5[])");
}

TEST_F(TreeOperations, RemovingTheRootASplitOrAnUnknownIdRemovesNothing) {
  // The root has no sibling that could take its place, so removing it would leave no tree.
  EXPECT_FALSE(single.removeZone("only"));
  EXPECT_EQ(shape(*single.root), "onlyz3[]");
  const std::string before = json::dumpCompact(grid.toJson());
  for (const char* id : {"top", "g", "nope"}) {
    EXPECT_FALSE(grid.removeZone(id)) << id;
    EXPECT_EQ(json::dumpCompact(grid.toJson()), before) << id;
  }
}

TEST_F(TreeOperations, CopyKeepsSettingsWeightsAndAppsButNothingElse) {
  // The zone settings differ from what a new zone gets, for example stackPos 0.1 against 0.5, so a
  // setting that slipped into the copy would show.
  Layout source = readLayout(R"({"id": "src", "name": "Плитки", "display": "external", "auto": "externalConnected",
      "collapseEmpty": false, "gap": 4, "desktop": "space-2", "saveEdits": true, "edgeFollow": false,
      "unusedSince": "2026-01-15T10:20:30.000",
      "root": {"type": "split", "id": "s", "axis": "column", "weight": 2, "children": [
        {"id": "z1", "apps": ["a", "b"], "weight": 3, "stack": false, "stackSide": "left", "stackPos": 0.1,
         "stackIn": true, "places": {"a": [0, 0, 0.5, 1]}, "titles": {"a": "notes"}},
        {"id": "z2"}]}})");
  source.pins["1:2"] = "z1";
  // If this were already false, the later check that the copy has no automatic name would prove
  // nothing.
  ASSERT_TRUE(source.autoName);
  const std::string sourceJson = json::dumpCompact(source.toJson());

  const Layout copy = source.copy("Copy");
  EXPECT_EQ(json::dumpCompact(source.toJson()), sourceJson);
  EXPECT_NE(copy.id, source.id);
  EXPECT_EQ(copy.name, "Copy");
  EXPECT_FALSE(copy.autoName);
  EXPECT_FALSE(copy.unusedSince.has_value());
  EXPECT_TRUE(copy.pins.empty());
  EXPECT_EQ(copy.display, DisplayTarget::external);
  EXPECT_EQ(copy.autoApply, AutoApply::externalConnected);
  EXPECT_FALSE(copy.collapseEmpty);
  EXPECT_EQ(copy.gap, 4.0);
  EXPECT_EQ(copy.desktop, "space-2");
  EXPECT_TRUE(copy.saveEdits);
  EXPECT_FALSE(copy.edgeFollow);
  // Ids are left out because the copy makes new ones. The weights 2 and 3 and the application
  // order have to come through unchanged.
  EXPECT_EQ(shape(*copy.root, false), "column2(z3[a,b] z1[])");
  EXPECT_NE(copy.root->id, "s");
  // Nodes are reached through pointers, so this zone can be changed further down although the copy
  // itself is const.
  const ZonePtr first = copy.zones()[0];
  EXPECT_NE(first->id, "z1");
  EXPECT_TRUE(first->stack);
  EXPECT_EQ(first->stackSide, StackSide::automatic);
  EXPECT_EQ(first->stackPosition, 0.5);
  EXPECT_FALSE(first->stackInside);
  EXPECT_TRUE(first->places.empty());
  EXPECT_TRUE(first->titles.empty());
  // The copy is a tree of its own.
  first->apps.push_back("c");
  EXPECT_EQ(source.zones()[0]->apps, (std::vector<std::string>{"a", "b"}));
}

TEST(LayoutTemplates, BuildTheirTreesInZoneOrder) {
  struct Case {
    LayoutTemplate which;
    const char* shape;
  } cases[] = {
      {LayoutTemplate::single, "z1[]"},
      {LayoutTemplate::twoColumns, "row1(z1[] z1[])"},
      {LayoutTemplate::threeColumns, "row1(z1[] z1[] z1[])"},
      {LayoutTemplate::wideCenter, "row1(z1[] z2[] z1[])"},
      {LayoutTemplate::mainAndStack, "row1(z2[] column1(z1[] z1[]))"},
      {LayoutTemplate::grid, "column1(row1(z1[] z1[]) row1(z1[] z1[]))"},
  };
  // The shapes are printed without ids, which differ from one build to the next.
  for (const auto& c : cases) EXPECT_EQ(shape(*build(c.which), false), c.shape) << static_cast<int>(c.which);
}

// Groups go to zones one by one in zone order. Any left over are appended to the last zone,
// skipping applications that zone already has: {"a"}, {"b"}, {"c", "a"} on two columns gives [a]
// and [b,c,a]. Only the last zone's own list is checked, so "a" may stand in both.
TEST(LayoutTemplates, GroupsFillTheZonesAndTheRestGoesToTheLastZone) {
  using Groups = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    LayoutTemplate which;
    Groups groups;
    const char* shape;
  } cases[] = {
      {"fewer groups than zones", LayoutTemplate::grid, {{"a"}, {"b", "c"}},
       "column1(row1(z1[a] z1[b,c]) row1(z1[] z1[]))"},
      {"rest appended to the last zone", LayoutTemplate::twoColumns, {{"a"}, {"b"}, {"c", "a"}}, "row1(z1[a] z1[b,c,a])"},
      {"rest already in the last zone", LayoutTemplate::twoColumns, {{"a"}, {"b", "c"}, {"c", "b"}}, "row1(z1[a] z1[b,c])"},
      {"repeats inside the rest added once", LayoutTemplate::single, {{"a"}, {"b", "b"}, {"b", "a"}}, "z1[a,b]"},
      {"last zone in zone order", LayoutTemplate::mainAndStack, {{"m"}, {"x"}, {"y"}, {"z"}},
       "row1(z2[m] column1(z1[x] z1[y,z]))"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(*build(c.which, c.groups), false), c.shape) << c.name;
}

TEST(LayoutTemplates, EveryBuildMakesNewIds) {
  const NodePtr a = build(LayoutTemplate::twoColumns);
  const NodePtr b = build(LayoutTemplate::twoColumns);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(a->asSplit()->children[0]->id, a->asSplit()->children[1]->id);
}

// Separators need spaces around them, so "Draft-2" stays whole. Pieces naming the application,
// whatever their case, and pieces of mere numbers, sizes or times are passed over, and the last
// one left wins: "project – main.cpp – Code" gives "main.cpp". If none is left, the whole trimmed
// title comes back, as for "1 - 2".
TEST(WindowTitlePiece, KeepsTheTellingPiece) {
  struct Case {
    const char* title;
    const char* app;
    const char* piece;
  } cases[] = {
      {"Report.pdf \u2014 Viewer", "Viewer", "Report.pdf"},
      {"Inbox - 42 - Mail", "Mail", "Inbox"},
      {"", "Mail", ""},
      {"Draft-2 notes", "Notes", "Draft-2 notes"},
      {"  1920 \u00D7 1080 \u2013 12:30  ", "Player", "1920 \u00D7 1080 \u2013 12:30"},
      {"Mail", "Mail", "Mail"},
      {"project \u2013 main.cpp \u2013 Code", "code", "main.cpp"},
      {"Docs \u2014 Google Chrome", "Chrome", "Docs"},
      {"ПОЧТА \u2014 Входящие", "почта", "Входящие"},
      {"Only \u2014 ", "", "Only"},
      {"a \u2014 b", "", "b"},
      {"1 - 2", "x", "1 - 2"},
      {"Shell \u2014 80x24", "Terminal", "Shell"},
  };
  for (const auto& c : cases) EXPECT_EQ(windowTitlePiece(c.title, c.app), c.piece) << c.title;
}

TEST(WindowTitlePiece, IllFormedTitlesComeBackRepaired) {
  // The bytes FF and C0 never occur in well-formed UTF-8. Each comes back as one replacement
  // character, and the title is still divided at its dash.
  EXPECT_EQ(windowTitlePiece("Doc\xFF \u2014 App", "App"), "Doc\uFFFD");
  EXPECT_EQ(windowTitlePiece("\xC0", "App"), "\uFFFD");
}

TEST(WindowPlaceOf, MeasuresTheFrameInZoneFractions) {
  const Bounds zone(100, 50, 400, 200);
  EXPECT_EQ(WindowPlace::of(zone, zone), WindowPlace(0, 0, 1, 1));
  // The fractions are left, top, right and bottom edges, not sizes: (200 - 100) / 400 = 0.25 on
  // the left and (400 - 100) / 400 = 0.75 on the right.
  EXPECT_EQ(WindowPlace::of(Bounds(200, 100, 200, 50), zone), WindowPlace(0.25, 0.25, 0.75, 0.5));
  // A frame reaching past the zone is not clamped: its left edge gives (0 - 100) / 400 = -0.25 and
  // its right edge 1.25.
  EXPECT_EQ(WindowPlace::of(Bounds(0, 50, 600, 200), zone), WindowPlace(-0.25, 0, 1.25, 1));
  // applyTo is the way back: x = 100 + 0.25 * 400 = 200 and width = (0.75 - 0.25) * 400 = 200.
  EXPECT_EQ(WindowPlace(0.25, 0.25, 0.75, 0.5).applyTo(zone), Bounds(200, 100, 200, 50));
}

TEST(WindowPlaceOf, AZoneWithoutAreaGivesNoPlace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Bounds frame;
    Bounds zone;
  } cases[] = {
      {"zero width", Bounds(0, 0, 10, 10), Bounds(0, 0, 0, 100)},
      {"zero height", Bounds(0, 0, 10, 10), Bounds(0, 0, 100, 0)},
      {"not a number", Bounds(nan, 0, 10, 10), Bounds(0, 0, 100, 100)},
  };
  // Dividing by a zero side, or starting from a NaN edge, would give fractions that are no
  // numbers, so the result is an empty optional.
  for (const auto& c : cases) EXPECT_FALSE(WindowPlace::of(c.frame, c.zone).has_value()) << c.name;
}

}  // namespace
}  // namespace mosaro
