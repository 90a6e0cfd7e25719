#include <gtest/gtest.h>

#include <algorithm>

#include "Scenario.h"
#include "json/Reader.h"

namespace mosaro::testing {
namespace {

Json report(std::int64_t wid, const Bounds& target, const Bounds& frame) {
  return {{"pid", wid}, {"wid", wid}, {"target", target.toJson()}, {"frame", frame.toJson()}};
}

// One screen; a terminal window (wid 1) the tests report on by hand.
class Placement : public ::testing::Test {
 protected:
  Placement() {
    s.oneScreen();
    s.world.windows.push_back(s.window(1, 1, "org.term", Bounds(0, 0, 800, 600)));
    s.start();
  }

  // A `placed` report for window 1: asked for `asked` wide, took `took`.
  void placedWidth(double asked, double took) {
    s.raise({{"type", "placed"}, {"windows", {report(1, Bounds(0, 0, asked, 600), Bounds(0, 0, took, 600))}}});
  }

  std::size_t samples() { return s.c().sizeSamples["org.term"][SplitAxis::row].size(); }
  std::optional<SizeStep> widthStep() { return s.c().stepAlong("org.term", SplitAxis::row); }

  Scenario s;
};

TEST_F(Placement, OnlyMissesBetweenHalfAPointAndTwentyPointsAreSizeObservations) {
  struct Case {
    double miss;
    bool noted;
  };
  const Case cases[] = {{0.5, false}, {0.6, true}, {20, true}, {20.5, false}, {-3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.miss);
    const std::size_t before = samples();
    placedWidth(700, 700 + c.miss);
    EXPECT_EQ(samples(), before + (c.noted ? 1 : 0));
  }
  EXPECT_TRUE(s.c().placedReports.contains("1:1"));
}

TEST_F(Placement, ThreeSizesInCellsTeachAStepAndASizeOffTheCellsForgetsIt) {
  placedWidth(800, 803);
  placedWidth(812, 810);
  EXPECT_FALSE(widthStep());
  placedWidth(820, 817);
  ASSERT_TRUE(widthStep());
  EXPECT_EQ(*widthStep(), SizeStep(7, 5)) << "803 mod 7";
  EXPECT_EQ(s.logLines("Mosaro: org.term width steps: ").back(), "Mosaro: org.term width steps: SizeStep(7.0, 5.0)");
  s.advance(400ms);
  EXPECT_EQ(s.readJson("config.json")["steps"]["org.term"]["w"], Json({7.0, 5.0}));

  placedWidth(815, 812);
  EXPECT_FALSE(widthStep()) << "812 is no cell of the step";
  EXPECT_EQ(samples(), 1u) << "learning starts again from this size";
}

TEST_F(Placement, AMissTheStepCannotExplainTeachesNothingAndOnlyTheLastSixSamplesCount) {
  placedWidth(798.5, 803);  // 4.5 points off
  placedWidth(812, 810);
  placedWidth(820, 817);
  EXPECT_FALSE(widthStep());
  for (int i = 0; i < 7; ++i) placedWidth(1000 + i * 10, 1001 + i * 10);
  EXPECT_EQ(samples(), MosaroController::kSizeSamples);
}

// A miss that may have had a passing reason counts as lasting only once the window missed the same
// target again; one a step or the application's largest size explains is lasting at once.
TEST_F(Placement, AMissIsLastingOnlyWhenTheWindowAnsweredOrMissedTheSameTargetAgain) {
  struct Case {
    const char* name;
    Bounds frame;        // taken when asked for 0,0 800×600
    bool settled;        // the window manager had answered when the frame was read
    int reportsToLast;   // reports in a row before the miss is lasting; 0: never
  };
  const Case cases[] = {
      {"took it", Bounds(0.5, 0, 800.5, 600), true, 0},
      {"at its place, in cells of a step", Bounds(0, 0, 803, 600), true, 1},
      {"centred at the largest size of its application", Bounds(50, 50, 700, 500), true, 1},
      {"centred, smaller than its largest size", Bounds(100, 100, 600, 400), true, MosaroController::kLastingMisses},
      {"at its place, far wider: a minimum holds it", Bounds(0, 0, 900, 700), true, 1},
      {"at its place, far narrower", Bounds(0, 0, 500, 600), true, MosaroController::kLastingMisses},
      {"still where it was", Bounds(300, 200, 400, 300), true, MosaroController::kLastingMisses},
      {"at its place, read before the window manager answered", Bounds(0, 0, 803, 600), false,
       MosaroController::kUnansweredMisses},
      {"still where it was, read before the window manager answered", Bounds(300, 200, 400, 300), false,
       MosaroController::kUnansweredMisses},
  };
  s.c().config.maxSizes.set("org.term", MaxSize(700, 500));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.c().placedReports.clear();
    const Bounds target(0, 0, 800, 600);
    Json entry = report(1, target, c.frame);
    if (!c.settled) entry["settled"] = false;
    const int reports = c.reportsToLast == 0 ? MosaroController::kLastingMisses + 1 : c.reportsToLast;
    for (int i = 1; i <= reports; ++i) {
      s.raise({{"type", "placed"}, {"windows", {entry}}});
      EXPECT_EQ(s.c().placedReports.at("1:1").lasting, i == c.reportsToLast) << "report " << i;
    }
  }
  // A different target starts the count again.
  s.c().placedReports.clear();
  s.raise({{"type", "placed"}, {"windows", {report(1, Bounds(0, 0, 800, 600), Bounds(300, 200, 400, 300))}}});
  s.raise({{"type", "placed"}, {"windows", {report(1, Bounds(0, 0, 810, 600), Bounds(300, 200, 400, 300))}}});
  EXPECT_EQ(s.c().placedReports.at("1:1").misses, 1);
}

TEST_F(Placement, TheProbesGrowthsSetOrClearTheStepsAndAMalformedProbeChangesNothing) {
  placedWidth(800, 803);
  s.raise({{"type", "stepped"}, {"pid", 1}, {"wid", 1}, {"min", {406, 200}}, {"grow", {{21, 20}, {28, 27}}}});
  ASSERT_TRUE(widthStep());
  EXPECT_EQ(widthStep()->step, 7);
  EXPECT_FALSE(s.c().stepAlong("org.term", SplitAxis::column)) << "the height grew as asked";
  EXPECT_EQ(samples(), 0u);

  for (const Json& bad : {Json{{"type", "stepped"}, {"pid", 1}, {"wid", 1}, {"min", {406}}, {"grow", {{0, 20}, {0, 27}}}},
                          Json{{"type", "stepped"}, {"pid", 1}, {"wid", 1}, {"min", {406, 200}}, {"grow", {{20, 20}}}},
                          Json{{"type", "stepped"}, {"pid", 9}, {"wid", 9}, {"min", {406, 200}}, {"grow", {{0, 20}, {0, 27}}}}}) {
    s.raise(bad);
    EXPECT_EQ(widthStep()->step, 7) << bad.dump();
  }
}

TEST_F(Placement, LearnedMinimumsOnlyGrowAndWindowsSeenSmallerLowerThem) {
  struct Case {
    const char* name;
    std::optional<MinSize> stored;
    MinSize learned;
    MinSize expected;
    bool notifies;
  };
  const Case cases[] = {
      {"a zero leaves that axis", MinSize(600, 400), MinSize(0, 500), MinSize(600, 500), true},
      {"nothing larger", MinSize(600, 400), MinSize(500, 300), MinSize(600, 400), false},
      {"first minimum", std::nullopt, MinSize(0, 500), MinSize(0, 500), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.c().config.minSizes.clear();
    if (c.stored) s.c().config.minSizes.set("org.app", *c.stored);
    const auto before = s.c().notifications();
    s.raise({{"type", "minsize"}, {"bundle", "org.app"}, {"w", c.learned.w}, {"h", c.learned.h}});
    EXPECT_EQ(*s.c().config.minSizes.find("org.app"), c.expected);
    EXPECT_EQ(s.c().notifications() > before, c.notifies);
  }

  s.c().config.minSizes.set("org.term", MinSize(600, 400));
  s.world.window(1)->frame = Bounds(0, 0, 598, 500);
  s.raise({{"type", "windows"}, {"bundle", "org.term"}});
  EXPECT_EQ(*s.c().config.minSizes.find("org.term"), MinSize(600, 400)) << "within 2 points";
  s.world.window(1)->frame = Bounds(0, 0, 597.9, 397);
  s.raise({{"type", "windows"}, {"bundle", "org.term"}});
  EXPECT_EQ(*s.c().config.minSizes.find("org.term"), MinSize(597.9, 397));
}

TEST_F(Placement, AQuickActionWhoseWindowKeptItsSizeIsToldOncePerApplication) {
  s.c().quickMoveKey = "1:1";
  placedWidth(700, 725);
  EXPECT_FALSE(s.c().quickMoveKey);
  ASSERT_TRUE(s.world.shownToasts.contains("keepsSize"));
  EXPECT_EQ(s.world.shownToasts["keepsSize"]["icon"], "resize");
  s.advance(6s);
  EXPECT_FALSE(s.world.shownToasts.contains("keepsSize")) << "it times out after 6 s";
  s.c().quickMoveKey = "1:1";
  placedWidth(700, 725);
  const auto told = s.world.callsOf("mosaro_show_toast");
  EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const JournalEntry& e) { return e.json(0)["id"] == "keepsSize"; }), 1);

  s.c().quickMoveKey = "5:5";
  placedWidth(700, 725);
  EXPECT_EQ(s.c().quickMoveKey, "5:5") << "a batch without the window leaves it for a later one";
}

