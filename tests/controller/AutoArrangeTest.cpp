/*
 * Runs the controller's automatic arrange against a simulated host and checks which windows it
 * takes, how it ranks applications, which preset it fills, what it sends and what undo restores. A
 * test describes screens, windows and their size limits in the scenario's world, start() writes
 * the configuration and starts the controller, and arrange() runs one arrange and lets it settle.
 * Results are then read from two sides: the controller's own state, and the host's journal of
 * calls, toasts and window frames. World settings the controller should begin with must therefore
 * be in place before start(), and timed effects need the clock advanced explicitly.
 */
#include <gtest/gtest.h>

#include "Scenario.h"
#include "model/AppIdentity.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// Batches sent with the outlines of an automatic arrange.
std::vector<Json> autoBatches(const Scenario& s) {
  std::vector<Json> out;
  for (const JournalEntry& entry : s.world.callsOf("mosaro_apply_moves")) {
    const Json batch = entry.json(0);
    // Moves from applying a preset, clearing or undoing go through the same host call without this
    // key. Skipping them lets a test count arrange runs even when it also applies presets.
    if (batch.contains("arrange")) out.push_back(batch);
  }
  return out;
}

// The zone outlines of every preview shown or hidden, in order.
std::vector<Json> previews(const Scenario& s) {
  std::vector<Json> out;
  for (const JournalEntry& entry : s.world.callsOf("mosaro_set_preview")) out.push_back(entry.json(0));
  return out;
}

// The last call decides: a preview is hidden by sending an empty zone list, and if no call was
// made, none was ever shown.
bool previewShown(const Scenario& s) {
  const std::vector<Json> shown = previews(s);
  if (shown.empty()) return false;
  return !shown.back()["zones"].empty();
}

// One screen with the mail window focused and two more applications' windows.
class AutoArranging : public ::testing::Test {
 protected:
  // Only fills the simulated world. The controller is not started here, so a test can still change
  // windows, screens and behaviours before it calls start().
  AutoArranging() {
    s.oneScreen();
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 800, 600)),
                       s.window(2, 2, "org.notes", Bounds(900, 200, 520, 600)),
                       s.window(3, 3, "org.web", Bounds(300, 50, 900, 700))};
    s.world.windows[0].focused = true;
  }

  // Turns measuring off unless the test sets it, because with it on an arrange first probes
  // unmeasured applications and sends its batch only later. The file has to be written before
  // s.start(), which begins with that configuration.
  void start(std::vector<Json> presets = {}, Json extra = Json::object()) {
    if (!extra.contains("autoMeasure")) extra["autoMeasure"] = false;
    s.writeFile("config.json", Scenario::configText(presets, extra));
    s.start();
  }

  // Runs an automatic arrange to its end.
  void arrange(std::optional<ScreenInfo> screen = std::nullopt) {
    s.c().autoArrange(std::move(screen));
    s.settle();
  }

  // Returns a reference, so a missing preset needs an object that outlives the call: the static
  // empty layout. The failed expectation is recorded and the test goes on with a layout that has
  // no useful zones instead of dereferencing null.
  const Layout& activeOn(const std::string& uuid) {
    const std::string* id = s.c().activeLayouts.find(uuid);
    EXPECT_NE(id, nullptr) << "no preset active on " << uuid;
    static const Layout none("none", ZoneNode::make());
    const Layout* layout = id ? s.c().layoutById(*id) : nullptr;
    return layout ? *layout : none;
  }

  // The window must still exist in the simulated world, as the lookup result is dereferenced
  // unchecked.
  Bounds frameOf(std::int64_t wid) { return s.world.window(wid)->frame; }

  Scenario s;
};

// Every case must leave no trace: no batch, no preset, no report and no undo.
TEST_F(AutoArranging, NothingHappensWithoutPermissionWhileMeasuringOrWithoutABigEnoughWindow) {
  struct Case {
    const char* name;
    std::function<void(Scenario&)> setUp;
  };
  const Case cases[] = {
      {"no permission", [](Scenario& s) { s.c().trusted = false; }},
      {"measuring under way", [](Scenario& s) { s.c().measuring = true; }},
      {"only small windows",
       [](Scenario& s) {
         // 499 is one below the 500 that is enough on a single axis, so this window fails on both
         // width and height.
         for (WindowInfo& window : s.world.windows) window.frame = Bounds(100, 100, 499, 499);
       }},
      {"no main screen and nothing focused",
       [](Scenario& s) {
         // The screen is taken from the focused window or else is the main one. With both gone
         // there is no screen to arrange.
         s.world.screens[0].main = false;
         s.world.windows[0].focused = false;
       }},
  };
  for (const Case& c : cases) {
    // A fresh scenario, hiding the fixture's own, keeps one case's changes out of the next.
    Scenario s;
    s.oneScreen();
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 800, 600))};
    s.world.windows[0].focused = true;
    s.writeFile("config.json", Scenario::configText({}, {{"autoMeasure", false}}));
    s.start();
    // Runs after the start because some cases overwrite fields of the running controller. The
    // batch count is taken after it, so only moves sent by the arrange itself would show.
    c.setUp(s);
    const std::size_t batches = s.world.callsOf("mosaro_apply_moves").size();
    s.c().autoArrange();
    s.settle();
    EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), batches) << c.name;
    EXPECT_TRUE(s.c().config.layouts.empty()) << c.name;
    EXPECT_FALSE(s.world.shownToasts.contains("auto")) << c.name;
    EXPECT_FALSE(s.c().autoUndo) << c.name;
  }
}

