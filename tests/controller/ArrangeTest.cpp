#include <gtest/gtest.h>

#include <map>

#include "Scenario.h"
#include "json/Reader.h"

namespace mosaro::testing {
namespace {

// The batches of moves sent so far: each as (moves, settle), windows by number.
struct Batch {
  std::vector<std::pair<std::int64_t, Bounds>> moves;
  std::vector<std::int64_t> settle;
  bool animate = true;
};

std::vector<Batch> batches(const Scenario& s) {
  std::vector<Batch> out;
  for (const JournalEntry& entry : s.world.callsOf("mosaro_apply_moves")) {
    const Json json = entry.json(0);
    Batch batch;
    for (const Json& move : json["moves"]) {
      batch.moves.emplace_back(move[1].get<std::int64_t>(), Bounds(move[2], move[3], move[4], move[5]));
    }
    for (const Json& window : json["settle"]) batch.settle.push_back(window[1].get<std::int64_t>());
    batch.animate = json["animate"];
    out.push_back(batch);
  }
  return out;
}

// One screen, a two-zone preset "P" of Mail (left) and Notes (right), gap 0, bound to nothing yet.
class Arrange : public ::testing::Test {
 protected:
  Arrange() {
    s.oneScreen();
    s.world.screens[0].visible = Bounds(0, 0, 1440, 900);
  }

  void start(std::vector<Json> presets = {}) {
    if (presets.empty()) presets = {Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}})};
    s.writeFile("config.json", Scenario::configText(presets));
    s.start();
  }

  WindowInfo& open(std::int64_t wid, const std::string& bundle, const Bounds& frame) {
    s.world.windows.push_back(s.window(wid, wid, bundle, frame));
    return s.world.windows.back();
  }

  Scenario s;
};

TEST_F(Arrange, OnlyWindowsOutOfPlaceMoveAndEveryPlacedWindowSettles) {
  open(1, "org.mail", Bounds(0, 0, 720, 900));     // already in its zone
  open(2, "org.notes", Bounds(100, 100, 300, 300));
  start();
  s.c().applyLayout("P");
  s.settle();
  auto sent = batches(s);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].moves, (std::vector<std::pair<std::int64_t, Bounds>>{{2, Bounds(720, 0, 720, 900)}}));
  EXPECT_EQ(sent[0].settle, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  EXPECT_NE(s.c().config.desktopSets.find("S1/desktop-1@S1"), nullptr) << "the desktop shown is bound";

  // Everything in place: the request still settles the windows.
  s.c().applyLayout("P");
  s.settle();
  sent = batches(s);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].moves.empty());
  EXPECT_EQ(sent[1].settle.size(), 2u);

  // A preset that places no window sends nothing.
  s.world.windows.clear();
  s.c().applyLayout("P");
  s.settle();
  EXPECT_EQ(batches(s).size(), 2u);
}

TEST_F(Arrange, ApplyingFromThePanelHidesItAndGivesTheFocusBackFirst) {
  open(1, "org.mail", Bounds(5, 5, 100, 100));
  start();
  s.c().applyLayout("P", true);
  std::vector<std::string> order;
  for (const JournalEntry& entry : s.world.journal) {
    const std::string& f = entry.call.function;
    if (f == "mosaro_set_mode" || f == "mosaro_activate_last_app" || f == "mosaro_apply_moves") order.push_back(f);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"mosaro_set_mode", "mosaro_activate_last_app", "mosaro_apply_moves"}));
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
}

// How often each window was asked to move, by window number.
std::map<std::int64_t, int> movesPerWindow(const Scenario& s) {
  std::map<std::int64_t, int> out;
  for (const Batch& batch : batches(s)) {
    for (const auto& [wid, frame] : batch.moves) ++out[wid];
  }
  return out;
}