// A window in a 700-point zone that stays 712 points wide.
class ZoneGrowth : public ::testing::Test {
 protected:
  ZoneGrowth() {
    s.oneScreen();
    s.world.screens[0].frame = s.world.screens[0].visible = Bounds(0, 0, 1400, 900);
    s.world.behaviours["org.wide"].min = MinSize(712, 0);
    s.world.windows = {s.window(1, 1, "org.wide", Bounds(0, 0, 100, 100)), s.window(2, 2, "org.notes", Bounds(0, 0, 100, 100))};
    s.writeFile("config.json", Scenario::configText({Scenario::preset("P", "P", {{"org.wide"}, {"org.notes"}},
                                                                      {{"gap", 0.0}, {"collapseEmpty", false}})}));
    s.start();
  }

  double zoneWidth() {
    const Layout& layout = *s.c().layoutById("P");
    return nodeRects(*layout.root, s.c().screens[0].visible, layout.gap).find("P-z1")->w;
  }

  Scenario s;
};

TEST_F(ZoneGrowth, AZoneGrowsToItsOnlyWindowAndTheScreenIsArrangedAgainWithoutGliding) {
  s.c().applyLayout("P");
  s.settle();
  EXPECT_NEAR(zoneWidth(), 712, 0.01);
  const auto batches = s.world.callsOf("mosaro_apply_moves");
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1].json(0)["animate"], false);
  EXPECT_EQ(s.world.window(2)->frame, Bounds(712, 0, 688, 900)) << "the neighbour shrank";
  s.advance(10s);
  for (const JournalEntry& later : s.world.callsOf("mosaro_apply_moves")) {
    if (later.at > batches[1].at) {
      EXPECT_TRUE(later.json(0)["moves"].empty()) << "then nothing moves";
    }
  }
  s.advance(400ms);
  EXPECT_GT(s.readJson("config.json")["layouts"][0]["root"]["children"][0]["weight"].get<double>(), 1.0);
}