// Asks the window filter directly, one window at a time, so a result of 1 or 0 speaks for that
// window alone.
TEST_F(AutoArranging, TakesTheBigShownWindowsOfItsScreenOnly) {
  s.twoScreens();
  start();
  struct Case {
    const char* name;
    Bounds frame;
    std::string bundle = "org.app";
    bool minimized = false;
    bool fullscreen = false;
    bool taken = true;
    std::optional<Bounds> before = std::nullopt;  // its frame before the program first moved it
  };
  // One axis of 500 is enough, and either the present frame or the remembered one may supply it.
  // 480 by 420 now with 800 by 600 remembered is taken, and so is 960 by 1000 now with 480 by 300
  // remembered; 480 by 420 with 300 by 200 remembered is not. The two windows astride the screens
  // have the same size and differ only in x, 1200 against 900.
  const Case cases[] = {
      {"wide enough", Bounds(0, 30, 500, 100)},
      {"tall enough", Bounds(0, 30, 100, 500)},
      {"too small both ways", Bounds(0, 30, 499, 499), "org.app", false, false, false},
      {"the program's own window", Bounds(0, 30, 800, 600), std::string(ownBundleId()), false, false, false},
      {"minimized", Bounds(0, 30, 800, 600), "org.app", true, false, false},
      {"full screen", Bounds(0, 30, 800, 600), "org.app", false, true, false},
      {"mostly on the other screen", Bounds(1200, 30, 800, 600), "org.app", false, false, false},
      {"mostly on this screen", Bounds(900, 30, 800, 600)},
      {"made small by an arrange", Bounds(0, 30, 480, 420), "org.app", false, false, true, Bounds(0, 30, 800, 600)},
      {"made big by an arrange", Bounds(0, 30, 960, 1000), "org.app", false, false, true, Bounds(0, 30, 480, 300)},
      {"small now and before", Bounds(0, 30, 480, 420), "org.app", false, false, false, Bounds(0, 30, 300, 200)},
  };
  s.c().screens = s.world.screens;
  std::int64_t wid = 10;
  for (const Case& c : cases) {
    WindowInfo window = s.window(wid, wid, c.bundle, c.frame);
    ++wid;
    // Remembered frames are stored under the window's key. The rising wid gives each case its own
    // key, so a frame set here cannot make a later window count as big.
    if (c.before) s.c().originalFrames.set(window.key(), *c.before);
    window.minimized = c.minimized;
    window.fullscreen = c.fullscreen;
    EXPECT_EQ(s.c()._autoWindows(s.world.screens[0], {window}).size(), c.taken ? 1u : 0u) << c.name;
  }
}

TEST_F(AutoArranging, ArrangesWindowsThatOnlyAPresetMadeBigEnough) {
  // Opened small, then grown by the preset's tiles: the remembered small frames must not hide them.
  s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 480, 300)),
                     s.window(2, 2, "org.notes", Bounds(700, 200, 480, 300))};
  s.world.windows[0].focused = true;
  // One zone for each application, so both windows are moved and their small opening frames are
  // remembered.
  start({Scenario::flat("A", "Alpha", {{"org.mail"}, {"org.notes"}})});
  s.c().applyLayout("A");
  s.settle();
  ASSERT_GE(frameOf(1).h, 500) << "the preset grew the windows";
  // This remembered frame of 480 by 300 is the condition under test: the filter must not judge the
  // window by it alone.
  ASSERT_TRUE(s.c().originalFrames.contains(windowKey(1, 1)));

  // The count before the arrange, so that the check below is about this one run.
  const std::size_t batches = autoBatches(s).size();
  arrange();
  EXPECT_EQ(autoBatches(s).size(), batches + 1);
  EXPECT_TRUE(s.world.shownToasts.contains("auto"));
  ASSERT_TRUE(s.c().autoUndo);
  EXPECT_EQ(s.c().autoUndo->windows.size(), 2u);
}

