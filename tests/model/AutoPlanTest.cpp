/*
 * Checks how planAuto turns applications, with their shares, window centres and size limits, into
 * a tree of zones and splits for one screen area. Most tests are tables: each row is planned, and
 * the tree is written as text by shape() and compared with the expected text, while weights are
 * compared as numbers or only checked to be finite. The steps beneath the planner are tested on
 * their own too: autoShares turns usage scores into shares, autoplan::share divides a length, and
 * autoplan::column fills one column.
 */
#include "model/AutoPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TilingFixtures.h"
#include "common/Concat.h"
#include "model/SplitNode.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Bounds kDesk(0, 0, 1920, 1080);

// An application with one window centred at (cx, cy).
AutoApp app(const std::string& bundle, double share, double cx = 960, double cy = 540, MinSize min = {},
            MaxSize max = {}, int windows = 1) {
  // The frame is always 400 by 300 around the given centre, so tests place an application by its
  // centre alone. A limit of 0 sets no bound in that direction.
  return AutoApp{bundle, Bounds(cx - 200, cy - 150, 400, 300), windows, min, max, share};
}

// Zones as their apps joined by "+", splits as axis(children).
std::string shape(const LayoutNode& node) {
  // A node is either a zone or a split, so once asZone() gives null, asSplit() can be
  // dereferenced. Applications keep their order within a zone, but weights are left out: two trees
  // of the same shape with different sizes give the same text.
  if (const ZoneNode* zone = node.asZone()) {
    std::string out;
    for (std::size_t i = 0; i < zone->apps.size(); ++i) out += text::concat(i ? "+" : "", zone->apps[i]);
    return out.empty() ? "-" : out;
  }
  const SplitNode& split = *node.asSplit();
  std::string out = std::string(name(split.axis)) + "(";
  for (std::size_t i = 0; i < split.children.size(); ++i) out += text::concat(i ? " " : "", shape(*split.children[i]));
  return out + ")";
}

bool allWeightsFinite(const LayoutNode& node) {
  // isfinite refuses infinities as well as NaN, so a division by zero anywhere in the tree shows
  // up here.
  if (!std::isfinite(node.weight)) return false;
  if (const ZoneNode* zone = node.asZone()) {
    for (const auto& [bundle, place] : zone->places) {
      if (!std::isfinite(place.left) || !std::isfinite(place.right)) return false;
    }
    return true;
  }
  for (const NodePtr& child : node.asSplit()->children) {
    if (!allWeightsFinite(*child)) return false;
  }
  return true;
}

TEST(PlanAuto, OneOrNoApplication) {
  const NodePtr none = planAuto({}, kDesk, true, 8);
  EXPECT_EQ(shape(*none), "-");
  EXPECT_TRUE(none->asZone()->stackInside);

  const NodePtr one = planAuto({app("a", 1)}, Bounds(0, 0, 1440, 875), false, 8);
  EXPECT_EQ(shape(*one), "a");
  // No place is stored on a screen of ordinary width: the single window simply has the zone. Only
  // the wide screen of the next test gets one.
  EXPECT_TRUE(one->asZone()->places.empty());
}

TEST(PlanAuto, OneApplicationOnAWideScreenIsCentred) {
  const Bounds wide(0, 0, 3440, 1415);  // 3424 inside the gap
  struct Row {
    const char* name;
    MinSize min;
    MaxSize max;
    double width;
  };
  const Row rows[] = {
      {"two thirds of the width", {}, {}, 3424.0 * 2 / 3},
      {"its minimum when larger", {3000, 0}, {}, 3000},
      {"its maximum when smaller", {}, {1800, 0}, 1800},
      {"never wider than the screen", {5000, 0}, {}, 3424},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NodePtr node = planAuto({app("a", 1, 960, 540, row.min, row.max)}, wide, false, 8);
    const WindowPlace* place = node->asZone()->places.find("a");
    ASSERT_NE(place, nullptr);
    // A place holds fractions of the inner width, equal on both sides. Two thirds of 3424 leave a
    // margin of 1/6, so left is 1/6 and right 5/6; a maximum of 1800 leaves 1624 / 2 / 3424, about
    // 0.237; a minimum of 5000 is cut to 3424 and leaves 0.
    const double margin = (3424 - row.width) / 2 / 3424;
    EXPECT_NEAR(place->left, margin, 1e-9);
    EXPECT_NEAR(place->right, 1 - margin, 1e-9);
    EXPECT_EQ(place->top, 0);
    EXPECT_EQ(place->bottom, 1);
  }
}

