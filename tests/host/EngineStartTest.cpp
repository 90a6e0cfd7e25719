#include <nlohmann/json.hpp>

#include "Engine/MissionControl.h"
#include "Engine/MosaroInterface.h"
#include "Engine/OptionClicks.h"
#include "Engine/SystemTiling.h"
#include "StartedEngine.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::ActivationPolicy;
using Strings = std::vector<std::string>;
using Events = std::vector<JsonValue>;

class EngineStartTest : public StartedEngineTest {
 protected:
  // Two applications and one window exist before the engine does, and the loop is run so that
  // their launches are settled before a test starts the engine.
  EngineStartTest() {
    notes = launch("org.example.Notes", "Notes");
    terminal = launch("org.example.Terminal", "Terminal");
    noteWindow = open(notes, Rect::make(100, 100, 800, 600), "list");
    loop->runPending();
  }

  std::int32_t notes = 0, terminal = 0;
  std::uint32_t noteWindow = 0;
};

TEST_F(EngineStartTest, StartsTheShellInOrderThenLogsMemoryAndReportsTrustAndNeverTwice) {
  // The footprint is given in bytes, and 1048576 bytes make one megabyte in the log line.
  desktop().setMemoryFootprint(platform::MemoryFootprint{200 * 1048576ull, 300 * 1048576ull});
  startEngine();
  // The whole list is compared, so an added, missing or reordered step fails. A change to the
  // start sequence has to be reflected here.
  EXPECT_EQ(calls, (Strings{"hotkeys.install", "tray.install", "mainMenu.install", "linkKeys.setUp",
                            "displays.start (onChange set)", "guardLink.start", "updates.start"}));
  EXPECT_EQ(eventTypes(), Strings{"trust"});
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_TRUE(logLines()[0].ends_with("memory: 200 MB, at most 300 MB"));
  EXPECT_EQ(desktop().liveObservers(notes), 1u);
  EXPECT_EQ(desktop().enabledEventTaps(), 1u);

  // A second start must leave no trace: still seven calls, no further trust event, no extra memory
  // line and no second event tap.
  engine->start();
  loop->runPending();
  EXPECT_EQ(calls.size(), 7u);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(logLines().size(), 1u);
  EXPECT_EQ(desktop().enabledEventTaps(), 1u);

  // The memory line repeats hourly, and the second start has not set up a second timer, or two
  // lines would appear per hour.
  loop->advance(std::chrono::hours(1));
  EXPECT_EQ(logLines().size(), 2u);
  loop->advance(std::chrono::hours(1));
  EXPECT_EQ(logLines().size(), 3u);
}

TEST_F(EngineStartTest, FrontApplicationAtStartIsTheLastFrontUnlessItIsThisProgram) {
  // The terminal comes to the front before the engine starts, and its pid must nevertheless be
  // known afterwards.
  desktop().activate(terminal);
  startEngine();
  EXPECT_EQ(engine->lastFrontPid.load(), terminal);
}

TEST_F(EngineStartTest, OneWakeGivesTwoPowerEventsAndOneScreensAfterTheLastRequest) {
  startEngine();
  events();
  desktop().sleep();
  loop->runPending();
  auto got = events();
  // Sleeping raises two power events. They must be identical, and the loop below also proves that
  // nothing else came with them.
  ASSERT_EQ(ofType(got, "power").size(), 2u);
  for (const auto& e : got) EXPECT_EQ(e, (JsonValue{{"type", "power"}, {"asleep", true}}));

  desktop().wake();
  loop->runPending();
  got = events();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& e : got) EXPECT_EQ(e, (JsonValue{{"type", "power"}, {"asleep", false}}));

  // The wake has already asked for a screens event, and the new screen asks again 500 ms later.
  // The event is due 800 ms after that second request, so 799 ms give nothing and one more gives
  // it, 1300 ms after the wake.
  loop->advance(500ms);
  platform::sim::SimScreen second;
  second.frame = Rect::make(1440, 0, 1920, 1080);
  desktop().addScreen(second);  // a screen parameter change restarts the wait
  loop->advance(799ms);
  EXPECT_TRUE(events().empty());
  loop->advance(1ms);
  EXPECT_EQ(events(), (Events{JsonValue{{"type", "screens"}}}));
  // The first request must not fire on its own later, so a long wait stays quiet.
  loop->advance(5s);
  EXPECT_TRUE(events().empty());
}