TEST_F(ZoneGrowth, AZoneNarrowsToAWindowHeldSmallerWhenItsNeighbourCanTakeTheRoom) {
  s.world.behaviours["org.notes"].max = MaxSize(500, 0);
  s.c().applyLayout("P");
  s.advance(5s);
  EXPECT_NEAR(zoneWidth(), 900, 0.01);
  EXPECT_EQ(s.world.window(1)->frame, Bounds(0, 0, 900, 900));
  EXPECT_EQ(s.world.window(2)->frame, Bounds(900, 0, 500, 900));
}

// A tiling window manager keeps the window in a tile of its own, whatever it is asked: the window never
// stands in its zone, and its size there says nothing of the zone, which stays as the user made it.
TEST(ZoneGrowthHeld, AWindowTheWindowManagerHoldsInItsOwnTileLeavesThePresetAsItWas) {
  struct Case {
    const char* name;
    Bounds tile;
  };
  const Case cases[] = {{"the right half's lower tile", Bounds(710, 450, 690, 450)},
                        {"the lower half, its left edge where the zone's is", Bounds(0, 450, 1400, 450)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.screens[0].frame = s.world.screens[0].visible = Bounds(0, 0, 1400, 900);
    s.world.behaviours["org.held"].refuses = true;
    s.world.windows = {s.window(1, 1, "org.held", c.tile), s.window(2, 2, "org.notes", Bounds(0, 0, 100, 100))};
    s.writeFile("config.json", Scenario::configText({Scenario::preset("P", "P", {{"org.held"}, {"org.notes"}},
                                                                      {{"gap", 0.0}, {"collapseEmpty", false}})}));
    s.start();
    s.c().applyLayout("P");
    s.advance(10s);
    EXPECT_EQ(s.world.window(1)->frame, c.tile);
    EXPECT_EQ(s.world.window(2)->frame, Bounds(700, 0, 700, 900)) << "its neighbour keeps the other half";
    const Layout& layout = *s.c().layoutById("P");
    EXPECT_NEAR(nodeRects(*layout.root, s.c().screens[0].visible, layout.gap).find("P-z1")->w, 700, 0.01);
    const Json stored = s.readJson("config.json")["layouts"][0]["root"]["children"];
    EXPECT_EQ(stored[0].value("weight", 1.0), stored[1].value("weight", 1.0)) << "nothing stored changed";
  }
}

TEST_F(ZoneGrowth, ThreeCorrectionsInARowMakeTheFourthWaitTwoSecondsAfterTheThird) {
  s.c().applyLayout("P");
  s.settle();
  // Each report finds the zone squeezed back to 700 points while the window stays 712 wide. The windows
  // stay where they are, so the re-arranging batches report nothing that would end the series.
  const auto squeeze = [&] {
    s.c().layoutById("P")->root->asSplit()->children[0]->weight = 1;
    s.c().layoutById("P")->root->asSplit()->children[1]->weight = 1;
    s.raise({{"type", "placed"}, {"windows", {report(1, Bounds(0, 0, 700, 900), Bounds(0, 0, 712, 900))}}});
  };
  for (int count = 1; count <= 3; ++count) {
    squeeze();
    EXPECT_NEAR(zoneWidth(), 712, 0.01);
    EXPECT_EQ(s.c().zoneGrowth["P"].count, count);
  }
  squeeze();
  EXPECT_NEAR(zoneWidth(), 700, 0.01) << "the fourth waits";
  s.advance(2001ms);
  squeeze();
  EXPECT_NEAR(zoneWidth(), 712, 0.01);
}

TEST_F(ZoneGrowth, AWindowFarLargerThanItsScreenLeavesTheConfigurationWritable) {
  s.c().applyLayout("P");
  s.settle();
  const double huge = 1.7e308;
  s.raise({{"type", "placed"}, {"windows", {report(1, Bounds(0, 0, 712, 900), Bounds(-huge, 0, huge, huge))}}});
  s.raise({{"type", "placed"}, {"windows", {report(2, Bounds(0, 0, -huge, 900), Bounds(0, 0, huge, 900))}}});
  s.raise({{"type", "stepped"}, {"pid", 1}, {"wid", 1}, {"min", {huge, -huge}}, {"grow", {{huge, huge}, {-huge, huge}}}});
  s.raise({{"type", "minsize"}, {"bundle", "org.app"}, {"w", huge}, {"h", huge}});
  s.c()._save();
  s.advance(400ms);
  EXPECT_TRUE(s.logLines("Mosaro: could not save settings").empty()) << s.logLines("Mosaro: could not save settings")[0];
  EXPECT_TRUE(s.readJson("config.json").is_object());
}

// Windows that snap to cells, refuse to shrink or refuse to move settle after a few batches when left
// alone: no endless loop of moves and reports.
TEST(ArrangeLoop, StubbornWindowsSettleAfterABoundedNumberOfBatches) {
  Scenario s;
  s.oneScreen();
  s.world.behaviours["org.term"].widthStep = SizeStep(7, 5);
  s.world.behaviours["org.term"].heightStep = SizeStep(15, 4);
  s.world.behaviours["org.big"].min = MinSize(900, 700);
  s.world.behaviours["org.fixed"].refuses = true;
  s.world.windows = {s.window(1, 1, "org.term", Bounds(0, 0, 100, 100)), s.window(2, 2, "org.big", Bounds(0, 0, 100, 100)),
                     s.window(3, 3, "org.fixed", Bounds(3, 3, 333, 333)), s.window(4, 4, "org.mail", Bounds(9, 9, 99, 99))};
  s.writeFile("config.json",
              Scenario::configText({Scenario::preset("P", "P", {{"org.term"}, {"org.big"}, {"org.fixed"}, {"org.mail"}})},
                                   {{"desktopSets", {{"S1/desktop-1@S1", {{"set", "P"}, {"display", "S1"}, {"index", 1}}}}}}));
  s.start();
  // The first sync 2 s after the start, and the passes that ask the window that keeps its frame again
  // (1 s, then 2 s after a miss) for its target and for the target of each zone correction.
  s.advance(10s);
  ASSERT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  const std::size_t early = s.world.callsOf("mosaro_apply_moves").size();
  EXPECT_LE(early, 8u);
  for (int second = 0; second < 120; ++second) s.advance(1s);
  EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), early) << "nothing more moves";

  // Arranging again on purpose moves nothing.
  s.c()._queueReapply({"P"}, 0ms);
  s.advance(1ms);
  EXPECT_TRUE(s.world.callsOf("mosaro_apply_moves").back().json(0)["moves"].empty());
}