TEST_F(AutoArranging, ArrangesTheGivenScreenElseTheFocusedWindowsElseTheMainOne) {
  s.twoScreens();
  // Window 4 stands on the second screen, the first three on S1, so moving the focus between
  // windows 1 and 4 changes the screen.
  s.world.windows.push_back(s.window(4, 4, "org.video", Bounds(1600, 100, 1000, 700)));
  start();
  struct Case {
    const char* name;
    std::optional<std::string> given;
    std::optional<std::int64_t> focused;
    std::string arranged;
  };
  // The last case sets the rules against each other: window 1 on S1 has the focus, yet the given
  // S2 wins.
  const Case cases[] = {
      {"the focused window's", std::nullopt, 4, "S2"},
      {"the main one without focus", std::nullopt, std::nullopt, "S1"},
      {"the given one", "S2", 1, "S2"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the single entry found afterwards names the screen this run
    // arranged.
    s.c().activeLayouts = {};
    for (WindowInfo& window : s.world.windows) window.focused = c.focused && window.wid == *c.focused;
    std::optional<ScreenInfo> given;
    if (c.given) given = s.world.screens[*c.given == "S1" ? 0 : 1];
    arrange(given);
    EXPECT_EQ(s.c().activeLayouts.size(), 1u) << c.name;
    EXPECT_TRUE(s.c().activeLayouts.contains(c.arranged)) << c.name;
  }
}

TEST_F(AutoArranging, TheMainApplicationIsTheFocusedOneUnlessAnotherWasUsedMarkedlyMore) {
  start();
  struct Case {
    const char* name;
    std::optional<bool> counting;
    std::vector<std::pair<std::string, std::int64_t>> seconds;
    std::optional<std::int64_t> focused;
    std::string main;
    bool byUsage;
  };
  // With a top score of 100 the focused application stays main at 85 and loses the place at 84.
  // Equal scores of 100 for notes and web go to org.notes, which sorts first. Without counting or
  // focus web wins, its 900 by 700 window being larger than the others on both axes. Counting
  // without any recorded use falls back to the focus, and the result then says it was not decided
  // by usage.
  const Case cases[] = {
      {"focused, usage not counted", std::nullopt, {{"org.web", 1000}}, 1, "org.mail", false},
      {"the largest first window without focus", false, {}, std::nullopt, "org.web", false},
      {"focused at 85 % of the top stays", true, {{"org.mail", 85}, {"org.web", 100}}, 1, "org.mail", true},
      {"focused at 84 % gives way", true, {{"org.mail", 84}, {"org.web", 100}}, 1, "org.web", true},
      {"ties go to the first bundle id", true, {{"org.notes", 100}, {"org.web", 100}}, 1, "org.notes", true},
      {"a focused application never used", true, {{"org.notes", 100}}, 1, "org.notes", true},
      {"nobody used anything", true, {}, 1, "org.mail", false},
  };
  for (const Case& c : cases) {
    s.c().config.usageTracking = c.counting;
    // Starts each case with an empty log, since seconds added for an earlier case would otherwise
    // shift the scores.
    s.c().usage = UsageLog();
    for (const auto& [bundle, seconds] : c.seconds) s.c().usage.add(bundle, seconds, s.c()._wallNow());
    std::optional<WindowInfo> focused;
    if (c.focused) focused = *s.world.window(*c.focused);
    const std::vector<AutoApp> apps = s.c()._autoApps(s.world.windows, focused);
    EXPECT_EQ(s.c().autoMainApp, (AutoMainApp{c.main, c.byUsage})) << c.name;
    ASSERT_EQ(apps.size(), 3u) << c.name;
    for (const AutoApp& app : apps) {
      if (app.bundle == c.main) {
        EXPECT_EQ(app.share, 1.0) << c.name;
      } else if (c.counting != true) {
        // Without counting there are no scores to compare, so the others get exactly 0. With
        // counting their shares depend on the scores, which the block after this loop checks.
        EXPECT_EQ(app.share, 0.0) << c.name << ": " << app.bundle;
      }
    }
  }
  // The shares of the others follow their scores, below the main application's.
  s.c().config.usageTracking = true;
  s.c().usage = UsageLog();
  s.c().usage.add("org.web", 200, s.c()._wallNow());
  s.c().usage.add("org.notes", 100, s.c()._wallNow());
  s.c().usage.add("org.mail", 199, s.c()._wallNow());
  // Web's 200 seconds are the top. Mail has 199 / 200 = 0.995, above the 0.85 limit, so as the
  // focused application it stays main and gets 1.0. Notes gets 100 / 200 = 0.5. Web's own 200 /
  // 200 would equal the main share and is held at 0.99. The list stays in the order mail, notes,
  // web and is not sorted by share.
  const std::vector<AutoApp> apps = s.c()._autoApps(s.world.windows, s.world.windows[0]);
  EXPECT_EQ(apps[0].share, 1.0) << "mail, focused, at 99.5 % of the top";
  EXPECT_EQ(apps[1].share, 0.5);
  EXPECT_EQ(apps[2].share, 0.99) << "the top score, kept below the main application";
}

TEST_F(AutoArranging, MinimumsAndMaximumsComeFromStoredValuesElseFromWhatTheWindowsDeclare) {
  s.world.windows.push_back(s.window(4, 4, "org.mail", Bounds(0, 30, 600, 500)));
  start();
  // Mail has two windows, 1 and 4, whose limits are merged per axis. The minimum becomes max(400,
  // 450) by max(300, 200) = 450 by 300. The maximum width is max(1200, 1000) = 1200, but the
  // height is 0, because 0 means no limit and window 1 has none.
  s.world.minimums = {{1, MinSize(400, 300)}, {4, MinSize(450, 200)}, {2, MinSize(300, 250)}};
  s.world.maximums = {{1, MaxSize(1200, 0)}, {4, MaxSize(1000, 800)}, {2, MaxSize(700, 900)}};
  // Only the height is stored. The zero width counts as not stored, so the declared 300 fills it
  // and the result is 300 by 500.
  s.c().config.minSizes.set("org.notes", MinSize(0, 500));
  s.c().config.maxSizes.set("org.web", MaxSize(1300, 0));
  const std::vector<AutoApp> apps = s.c()._autoApps(s.world.windows, s.world.windows[0]);
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0].bundle, "org.mail");
  EXPECT_EQ(apps[0].windows, 2);
  EXPECT_EQ(apps[0].frame, Bounds(100, 100, 800, 600)) << "its largest window";
  EXPECT_EQ(apps[0].min, MinSize(450, 300)) << "the largest declared per axis";
  EXPECT_EQ(apps[0].max, MaxSize(1200, 0)) << "one window without a height limit leaves the height unlimited";
  EXPECT_EQ(apps[1].min, MinSize(300, 500)) << "a stored axis wins, a zero one does not";
  EXPECT_EQ(apps[1].max, MaxSize(700, 900));
  EXPECT_EQ(apps[2].min, MinSize(0, 0)) << "nothing declared";
  EXPECT_EQ(apps[2].max, MaxSize(1300, 0)) << "the stored maximum";

  struct Case {
    std::vector<double> reported;
    double expected;
  };
  // The largest reported value wins, but a single zero or negative one makes the whole axis
  // unlimited, written as 0. An empty list, where nothing was reported, is unlimited too.
  const Case cases[] = {{{}, 0}, {{800}, 800}, {{800, 1200}, 1200}, {{800, 0}, 0}, {{-5, 900}, 0}};
  for (const Case& c : cases) EXPECT_EQ(MosaroController::_autoMaximum(c.reported), c.expected);
}