TEST_F(Arrange, AWindowThatRefusesItsTargetForGoodIsNotAskedAgainUntilItMoves) {
  struct Case {
    const char* name;
    AppBehaviour behaviour;
    Json maxSizes;         // the largest sizes known, by application
    int moves;             // asked of each window before the refusal counts as lasting
    const char* giveUp;    // how the window is logged as given up, when it is
  };
  AppBehaviour keepsItsFrame;
  keepsItsFrame.refuses = true;
  AppBehaviour smaller;
  smaller.max = MaxSize(500, 500);
  AppBehaviour inCells;
  inCells.widthStep = SizeStep(7, 3);
  const Case cases[] = {
      // Its first misses may have been passing: it is asked again 1 s, then 2 s later.
      {"keeps its frame", keepsItsFrame, {}, MosaroController::kLastingMisses, "3 times; left at 0,0 900×900"},
      // It went where it was sent, but its size may still have been on its way: asked again as well.
      {"takes its place but stays smaller", smaller, {}, MosaroController::kLastingMisses,
       "3 times; left at 0,40 500×500"},
      // Its size is the largest its application takes, or in the cells of its step: its own answer.
      {"takes its place at its largest size", smaller, {{"org.mail", {500, 500}}}, 1, nullptr},
      {"takes its place in cells of its step", inCells, {}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.screens[0].visible = Bounds(0, 0, 1440, 900);
    // Two windows share the zone, so the zone does not grow to them.
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(0, 0, 900, 900)), s.window(2, 2, "org.mail", Bounds(0, 0, 900, 900))};
    s.world.behaviours["org.mail"] = c.behaviour;
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}})},
                                     c.maxSizes.empty() ? Json::object() : Json{{"maxSizes", c.maxSizes}}));
    s.start();
    s.c().applyLayout("P");
    s.settle();
    s.advance(MosaroController::kRetryPass * 3);
    EXPECT_EQ(movesPerWindow(s), (std::map<std::int64_t, int>{{1, c.moves}, {2, c.moves}}));
    EXPECT_EQ(s.logLines("arrange: window ").size(), c.giveUp ? 2u : 0u);
    if (c.giveUp) {
      EXPECT_EQ(s.logLines("arrange: window ")[0],
                std::string("arrange: window 1:1 of org.mail missed 0,40 720×860 ") + c.giveUp + " until it moves");
    }

    // Neither later passes nor the user's own command ask again; the windows still settle.
    s.advance(10s);
    s.c().applyLayout("P");
    s.settle();
    EXPECT_EQ(movesPerWindow(s), (std::map<std::int64_t, int>{{1, c.moves}, {2, c.moves}}));
    EXPECT_EQ(batches(s).back().settle.size(), 2u);
    EXPECT_EQ(s.logLines("arrange: window ").size(), c.giveUp ? 2u : 0u) << "logged once";

    s.world.moveByHand(1, Bounds(50, 50, 900, 900));
    s.settle();
    s.c().applyLayout("P");
    s.settle();
    EXPECT_EQ(movesPerWindow(s)[1], c.moves + 1) << "moved by hand: asked again";
    EXPECT_EQ(movesPerWindow(s)[2], c.moves);
  }
}

// A window the window manager was still taking in misses its first move. It is asked again a moment
// later, without any event and whether or not windows are arranged as they change, or at once by the
// user's next command, and ends in its zone.
TEST(ArrangeRetry, AWindowThatMissedItsFirstMoveEndsInItsZone) {
  struct Case {
    const char* name;
    bool autoMode;
    bool command;
  };
  const Case cases[] = {{"the pass a moment later", true, false},
                        {"the pass a moment later, windows not arranged as they change", false, false},
                        {"the user's next command", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.screens[0].visible = Bounds(0, 0, 1440, 900);
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 300, 300))};
    s.world.behaviours["org.mail"].refusesFirst = 1;
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}})},
                                     {{"autoMode", c.autoMode}}));
    s.start();
    s.c().applyLayout("P");
    s.settle();
    ASSERT_EQ(s.world.window(1)->frame, Bounds(100, 100, 300, 300)) << "the first move missed";
    if (c.command) {
      s.c().applyLayout("P");
      s.settle();
    } else {
      s.advance(MosaroController::kRetryPass - 1ms);
      EXPECT_EQ(movesPerWindow(s)[1], 1);
      s.advance(1ms);
    }
    EXPECT_EQ(s.world.window(1)->frame, Bounds(0, 0, 720, 900)) << "and its zone did not shrink to the missed frame";
    s.advance(10s);
    EXPECT_EQ(movesPerWindow(s)[1], 2) << "in place: asked no more";
    EXPECT_TRUE(s.logLines("arrange: window ").empty()) << "nothing given up";
  }
}