// A terminal on the left; on the right a window with a large minimum above a window of one fixed size.
// The fixed window would narrow its column, the large one's minimum stops that after two points, and the
// terminal's cells take the two points back: the seam must not go to and fro for ever.
TEST(ArrangeLoop, AFixedSizeWindowBesideATerminalLetsTheSeamRest) {
  Scenario s;
  s.oneScreen();
  s.world.screens[0].frame = s.world.screens[0].visible = Bounds(0, 0, 1920, 1080);
  s.world.behaviours["org.term"].widthStep = SizeStep(6, 0);
  s.world.behaviours["org.term"].heightStep = SizeStep(13, 3);
  s.world.behaviours["org.big"].min = MinSize(1102, 725);
  s.world.behaviours["org.fixed"].min = MinSize(402, 321);
  s.world.behaviours["org.fixed"].max = MaxSize(402, 321);
  s.world.windows = {s.window(1, 1, "org.term", Bounds(0, 0, 400, 300)), s.window(2, 2, "org.big", Bounds(0, 0, 1102, 725)),
                     s.window(3, 3, "org.fixed", Bounds(0, 0, 402, 321))};
  const auto zone = [](const std::string& id, const std::string& app) {
    return Json{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", {app}}};
  };
  const Json right = {{"type", "split"}, {"id", "right"}, {"weight", 1.0}, {"axis", "column"},
                      {"children", {zone("top", "org.big"), zone("bottom", "org.fixed")}}};
  const Json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"},
                     {"children", {zone("left", "org.term"), right}}};
  s.writeFile("config.json",
              Scenario::configText({Scenario::preset("P", "P", {{"org.term"}}, {{"root", root}, {"gap", 8.0}})},
                                   {{"minSizes", {{"org.big", {1102.0, 725.0}}}}}));
  s.start();
  s.c().applyLayout("P");
  s.advance(20s);
  const std::size_t early = s.world.callsOf("mosaro_apply_moves").size();
  for (int second = 0; second < 60; ++second) s.advance(1s);
  EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), early) << "nothing more moves";
  EXPECT_EQ(s.world.window(2)->frame.w, 1104) << "the large window has the column the terminal leaves";
}

