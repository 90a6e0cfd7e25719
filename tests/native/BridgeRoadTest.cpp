// The real bridge bound by name to the real host functions over the simulated desktop, in one process.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <memory>
#include <stdexcept>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Overlays/Toasts/CardButtons.h"
#include "Overlays/Toasts/Hints.h"
#include "Overlays/Toasts/PanelToasts.h"
#include "loop/ManualLoop.h"
#include "json/Reader.h"
#include "native/Engine.h"
#include "platform/SystemFacts.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"
#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using host::MosaroEngine;
using platform::Rect;

// Holds both sides of the bridge and a separate loop for each: hostLoop runs the simulated
// platform's work and loop runs the library's. An event raised by the host needs both to be run
// before a test can see it, which is what settle() is for.
class BridgeRoadTest : public ::testing::Test {
 protected:
  BridgeRoadTest() {
    // Set before the host is installed, so that lines logged from here on land in the temporary
    // folder.
    host::NativeLog::shared().useFolder(temp.path() + "/Library/Application Support/Mosaro");
    platform::sim::SimScreen screen;
    screen.frame = Rect::make(0, 0, 1440, 900);
    screen.uuid = "SCREEN-1";
    screen.menuBar = 25;
    display = desktop().addScreen(screen);
    MosaroEngine::install(sim);
    host = MosaroEngine::shared();
    settle();
    // Events are kept as their JSON text, so the tests that compare whole texts also check the
    // order of the fields.
    subscription = bridge->events().listen([this](const json::Json& event) { received.push_back(event.dump()); });
  }

  // The bridge goes first, while the host it calls is still installed. The fixture's own reference
  // to the host is dropped before uninstall(), and work still queued on the host's loop is then
  // run. The log leaves the temporary folder last, but still before the temp member is destroyed
  // after this body.
  ~BridgeRoadTest() override {
    bridge.reset();
    host.reset();
    MosaroEngine::uninstall();
    hostLoop->runPending();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  platform::sim::SimDesktop& desktop() { return sim->desktop(); }

  // Runs both loops until neither has anything left to do.
  void settle() {
    // The sum makes both loops run on each pass, where a logical "or" could skip the second. Work
    // on one loop can queue work on the other, so the end is reached only by a pass in which
    // neither ran anything.
    while (hostLoop->runPending() + loop.runPending() > 0) {
    }
  }

  std::int32_t launch(const std::string& bundle, const std::string& name) {
    platform::sim::SimApp app;
    app.bundleId = bundle;
    app.name = name;
    app.launchDate = hostLoop->wallNow() - std::chrono::minutes(3);
    return desktop().launch(app);
  }

  // A zero in minSize or maxSize means no limit in that direction: a window opened with the
  // defaults can later be placed at 720 by 875, and Size{900, 0} limits the width alone.
  std::uint32_t open(std::int32_t pid, Rect frame, const std::string& title, platform::Size minSize = {},
                     platform::Size maxSize = {}) {
    platform::sim::SimWindow window;
    window.pid = pid;
    window.frame = frame;
    window.title = title;
    window.minSize = minSize;
    window.maxSize = maxSize;
    return desktop().openWindow(window);
  }

  // The window of the bridge's list with that number.
  WindowInfo listed(std::uint32_t wid) {
    for (const WindowInfo& window : bridge->windows()) {
      if (window.wid == wid) return window;
    }
    // The failure is recorded without stopping the test, and the caller goes on with an empty
    // record. Later checks may therefore fail as a consequence of this one.
    ADD_FAILURE() << "window " << wid << " not listed";
    return {};
  }

  std::string nativeLog() const {
    std::ifstream file(host::NativeLog::shared().path());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Members are built in this order and destroyed in reverse. hostLoop has to come before sim and
  // loop before bridge, since each is handed to the one that follows. The bridge is made before
  // the constructor's body installs the host, which works because making it looks up no host
  // function.
  TempDir temp;
  std::shared_ptr<platform::sim::VirtualMainLoop> hostLoop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::sim::SimPlatform> sim = std::make_shared<platform::sim::SimPlatform>(hostLoop);
  std::shared_ptr<MosaroEngine> host;
  std::uint32_t display = 0;
  ManualLoop loop;
  std::unique_ptr<Engine> bridge = std::make_unique<Engine>(loop);
  std::vector<std::string> received;
  EventSubscription subscription;
};

TEST_F(BridgeRoadTest, TheWindowsOfTheDesktopAreListedAsRecords) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  const std::int32_t viewer = launch("org.example.Viewer", "Viewer");
  const std::uint32_t notes = open(editor, Rect::make(100, 60, 800, 600), "notes.txt");
  const std::uint32_t photo = open(viewer, Rect::make(500, 100, 600, 500), "photo.png");
  settle();

  std::vector<WindowInfo> windows = bridge->windows();
  ASSERT_EQ(windows.size(), 2u);
  // The list's own order is not part of the check, so it is sorted by process. The expectations
  // below rely on the application launched first having the lower pid.
  std::sort(windows.begin(), windows.end(), [](const WindowInfo& a, const WindowInfo& b) { return a.pid < b.pid; });
  EXPECT_EQ(windows[0].key(), windowKey(editor, notes));
  EXPECT_EQ(windows[0].bundle, "org.example.Editor");
  EXPECT_EQ(windows[0].app, "Editor");
  EXPECT_EQ(windows[0].title, "notes.txt");
  EXPECT_EQ(windows[0].frame, Bounds(100, 60, 800, 600));
  EXPECT_EQ(windows[1].key(), windowKey(viewer, photo));

  EXPECT_FALSE(bridge->focusedWindow()) << "no application has been in front yet";
  // The focused window is found in two steps, and both are set by hand here: which application was
  // last in front, and which of its windows has the focus.
  host->lastFrontPid = viewer;
  desktop().setFocusedWindow(viewer, photo, false);
  const auto focused = bridge->focusedWindow();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->key(), windowKey(viewer, photo));
  EXPECT_TRUE(focused->focused);