TEST_F(AutoArranging, BuildsANewAutomaticallyNamedPresetBoundToTheShownDesktop) {
  start();
  arrange();
  ASSERT_EQ(s.c().config.layouts.size(), 1u);
  const Layout& made = s.c().config.layouts[0];
  EXPECT_TRUE(made.autoName);
  EXPECT_EQ(made.name, s.c()._appsName(made));
  EXPECT_EQ(made.display, DisplayTarget::external) << "the first target that gives this screen";
  // One zone for each of the three applications.
  EXPECT_EQ(made.zones().size(), 3u);
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), made.id);
  const DesktopBinding* bound = s.c().config.desktopSets.find("S1/desktop-1@S1");
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->set, made.id);

  // Every window stands in its tile.
  for (const Placement& placement : solveLayout(made, s.world.screens[0].visible, s.world.windows, s.c().appMinimumFn())) {
    // The expected tile is solved anew from the stored preset, so this checks that the moves sent
    // and the preset kept agree.
    EXPECT_EQ(frameOf(placement.window.wid), placement.frame) << placement.window.bundle;
  }
  // No window stayed larger than its tile, so there is no second run.
  ASSERT_EQ(autoBatches(s).size(), 1u);
}

TEST_F(AutoArranging, APresetOnAFullScreenDesktopIsNotBound) {
  s.world.desktops[0].fullscreen = true;
  start();
  arrange();
  ASSERT_EQ(s.c().config.layouts.size(), 1u);
  // The preset is still active on the screen; only the lasting tie to the desktop is left out.
  EXPECT_FALSE(s.c().config.desktopSets.contains("S1/desktop-1@S1"));
  EXPECT_TRUE(s.c().activeLayouts.contains("S1"));
}

TEST_F(AutoArranging, ReusesTheActiveTheBoundOrAClearedPresetOfTheScreen) {
  struct Case {
    const char* name;
    Json extra;
    std::function<void(Scenario&)> setUp;
    std::optional<std::string> reused;  // none: a new one
  };
  const Json boundToB = {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("B", "S1", 1)}}}};
  // An entry whose preset is null leaves neither an active nor a bound preset to reuse, so the
  // choice falls through to the cleared ones.
  const Json boundToNothing = {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}}}};
  // The order of choice is active, bound, cleared, new. In the first case A is active although B
  // is configured for the desktop, and A wins. In the third, "gone" names no preset and C is meant
  // for the built-in screen, so B is the first that fits.
  const Case cases[] = {
      {"the active one", boundToB, [](Scenario& s) { s.c().applyLayout("A"); }, "A"},
      {"the bound one", boundToB, [](Scenario&) {}, "B"},
      {"the first cleared one that targets the screen", boundToNothing,
       [](Scenario& s) { s.c().clearedLayouts = {"gone", "C", "B"}; }, "B"},
      {"a new one", boundToNothing, [](Scenario& s) { s.c().clearedLayouts = {"C"}; }, std::nullopt},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.twoScreens();
    // Makes the second screen the built-in one. Preset C then targets a real screen, but not the
    // one arranged here.
    s.world.screens[1].builtin = true;
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 800, 600)),
                       s.window(2, 2, "org.notes", Bounds(900, 200, 520, 600))};
    Json extra = c.extra;
    extra["autoMeasure"] = false;
    Json builtin = Scenario::flat("C", "Laptop", {{"org.x"}});
    builtin["display"] = "builtin";
    s.writeFile("config.json", Scenario::configText({Scenario::flat("A", "Alpha", {{"org.mail"}}),
                                                     Scenario::preset("B", "Beta", {{"org.b"}}, {{"gap", 4.0}}), builtin},
                                                    extra));
    s.start();
    s.settle();
    c.setUp(s);
    s.c().autoArrange(s.world.screens[0]);
    s.settle();
    const std::string* active = s.c().activeLayouts.find("S1");
    ASSERT_NE(active, nullptr) << c.name;
    if (c.reused) {
      EXPECT_EQ(*active, *c.reused) << c.name;
      EXPECT_EQ(s.c().config.layouts.size(), 3u) << c.name;
      // Both reusable presets started with one zone, so two zones show that the tree was replaced
      // while the preset kept its id.
      EXPECT_EQ(s.c().layoutById(*c.reused)->zones().size(), 2u) << c.name << ": the new tree";
      // A reused preset leaves the cleared list, as it is in use again.
      EXPECT_EQ(std::count(s.c().clearedLayouts.begin(), s.c().clearedLayouts.end(), *c.reused), 0) << c.name;
    } else {
      EXPECT_EQ(s.c().config.layouts.size(), 4u) << c.name;
      EXPECT_EQ(*active, s.c().config.layouts.back().id) << c.name;
      EXPECT_EQ(s.c().clearedLayouts, std::vector<std::string>{"C"}) << c.name;
    }
    // Whatever preset was chosen, the desktop ends up bound to it, also where the configuration
    // bound B or nothing.
    EXPECT_EQ(s.c().config.desktopSets.find("S1/desktop-1@S1")->set, *active) << c.name;
  }
}