// Terminals in every zone of a column or a row whose length no sizes of their cells add up to: one zone
// must keep a sliver its window cannot fill. Arranging again and again must leave the seams where the
// first arrange put them, not hand a step from one zone to the next each time.
TEST(ArrangeLoop, SteppedZonesSideBySideSettleAndArrangingAgainMovesNoSeam) {
  struct Case {
    const char* name;
    const char* axis;
    Bounds screen;
    int zones;
    SizeStep width;
    SizeStep height;
    double gap;
  };
  const Case cases[] = {
      {"a column of three on a 960 x 1080 monitor", "column", Bounds(960, 0, 960, 1080), 3, SizeStep(6, 0), SizeStep(13, 3), 8},
      {"a column of four, no gap", "column", Bounds(0, 0, 1440, 900), 4, SizeStep(6, 0), SizeStep(13, 3), 0},
      {"a row of three with wide cells", "row", Bounds(0, 0, 1920, 1080), 3, SizeStep(7, 5), SizeStep(15, 4), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.screens[0].frame = s.world.screens[0].visible = c.screen;
    s.world.behaviours["org.term"].widthStep = c.width;
    s.world.behaviours["org.term"].heightStep = c.height;
    Json zones = Json::array();
    for (int i = 0; i < c.zones; ++i) {
      zones.push_back({{"type", "zone"}, {"id", "z" + std::to_string(i)}, {"weight", 1.0}, {"apps", {"org.term"}}});
      s.world.windows.push_back(s.window(i + 1, i + 1, "org.term", Bounds(c.screen.x + 20 * i, 20 * i, 400, 300)));
    }
    const Json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", c.axis}, {"children", zones}};
    const Json steps = {{"org.term", {{"w", c.width.toJson()}, {"h", c.height.toJson()}}}};
    s.writeFile("config.json", Scenario::configText({Scenario::preset("P", "P", {{"org.term"}}, {{"root", root}, {"gap", c.gap}})},
                                                    {{"steps", steps}}));
    s.start();
    const auto weights = [&] {
      std::vector<double> out;
      for (const auto& child : s.c().layoutById("P")->root->asSplit()->children) out.push_back(child->weight);
      return out;
    };
    s.c().applyLayout("P");
    s.advance(10s);
    const std::vector<double> settled = weights();
    const std::size_t batches = s.world.callsOf("mosaro_apply_moves").size();
    for (int again = 1; again <= 3; ++again) {
      // Pushed about meanwhile (as by a monitor that went for a moment), so each arrange moves them all.
      for (WindowInfo& window : s.world.windows) window.frame = Bounds(c.screen.x + 40, 40, 500, 400);
      s.c().applyLayout("P");
      s.advance(10s);
      EXPECT_EQ(weights(), settled) << "arranged again " << again << " time(s)";
    }
    EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), batches + 3) << "one batch per arrange, no corrections";
  }
}