// A window manager taking in a crowd of new windows answers no move for many seconds: the windows stay
// where they are and every answer says it was read before the window manager answered. They are asked
// again, a few seconds apart at most, until the window manager takes the moves; one it never answers is
// given up on after about a minute, and asked no more.
TEST(ArrangeRetry, WindowsTheBusyWindowManagerDidNotMoveAreAskedAgainUntilItTakesThem) {
  struct Case {
    const char* name;
    Duration busy;
    bool placed;
  };
  const Case cases[] = {{"busy for 20 s", 20s, true}, {"busy for good", 1h, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.screens[0].visible = Bounds(0, 0, 1440, 900);
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 300, 300)),
                       s.window(2, 2, "org.notes", Bounds(200, 100, 300, 300))};
    s.world.busyFor = c.busy;
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}})},
                                     {{"autoMode", false}}));
    s.start();
    s.c().applyLayout("P");
    s.settle();
    s.advance(10s);
    EXPECT_EQ(s.world.window(1)->frame, Bounds(100, 100, 300, 300)) << "the window manager is still busy";
    EXPECT_TRUE(s.logLines("arrange: window ").empty()) << "nothing given up while it is busy";

    s.advance(c.busy == 1h ? 5min : 20s - 10s + MosaroController::kLongestRetry);
    const std::map<std::int64_t, int> moves = movesPerWindow(s);
    if (c.placed) {
      EXPECT_EQ(s.world.window(1)->frame, Bounds(0, 0, 720, 900));
      EXPECT_EQ(s.world.window(2)->frame, Bounds(720, 0, 720, 900));
      EXPECT_TRUE(s.logLines("arrange: window ").empty());
      EXPECT_LE(moves.at(1), 10) << "a few seconds apart, not in a loop";
    } else {
      EXPECT_EQ(moves, (std::map<std::int64_t, int>{{1, MosaroController::kUnansweredMisses},
                                                    {2, MosaroController::kUnansweredMisses}}));
      ASSERT_EQ(s.logLines("arrange: window ").size(), 2u);
      EXPECT_EQ(s.logLines("arrange: window ")[0],
                "arrange: window 1:1 of org.mail missed 0,0 720×900 16 times; left at 100,100 300×300 until it moves");
    }
    s.advance(10min);
    EXPECT_EQ(movesPerWindow(s), moves) << "asked no more, and no zone grew to a window that never moved";
    // Only the first pass glides: the window manager left the windows where they were each time, and a
    // glide to the same target would only show them go and come back.
    const auto batches = s.world.callsOf("mosaro_apply_moves");
    ASSERT_GE(batches.size(), 2u);
    EXPECT_NE(batches.front().json(0)["animate"], false);
    for (std::size_t i = 1; i < batches.size(); ++i) {
      if (!batches[i].json(0)["moves"].empty()) {
        EXPECT_EQ(batches[i].json(0)["animate"], false) << "batch " << i;
      }
    }
  }
}

// A batch that glides answers when its glide ends, which may come after a later batch moved the window on.
// That late answer is no refusal of its old target: asked for it again, the window goes there.
TEST_F(Arrange, AnAnswerOvertakenByALaterMoveDoesNotKeepTheWindowFromItsOldTarget) {
  const std::int64_t pid = open(1, "org.mail", Bounds(10, 20, 300, 200)).pid;
  start({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}}),
         Scenario::preset("Q", "Q", {{"org.notes"}, {"org.mail"}}, {{"gap", 0.0}, {"collapseEmpty", false}})});
  s.c().applyLayout("P");
  s.settle();
  const Bounds left = s.world.window(1)->frame;
  s.c().applyLayout("Q");
  s.settle();
  const Bounds right = s.world.window(1)->frame;
  ASSERT_NE(left, right);

  s.world.raise({{"type", "placed"},
                 {"windows", Json::array({{{"pid", pid}, {"wid", 1}, {"target", left.toJson()}, {"frame", right.toJson()}}})}});
  s.settle();
  s.c().applyLayout("P");
  s.settle();
  EXPECT_EQ(s.world.window(1)->frame, left);
}