TEST_F(AutoArranging, SendsTheOutlinesAndTheOrderWithTheMovesAndHidesThePreviewInTime) {
  // Holds back the host's report of the placed windows. It would otherwise end the check and hide
  // the preview early, and the hiding at 2740 ms could not be put down to the timer.
  s.world.placeDelay = 10s;
  start();
  s.c().config.usageTracking = true;
  // Mail's 90 is at least 85 % of web's 100, so the focused mail stays main. Web follows with 100
  // and notes with 50, which gives the window ids 1, 3, 2.
  s.c().usage.add("org.notes", 50, s.c()._wallNow());
  s.c().usage.add("org.web", 100, s.c()._wallNow());
  s.c().usage.add("org.mail", 90, s.c()._wallNow());
  arrange();
  const std::vector<Json> batches = autoBatches(s);
  ASSERT_EQ(batches.size(), 1u);
  const Json& batch = batches[0];
  EXPECT_EQ(batch["arrange"]["order"], Json::array({1, 3, 2})) << "the main application first, then by share";
  const Layout& made = activeOn("S1");
  // The same rectangles in two forms: the batch carries bare x, y, w, h arrays, the preview
  // carries objects. Both must keep the solver's order.
  Json tiles = Json::array();
  Json zones = Json::array();
  for (const Placement& placement : solveLayout(made, s.world.screens[0].visible, s.world.windows, s.c().appMinimumFn())) {
    tiles.push_back(Json::array({placement.frame.x, placement.frame.y, placement.frame.w, placement.frame.h}));
    zones.push_back(placement.frame.toJson());
  }
  EXPECT_EQ(batch["arrange"]["outlines"], tiles);
  EXPECT_EQ(batch["moves"].size(), 3u);
  ASSERT_TRUE(previewShown(s));
  EXPECT_EQ(previews(s).back()["zones"], zones);

  // 3 moves: the preview stays 3 x 80 + 2500 ms.
  s.advance(2739ms);
  EXPECT_TRUE(previewShown(s));
  s.advance(1ms);
  EXPECT_FALSE(previewShown(s));
}