TEST(PlanAuto, TheWorkedExampleOfThreeApplications) {
  // A left of the centre, B above C right of it; nothing is stacked, so two columns are enough.
  const NodePtr node = planAuto({app("C", 0.2, 1500, 700), app("A", 1, 500, 540), app("B", 0.5, 1500, 400)}, kDesk,
                                false, 8);
  ASSERT_EQ(shape(*node), "row(A column(B C))");
  const SplitNode& root = *node->asSplit();
  // The width to divide is 1920 less two outer gaps and one between the columns, 1920 - 24 = 1896.
  // An application weighs 1 plus its share, so A weighs 2. The right column counts with B's 1.5,
  // not with the sum of B and C, which gives 2 of 3.5 to A.
  EXPECT_NEAR(root.children[0]->weight, 1896 * 2 / 3.5, 0.01);  // about 1083.43
  EXPECT_NEAR(root.children[1]->weight, 1896 * 1.5 / 3.5, 0.01);  // about 812.57
  const SplitNode& right = *root.children[1]->asSplit();
  // Inside the column both weights count: 1.5 for B and 1.2 for C, over a height of 1080 - 24 =
  // 1056.
  EXPECT_NEAR(right.children[0]->weight, 1056 * 1.5 / 2.7, 0.01);  // about 586.67
  EXPECT_NEAR(right.children[1]->weight, 1056 * 1.2 / 2.7, 0.01);  // about 469.33
}