TEST_F(EngineStartTest, TenMovesWithinHalfASecondGiveOneWindowsMovedASecondAfterTheLast) {
  startEngine();
  events();
  for (int i = 0; i < 10; ++i) {
    desktop().moveBySystem(noteWindow, Rect::make(100 + 10 * i, 100, 800, 600));
    loop->advance(50ms);
  }
  // The loop above already let 50 ms pass after the tenth move. Another 900 ms make 950, still too
  // early, and the last 50 ms complete the second. Each move restarts the wait, or an event would
  // have come sooner.
  loop->advance(950ms - 50ms);
  EXPECT_TRUE(ofType(events(), "windowsMoved").empty());
  loop->advance(50ms);
  EXPECT_EQ(events(), (Events{JsonValue{{"type", "windowsMoved"}}}));
}

TEST_F(EngineStartTest, DesktopChangeParksTheOverlaysThenRaisesDesktopAtOnce) {
  startEngine();
  events();
  const auto display = desktop().simScreens().front().displayId;
  desktop().switchSpace(desktop().addSpace(display));
  // The loop is run without advancing the clock, so a desktop event that waited for a delay would
  // be missed here.
  loop->runPending();
  EXPECT_EQ(calls.back(), "overlays.parkAll");
  EXPECT_EQ(eventTypes(), Strings{"desktop"});
}

TEST_F(EngineStartTest, ActivationsTrackTheLastFrontApplicationAndItsEnd) {
  startEngine();
  desktop().activate(notes);
  loop->runPending();
  EXPECT_EQ(engine->lastFrontPid.load(), notes);
  desktop().activate(desktop().ownPid());  // this program coming to the front changes nothing
  loop->runPending();
  EXPECT_EQ(engine->lastFrontPid.load(), notes);
  // Clears what the activations raised, so that the comparison below sees the termination alone.
  events();

  desktop().terminate(notes);
  loop->runPending();
  // Zero means that no application is remembered. A pid kept after its process has ended could
  // later belong to a different program.
  EXPECT_EQ(engine->lastFrontPid.load(), 0);
  EXPECT_EQ(events(), (Events{
                          JsonValue{{"type", "apps"}, {"event", "terminated"}, {"pid", notes}, {"bundle", "org.example.Notes"}}}));
  EXPECT_EQ(desktop().liveObservers(notes), 0u);
}

TEST_F(EngineStartTest, LaunchesOfRegularApplicationsAreObservedAndReportedEveryEndIsReported) {
  startEngine();
  events();
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  SimApp clock;
  clock.policy = ActivationPolicy::accessory;  // a menu-bar program, without a bundle identifier
  const std::int32_t menuBar = desktop().launch(clock);
  loop->runPending();
  // The accessory program was launched in the same turn, yet just the editor is reported. Its end
  // is reported further down all the same, with an empty bundle because it has none.
  EXPECT_EQ(events(), (Events{
                          JsonValue{{"type", "apps"}, {"event", "launched"}, {"pid", editor}, {"bundle", "org.example.Editor"}}}));
  EXPECT_EQ(desktop().liveObservers(editor), 1u);
  EXPECT_EQ(desktop().liveObservers(menuBar), 0u);

  desktop().terminate(menuBar);
  loop->runPending();
  EXPECT_EQ(events(), (Events{
                          JsonValue{{"type", "apps"}, {"event", "terminated"}, {"pid", menuBar}, {"bundle", ""}}}));
}

TEST_F(EngineStartTest, WithoutTrustNothingIsObservedUntilThePermissionArrives) {
  desktop().setTrusted(false);
  startEngine();
  // No trust event is raised at a start without the permission; it comes once the permission is
  // there.
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(desktop().liveObservers(notes), 0u);
  EXPECT_EQ(desktop().enabledEventTaps(), 0u);
  // Launched while untrusted: reported but not observed.
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  loop->runPending();
  EXPECT_EQ(eventTypes(), Strings{"apps"});
  EXPECT_EQ(desktop().liveObservers(editor), 0u);

  // Waiting alone changes nothing. After the grant, 1.5 seconds are enough for the engine to
  // notice it without being told.
  loop->advance(3s);
  EXPECT_TRUE(events().empty());
  desktop().setTrusted(true);
  loop->advance(1500ms);
  EXPECT_EQ(eventTypes(), Strings{"trust"});
  // The catch-up covers applications running before the start as well as the editor launched in
  // between, each with exactly one observer.
  EXPECT_EQ(desktop().liveObservers(notes), 1u);
  EXPECT_EQ(desktop().liveObservers(terminal), 1u);
  EXPECT_EQ(desktop().liveObservers(editor), 1u);
  EXPECT_EQ(desktop().enabledEventTaps(), 1u);
  // The trust event is raised once; later turns of the loop do not repeat it.
  loop->advance(10s);
  EXPECT_TRUE(events().empty());
}

