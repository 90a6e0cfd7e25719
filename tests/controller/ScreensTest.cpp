/*
 * Runs the controller against a fake host on a virtual clock and checks how it answers displays
 * that come, go, sleep, wake or change mode. A test prepares the world and config.json, starts the
 * controller, then alters screens, modes or windows and advances the clock by exact amounts,
 * because much of the behaviour is timing: a first pass 1 s after the last screen change and a
 * second one 3 s after that. Results are read from the controller's fields, its log and files, the
 * journal of host calls, and the windows and toasts of the fake. Changing the world and raising
 * the event that reports it are separate steps, and some tests put work between them on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "Scenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// A `pw` of 0 stands for "same as w", so mode(21, 1920, 1080, 60) gets pw 1920, while the laptop's
// own mode passes 2880 for a w of 1440.
DisplayMode mode(std::int64_t id, std::int64_t w, std::int64_t h, double hz, bool current = false,
                 std::int64_t pw = 0) {
  DisplayMode out;
  out.id = id;
  out.w = w;
  out.h = h;
  out.pw = pw ? pw : w;
  out.hz = hz;
  out.current = current;
  return out;
}

// The journal also holds the calls made during start-up, so tests note this number first and
// compare against it later instead of expecting absolute counts.
std::size_t batchCount(const Scenario& s) { return s.world.callsOf("mosaro_apply_moves").size(); }

std::size_t count(const Scenario& s, const std::string& function) { return s.world.callsOf(function).size(); }

// The built-in screen "S1" of a laptop with its two desktops, and a monitor "S2" of 1920 x 1080 right of
// it, with desktops of its own, that the tests plug in and out.
struct Laptop {
  // The modes of display 2 are registered before the monitor is plugged in, so they can be read as
  // soon as it appears. Their order matters: one test picks the 30 Hz mode by its index 1.
  Laptop() {
    s.oneScreen();
    s.world.screens[0].builtin = true;
    monitor = Scenario::screen(2, "S2", Bounds(1440, 0, 1920, 1080));
    monitor.name = "Studio";
    s.world.displayModes[1] = {mode(1, 1440, 900, 60, true, 2880)};
    s.world.displayModes[2] = {mode(21, 1920, 1080, 60, true), mode(22, 1920, 1080, 30), mode(23, 1280, 720, 60)};
    s.world.displayStatus.available = true;
  }

  // Writes config.json before starting, since the controller takes its settings from there at
  // start-up. The 3 s afterwards let start-up work finish, so that what a test counts next comes
  // from its own steps.
  void start(Json extra = Json::object()) {
    Json sets = {{"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}};
    // Merges by key: a test's binding for "S1/desktop-1@S1" replaces the null one, and a binding
    // for an S2 desktop is added beside both. The merged object must go back into `extra`, or the
    // test's own member would drop the defaults.
    if (extra.contains("desktopSets")) sets.update(extra["desktopSets"]);
    extra["desktopSets"] = sets;
    // P prefers an external display, yet it can still be active on S1 when that is the only
    // screen, as the sleep test relies on. With gap 0 and a single zone, its window fills the
    // whole usable area, which makes the expected frames easy to work out.
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("P", "Pe", {{"org.a"}}, {{"gap", 0.0}, {"display", "external"}})},
                                     extra));
    s.start();
    s.advance(3s);
  }

  void plug(bool withDesktops = true) {
    std::vector<ScreenInfo> now = s.world.screens;
    now.push_back(monitor);
    if (withDesktops) {
      // The desktops are added before the screens change, so whatever reads the world on the event
      // finds the monitor together with its desktops. The last flag marks the desktop being shown.
      s.world.desktops.push_back(DesktopInfo{"S2/desktop-1", "S2", 1, false, true});
      s.world.desktops.push_back(DesktopInfo{"S2/desktop-2", "S2", 2, false, false});
    }
    s.world.changeScreens(now);
    s.settle();
  }

  // Leaves `monitor` and the modes of display 2 untouched, so the same display can be plugged in
  // again. A mode made current before unplugging is still current then, unless the test resets it.
  void unplug() {
    std::erase_if(s.world.desktops, [](const DesktopInfo& d) { return d.display == "S2"; });
    std::vector<ScreenInfo> now = s.world.screens;
    std::erase_if(now, [](const ScreenInfo& screen) { return screen.uuid == "S2"; });
    s.world.changeScreens(now);
    s.settle();
  }

  Scenario s;
  // Kept outside the world's screens until a test plugs it in; changing this copy does not alter a
  // world that already holds the monitor.
  ScreenInfo monitor;
};

// Each TEST_F gets a fresh laptop through the base class. Tests that loop over cases and need a
// new world for each build a Laptop or Scenario of their own instead.
class Screens : public ::testing::Test, protected Laptop {};

TEST_F(Screens, APluggedMonitorIsRememberedAndArrangedOnceTheScreensSettle) {
  s.world.windows = {s.window(1, 1, "org.a", Bounds(100, 100, 300, 300))};
  start({{"desktopSets", {{"S2/desktop-1@S2", Scenario::binding("P", "S2", 1)}}}});
  const std::size_t before = batchCount(s);
  plug();
  // The monitor is remembered on the event itself: no pass has run yet at this point.
  const KnownDisplay* known = s.c().config.knownDisplays.find("S2");
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->name, "Studio");
  EXPECT_EQ(known->w, 1920);
  EXPECT_TRUE(s.c().inFlux);
  EXPECT_TRUE(s.c().screensUnsettled);
  EXPECT_TRUE(s.c().screenSetChanged);
  EXPECT_EQ(s.c().newScreens, OrderedSet<std::string>{"S2"});
  EXPECT_EQ(s.c().displayModes.at(2).size(), 3u);

  // A second event restarts both passes.
  s.advance(500ms);
  // The clock stands 500 ms after plugging in, so the pass first due at 1000 ms must move to 1500
  // ms. At 1499 ms nothing may have been arranged; had the first timer survived, the batch count
  // would already have grown.
  s.raise({{"type", "screens"}});
  s.advance(999ms);
  EXPECT_EQ(batchCount(s), before);
  s.advance(1ms);
  ASSERT_EQ(batchCount(s), before + 1) << "the first pass, 1 s after the last change";
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S2", "P"}}));
  // The monitor starts at x = 1440 and has no strip reserved at its top, so the single zone is its
  // full 1920 x 1080. On the main screen the same preset would start at y = 25.
  EXPECT_EQ(s.world.window(1)->frame, Bounds(1440, 0, 1920, 1080));
  // The log shows only the first eight characters of a desktop's id, so "S1/desktop-1" and
  // "S1/desktop-2" both read "S1/deskt" and are told apart by their number.
  EXPECT_EQ(s.logLines("desktops: ").back(),
            "desktops: S1 #1 S1/deskt (shown); S1 #2 S1/deskt; S2 #1 S2/deskt (shown); S2 #2 S2/deskt");
  EXPECT_TRUE(s.c().inFlux);
  // The second pass falls 3 s after the first and ends the round: the flux flags and the set of
  // new screens are cleared only here, not after the first pass.
  s.advance(3s);
  EXPECT_EQ(batchCount(s), before + 2) << "the second pass arranges again";
  EXPECT_FALSE(s.c().inFlux);
  EXPECT_FALSE(s.c().screensUnsettled);
  EXPECT_FALSE(s.c().screenSetChanged);
  EXPECT_TRUE(s.c().newScreens.empty());
  EXPECT_TRUE(s.readJson("config.json")["knownDisplays"].contains("S2"));

  // Unplugged: its preset is no longer active and the passes run again.
  unplug();
  EXPECT_TRUE(s.c().activeLayouts.empty());
  EXPECT_TRUE(s.c().inFlux);
  EXPECT_TRUE(s.c().newScreens.empty()) << "no screen appeared";
}

// S2/desktop-1 is shown but has no binding, which is what makes the controller ask about it; the
// S1 desktops are bound to null and so count as answered. The clock steps add up to 3 s after
// plugging in for the last "not yet" check, then 4 s for the second pass and 5 s for the question.
TEST_F(Screens, WhileScreensChangeDesktopsAreNotAskedAboutAndSwitchesDoNotArrange) {
  start();
  plug();
  s.advance(1s);
  EXPECT_TRUE(s.world.shownToasts.empty() || !s.world.shownToasts.contains("desktop-S2/desktop-1"));
  s.world.switchDesktop("S1/desktop-2");
  s.settle();
  s.advance(2s);
  EXPECT_FALSE(s.world.shownToasts.contains("desktop-S2/desktop-1")) << "held back while in flux";
  const std::size_t batches = batchCount(s);
  s.advance(1s);  // the second pass
  EXPECT_EQ(batchCount(s), batches);
  s.advance(1s);
  EXPECT_TRUE(s.world.shownToasts.contains("desktop-S2/desktop-1")) << "asked once the screens settled";
}

// A pass that runs between a change of screens and its event reads the new screens for itself; the
// event still finds the change, and the screens count as changing until it came.
TEST_F(Screens, APassBeforeAChangesEventLeavesTheChangeToTheEvent) {
  s.world.windows = {s.window(1, 1, "org.a", Bounds(100, 100, 300, 300))};
  start({{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("P", "S1", 1)}}}});
  struct Case {
    const char* name;
    std::function<void()> pass;
  };
  // The cases reach a pass by different routes: directly, through a queue with no delay, and
  // through another event. Each must leave the screen change for the screens event to discover.
  const Case cases[] = {
      {"a preset applied by hand", [&] { s.c().applyLayout("P"); }},
      {"a re-arrange after window changes", [&] { s.c()._queueReapply({"P"}, 0ms); }},
      {"an application launched", [&] { s.raise({{"type", "apps"}, {"bundle", "org.b"}, {"event", "launched"}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the monitor connected. Without removing it, this case would have no
    // change to find, and the wait that follows lets the round started by unplugging end, since
    // its second pass comes 4 s after the event.
    if (s.world.screens.size() > 1) unplug();
    s.advance(5s);  // settled
    std::vector<ScreenInfo> now = s.world.screens;
    now.push_back(monitor);
    // Assigning the list directly changes what the host reports without raising an event, unlike
    // changeScreens.
    s.world.screens = now;  // plugged; its event comes after the pass
    c.pass();
    // A re-arrange queued with 0 ms still waits for the loop, so the clock has to move for it to
    // run.
    s.advance(1ms);
    EXPECT_TRUE(s.c()._screensInFlux()) << "the change's event is still to come";
    s.raise({{"type", "screens"}});
    EXPECT_TRUE(s.c().screenSetChanged);
    EXPECT_TRUE(s.c().inFlux);
    EXPECT_EQ(s.c().newScreens, OrderedSet<std::string>{"S2"});
  }
}

// Waking starts the passes although the set of screens is unchanged: every connected screen counts
// as new while `inFlux` stays false. The two cases reach the same arrangement by different ways,
// through the desktop's binding or through the preset that is still active.
TEST(SleepAndWake, SleepHoldsEverythingBackAndAWakeRunsThePassesForEveryScreen) {
  struct Case {
    const char* name;
    bool desktops;
  };
  for (const Case& c : {Case{"with desktops: the desktops are synced", true}, Case{"without: active presets again", false}}) {
    SCOPED_TRACE(c.name);
    Laptop world;
    Scenario& t = world.s;
    t.world.windows = {t.window(1, 1, "org.a", Bounds(100, 100, 300, 300))};
    world.start({{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("P", "S1", 1)}}}});
    // Removed only after start-up, so that P has already become active through its binding and the
    // wake has an active preset to apply again.
    if (!c.desktops) t.world.desktops.clear();
    ASSERT_EQ(*t.c().activeLayouts.find("S1"), "P");
    const std::size_t batches = batchCount(t);
    const std::size_t reads = count(t, "mosaro_screens");
    t.raise({{"type", "power"}, {"asleep", true}});
    EXPECT_TRUE(t.c().screensUnsettled);
    EXPECT_EQ(count(t, "mosaro_screens"), reads) << "asleep: nothing else";
    // Displaces the window behind the controller's back. This gives the wake something to put
    // right, and the 5 s that follow show that nothing is arranged while asleep.
    t.world.window(1)->frame = Bounds(50, 50, 200, 200);
    t.advance(5s);
    EXPECT_EQ(batchCount(t), batches);

    // A power event without `asleep` is a wake.
    t.raise({{"type", "power"}});
    EXPECT_EQ(t.c().newScreens, OrderedSet<std::string>{"S1"});
    EXPECT_FALSE(t.c().inFlux) << "the same screens";
    t.advance(1s);
    EXPECT_EQ(batchCount(t), batches + 1) << "the first pass arranges";
    // The main screen keeps 25 at its top free, so one zone without a gap is 1440 x (900 - 25) at
    // y = 25.
    EXPECT_EQ(t.world.window(1)->frame, Bounds(0, 25, 1440, 875));
    t.advance(3s);
    EXPECT_FALSE(t.c().screensUnsettled);
    EXPECT_TRUE(t.c().newScreens.empty());
  }
}

// A mode is learned only from a screens event that arrives while the screens are the same and no
// round is pending. A mode seen during plugging in or waking must not overwrite the stored one, or
// the display's own fallback would become the user's preference.
TEST_F(Screens, AModeChosenInTheSystemsSettingsIsKeptAndOneThatCameWithAChangeIsNot) {
  start();
  plug();
  s.advance(5s);
  ASSERT_FALSE(s.c().config.knownDisplays.find("S2")->mode) << "the mode it was plugged in with is not a choice";

  // Changed in the system's settings: the same screens, nothing pending.
  for (DisplayMode& m : s.world.displayModes[2]) m.current = m.id == 23;
  s.raise({{"type", "screens"}});
  ASSERT_TRUE(s.c().config.knownDisplays.find("S2")->mode);
  EXPECT_EQ(*s.c().config.knownDisplays.find("S2")->mode, (PreferredMode{1280, 720, 1280, 60}));
  EXPECT_EQ(s.logLines("display Studio: ").back(), "display Studio: 1280 × 720 · 60 Hz is the mode to keep");

  // Changed on waking: a side effect of the wake, not a choice; the picked mode comes back instead.
  for (DisplayMode& m : s.world.displayModes[2]) m.current = m.id == 21;
  // The wake opens a round, so finding mode 21 current teaches nothing. The first pass, 1 s later,
  // asks the host to set display 2 back to mode 23, the stored 1280 x 720.
  s.raise({{"type", "power"}});
  EXPECT_EQ(s.c().config.knownDisplays.find("S2")->mode->w, 1280);
  s.advance(1s);
  EXPECT_EQ(s.world.callsOf("mosaro_set_display_mode").back().call.args, (std::vector<std::string>{"2", "23"}));

  // Chosen in the panel: kept once, and the screens event that follows learns nothing more.
  s.advance(5s);
  const std::size_t lines = s.logLines("display Studio: ").size();
  // Index 1 is mode 22, 1920 x 1080 at 30 Hz. The single new log line shows that the choice was
  // recorded by the call itself and not a second time by the event it causes.
  s.c().setDisplayMode(s.c().screens[1], s.world.displayModes[2][1]);
  s.advance(5s);
  EXPECT_EQ(*s.c().config.knownDisplays.find("S2")->mode, (PreferredMode{1920, 1080, 1920, 30}));
  EXPECT_EQ(s.logLines("display Studio: ").size(), lines + 1);
  s.advance(400ms);
  EXPECT_EQ(s.readJson("config.json")["knownDisplays"]["S2"]["mode"]["hz"], 30.0);
}

// The limit on tries belongs to a round, so unplugging and plugging in again allows two more. This
// keeps a display that refuses its mode from being switched back and forth without end.
TEST_F(Screens, AMonitorBackInAnotherModeIsSwitchedBackAtMostTwicePerRound) {
  const Json known = {{"S2", {{"name", "Studio"}, {"w", 1920.0}, {"h", 1080.0},
                              {"mode", {{"w", 1920}, {"h", 1080}, {"pw", 1920}, {"hz", 60.0}}}, {"laptopOff", false}}}};
  start({{"knownDisplays", known}});
  for (DisplayMode& m : s.world.displayModes[2]) m.current = m.id == 22;  // back at 30 Hz
  plug();
  s.advance(1s);
  ASSERT_EQ(count(s, "mosaro_set_display_mode"), 1u);
  EXPECT_EQ(s.world.callsOf("mosaro_set_display_mode")[0].call.args, (std::vector<std::string>{"2", "21"}));
  EXPECT_EQ(s.logLines("display Studio: ").back(),
            "display Studio: 1920 × 1080 · 30 Hz → 1920 × 1080 · 60 Hz, the mode picked for it");
  EXPECT_EQ(s.c().activeLayouts.find("S2"), nullptr) << "the switch ends the pass";
  EXPECT_EQ(s.c().config.knownDisplays.find("S2")->mode->hz, 60) << "the mode it comes back in is not learned";
  s.advance(5s);
  EXPECT_EQ(count(s, "mosaro_set_display_mode"), 1u) << "switched back for good";

  // A display that falls back each time is tried twice, then left until the round ends.
  unplug();
  s.advance(5s);
  for (DisplayMode& m : s.world.displayModes[2]) m.current = m.id == 22;
  s.world.displayModes[2][0].current = false;
  plug();
  // Each turn lasts long enough for one first pass and then puts the display back to 30 Hz, as if
  // the switch had not held. Three turns leave room for a third try, but the total stays at 3: one
  // from the first half and two from here. The log grows by one line for each switch and says
  // nothing about giving up.
  for (int i = 0; i < 3; ++i) {
    s.advance(1s);
    for (DisplayMode& m : s.world.displayModes[2]) m.current = m.id == 22;
    s.advance(200ms);
  }
  EXPECT_EQ(count(s, "mosaro_set_display_mode"), 3u) << "two more tries";
  EXPECT_EQ(s.logLines("display Studio: ").size(), 3u);
}

// 2560 x 1440 is missing from the modes display 2 offers, so no switch is attempted. The log line
// is written at the first pass, but the toast waits for the second, when the screens have settled.
TEST_F(Screens, AModeNotOfferedIsLoggedAndToldOnceAndTheToastGoesWithTheMonitor) {
  const Json known = {{"S2", {{"name", "Studio"}, {"w", 1920.0}, {"h", 1080.0},
                              {"mode", {{"w", 2560}, {"h", 1440}, {"pw", 2560}, {"hz", 60.0}}}, {"laptopOff", false}}}};
  start({{"knownDisplays", known}});
  plug();
  s.advance(1s);
  EXPECT_EQ(s.logLines("display Studio: "),
            std::vector<std::string>{"display Studio: 2560 × 1440 · 60 Hz is not offered now, staying at 1920 × 1080 · 60 Hz"});
  EXPECT_EQ(count(s, "mosaro_set_display_mode"), 0u);
  EXPECT_EQ(s.c().activeLayouts.find("S2"), nullptr) << "nothing bound there, but the pass went on";
  EXPECT_FALSE(s.world.shownToasts.contains("mode-S2"));
  s.advance(3s);
  ASSERT_TRUE(s.world.shownToasts.contains("mode-S2"));
  const Json toast = s.world.shownToasts["mode-S2"];
  EXPECT_EQ(toast["title"], texts().otherModeTitle("Studio"));
  EXPECT_EQ(toast["text"], texts().otherModeNote("2560 × 1440 · 60 Hz", "1920 × 1080 · 60 Hz"));
  EXPECT_EQ(toast["buttons"], Json::parse(R"([{"id":"ok","title":"OK"}])"));
  EXPECT_EQ(toast["timeout"], 30.0);
  // The toast only informs, so pressing OK needs no handler. One left registered would also have
  // to be removed with the toast to keep the rule that every handler belongs to a shown toast.
  EXPECT_FALSE(s.c().toastHandlers.contains("mode-S2"));

  // The next round tells nothing new; unplugging takes the toast away.
  s.raise({{"type", "screens"}});
  // A new round logs the missing mode again, hence two lines in all, but the toast is not shown
  // twice. Only about 5 s of its 30 s have passed, so its disappearance below comes from
  // unplugging and not from the timeout.
  s.advance(5s);
  const auto shown = s.world.callsOf("mosaro_show_toast");
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const JournalEntry& e) { return e.json(0)["id"] == "mode-S2"; }), 1);
  EXPECT_EQ(s.logLines("display Studio: ").size(), 2u) << "logged once per round";
  unplug();
  EXPECT_FALSE(s.world.shownToasts.contains("mode-S2"));
  EXPECT_TRUE(s.c().modeToasts.empty());
}

TEST_F(Screens, ModeChoicesAreLargestFastestAndSharpFirstOncePerKind) {
  start();
  // Mode 4 leads with 120 Hz; at 60 Hz, mode 3 precedes mode 2 because its pw is 2880 instead of
  // 1440; the smaller mode 1 comes last. Mode 5 repeats mode 2, and mode 6 at 59.9 Hz counts as
  // the same kind, so neither is listed.
  s.world.displayModes[1] = {mode(1, 1280, 800, 60), mode(2, 1440, 900, 60, true), mode(3, 1440, 900, 60, false, 2880),
                             mode(4, 1440, 900, 120), mode(5, 1440, 900, 60), mode(6, 1440, 900, 59.9)};
  // The controller works from its own copy of the modes. No event was raised for the change above,
  // so the copy has to be refreshed by hand.
  s.c().refreshDisplayModes();
  std::vector<std::int64_t> ids;
  for (const DisplayMode& m : s.c().modeChoices(s.c().screens[0])) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 3, 2, 1}));
  EXPECT_EQ(s.c().currentMode(s.c().screens[0])->id, 2);
}

TEST_F(Screens, EachNewMonitorIsAskedOnceWhileConnectedAboutTheLaptopScreen) {
  start();
  // Placed at 3360 = 1440 + 1920, directly right of S2. Its name is emptied so that the question
  // has to describe it by its size.
  ScreenInfo third = Scenario::screen(3, "S3", Bounds(3360, 0, 1280, 1024));
  third.name = "";
  std::vector<ScreenInfo> now = s.world.screens;
  now.push_back(monitor);
  now.push_back(third);
  s.world.changeScreens(now);
  s.settle();
  ASSERT_TRUE(s.world.shownToasts.contains("display-S2"));
  ASSERT_TRUE(s.world.shownToasts.contains("display-S3"));
  const Json toast = s.world.shownToasts["display-S3"];
  EXPECT_EQ(toast["title"], texts().connectedTitle(texts().monitorSized(1280, 1024))) << "a monitor without a name";
  EXPECT_EQ(toast["text"], texts().turnOffBuiltInQuestion());
  EXPECT_EQ(toast["buttons"], Json::parse(R"([{"id":"off","title":"Turn Off"},{"id":"keep","title":"Don’t Turn Off"}])"));

  s.world.pressToast("display-S2", "off");
  s.settle();
  EXPECT_EQ(s.c().config.knownDisplays.find("S2")->laptopOff, true);
  // The host receives the full list of monitors that turn the laptop screen off, not just the one
  // answered, which is why S2 appears again beside S3 further down.
  EXPECT_EQ(s.world.callsOf("mosaro_set_laptop_off_displays").back().json(0), Json::array({"S2"}));
  EXPECT_TRUE(s.world.shownToasts.contains("display-S3")) << "the other question stays";

  // Closed without an answer: not asked again while it stays connected.
  s.world.pressToast("display-S3", "");
  s.raise({{"type", "screens"}});
  EXPECT_FALSE(s.world.shownToasts.contains("display-S3"));
  EXPECT_FALSE(s.c().config.knownDisplays.find("S3")->laptopOff);

  // Unplugged and plugged again: asked again; unplugged while asked: the question goes.
  now.pop_back();
  s.world.changeScreens(now);
  s.settle();
  now.push_back(third);
  s.world.changeScreens(now);
  s.settle();
  EXPECT_TRUE(s.world.shownToasts.contains("display-S3"));
  now.pop_back();
  s.world.changeScreens(now);
  s.settle();
  EXPECT_FALSE(s.world.shownToasts.contains("display-S3"));
  EXPECT_FALSE(s.c().toastHandlers.contains("display-S3"));

  // From the displays page: stored and sent, also for a monitor not connected.
  s.c().setLaptopOff("S3", true);
  EXPECT_EQ(s.world.callsOf("mosaro_set_laptop_off_displays").back().json(0), Json::array({"S2", "S3"}));
  s.c().setLaptopOff("S9", true);
  EXPECT_EQ(s.c().config.knownDisplays.find("S9"), nullptr) << "not remembered: nothing";
}

TEST(LaptopScreenQuestion, IsAskedOnlyWhereABuiltInScreenCanBeSwitched) {
  struct Row {
    const char* name;
    bool available, builtinOnline, builtinDisabled;
    bool asked;
  };
  // The question needs displays that can be switched and a built-in screen that is either lit or
  // turned off here; the last two rows each lack one of these conditions.
  const Row rows[] = {
      {"a lit built-in screen", true, true, false, true},
      {"a built-in screen turned off here", true, false, true, true},
      {"displays cannot be switched", false, true, false, false},
      {"no built-in screen, as on a desktop computer", true, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Laptop laptop;
    // In the second row the built-in screen is off, so no listed screen may be marked as built in;
    // only the display status still tells of it.
    laptop.s.world.screens[0].builtin = row.builtinOnline;
    laptop.s.world.displayStatus.available = row.available;
    laptop.s.world.displayStatus.builtinOnline = row.builtinOnline;
    laptop.s.world.displayStatus.builtinDisabled = row.builtinDisabled;
    laptop.start();
    laptop.plug();
    EXPECT_EQ(laptop.s.world.shownToasts.contains("display-S2"), row.asked);
    EXPECT_FALSE(laptop.s.c().config.knownDisplays.find("S2")->laptopOff) << "nothing stored unasked";
  }
}

// S2 is never plugged in here: the conversion works on remembered monitors, not on connected ones.
// S9 is an anchor but not remembered, so it is dropped. The policy is then stored as none, leaving
// the per-monitor choice as the only setting in force.
TEST_F(Screens, TheOldLaptopScreenPolicyBecomesAChoiceOfItsAnchorMonitors) {
  s.world.displayStatus.anchors = {"S2", "S9"};
  const Json known = {{"S2", {{"name", "Studio"}, {"w", 1920.0}, {"h", 1080.0}}}};
  start({{"knownDisplays", known}, {"displayPolicy", "builtinOff"}});
  EXPECT_EQ(s.c().config.knownDisplays.find("S2")->laptopOff, true);
  EXPECT_EQ(s.c().config.knownDisplays.find("S9"), nullptr);
  EXPECT_EQ(s.c().config.displayPolicy, DisplayPolicy::none);
  EXPECT_EQ(s.world.callsOf("mosaro_set_display_policy").back().call.args, std::vector<std::string>{"1"});
  EXPECT_EQ(s.world.callsOf("mosaro_set_laptop_off_displays").back().json(0), Json::array({"S2"}));
  EXPECT_EQ(s.readJson("config.json")["displayPolicy"], "none");

  const auto notified = s.c().notifications();
  const std::size_t reads = count(s, "mosaro_display_status");
  // One press must lead to one host call, one new read of the display status and at least one
  // notification, so that observers do not keep showing the old state.
  s.c().toggleBuiltinDisplay();
  EXPECT_EQ(count(s, "mosaro_toggle_builtin"), 1u);
  EXPECT_EQ(count(s, "mosaro_display_status"), reads + 1);
  EXPECT_GT(s.c().notifications(), notified);
}

// Places count from the first-listed screen's corner: when that screen goes, or another comes first,
// every number changes while the windows stay where they are. The frames kept from before arranging must
// bring each window back where it was on its own display; one whose display is gone comes onto the
// nearest screen, and onto its own again once that returns.
TEST(ScreensAndTheOrigin, ClearPutsWindowsBackWhereTheyWereOnTheirOwnDisplays) {
  // Moves a copy of the screen. The usable area is shifted by the same distance as the frame, and
  // this must happen before the frame is overwritten, because the distance is taken from the old
  // position.
  const auto at = [](ScreenInfo screen, double x, double y, bool main) {
    screen.visible.x += x - screen.frame.x;
    screen.visible.y += y - screen.frame.y;
    screen.frame.x = x;
    screen.frame.y = y;
    screen.main = main;
    return screen;
  };
  const Bounds onMonitor(1600, 100, 300, 200), onLaptop(100, 150, 320, 240);
  struct Change {
    std::vector<std::string> order;  // uuids, the first being the origin
    std::vector<Bounds> frames;      // where those screens now are
    double shift;                    // how far the numbers of every place moved along x
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    Bounds monitorWindow, laptopWindow;
  };
  // With S2 as the origin every x drops by 1440: the monitor window goes from 1600 to 160, and the
  // laptop window from 100 to -1340. With S1 gone, -1340 lies on no screen, so the window is
  // brought to x = 0; once S1 is back at -1440, -1340 is right again. With S0 in front, 1280 is
  // added instead, giving 2880 and 1380.
  const Case cases[] = {
      {"the laptop screen went: the monitor is the origin",
       {{{"S2"}, {Bounds(0, 0, 1920, 1080)}, -1440}},
       Bounds(160, 100, 300, 200), Bounds(0, 150, 320, 240)},
      {"a screen came first, left of both",
       {{{"S0", "S1", "S2"}, {Bounds(0, 0, 1280, 1024), Bounds(1280, 0, 1440, 900), Bounds(2720, 0, 1920, 1080)}, 1280}},
       Bounds(2880, 100, 300, 200), Bounds(1380, 150, 320, 240)},
      {"the laptop screen went and came back after the monitor",
       {{{"S2"}, {Bounds(0, 0, 1920, 1080)}, -1440},
        {{"S2", "S1"}, {Bounds(0, 0, 1920, 1080), Bounds(-1440, 0, 1440, 900)}, 0}},
       Bounds(160, 100, 300, 200), Bounds(-1340, 150, 320, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.twoScreens();
    std::map<std::string, ScreenInfo> all = {{"S0", Scenario::screen(3, "S0", Bounds(-1280, 0, 1280, 1024))},
                                             {"S1", s.world.screens[0]}, {"S2", s.world.screens[1]}};
    s.world.windows = {s.window(1, 1, "org.a", onMonitor), s.window(2, 2, "org.b", onLaptop)};
    s.writeFile("config.json", Scenario::configText({Scenario::flat("P", "P", {{"org.a"}, {"org.b"}})}));
    s.start();
    s.c().applyLayout("P");
    s.settle();
    // Two zones without a gap split the 1440 wide screen into halves of 720. This also proves that
    // the windows really left their places, so that clearing has something to restore.
    ASSERT_EQ(s.world.window(1)->frame, Bounds(0, 25, 720, 875)) << "arranged on the laptop screen";
    for (const Change& change : c.changes) {
      std::vector<ScreenInfo> now;
      for (std::size_t i = 0; i < change.order.size(); ++i) {
        now.push_back(at(all.at(change.order[i]), change.frames[i].x, change.frames[i].y, i == 0));
      }
      // Imitates the host renumbering places when the origin moves: the windows do not move on the
      // glass, only their numbers change. It comes before the screens change so that a read on the
      // event finds windows and screens counted from the same origin.
      for (WindowInfo& window : s.world.windows) window.frame.x += change.shift;
      s.world.changeScreens(now);
      s.advance(5s);
    }
    s.c().clearLayouts();
    s.settle();
    EXPECT_EQ(s.world.window(1)->frame, c.monitorWindow);
    EXPECT_EQ(s.world.window(2)->frame, c.laptopWindow);
  }
}

// A pass between a change of screens and its event reads frames that already count from the new
// origin: they must not be moved again when the event comes.
TEST(ScreensAndTheOrigin, AFrameTakenBeforeTheChangesEventStaysWhereItWas) {
  // Here the preset is applied after the origin moved, so the frame kept for window 1 is already
  // 1600 - 1440 = 160. Shifting it once more when the event arrives would give -1280, and clearing
  // would then put the window in the wrong place.
  Scenario s;
  s.twoScreens();
  s.world.windows = {s.window(1, 1, "org.a", Bounds(1600, 100, 300, 200)), s.window(2, 2, "org.b", Bounds(100, 150, 320, 240))};
  s.writeFile("config.json", Scenario::configText({Scenario::flat("P", "P", {{"org.a"}, {"org.b"}})}));
  s.start();
  s.advance(5s);
  ScreenInfo monitor = s.world.screens[1];
  // The usable area must be shifted while `frame.x` still holds the old 1440; zeroing the frame
  // first would leave it where it was.
  monitor.visible.x -= monitor.frame.x;
  monitor.frame.x = 0;
  monitor.main = true;
  s.world.screens = {monitor};  // the laptop screen went; its event comes after the pass
  for (WindowInfo& window : s.world.windows) window.frame.x -= 1440;
  s.c().applyLayout("P");
  s.settle();
  s.raise({{"type", "screens"}});
  s.advance(5s);
  s.c().clearLayouts();
  s.settle();
  EXPECT_EQ(s.world.window(1)->frame, Bounds(160, 100, 300, 200));
  EXPECT_EQ(s.world.window(2)->frame, Bounds(0, 150, 320, 240)) << "its display gone: onto the nearest";
}

}  // namespace
}  // namespace mosaro::testing