// A program left running for days sees applications come and go by the hundred: what it keeps per window
// (the frame before the first move, the last placement report, the last target asked) goes with the application's process,
// and the windows of applications still running keep theirs.
TEST_F(Arrange, WhatIsKeptPerWindowGoesWhenItsApplicationQuits) {
  open(1, "org.mail", Bounds(10, 20, 300, 200));
  start();
  s.c().applyLayout("P");
  s.settle();
  s.raise({{"type", "placed"},
           {"windows", Json::array({{{"pid", 1}, {"wid", 1}, {"target", Bounds(0, 0, 720, 900).toJson()},
                                     {"frame", Bounds(0, 0, 720, 900).toJson()}}})}});
  ASSERT_TRUE(s.c().originalFrames.contains("1:1"));
  ASSERT_TRUE(s.c().placedReports.contains("1:1"));

  for (std::int64_t round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const std::int64_t pid = 100 + round;
    s.world.openWindow(s.window(pid, 100 + round, "org.notes", Bounds(200, 200, 400, 300)));
    s.c().applyLayout("P");
    s.settle();
    const Bounds right(720, 0, 720, 900);
    s.raise({{"type", "placed"},
             {"windows", Json::array({{{"pid", pid}, {"wid", 100 + round}, {"target", right.toJson()},
                                       {"frame", right.toJson()}}})}});
    const std::string key = std::to_string(pid) + ":" + std::to_string(100 + round);
    ASSERT_TRUE(s.c().originalFrames.contains(key)) << "the notes window was moved";
    ASSERT_TRUE(s.c().placedReports.contains(key));
    ASSERT_NE(s.c().engine.lastTarget(key), nullptr);
    s.world.quitApp(pid);
    s.settle();
    EXPECT_FALSE(s.c().originalFrames.contains(key));
    EXPECT_FALSE(s.c().placedReports.contains(key));
    EXPECT_EQ(s.c().engine.lastTarget(key), nullptr);
  }
  EXPECT_EQ(s.c().originalFrames.size(), 1u);
  EXPECT_EQ(s.c().placedReports.size(), 1u);
  EXPECT_EQ(*s.c().originalFrames.find("1:1"), Bounds(10, 20, 300, 200)) << "Mail still runs";
  EXPECT_NE(s.c().engine.lastTarget("1:1"), nullptr);

  s.c().clearLayouts();
  s.settle();
  EXPECT_EQ(s.world.window(1)->frame, Bounds(10, 20, 300, 200));
}

TEST_F(Arrange, ClearPutsWindowsBackWhereTheyFirstWereAndRestoreBringsThePresetBack) {
  open(1, "org.mail", Bounds(10, 20, 300, 200));
  start({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}}),
         Scenario::preset("Q", "Q", {{"org.notes"}, {"org.mail"}}, {{"gap", 0.0}, {"collapseEmpty", false}})});
  s.c().applyLayout("P");
  s.settle();
  s.c().applyLayout("Q");
  s.settle();
  EXPECT_EQ(s.world.window(1)->frame, Bounds(720, 0, 720, 900));
  EXPECT_EQ(*s.c().originalFrames.find("1:1"), Bounds(10, 20, 300, 200)) << "the frame before the first move";

  s.c().clearLayouts();
  s.settle();
  EXPECT_EQ(s.world.window(1)->frame, Bounds(10, 20, 300, 200));
  EXPECT_TRUE(s.c().originalFrames.empty());
  EXPECT_TRUE(s.c().activeLayouts.empty());
  EXPECT_TRUE(s.c().lastActive.empty());
  const DesktopBinding* binding = s.c().config.desktopSets.find("S1/desktop-1@S1");
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->set, std::nullopt) << "the desktop no longer brings the preset back";
  EXPECT_TRUE(s.c().canRestoreLayouts());

  s.c().restoreLayouts();
  s.settle();
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "Q"}}));
  EXPECT_EQ(s.c().config.desktopSets.find("S1/desktop-1@S1")->set, "Q");
  EXPECT_FALSE(s.c().canRestoreLayouts());

  s.c().clearLayouts();
  s.c().config.layouts.pop_back();  // Q is gone
  EXPECT_FALSE(s.c().canRestoreLayouts());
  const auto before = batches(s).size();
  s.c().restoreLayouts();
  s.settle();
  EXPECT_EQ(batches(s).size(), before + 0) << "a deleted preset is skipped";
}