TEST_F(EngineStartTest, MissionControlIsWatchedOnlyForOverlaysThatStayOnOneDesktop) {
  struct Row {
    const char* name;
    std::optional<std::string> mode;
    bool watched;
  };
  const Row rows[] = {
      {"unset", std::nullopt, false}, {"pinned", "pinned", false}, {"something else", "floating", false},
      {"stationary", "stationary", true}, {"managed", "managed", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs an engine that starts with its own preference, so it gets a fresh platform,
    // which shares the fixture's loop and therefore its clock. The preference is written before
    // the engine is installed and started.
    auto fresh = std::make_shared<platform::sim::SimPlatform>(loop);
    fresh->desktop().addScreen({});
    if (row.mode) fresh->preferences().setValue("app.mosaro.Mosaro", "overlaySpaces", *row.mode);
    MosaroEngine::install(fresh);
    auto e = MosaroEngine::shared();
    e->start();
    loop->runPending();
    fresh->desktop().setMissionControl(true);
    loop->advance(150ms);
    // Mission Control is opened in each row, but the engine notices it just for the two modes that
    // are watched.
    EXPECT_EQ(e->missionControl->up(), row.watched);
    fresh->desktop().setMissionControl(false);
    loop->advance(150ms);
    EXPECT_FALSE(e->missionControl->up());
    // This reference is dropped before the uninstall so that the test does not keep the engine
    // alive, and the loop then runs off what is still queued before the next row.
    e.reset();
    MosaroEngine::uninstall();
    loop->runPending();
  }
}

TEST_F(EngineStartTest, MissionControlFadesTheOverlays) {
  // Without this mode Mission Control would not be watched, and the overlays would hear nothing.
  platform->preferences().setValue("app.mosaro.Mosaro", "overlaySpaces", std::string("managed"));
  startEngine();
  desktop().setMissionControl(true);
  loop->advance(150ms);
  desktop().setMissionControl(false);
  loop->advance(150ms);
  // Comparing the whole history shows one call per change, with no repeats while the state stays
  // the same.
  EXPECT_EQ(overlays->missionControl, (std::vector<bool>{true, false}));
}

TEST_F(EngineStartTest, ComponentCallbacksBecomeTheirEvents) {
  startEngine();
  events();
  hotkeys->press(104);
  displays->switched();
  toasts->onButton("saved", "undo");
  overlays->onGrip(JsonValue{{"id", "seam-2"}, {"phase", "hover"}, {"x", 10.0}, {"y", 20.0}});
  overlays->onStackPick("stack-1", "org.example.Notes", {7, 3});
  EXPECT_EQ(events(), ((Events{
                          {{"type", "hotkey"}, {"id", 104}},
                          {{"type", "display"}},
                          {{"type", "toast"}, {"id", "saved"}, {"button", "undo"}},
                          {{"type", "grip"}, {"id", "seam-2"}, {"phase", "hover"}, {"x", 10.0}, {"y", 20.0}},
                          {{"type", "stackPick"}, {"id", "stack-1"}, {"bundle", "org.example.Notes"}, {"order", {7, 3}}},
                      })));
}

TEST_F(EngineStartTest, WindowAccessReportsBecomeWindowsAndMinsizeWithTheBundle) {
  startEngine();
  events();
  open(notes, Rect::make(0, 30, 400, 300), "second");
  // Window reports arrive after a short delay, and the engine adds the bundle that belongs to the
  // pid.
  loop->advance(250ms);
  EXPECT_EQ(events(), (Events{JsonValue{{"type", "windows"}, {"pid", notes}, {"bundle", "org.example.Notes"}}}));

  SimWindow wide;
  wide.pid = terminal;
  wide.minSize = {700, 100};
  const std::uint32_t wid = desktop().openWindow(wide);
  loop->advance(250ms);
  // Drops the report of the new window, so that what follows comes from the placement.
  events();
  // The window asks for at least 700 by 100 and is given 500 by 400. The width is refused and
  // reported as 700; the height fits, so it is reported as 0, meaning nothing was learned about
  // it. The call still counts as successful.
  ASSERT_TRUE(engine->windows.setFrame(terminal, wid, Rect::make(0, 30, 500, 400)));
  loop->runPending();
  EXPECT_EQ(ofType(events(), "minsize"), (Events{JsonValue{
                                             {"type", "minsize"}, {"bundle", "org.example.Terminal"}, {"w", 700.0}, {"h", 0.0}}}));
  // The placement is now guarded.
  EXPECT_TRUE(engine->tiling().placed.contains(SystemTiling::key(terminal, wid)));
}

TEST_F(EngineStartTest, WhileAHandleIsDraggedWindowMotionReachesNoDetector) {
  startEngine();
  events();
  overlays->draggingHandle = true;
  desktop().pressLeft({300, 110});
  loop->runPending();
  // Both origin and size change under a pressed button, which could otherwise pass for a drag or a
  // resize by hand. The flag on the overlays, set before the press, is what keeps both detectors
  // quiet.
  desktop().moveByUser(noteWindow, Rect::make(150, 100, 700, 500));
  loop->runPending();
  desktop().releaseLeft();
  // Leaves time after the release for anything a detector might raise late.
  loop->advance(1s);
  for (const auto& e : events()) {
    EXPECT_NE(e["type"], "windowDrag");
    EXPECT_NE(e["type"], "userEdit");
  }
}

TEST_F(EngineStartTest, WindowsMovingAfterAHandleDragEndedWithTheButtonStillDownAreNoHandEdit) {
  // The handle's drag can end before the release (its panel hidden or replaced); the program's own
  // arrange that follows, with the button still down, must not read as the user's resize. The press
  // lands over another application's window, as a handle lies over the windows beside its seam.
  struct Row {
    const char* name;
    bool downHeardBeforeThePress;  // the handle's press and the monitors' press come on separate ways
  };
  const Row rows[] = {{"handle press heard first", true}, {"monitors' press heard first", false}};
  startEngine();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    events();
    const JsonValue down{{"id", "seam-1"}, {"phase", "down"}, {"x", 400.0}, {"y", 300.0}};
    overlays->draggingHandle = true;
    if (row.downHeardBeforeThePress) {
      // In this order the handle reports its press before the monitors do, so the button state
      // must already say that it is down.
      desktop().setMouseButtons(1);
      overlays->onGrip(down);
    }
    desktop().pressLeft({400, 300});
    loop->runPending();
    if (!row.downHeardBeforeThePress) overlays->onGrip(down);
    // From here the overlays no longer report a drag, so the engine has to remember by itself that
    // this press began on a handle.
    overlays->draggingHandle = false;
    desktop().moveByUser(noteWindow, Rect::make(100, 100, 500, 600));
    loop->runPending();
    desktop().releaseLeft();
    loop->advance(1s);
    for (const auto& e : events()) {
      EXPECT_NE(e["type"], "userEdit");
      EXPECT_NE(e["type"], "windowDrag");
    }
    // Puts the window back to its 800 width with no button down, so that the next row and the
    // final check start from the same frame.
    desktop().moveByUser(noteWindow, Rect::make(100, 100, 800, 600));
    loop->runPending();
  }

  // The next press on the window is the user's hand again.
  events();
  desktop().pressLeft({400, 300});
  loop->runPending();
  desktop().moveByUser(noteWindow, Rect::make(100, 100, 600, 600));
  loop->runPending();
  desktop().releaseLeft();
  loop->advance(1s);
  // The same press and a similar resize, now without a handle, give exactly one edit. This shows
  // that the suppression ends with its press and does not silence later ones.
  EXPECT_EQ(ofType(events(), "userEdit").size(), 1u);
}

