/*
 * Checks that the controller remembers where windows outside the tiles stood, per screen and
 * desktop, and puts them back when a monitor returns or the screens wake. `Monitor` builds the
 * two-screen world; `start()` comes first, and a `windowsMoved` event then has the positions
 * noted. After that a test unplugs and plugs the monitor, or sends `power` events, and moves
 * windows in the fake world as the system or the user would. The outcome is read from
 * `freeWindows`, from the move batches sent to the host and from the "workspace: " log lines. Time
 * passes through `advance`, so delayed passes need it to run.
 */
#include <gtest/gtest.h>

#include "Scenario.h"

namespace mosaro::testing {
namespace {

// A null list, as `find` gives for an unknown key, yields an empty result just like an empty list.
// Where the difference matters, a test asks `contains` instead.
std::vector<std::string> keysOf(const std::vector<FreeWindow>* list) {
  std::vector<std::string> out;
  if (list) {
    for (const FreeWindow& window : *list) out.push_back(window.key);
  }
  return out;
}

// The laptop screen "S1" and the monitor "S2" right of it, both with two desktops. The preset "P"
// (Mail) is bound to the monitor's first desktop; windows 5 (Docs, "Report") and 6 (Chat) lie free on
// the monitor, window 7 (Term) on the laptop screen, window 1 (Mail) is arranged.
struct Monitor {
  Monitor() {
    s.twoScreens();
    s.world.screens[0].builtin = true;
    s.world.screens[1].name = "Studio";
    // Frames are in coordinates common to both screens. The monitor begins at x 1440, so Docs at
    // 1640 stands 200 into it.
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(1500, 50, 300, 300)),
                       s.window(5, 5, "org.docs", Bounds(1640, 100, 400, 300)),
                       s.window(6, 6, "org.chat", Bounds(2440, 300, 500, 400)),
                       s.window(7, 7, "org.term", Bounds(100, 100, 600, 400))};
    s.world.windows[1].title = "Report";
  }

  void start(bool restore = true) {
    const Json sets = {{"S2/desktop-1@S2", Scenario::binding("P", "S2", 1)}, {"S2/desktop-2@S2", Scenario::binding(nullptr, "S2", 2)},
                       {"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}};
    // The settings must be on disk before the controller starts. The 3 s afterwards let the bound
    // preset take its Mail window, which from then on counts as arranged.
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("P", "Pe", {{"org.mail"}}, {{"gap", 0.0}, {"display", "external"}})},
                                     {{"desktopSets", sets}, {"restoreWorkspace", restore}}));
    s.start();
    s.advance(3s);
  }

  // The monitor goes; the system moves its windows onto the laptop screen.
  void unplug() {
    // Kept for `plug()`, which needs the very same screen back and therefore has to follow an
    // `unplug()`.
    saved = s.world.screens[1];
    s.world.screens.pop_back();
    std::erase_if(s.world.desktops, [](const DesktopInfo& d) { return d.display == "S2"; });
    for (WindowInfo& window : s.world.windows) {
      // Chat, for example, goes from x 2440 to 1000 and shrinks to 300 x 200, so a later restore
      // has to bring back both place and size.
      if (window.frame.x >= 1440) window.frame = Bounds(window.frame.x - 1440, window.frame.y, 300, 200);
    }
    // Raised after the whole world has changed, so that the controller reads screens, desktops and
    // windows that agree.
    s.world.raise({{"type", "screens"}});
    s.settle();
  }

  // Leaves the windows where `unplug()` put them: one that stands on the monitor again was moved
  // there by the controller.
  void plug(const std::string& shown = "S2/desktop-1") {
    s.world.screens.push_back(saved);
    s.world.desktops.push_back(DesktopInfo{"S2/desktop-1", "S2", 1, false, shown == "S2/desktop-1"});
    s.world.desktops.push_back(DesktopInfo{"S2/desktop-2", "S2", 2, false, shown == "S2/desktop-2"});
    s.world.raise({{"type", "screens"}});
    s.settle();
  }

  std::vector<JournalEntry> batches() const { return s.world.callsOf("mosaro_apply_moves"); }

  Scenario s;
  ScreenInfo saved;
};

class FreeWindows : public ::testing::Test, protected Monitor {};