  bridge->activateApp(editor);
  settle();
  EXPECT_EQ(desktop().frontmostPid(), editor);
}

TEST_F(BridgeRoadTest, HostEventsReachListenersOnTheLibrarysLoopInTheOrderRaised) {
  // Two events are raised before the bridge starts and one after. None may be lost and the order
  // must hold, although nothing is delivered until the loops run.
  host->emit(host::events::trust());
  host->emit(host::events::windows(42, "org.example.Editor"));
  bridge->start();
  host->emit(host::events::desktop());
  EXPECT_TRUE(received.empty()) << "the host's call only queues for the library's loop";
  settle();
  EXPECT_EQ(received, (std::vector<std::string>{R"({"type":"trust","trusted":true})",
                                                R"({"type":"windows","pid":42,"bundle":"org.example.Editor"})",
                                                R"({"type":"desktop"})"}));
  // The host must not keep events that have already been handed over.
  EXPECT_EQ(host->pendingEvents(), 0u);
}

TEST_F(BridgeRoadTest, TheLibrarysLinesAndUncaughtErrorsGoToTheNativeLog) {
  bridge->log("controller: started");
  // The exception must end inside runGuarded; if it came out, it would fail the test here instead
  // of becoming a line in the log.
  bridge->runGuarded([] { throw std::runtime_error("no such preset"); });
  const std::string log = nativeLog();
  EXPECT_NE(log.find(" controller: started\n"), std::string::npos) << log;
  // The message must be followed by a new line with two spaces, so the entry goes on with indented
  // text below its first line.
  const auto error = log.find(" app error: no such preset\n  ");
  EXPECT_NE(error, std::string::npos) << log;
}

TEST_F(BridgeRoadTest, BuildInformationComesFromTheProgramsBundle) {
  desktop().setBundleValue(platform::BundleKey::shortVersion, "2.4");
  desktop().setBundleValue(platform::BundleKey::version, "2401");
  const BuildInfo build = bridge->buildInfo();
  EXPECT_EQ(build.version, "2.4");
  EXPECT_EQ(build.build, "2401");
  EXPECT_FALSE(build.updates);
}

TEST_F(BridgeRoadTest, ABatchOfMovesIsAnsweredByPlacedWithTheFrameAskedForAndTheFrameObtained) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  const std::int32_t viewer = launch("org.example.Viewer", "Viewer");
  // The editor's window will not be narrower than 900 points.
  const std::uint32_t notes = open(editor, Rect::make(100, 60, 800, 600), "notes.txt", platform::Size{900, 0});
  const std::uint32_t photo = open(viewer, Rect::make(500, 100, 600, 500), "photo.png");
  settle();
  bridge->start();
  MoveOptions options;
  // Without animation the batch is answered by running the pending work alone; this test never
  // moves the virtual clock.
  options.animate = false;
  // The two targets are the halves of the screen below its menu bar: 1440 / 2 = 720 wide and 900 -
  // 25 = 875 high.
  bridge->applyMoves({{listed(notes), Bounds(0, 25, 720, 875)}, {listed(photo), Bounds(720, 25, 720, 875)}}, options);
  settle();

  std::vector<json::Json> placed;
  for (const std::string& text : received) {
    const json::Json event = json::Json::parse(text);
    // Other events may arrive in between, so only those of this type are counted. Both windows
    // must be answered together in a single event.
    if (event["type"] == "placed") placed.push_back(event);
  }
  ASSERT_EQ(placed.size(), 1u) << ::testing::PrintToString(received);
  const json::Json& windows = placed[0]["windows"];
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]["wid"], notes);
  EXPECT_EQ(Bounds::fromJson(json::Reader(windows[0]["target"])), Bounds(0, 25, 720, 875));
  // The target above repeats the 720 points asked for, while the frame reports what the window
  // really took: its minimum width of 900.
  EXPECT_EQ(windows[0]["frame"]["w"], 900.0);
  EXPECT_EQ(windows[1]["wid"], photo);
  EXPECT_EQ(Bounds::fromJson(json::Reader(windows[1]["frame"])), Bounds(720, 25, 720, 875));
  // The new frame must also show in a fresh listing, not just in the event.
  EXPECT_EQ(listed(photo).frame, Bounds(720, 25, 720, 875));
}