TEST(PlanAuto, PlansForTwoThreeAndManyApplications) {
  const Bounds wide(0, 0, 3440, 1415);
  struct Row {
    const char* name;
    std::vector<AutoApp> apps;
    Bounds area;
    bool stackInside;
    const char* expected;
  };
  // With four on the wide screen, b, c and d all lie right of the centre, but a side takes two of
  // the three, so d, with the lowest share, goes left. A minimum height of 1100 exceeds the 1064
  // inside the gap, so no zone fits and all share one. Of the six, two columns would need 2000 of
  // 1896 and two rows 1800 of 1056; behind a, the centres 100, 200, 300, 700 and 900 give c, f, d,
  // e, b.
  const Row rows[] = {
      {"two on a wide screen: the first stays left when centred", {app("b", 0.5, 1720), app("a", 1, 1720)}, wide,
       false, "row(a b)"},
      {"two on a wide screen: the first goes right when right of the centre", {app("b", 0.5, 1720), app("a", 1, 2500)},
       wide, false, "row(b a)"},
      {"equal shares go by bundle id", {app("y", 0, 100), app("x", 0, 100)}, kDesk, false, "row(x y)"},
      {"three on a wide screen: the first in the middle column",
       {app("a", 1, 1720), app("b", 0.5, 3000), app("c", 0.2, 300)}, wide, false, "row(c a b)"},
      {"a side takes at most half of the rest",
       {app("a", 1, 1720), app("b", 0.9, 3000), app("c", 0.8, 3000), app("d", 0.7, 3000)}, wide, false,
       "row(d a column(b c))"},
      {"too tall for any zone: one zone of all in share order",
       {app("c", 0.2, 100, 100, {0, 1100}), app("a", 1, 100, 100, {0, 1100}), app("b", 0.5, 100, 100, {0, 1100})},
       kDesk, false, "a+b+c"},
      {"six that fit nowhere side by side stack: the first, then the rest top to bottom",
       {app("a", 1, 960, 500, {1000, 900}), app("b", 0.9, 960, 900, {1000, 900}), app("c", 0.8, 960, 100, {1000, 900}),
        app("d", 0.7, 960, 300, {1000, 900}), app("e", 0.6, 960, 700, {1000, 900}), app("f", 0.5, 960, 200, {1000, 900})},
       kDesk, false, "a+c+f+d+e+b"},
      // Four do not fit one column 1064 high, so three columns stack one (e with its nearest head, d);
      // two columns would stack four and one column five.
      {"eight: the plan that stacks fewest",
       {app("a", 1, 960), app("b", 0.9, 1500, 100), app("c", 0.8, 1500, 400), app("d", 0.7, 1500, 700),
        app("e", 0.6, 1500, 1000), app("f", 0.5, 300, 200), app("g", 0.4, 300, 600), app("h", 0.3, 300, 1000)},
       kDesk, false, "row(column(f g h) a column(b c d+e))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NodePtr node = planAuto(row.apps, row.area, row.stackInside, 8);
    EXPECT_EQ(shape(*node), row.expected);
    EXPECT_TRUE(allWeightsFinite(*node));
  }
}

TEST(PlanAuto, UsageDecidesWhoGetsTheMiddle) {
  const Bounds wide(0, 0, 3440, 1415);
  const std::vector<std::string> bundles = {"mail", "editor", "chat"};
  const auto planWith = [&](const OrderedMap<double>* scores) {
    const AutoShares shares = autoShares(bundles, "mail", scores);
    std::vector<AutoApp> apps = {app("mail", 0, 300), app("editor", 0, 1720), app("chat", 0, 3000)};
    // Every bundle planned was also passed to autoShares, so find() has an entry to return for
    // each.
    for (AutoApp& a : apps) a.share = *shares.shares.find(a.bundle);
    return shape(*planAuto(apps, wide, false, 8));
  };
  // Without scores mail has 1 and the others 0, so mail takes the middle. Chat comes before editor
  // by bundle id and goes right, where its window is; that side is then full, and editor goes left
  // although it was centred.
  EXPECT_EQ(planWith(nullptr), "row(editor mail chat)");
  const OrderedMap<double> scores = {{"mail", 100}, {"editor", 5000}, {"chat", 2000}};
  // Editor scores highest and takes the middle with share 1. Chat gets 2000 / 5000 = 0.4 and mail
  // 100 / 5000 = 0.02, and each goes to the side its window is on.
  EXPECT_EQ(planWith(&scores), "row(mail editor chat)");
}

TEST(AutoShares, GiveTheMainApplicationOneAndTheRestTheirUsage) {
  struct Row {
    const char* name;
    OrderedMap<double> scores;
    bool counted;
    const char* main;
    bool byUsage;
    std::vector<double> shares;  // of a, b, c
  };
  // A share is the score divided by the best score. The given main application keeps its place at
  // 90 of 100 but loses it at 80. Only the main one may have 1: when a stays main with 90, b would
  // reach 100 / 100 and is held at 0.99, so that sorting by share still puts a first. An empty
  // score map gives the same result as a null one.
  const Row rows[] = {
      {"usage not counted", {}, false, "a", false, {1, 0, 0}},
      {"nobody used yet", {}, true, "a", false, {1, 0, 0}},
      {"the main one used enough keeps its place", {{"a", 90}, {"b", 100}, {"c", 50}}, true, "a", true, {1, 0.99, 0.5}},
      {"one used markedly more takes the main place", {{"a", 80}, {"b", 100}, {"c", 50}}, true, "b", true,
       {0.8, 1, 0.5}},
      {"equal top scores go to the earlier bundle id", {{"c", 100}, {"b", 100}}, true, "b", true, {0, 1, 0.99}},
      {"scores that are no numbers count as none", {{"a", kNaN}, {"b", -3}, {"c", 10}}, true, "c", true, {0, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AutoShares result = autoShares({"a", "b", "c"}, "a", row.counted ? &row.scores : nullptr);
    EXPECT_EQ(result.main, row.main);
    EXPECT_EQ(result.byUsage, row.byUsage);
    std::vector<double> shares;
    // The shares are read in the map's own order, which has to be that of the bundles passed in,
    // because the expected values are written as a, b, c.
    for (const auto& [bundle, share] : result.shares) shares.push_back(share);
    EXPECT_EQ(shares, row.shares);
  }
}

TEST(AutoPlanShare, DividesALengthWithinMinimumsAndMaximums) {
  using Lengths = std::optional<std::vector<double>>;
  struct Row {
    const char* name;
    std::vector<double> weights;
    std::vector<double> minimums;
    std::vector<double> maximums;
    double length;
    Lengths expected;
  };
  // An item whose proportional part breaks a limit is fixed at that limit, and the others divide
  // what is left. With weights 1, 1, 2 the first would get 25 of 100; its maximum holds it at 10,
  // and the remaining 90 go 1 to 2 as 30 and 60. Minimums of 50.25 add up to 100.5 and are still
  // accepted, and returned unshrunk; 50.5 twice makes 101 and gives no result. A maximum of 0
  // means none. Maximums of 10 and 20 leave 70 of the length unused.
  const Row rows[] = {
      {"by weight", {1, 3}, {0, 0}, {0, 0}, 100, std::vector<double>{25, 75}},
      {"a minimum is kept and the rest shared", {1, 3}, {40, 0}, {0, 0}, 100, std::vector<double>{40, 60}},
      {"a maximum is kept and the rest shared", {1, 1, 2}, {0, 0, 0}, {10, 0, 0}, 100,
       std::vector<double>{10, 30, 60}},
      {"minimums within half a point over the length", {1, 1}, {50.25, 50.25}, {0, 0}, 100,
       std::vector<double>{50.25, 50.25}},
      {"minimums beyond that", {1, 1}, {50.5, 50.5}, {0, 0}, 100, std::nullopt},
      {"every item at its maximum falls short", {1, 1}, {0, 0}, {10, 20}, 100, std::vector<double>{10, 20}},
      {"a maximum below the minimum gives the minimum", {1, 1}, {30, 0}, {20, 0}, 200, std::vector<double>{30, 170}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(autoplan::share(row.weights, row.minimums, row.maximums, row.length), row.expected);
  }
}

TEST(AutoPlanColumn, TriesOneZoneFewerAtATime) {
  // Three applications that need 320 each in a column 700 high: two zones fit, three do not. The lowest
  // share (c, centre 650) joins the head nearest to it (b at 900, not a at 100).
  const std::vector<AutoApp> apps = {app("a", 1, 0, 100), app("b", 0.5, 0, 900), app("c", 0.2, 0, 650)};
  // Two zones need 2 * 320 + 8 = 648 of the 700, three need 3 * 320 + 16 = 976. From c's centre at
  // 650, b is 250 away and a 550.
  const auto plan = autoplan::column(apps, false, 500, 700, 8);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(shape(*plan->node), "column(a b+c)");
  // Counts the applications that had to join another's zone, here only c.
  EXPECT_EQ(plan->stacked, 1);
  // The column's own weight is the width it was given, so it can stand directly as a child of a
  // row.
  EXPECT_EQ(plan->node->weight, 500);
}

TEST(AutoPlanColumn, AnOutsideStackBarNeedsFortyPoints) {
  // One application with two windows stacks; 500 + 40 does not fit 520, a bar inside does.
  const std::vector<AutoApp> apps = {app("a", 1, 0, 100, {0, 500}, {}, 2)};
  // With a single application there is no smaller number of zones to fall back on, so a failed fit
  // means no plan at all.
  EXPECT_FALSE(autoplan::column(apps, false, 500, 520, 8).has_value());
  EXPECT_TRUE(autoplan::column(apps, true, 500, 520, 8).has_value());
  // A single window of a single application does not stack.
  const std::vector<AutoApp> single = {app("a", 1, 0, 100, {0, 500})};
  EXPECT_TRUE(autoplan::column(single, false, 500, 520, 8).has_value());
}

TEST(PlanAuto, ValuesThatAreNoNumbersNeverReachAWeight) {
  struct Row {
    const char* name;
    std::vector<AutoApp> apps;
    Bounds area;
    double gap;
  };
  AutoApp lost = app("lost", kNaN);
  // Only the left edge is NaN, on top of the NaN share. NaN compares false with everything, so an
  // application like this, placed between two ordinary ones, tests the sorting as well as the
  // arithmetic.
  lost.frame = Bounds(kNaN, 0, 400, 300);
  // In the last row two gaps of 8 use up the whole width of 16. Centring works in fractions of the
  // inner width, so it would divide 0 by 0 there; the result would land in the zone's places,
  // which is why allWeightsFinite reads those too.
  const Row rows[] = {
      {"a share and a frame", {app("a", 1), lost, app("b", 0.5, 1500)}, kDesk, 8},
      {"the gap", {app("a", 1), app("b", 0.5)}, kDesk, kNaN},
      {"the area", {app("a", 1), app("b", 0.5)}, Bounds(0, kNaN, 1920, 1080), 8},
      {"minimums and maximums", {app("a", 1, 500, 540, {kNaN, kNaN}, {kNaN, kNaN}), app("b", 0.5)}, kDesk, 8},
      {"one application on a wide screen with no width", {app("a", 1)}, Bounds(0, 0, 16, 0), 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NodePtr node = planAuto(row.apps, row.area, false, row.gap);
    EXPECT_TRUE(allWeightsFinite(*node));
  }
}

}  // namespace
}  // namespace mosaro