TEST_F(Arrange, AWindowOnAnotherScreenIsLeftToThePresetThatClaimsItThere) {
  ScreenInfo second = s.world.screens[0];
  second.id = 2;
  second.uuid = "S2";
  second.main = false;
  second.frame = second.visible = Bounds(1440, 0, 1440, 900);
  s.world.screens.push_back(second);
  s.world.desktops.push_back(DesktopInfo{"S2/desktop-1", "S2", 1, false, true});
  open(1, "org.mail", Bounds(1500, 100, 400, 400));   // on S2, whose preset claims Mail
  open(2, "org.notes", Bounds(1600, 100, 400, 400));  // on S2, claimed by no preset there
  start({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}}),
         Scenario::preset("E", "E", {{"org.mail"}}, {{"gap", 0.0}, {"display", "external"}})});
  s.c().activeLayouts.set("S2", "E");
  const ArrangeResult result = s.c()._arrange("P", s.c().screens[0]);
  ASSERT_EQ(result.settle.size(), 1u);
  EXPECT_EQ(result.settle[0].wid, 2);
}

TEST_F(Arrange, AZoneHoldingASteppedWindowIsSizedToAWholeNumberOfCells) {
  struct Case {
    const char* name;
    double width;  // of the visible area
    std::vector<std::vector<std::string>> zones;
    std::map<std::string, SizeStep> steps;
    const char* steppedZone;
    double expectedWidth;
    double expectedX;
  };
  const SizeStep sevens(7, 3);
  const Case cases[] = {
      {"803 points: 114 cells down to 801", 1606, {{"org.term"}, {"org.notes"}}, {{"org.term", sevens}}, "P-z1", 801, 0},
      {"806.5 points: 115 cells up to 808", 1613, {{"org.term"}, {"org.notes"}}, {{"org.term", sevens}}, "P-z1", 808, 0},
      {"without neighbours the zone stays", 803, {{"org.term"}}, {{"org.term", sevens}}, "P-z1", 803, 0},
      // The neighbour on the right has a step of its own (which its 803 points already fit).
      {"a stepped neighbour on the right: the left edge moves", 2409, {{"org.notes"}, {"org.term"}, {"org.xterm"}},
       {{"org.term", sevens}, {"org.xterm", SizeStep(2, 1)}}, "P-z2", 801, 805},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.screens[0].frame = s.world.screens[0].visible = Bounds(0, 0, c.width, 900);
    std::int64_t wid = 1;
    for (const auto& zone : c.zones) {
      s.world.windows.push_back(s.window(wid, wid, zone[0], Bounds(0, 0, 10, 10)));
      ++wid;
    }
    s.writeFile("config.json", Scenario::configText({Scenario::preset("P", "P", c.zones, {{"gap", 0.0}, {"collapseEmpty", false}})}));
    s.start();
    for (const auto& [bundle, step] : c.steps) s.c().config.steps.set(bundle, WindowSteps(step, std::nullopt));
    s.c().applyLayout("P");
    s.settle();
    const Layout& layout = *s.c().layoutById("P");
    const OrderedMap<Bounds> rects = nodeRects(*layout.root, s.c().screens[0].visible, layout.gap);
    EXPECT_NEAR(rects.find(c.steppedZone)->w, c.expectedWidth, 0.01);
    EXPECT_NEAR(rects.find(c.steppedZone)->x, c.expectedX, 0.01);
  }
}