TEST_F(BridgeRoadTest, AMeasurementIsAnsweredByMeasuredWhichTheBridgeKeepsToItself) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  const std::uint32_t notes =
      open(editor, Rect::make(100, 60, 800, 600), "notes.txt", platform::Size{420, 300}, platform::Size{1200, 800});
  settle();
  bridge->start();
  const WindowInfo window = listed(notes);
  const Future<MeasureAnswer> answer = bridge->measureSize(window);
  // A second request for the same window, made while the first is still unanswered, shares its
  // future instead of starting another one.
  EXPECT_TRUE(bridge->measureSize(window) == answer);
  settle();
  ASSERT_TRUE(answer.done());
  ASSERT_TRUE(answer.value());
  EXPECT_EQ(answer.value()->min, MinSize(420, 300));
  EXPECT_EQ(answer.value()->max, MaxSize(1200, 800));
  // The host's answer is an event too, but the bridge uses it to complete the future and must not
  // pass it on to listeners.
  for (const std::string& text : received) EXPECT_EQ(text.find("measured"), std::string::npos) << text;

  desktop().closeWindow(notes);
  settle();
  // A closed window can no longer be listed, so the earlier record is used. The future must still
  // complete, with no value, or a caller would wait for ever.
  const Future<MeasureAnswer> gone = bridge->measureSize(window);
  settle();
  ASSERT_TRUE(gone.done());
  EXPECT_FALSE(gone.value());
}

TEST_F(BridgeRoadTest, ScreensDesktopsApplicationsAndSizeLimitsComeBackAsRecords) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  const std::uint32_t notes =
      open(editor, Rect::make(100, 60, 800, 600), "notes.txt", platform::Size{420, 300}, platform::Size{1200, 0});
  const std::uint32_t draft = open(editor, Rect::make(200, 80, 600, 400), "draft.txt");
  // The screen came with a desktop that has no uuid; a second one has.
  const std::int64_t first = desktop().currentSpace(display);
  const std::int64_t second = desktop().addSpace(display, std::string("SPACE-B"));
  // notes stays on the current desktop and draft goes to the other one, so draft is the one window
  // that windowsElsewhere() may report.
  desktop().setWindowSpace(notes, first);
  desktop().setWindowSpace(draft, second);
  desktop().setTrusted(true);
  desktop().setIdleSeconds(42.5);
  settle();

  const std::vector<ScreenInfo> screens = bridge->screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].id, display);
  EXPECT_TRUE(screens[0].main);
  EXPECT_EQ(screens[0].frame, Bounds(0, 0, 1440, 900));

  const std::vector<DesktopInfo> desktops = bridge->desktops();
  ASSERT_EQ(desktops.size(), 2u);
  // A desktop without a uuid gets a key made of "space-" and its number; one with a uuid uses that
  // as its key.
  EXPECT_EQ(desktops[0].key, "space-" + std::to_string(first));
  EXPECT_TRUE(desktops[0].current);
  EXPECT_EQ(desktops[1].key, "SPACE-B");
  EXPECT_FALSE(desktops[1].current);
  EXPECT_EQ(screens[0].uuid, "SCREEN-1");
  // A desktop names its screen by the screen's uuid, not by the numeric id checked above.
  EXPECT_EQ(desktops[1].display, "SCREEN-1");

  const auto elsewhere = bridge->windowsElsewhere();
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0].first, "SPACE-B");
  EXPECT_EQ(elsewhere[0].second.wid, draft);

  EXPECT_EQ(bridge->windowMinimums({notes}), (std::map<std::int64_t, MinSize>{{notes, MinSize(420, 300)}}));
  // Only the width is compared, because this window was opened without a limit on its height.
  EXPECT_EQ(bridge->windowMaximums({notes}).at(notes).w, 1200);

  bool editorRuns = false;
  // The list may hold other applications too, so it is searched, and "|=" keeps a match found
  // earlier.
  for (const AppInfo& app : bridge->runningApps()) editorRuns |= app.bundle == "org.example.Editor" && app.pid == editor;
  EXPECT_TRUE(editorRuns);
  EXPECT_TRUE(bridge->trusted());
  EXPECT_EQ(bridge->idleSeconds(), 42.5);
}