TEST_F(AutoArranging, TheToastReportsWhatWasDoneAndItsUndoPutsEverythingBack) {
  start({Scenario::flat("A", "Alpha", {{"org.mail"}, {"org.notes"}})},
        {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("A", "S1", 1)}}}, {"usageTracking", true}});
  s.settle();
  s.c().clearLayouts();
  s.settle();
  std::map<std::int64_t, Bounds> before;
  for (const WindowInfo& window : s.world.windows) before[window.wid] = window.frame;

  // A new preset: undo removes it, the binding goes back, the windows too.
  s.c().config.desktopSets.erase("S1/desktop-1@S1");
  // Without its binding and its place among the cleared presets, A cannot be reused, so the
  // arrange has to create a preset.
  s.c().clearedLayouts.clear();
  arrange();
  ASSERT_TRUE(s.world.shownToasts.contains("auto"));
  const Json toast = s.world.shownToasts["auto"];
  EXPECT_EQ(toast["title"], texts().arranged());
  const std::string made = s.c().config.layouts.back().id;
  EXPECT_EQ(toast["text"], texts().arrangedNote(s.c().config.layouts.back().name, "mail", true, std::nullopt));
  EXPECT_EQ(toast["buttons"], Json::parse(R"([{"id":"keep","title":"Keep"},{"id":"undo","title":")" +
                                          texts().revertToOld() + R"("}])"));
  EXPECT_EQ(toast["timeout"], 20.0);
  EXPECT_EQ(toast["closable"], true);
  EXPECT_FALSE(toast["picture"].empty());
  s.world.pressToast("auto", "undo");
  s.settle();
  EXPECT_FALSE(s.c().layoutById(made));
  EXPECT_FALSE(s.c().config.desktopSets.contains("S1/desktop-1@S1"));
  EXPECT_FALSE(s.c().activeLayouts.contains("S1"));
  for (const auto& [wid, frame] : before) EXPECT_EQ(frameOf(wid), frame) << wid;
  EXPECT_FALSE(s.c().autoUndo);

  // A reused preset: undo puts its tree back and what was active before.
  s.c().applyLayout("A");
  s.settle();
  // Kept as JSON, a copy that the arrange cannot change when it replaces the preset's tree.
  const Json treeBefore = s.c().layoutById("A")->root->toJson();
  // Overwrites the first snapshot. This undo must return the windows to A's tiles, not to where
  // they stood when the test began.
  for (const WindowInfo& window : s.world.windows) before[window.wid] = window.frame;
  arrange();
  EXPECT_EQ(s.c().layoutById("A")->zones().size(), 3u);
  s.world.pressToast("auto", "undo");
  s.settle();
  EXPECT_EQ(s.c().layoutById("A")->root->toJson(), treeBefore);
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "A");
  EXPECT_EQ(s.c().config.desktopSets.find("S1/desktop-1@S1")->set, "A");
  for (const auto& [wid, frame] : before) EXPECT_EQ(frameOf(wid), frame) << wid;

  // Keep, close and time out all end the undo.
  for (const char* answer : {"keep", ""}) {
    arrange();
    ASSERT_TRUE(s.c().autoUndo) << answer;
    s.world.pressToast("auto", answer);
    s.settle();
    EXPECT_FALSE(s.c().autoUndo) << answer;
    // Ending the undo keeps the arranged tree; A would have two zones again had it been reverted.
    EXPECT_EQ(s.c().layoutById("A")->zones().size(), 3u) << answer;
  }
  arrange();
  // Matches the report's timeout of 20 seconds checked above.
  s.advance(20s);
  EXPECT_FALSE(s.c().autoUndo) << "timed out";
}

TEST_F(AutoArranging, UndoAlsoPutsBackTheSmallWindowsTheArrangeMoved) {
  // Too small to be planned for, but the tile of its application claims it all the same.
  s.world.windows.push_back(s.window(1, 4, "org.mail", Bounds(40, 40, 300, 200)));
  start();
  s.settle();
  std::map<std::int64_t, Bounds> before;
  for (const WindowInfo& window : s.world.windows) before[window.wid] = window.frame;
  arrange();
  // Makes sure the small window really moved. Otherwise the undo check below would pass without
  // showing anything.
  ASSERT_NE(frameOf(4), before[4]);
  s.world.pressToast("auto", "undo");
  s.settle();
  for (const auto& [wid, frame] : before) EXPECT_EQ(frameOf(wid), frame) << wid;
}

TEST_F(AutoArranging, AfterUndoNothingIsLeftForClearToRestore) {
  const auto clearEnabled = [&] {
    for (const Json& item : *s.world.trayMenu) {
      // An item that does not state whether it is enabled counts as enabled.
      if (item.value("id", "") == "clear") return item.value("enabled", true);
    }
    ADD_FAILURE() << "no clear item";
    return false;
  };
  start({Scenario::flat("A", "Alpha", {{"org.mail"}})});
  s.settle();
  arrange();
  ASSERT_TRUE(clearEnabled());
  s.world.pressToast("auto", "undo");
  s.settle();
  // The arrange noted the frames of the windows it moved. Undo must drop those notes, or the clear
  // item would stay enabled with nothing to restore.
  EXPECT_TRUE(s.c().originalFrames.empty());
  EXPECT_FALSE(clearEnabled()) << "every window is back where it was and no preset is on";

  // Frames noted by a preset before the arrange stay: clearing still takes its windows back.
  s.c().applyLayout("A");
  s.settle();
  const Bounds mailBefore = *s.c().originalFrames.find("1:1");
  arrange();
  s.world.pressToast("auto", "undo");
  s.settle();
  // Preset A claims only mail, so one frame was noted before the arrange. The notes for the other
  // two windows came from the arrange and go with its undo.
  EXPECT_EQ(s.c().originalFrames.size(), 1u);
  EXPECT_EQ(*s.c().originalFrames.find("1:1"), mailBefore);
  EXPECT_TRUE(clearEnabled());
}

TEST_F(AutoArranging, UndoAfterTheTargetWasDeletedLeavesThePresetListAlone) {
  start({Scenario::flat("A", "Alpha", {{"org.mail"}})});
  std::map<std::int64_t, Bounds> before;
  for (const WindowInfo& window : s.world.windows) before[window.wid] = window.frame;
  arrange();
  // Copies the id, because deleting the preset destroys the object it is read from.
  const std::string made = s.c().config.layouts.back().id;
  s.c().deleteLayout(made);
  s.settle();
  // Counted after the deletion: undo must neither bring the deleted preset back nor remove another
  // one, while the windows and the binding still go back.
  const std::size_t presets = s.c().config.layouts.size();
  s.world.pressToast("auto", "undo");
  s.settle();
  EXPECT_EQ(s.c().config.layouts.size(), presets);
  EXPECT_FALSE(s.c().config.desktopSets.contains("S1/desktop-1@S1"));
  for (const auto& [wid, frame] : before) EXPECT_EQ(frameOf(wid), frame) << wid;
}