TEST_F(Arrange, WindowChangesArrangeTheActivePresetsOfTheirApplicationAfter300Ms) {
  start();
  s.c().applyLayout("P");
  s.settle();
  const auto before = batches(s).size();
  s.world.openWindow(s.window(1, 1, "org.mail", Bounds(5, 5, 100, 100)));  // launched, then its window
  s.settle();
  s.advance(299ms);
  EXPECT_EQ(batches(s).size(), before);
  s.advance(1ms);
  ASSERT_EQ(batches(s).size(), before + 1);
  EXPECT_EQ(s.world.window(1)->frame, Bounds(0, 0, 720, 900));
  s.world.moveByHand(1, Bounds(5, 5, 100, 100));
  s.advance(1200ms);
  EXPECT_EQ(batches(s).size(), before + 2) << "the launch's second pass, 1.5 s after the launch";
  EXPECT_EQ(s.world.window(1)->frame, Bounds(0, 0, 720, 900));

  struct Case {
    const char* name;
    Json event;
    bool autoMode;
  };
  const Case quiet[] = {
      {"auto mode off", {{"type", "windows"}, {"bundle", "org.mail"}}, false},
      {"no bundle", {{"type", "windows"}}, true},
      {"an application no active preset holds", {{"type", "windows"}, {"bundle", "org.other"}}, true},
  };
  for (const Case& c : quiet) {
    SCOPED_TRACE(c.name);
    s.c().config.autoMode = c.autoMode;
    s.world.moveByHand(1, Bounds(5, 5, 100, 100));
    const auto count = batches(s).size();
    s.raise(c.event);
    s.advance(2s);
    EXPECT_EQ(batches(s).size(), count);
  }
}

TEST_F(Arrange, APresetIsNotArrangedAgainOnADesktopItWasNotActivatedOn) {
  open(1, "org.mail", Bounds(5, 5, 100, 100));
  start();
  s.c().applyLayout("P");
  s.settle();
  s.world.desktops[0].current = false;
  s.world.desktops[1].current = true;
  s.world.moveByHand(1, Bounds(5, 5, 100, 100));
  const auto count = batches(s).size();
  s.c()._queueReapply({"P"}, 0ms);
  s.advance(1ms);
  EXPECT_EQ(batches(s).size(), count);
}

TEST_F(Arrange, WithoutDesktopsPresetsFollowTheirLastScreenThenTheirRules) {
  s.world.desktops.clear();
  open(1, "org.mail", Bounds(5, 5, 100, 100));
  start({Scenario::preset("A", "A", {{"org.mail"}}, {{"auto", "externalConnected"}}),
         Scenario::preset("B", "B", {{"org.notes"}}, {{"auto", "externalConnected"}}),
         Scenario::preset("C", "C", {{"org.mail"}}, {{"auto", "builtinOnly"}})});
  s.advance(2s);  // the first sync of the start-up
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "A"}})) << "the first rule that holds, in list order";
  s.c().lastActive.set("S1", "B");
  s.c()._syncDesktopSets();
  s.settle();
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "B"}})) << "the screen's last preset comes first";
}

TEST_F(Arrange, StartUpArrangesThePresetBoundToTheShownDesktop) {
  open(1, "org.mail", Bounds(5, 5, 100, 100));
  s.writeFile("config.json",
              Scenario::configText({Scenario::preset("P", "P", {{"org.mail"}, {"org.notes"}}, {{"gap", 0.0}, {"collapseEmpty", false}})},
                                   {{"desktopSets", {{"S1/desktop-1@S1", {{"set", "P"}, {"display", "S1"}, {"index", 1}}}}}}));
  s.start();
  EXPECT_TRUE(batches(s).empty());
  s.advance(2s);
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  EXPECT_EQ(s.world.window(1)->frame, Bounds(0, 0, 720, 900));
}

}  // namespace
}  // namespace mosaro::testing