// Functions of the shell that are not built yet, and the quiet display manager of the host's least
// components, answer as a system without them; display modes are the simulated display's.
TEST_F(BridgeRoadTest, FunctionsOfSubsystemsNotBuiltYetAnswerAsASystemWithoutThem) {
  const DisplayStatus status = bridge->displayStatus();
  EXPECT_FALSE(status.available);
  EXPECT_FALSE(status.builtinOnline) << "the simulated screen is not built in";
  EXPECT_TRUE(status.externalOnline);
  const auto modes = bridge->displayModes(display);
  ASSERT_EQ(modes.size(), 1u) << "the one mode of the screen's size";
  EXPECT_TRUE(modes[0].current);
  // A refusal comes back as a plain false and not as an exception, so callers have to look at the
  // result.
  EXPECT_FALSE(bridge->registerHotkey(100, 18, 0x100)) << "hot keys are refused for now";
  EXPECT_FALSE(bridge->toggleBuiltinDisplay());
  // These three calls give nothing back to compare. What counts is that their host functions are
  // found, since a missing one would throw.
  bridge->setMode(WindowMode::panel);
  bridge->showToast(Toast{});
  bridge->unregisterHotkeys();

  struct Case {
    const char* language;
    const char* lang;
    std::vector<std::string> codes;
  };
  // The first row shows that LANGUAGE wins over LANG and may list several languages: "de_DE:en" is
  // split at the colon and gives de-DE and en. The others show LANG in use: "ru_RU.UTF-8" loses
  // its encoding and becomes ru-RU, and the C locale counts as English.
  const Case cases[] = {
      {"de_DE:en", "ru_RU.UTF-8", {"de-DE", "en"}},
      {"", "ru_RU.UTF-8", {"ru-RU"}},
      {"", "C.UTF-8", {"en"}},
  };
  for (const Case& c : cases) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so the steps below remove them; otherwise
    // the settings of the machine running the test could decide the result.
    SCOPED_TRACE(std::string(c.language) + " / " + c.lang);
    ::setenv("LANGUAGE", c.language, 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(bridge->systemLanguages(), c.codes);
  }
  settle();
}

}  // namespace
}  // namespace mosaro::testing

namespace mosaro::testing {
namespace {

TEST_F(BridgeRoadTest, ToastsAndHintsReachTheHostAndTheirPressesComeBackAsEvents) {
  host->start();
  bridge->start();
  settle();
  // Whatever starting the two sides raised is dropped, so the final comparison sees the two
  // presses alone.
  received.clear();

  Toast toast;
  toast.id = "layout-kept";
  toast.text = "Keep the new layout?";
  toast.buttons = {{"keep", "Keep"}, {"undo", "Undo"}};
  toast.timeout = 0;
  bridge->showToast(toast);
  // Casting to a reference throws if the host uses another kind of toast component, so the test
  // cannot go on with a wrong object.
  auto& toasts = dynamic_cast<host::PanelToasts&>(*host->toasts);
  host::ToastPanel* panel = toasts.panel("layout-kept");
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->buttons().size(), 2u);
  // Buttons keep the order of the request, so index 1 is "undo", the id expected in the event.
  panel->buttons()[1]->click();
  settle();

  bridge->showHint(json::Json{{"id", "drag-hint"}, {"text", "Hold {key} to drop"}, {"key", "⌥"}, {"button", "OK"}});
  host::HintPanel* hint = host::Hints::shared().panel();
  ASSERT_TRUE(hint);
  hint->button()->click();
  settle();
  EXPECT_EQ(received, (std::vector<std::string>{R"({"type":"toast","id":"layout-kept","button":"undo"})",
                                                R"({"type":"hint","id":"drag-hint"})"}));
  // Gives work timed within the next second its turn while the fixture still exists.
  hostLoop->advance(std::chrono::seconds(1));
  // Qt deletes objects marked with deleteLater() from an event loop, and none is running here, so
  // those deletions are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace mosaro::testing