TEST_F(FreeWindows, EachScreenAndDesktopKeepsItsWindowsOutsideTheTilesRelativeToTheScreen) {
  // A window on a desktop that is not shown; it has to be noted under that desktop's key.
  s.world.elsewhere = {{"S2/desktop-2", s.window(8, 8, "org.notes", Bounds(1540, 200, 500, 500))}};
  start();
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  EXPECT_EQ(keysOf(s.c().freeWindows.find("S1@S1/desktop-1")), std::vector<std::string>{"7:7"});
  EXPECT_EQ(keysOf(s.c().freeWindows.find("S2@S2/desktop-1")), (std::vector<std::string>{"5:5", "6:6"}))
      << "the arranged Mail window is left out";
  EXPECT_EQ(keysOf(s.c().freeWindows.find("S2@S2/desktop-2")), std::vector<std::string>{"8:8"});
  EXPECT_TRUE(s.c().freeWindows.contains("S1@S1/desktop-2")) << "a desktop without windows: an empty list";
  const FreeWindow& docs = s.c().freeWindows.find("S2@S2/desktop-1")->front();
  // Relative to the monitor: 1640 - 1440 = 200, with y unchanged at 100.
  EXPECT_EQ(docs.frame, Bounds(200, 100, 400, 300));
  EXPECT_EQ(docs.title, "Report");
  // The state file is written with a delay, so it is read after some time has passed.
  s.advance(300ms);
  EXPECT_EQ(s.readJson("state.json")["freeWindows"]["S2@S2/desktop-1"][1]["key"], "6:6");
}

TEST_F(FreeWindows, WithoutTheSettingNothingIsKeptOrPutBack) {
  start(false);
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  EXPECT_TRUE(s.c().freeWindows.empty());
  // Set by hand so that there is something to put back. Otherwise the untouched window below would
  // prove only that nothing had been noted.
  s.c().freeWindows.set("S2@S2/desktop-1", {FreeWindow{"6:6", "org.chat", "", Bounds(0, 0, 500, 400)}});
  unplug();
  s.advance(5s);
  plug();
  s.advance(5s);
  EXPECT_TRUE(s.logLines("workspace: ").empty());
  // Still the frame that `unplug()` gave it: 2440 - 1440 = 1000.
  EXPECT_EQ(s.world.window(6)->frame, Bounds(1000, 300, 300, 200));
}

TEST_F(FreeWindows, AReturningMonitorGetsItsWindowsBackWithoutGlidingButNotThoseNowInTiles) {
  start();
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  // A copy, since the controller's own list may change during the steps that follow.
  const std::vector<FreeWindow> before = *s.c().freeWindows.find("S2@S2/desktop-1");

  unplug();
  s.world.raise({{"type", "windows"}, {"bundle", "org.docs"}});
  s.settle();
  EXPECT_EQ(*s.c().freeWindows.find("S2@S2/desktop-1"), before) << "not noted while the screens change";
  s.advance(5s);
  // All four windows are now free on the laptop screen, Mail among them, as its preset belongs to
  // the absent monitor.
  EXPECT_EQ(keysOf(s.c().freeWindows.find("S1@S1/desktop-1")).size(), 4u) << "noted again 1 s after the passes";

  // Docs came back under another number; Chat now belongs in the preset.
  s.world.window(5)->wid = 9;
  s.c().layoutById("P")->zones()[0]->apps.push_back("org.chat");
  const std::size_t sent = batches().size();
  plug();
  s.advance(1s);
  ASSERT_GE(batches().size(), sent + 2);
  // The second batch after the return is the one that holds the free windows.
  const Json back = batches()[sent + 1].json(0);
  EXPECT_EQ(back["animate"], false);
  ASSERT_EQ(back["moves"].size(), 1u);
  // Process, window number, then the frame: the remembered x 200 plus the monitor's 1440 gives
  // 1640, and the size is the old 400 x 300. Chat is absent because the preset claims it now.
  EXPECT_EQ(back["moves"][0], Json::parse("[5, 9, 1640.0, 100.0, 400.0, 300.0]")) << "found by application and title";
  EXPECT_EQ(s.logLines("workspace: ").back(), "workspace: 1 window(s) outside the tiles put back");
  s.advance(3s);
  EXPECT_EQ(s.logLines("workspace: ").size(), 1u) << "in place after the first pass";
}

TEST(FreeWindowsOnWake, AWindowRememberedOnTwoWakingScreensGoesToTheNewerSnapshot) {
  struct Case {
    const char* name;
    bool monitorNewer;
    Bounds expected;
  };
  // Both lists hold the frame (100, 10). On the monitor that is x 1440 + 100 = 1540 with y 10; on
  // the laptop screen x stays 100 and y is raised to 25.
  for (const Case& c : {Case{"the monitor's snapshot is newer", true, Bounds(1540, 10, 400, 300)},
                        Case{"the laptop's snapshot is newer", false, Bounds(100, 25, 400, 300)}}) {
    SCOPED_TRACE(c.name);
    // A new world per case, so that the first wake leaves nothing behind for the second.
    Monitor world;
    world.start();
    Scenario& t = world.s;
    const FreeWindow term{"7:7", "org.term", "term 7", Bounds(100, 10, 400, 300)};
    t.c().freeWindows.set("S1@S1/desktop-1", {term});
    t.c().freeWindows.set("S2@S2/desktop-1", {term});
    // The smaller age wins: noted 5 s ago beats noted 10 s ago, whichever screen it is.
    t.c().noteTimes["S1@S1/desktop-1"] = t.loop.now() - (c.monitorNewer ? 10s : 5s);
    t.c().noteTimes["S2@S2/desktop-1"] = t.loop.now() - (c.monitorNewer ? 5s : 10s);
    t.raise({{"type", "power"}});
    t.advance(1s);
    EXPECT_EQ(t.world.window(7)->frame, c.expected);
  }
}