// A terminal whose window manager rounds its size down to whole cells, in a preset that gives the room
// of an empty zone to its neighbours. Each time the neighbour is minimized and restored, the terminal's
// zone narrowed to the cells its window took, as no step was learned from misses of more than half a
// cell: the terminal lost a column at every turn, for ever.
TEST(ArrangeLoop, ATerminalBesideAZoneThatComesAndGoesKeepsItsWidth) {
  Scenario s;
  s.oneScreen();
  s.world.behaviours["org.term"].widthStep = SizeStep(6, 2);
  s.world.behaviours["org.term"].heightStep = SizeStep(13, 3);
  s.world.windows = {s.window(1, 1, "org.term", Bounds(0, 0, 400, 300)), s.window(2, 2, "org.eyes", Bounds(0, 0, 300, 300)),
                     s.window(3, 3, "org.mail", Bounds(0, 0, 300, 300))};
  s.writeFile("config.json",
              Scenario::configText({Scenario::preset("P", "P", {{"org.term"}, {"org.eyes"}, {"org.mail"}},
                                                     {{"gap", 8.0}, {"collapseEmpty", true}})},
                                   {{"desktopSets", {{"S1/desktop-1@S1", {{"set", "P"}, {"display", "S1"}, {"index", 1}}}}}}));
  s.start();
  s.advance(10s);
  ASSERT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  const auto mail = [&](bool minimized) {
    s.world.window(3)->minimized = minimized;
    s.raise({{"type", "windows"}, {"pid", 3}, {"bundle", "org.mail"}});
    s.advance(10s);
  };
  std::vector<double> widths;
  for (int turn = 0; turn < 8; ++turn) {
    mail(true);
    mail(false);
    widths.push_back(s.world.window(1)->frame.w);
  }
  // The first turns teach the step; from then on the zone fits whole cells and stays.
  EXPECT_EQ(s.c().stepAlong("org.term", SplitAxis::row), SizeStep(6, 2));
  const std::string seen = "the terminal's width at each turn: " + ::testing::PrintToString(widths);
  EXPECT_GE(widths.back(), widths.front()) << seen;
  EXPECT_TRUE(std::all_of(widths.begin() + 2, widths.end(), [&](double w) { return w == widths[1]; })) << seen;
}

}  // namespace
}  // namespace mosaro::testing