TEST_F(EngineStartTest, ShutdownAtTerminationGivesBackWhatALiveMoveSwitchedOff) {
  startEngine();
  desktop().setEnhancedUI(notes, true);
  // A live frame is a list of pid, window number, x, y, width and height. The first one switches
  // the application's enhanced interface off for the duration of the move.
  mosaro_live_frames(("[[" + std::to_string(notes) + "," + std::to_string(noteWindow) + ",0,30,500,400]]").c_str());
  loop->runPending();
  EXPECT_EQ(desktop().app(notes)->enhancedUI, false);
  // The setting belongs to the other application, so it has to be restored even though no end of
  // the live move was announced.
  engine->shutdown();
  EXPECT_EQ(desktop().app(notes)->enhancedUI, true);
  // Frames after the shutdown are ignored and an end still answers.
  mosaro_live_frames(("[[" + std::to_string(notes) + "," + std::to_string(noteWindow) + ",0,30,300,300]]").c_str());
  mosaro_live_end();
  loop->runPending();
  // The window keeps the 500 by 400 of the first frame; the 300 by 300 sent after the shutdown
  // never reaches it. The caller still gets its one liveDone and is not left waiting.
  EXPECT_EQ(desktop().window(noteWindow)->frame, Rect::make(0, 30, 500, 400));
  EXPECT_EQ(ofType(events(), "liveDone").size(), 1u);
}

}  // namespace
}  // namespace mosaro::host::testing