// Waking the screens with a window drag or a resize: the passes after the wake leave that window where the
// user put it, and still put back the windows the system moved.
TEST_F(FreeWindows, WindowsTheUserMovesWhileTheScreensSettleStayWhereTheUserPutThem) {
  start();
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  s.raise({{"type", "power"}, {"asleep", true}});
  s.world.window(7)->frame = Bounds(300, 300, 600, 400);  // the system's doing

  s.raise({{"type", "power"}});
  s.world.window(6)->frame = Bounds(2000, 500, 500, 400);
  // The drag event is what marks Chat as moved by the user. Term changed its frame without any
  // such event and is therefore put back.
  s.raise({{"type", "windowDrag"}, {"phase", "plain"}, {"pid", 6}, {"wid", 6}, {"x", 2100.0}, {"y", 510.0}, {"shift", false}});
  s.world.window(5)->frame = Bounds(1640, 100, 700, 500);
  s.raise({{"type", "userEdit"},
           {"windows", Json::array({{{"pid", 5}, {"wid", 5}, {"bundle", "org.docs"}, {"frame", s.world.window(5)->frame.toJson()}}})},
           {"command", false}});
  s.advance(5s);
  EXPECT_EQ(s.world.window(6)->frame, Bounds(2000, 500, 500, 400));
  EXPECT_EQ(s.world.window(5)->frame, Bounds(1640, 100, 700, 500));
  EXPECT_EQ(s.world.window(7)->frame, Bounds(100, 100, 600, 400));

  // Once the screens settled, the next wake puts back what was noted since.
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  s.raise({{"type", "power"}, {"asleep", true}});
  // Chat was noted again at (2000, 500) after the first wake. The user's move exempted it from
  // that wake alone, so it is now put back there.
  s.world.window(6)->frame = Bounds(1500, 600, 500, 400);
  s.raise({{"type", "power"}});
  s.advance(5s);
  EXPECT_EQ(s.world.window(6)->frame, Bounds(2000, 500, 500, 400));
}

TEST_F(FreeWindows, AnotherDesktopOfAReturningMonitorIsPutBackOnItsFirstVisitOnly) {
  s.world.elsewhere = {{"S2/desktop-2", s.window(8, 8, "org.notes", Bounds(1540, 200, 500, 500))},
                      {"S2/desktop-2", s.window(4, 4, "org.paint", Bounds(1900, 200, 300, 300))}};
  start();
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  unplug();
  s.advance(5s);
  plug();
  s.advance(5s);
  // The monitor came back showing its first desktop, so the windows of the second wait for its
  // first visit.
  EXPECT_TRUE(s.c().pendingVisits.contains("S2@S2/desktop-2"));
  // Frozen until then: a snapshot of the hidden desktop changes nothing.
  s.world.elsewhere.clear();
  s.world.raise({{"type", "windowsMoved"}});
  s.settle();
  EXPECT_EQ(keysOf(s.c().freeWindows.find("S2@S2/desktop-2")), (std::vector<std::string>{"8:8", "4:4"}));

  // Shown: Notes moved about while the monitor was gone, Paint did not.
  s.world.windows.push_back(s.window(8, 8, "org.notes", Bounds(40, 40, 300, 200)));
  s.world.windows.push_back(s.window(4, 4, "org.paint", Bounds(1900, 200, 300, 300)));
  const std::size_t sent = batches().size();
  // Notes at (40, 40) has to go back to (1540, 200) and to 500 x 500. Paint already stands at its
  // remembered frame, so it is counted in the log line but left out of the batch.
  s.world.switchDesktop("S2/desktop-2");
  s.settle();
  s.advance(450ms);
  EXPECT_EQ(s.logLines("workspace: «").back(),
            "workspace: «Desktop 2» on Studio shown first since: 1 window(s) put back, 1 already in place");
  ASSERT_GT(batches().size(), sent);
  const Json back = batches().back().json(0);
  EXPECT_EQ(back["animate"], false);
  EXPECT_EQ(back["moves"], Json::parse("[[8, 8, 1540.0, 200.0, 500.0, 500.0]]"));
  EXPECT_FALSE(s.c().pendingVisits.contains("S2@S2/desktop-2"));

  s.world.switchDesktop("S2/desktop-1");
  s.settle();
  s.advance(1s);
  // Moved away once more: with the pending visit used up, the next switch has to leave it there.
  s.world.window(8)->frame = Bounds(40, 40, 300, 200);
  s.world.switchDesktop("S2/desktop-2");
  s.settle();
  s.advance(1s);
  EXPECT_EQ(s.logLines("workspace: «").size(), 1u) << "a later visit moves nothing";
  EXPECT_EQ(s.world.window(8)->frame, Bounds(40, 40, 300, 200));
}

}  // namespace
}  // namespace mosaro::testing