TEST_F(AutoArranging, AsksOnceWhetherToCountUsageUntilTheQuestionIsAnswered) {
  start();
  arrange();
  ASSERT_TRUE(s.world.shownToasts.contains("usage-ask"));
  EXPECT_EQ(s.world.shownToasts["usage-ask"]["timeout"], 60.0);
  s.world.pressToast("usage-ask", "");
  s.settle();
  // The setting has three states. Only the unset one brings the question up; a stored yes or no
  // settles it.
  EXPECT_FALSE(s.c().config.usageTracking.has_value()) << "closing leaves it open";
  arrange();
  ASSERT_TRUE(s.world.shownToasts.contains("usage-ask")) << "asked again";
  s.world.pressToast("usage-ask", "no");
  s.settle();
  EXPECT_EQ(s.c().config.usageTracking, false);
  arrange();
  EXPECT_FALSE(s.world.shownToasts.contains("usage-ask"));
  // Unset again by hand, so that the other answer can be tried in the same test.
  s.c().config.usageTracking = std::nullopt;
  arrange();
  s.world.pressToast("usage-ask", "yes");
  s.settle();
  EXPECT_EQ(s.c().config.usageTracking, true);
}

TEST_F(AutoArranging, AWindowLargerThanPlannedTeachesItsMinimumAndGivesOneRerun) {
  // Notes will not go narrower than 800 pt, and did not tell the host.
  s.world.windows.pop_back();
  // At 820 wide the window starts above its limit of 800, so undo can restore exactly this frame.
  s.world.window(2)->frame = Bounds(600, 200, 820, 600);
  // Sets how the simulated window behaves when resized, not what it declares. The first plan
  // therefore knows nothing of the 800.
  s.world.behaviours["org.notes"].min = MinSize(800, 0);
  start();
  std::map<std::int64_t, Bounds> before;
  for (const WindowInfo& window : s.world.windows) before[window.wid] = window.frame;
  arrange();
  const std::vector<Json> batches = autoBatches(s);
  // The first run leaves notes wider than its tile, which stores the minimum; the second plans
  // with it. There is no third.
  ASSERT_EQ(batches.size(), 2u) << "the first run and exactly one re-run";
  const MinSize* learned = s.c().config.minSizes.find("org.notes");
  ASSERT_NE(learned, nullptr);
  EXPECT_EQ(learned->w, 800);
  // Only the axis that came out too large is learned. The height fitted, so it stays 0.
  EXPECT_EQ(learned->h, 0);
  EXPECT_FALSE(s.c().autoCheck);
  EXPECT_FALSE(previewShown(s));
  const Layout& made = activeOn("S1");
  for (const Placement& placement : solveLayout(made, s.world.screens[0].visible, s.world.windows, s.c().appMinimumFn())) {
    if (placement.window.bundle == "org.notes") {
      EXPECT_GE(placement.frame.w, 800);
    }
  }

  // Its undo goes back to before the first run.
  s.world.pressToast("auto", "undo");
  s.settle();
  EXPECT_TRUE(s.c().config.layouts.empty());
  for (const auto& [wid, frame] : before) EXPECT_EQ(frameOf(wid), frame) << wid;
}

TEST_F(AutoArranging, TheCheckWaitsForTheReportOfItsOwnBatch) {
  s.world.behaviours["org.notes"].min = MinSize(700, 0);
  // Leaves half a second between sending the batch and its report, in which a foreign report can
  // arrive.
  s.world.placeDelay = 500ms;
  // Too small to be taken, so it is not among the windows the check waits for.
  s.world.windows.push_back(s.window(9, 9, "org.small", Bounds(10, 30, 200, 200)));
  start();
  s.c().autoArrange();
  s.settle();
  ASSERT_TRUE(s.c().autoCheck);
  // Another batch's report comes first: it is not the check's.
  s.raise({{"type", "placed"},
           {"windows", Json::array({{{"pid", 9}, {"wid", 9}, {"target", Bounds(10, 30, 100, 100).toJson()},
                                     {"frame", Bounds(10, 30, 200, 200).toJson()}}})}});
  // The report shows a 200 by 200 window for a target of 100 by 100, just the sign that teaches a
  // minimum. As it belongs to another batch, the check stays open, the preview stays up and
  // nothing is stored.
  EXPECT_TRUE(s.c().autoCheck);
  EXPECT_TRUE(previewShown(s));
  EXPECT_FALSE(s.c().config.minSizes.contains("org.small"));
  s.advance(500ms);
  EXPECT_EQ(s.c().config.minSizes.find("org.notes")->w, 700);
  // Covers the second run, whose own report is again delayed by 500 ms.
  s.advance(1s);
  EXPECT_EQ(autoBatches(s).size(), 2u);
  EXPECT_FALSE(s.c().autoCheck);
}

TEST_F(AutoArranging, ABatchThatMovesNothingLeavesNothingToCheck) {
  start();
  arrange();
  ASSERT_EQ(autoBatches(s).size(), 1u);
  // The same preset is planned again for windows already in their tiles. The batch is still sent,
  // with no moves in it, so no report may be waited for; otherwise the check and the preview would
  // linger.
  arrange();
  ASSERT_EQ(autoBatches(s).size(), 2u);
  EXPECT_TRUE(autoBatches(s).back()["moves"].empty());
  EXPECT_FALSE(s.c().autoCheck);
  EXPECT_FALSE(previewShown(s));
}

TEST_F(AutoArranging, MeasuresTheApplicationsNotMeasuredYetBehindItsToastFirst) {
  s.world.behaviours["org.mail"].min = MinSize(420, 300);
  s.world.behaviours["org.mail"].max = MaxSize(1200, 0);
  s.world.behaviours["org.notes"].measureDelay = std::nullopt;  // never answers
  s.world.behaviours["org.web"].measureDelay = 100ms;
  // Web's stored maximum of 0 by 0 sets no limit, yet the entry itself marks web as measured. That
  // leaves mail and notes to probe.
  start({}, {{"autoMeasure", true}, {"maxSizes", {{"org.web", {0, 0}}}}});
  s.c().autoArrange();
  s.settle();
  EXPECT_TRUE(s.c().measuring);
  EXPECT_TRUE(s.world.shownToasts.contains("measuring"));
  EXPECT_TRUE(autoBatches(s).empty());
  EXPECT_EQ(s.world.callsOf("mosaro_measure_min_size").size(), 2u) << "web was measured before";
  s.c().autoArrange();  // a second one meanwhile does nothing
  // Long enough for the controller to give up on notes, which never answers. One silent
  // application must not hold up the arrange for good.
  s.advance(3s);
  EXPECT_FALSE(s.c().measuring);
  // Stored even though nothing was learned, so that notes counts as measured from now on.
  EXPECT_EQ(*s.c().config.maxSizes.find("org.notes"), MaxSize(0, 0)) << "a probe without answer: unlimited";
  EXPECT_EQ(*s.c().config.maxSizes.find("org.mail"), MaxSize(1200, 0));
  EXPECT_EQ(autoBatches(s).size(), 1u);
  EXPECT_EQ(s.world.callsOf("mosaro_measure_min_size").size(), 2u);
}

TEST_F(AutoArranging, PlansForTheScreenAsItIsOnceMeasuringEnds) {
  // The screen grows while the applications are measured: the batch and its outlines fill what it
  // shows then, rather than gliding into tiles of the old size and jumping again later.
  s.world.behaviours["org.mail"].measureDelay = 1s;
  // Only mail is left to measure, and its delay of one second keeps the measuring open while the
  // screen changes.
  start({}, {{"autoMeasure", true}, {"maxSizes", {{"org.notes", {0, 0}}, {"org.web", {0, 0}}}}});
  s.c().autoArrange();
  s.settle();
  ASSERT_TRUE(s.c().measuring);
  s.world.screens[0].frame = Bounds(0, 0, 1920, 1200);
  s.world.screens[0].visible = Bounds(0, 25, 1920, 1175);
  s.advance(2s);
  ASSERT_FALSE(s.c().measuring);
  ASSERT_EQ(autoBatches(s).size(), 1u);
  const Json batch = autoBatches(s)[0];
  // Gives the furthest right edge, x + w. The position of x is passed in because a move has two
  // entries before its rectangle, while an outline starts with x at 0.
  const auto rightmost = [](const Json& rects, std::size_t from) {
    double out = 0;
    for (const Json& r : rects) out = std::max(out, r[from].get<double>() + r[from + 2].get<double>());
    return out;
  };
  // The grown screen reaches x = 1920, so an edge beyond 1440 shows that the plan used the new
  // size. Moves and outlines are checked separately, as they have to match.
  EXPECT_GT(rightmost(batch["moves"], 2), 1440) << batch.dump();
  EXPECT_GT(rightmost(batch["arrange"]["outlines"], 0), 1440) << batch.dump();
}

TEST_F(AutoArranging, StartsFromTheSmartPresetKeyTheDesktopQuestionAndThePanel) {
  start();
  s.raise({{"type", "hotkey"}, {"id", 91}});
  EXPECT_EQ(autoBatches(s).size(), 1u) << "hot key";
  s.c().clearLayouts();
  s.settle();

  // From the panel, the last application is activated first and the arrange follows 150 ms later,
  // which is why the count is still 1 after settling. The arrange reads the focused window, so it
  // matters that this comes after the activation.
  s.c().autoArrangeFromPanel();
  s.settle();
  EXPECT_EQ(s.world.callsOf("mosaro_activate_last_app").size(), 1u);
  EXPECT_EQ(autoBatches(s).size(), 1u);
  s.advance(150ms);
  EXPECT_EQ(autoBatches(s).size(), 2u) << "panel";

  const DesktopInfo shown = s.world.desktops[0];
  // Answering the desktop question with "auto" starts the arrange without that wait: settling
  // alone brings the third batch.
  s.c()._answerDesktop(shown, s.world.screens[0], "auto");
  s.settle();
  EXPECT_EQ(autoBatches(s).size(), 3u) << "desktop question";
}

}  // namespace
}  // namespace mosaro::testing
