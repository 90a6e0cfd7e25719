/*
 * Drives the simulated desktop through the platform interfaces and checks that windows,
 * accessibility calls, notifications, spaces, input taps and menus behave as the tests expect. The
 * fixture launches one application with one window on one screen. Tests change the desktop
 * directly, as a user or another program would, and then look at it through accessibility(),
 * workspace(), windowServer(), spaces() or input(). State changes show at once, but notifications
 * are queued and arrive when the test calls runPending on the shared loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::platform::sim {
namespace {

using namespace std::chrono_literals;

struct Notice {
  std::int32_t pid;
  std::uint64_t element;
  std::string name;
  void* refcon;
};

// Lets the free function record reach the running test's list. It is null outside a fixture's
// lifetime, and record then drops what it is given.
std::vector<Notice>* gNotices = nullptr;

// Copies the pid, id and name out of the element, so a notice can still be compared after its
// window has closed.
void record(AXObserver&, const AXElement& element, const std::string& name, void* refcon) {
  if (gNotices) gNotices->push_back({element.pid, element.id, name, refcon});
}

class SimDesktopTest : public ::testing::Test {
 protected:
  // The closing runPending drains what the launch and the new window queued, so each test starts
  // with an empty loop and counts just its own events.
  SimDesktopTest() {
    gNotices = &notices;
    SimScreen screen;
    screen.menuBar = 25;
    desktop().addScreen(screen);
    SimApp a;
    a.bundleId = "org.example.Editor";
    a.name = "Editor";
    pid = desktop().launch(a);
    SimWindow w;
    w.pid = pid;
    w.title = "notes.txt";
    w.frame = Rect::make(100, 100, 800, 600);
    wid = desktop().openWindow(w);
    loop->runPending();
  }
  // Runs before the members are destroyed, so record cannot push into a dead vector while platform
  // goes away.
  ~SimDesktopTest() override { gNotices = nullptr; }

  SimDesktop& desktop() { return platform.desktop(); }
  // Makes a fresh element on each call and sets the timeout, in seconds, on that element. Tests of
  // slow applications pass their own value.
  AXElement appElement(double timeout = 0.3) {
    AXElement element = ax().createApplication(pid);
    ax().setMessagingTimeout(element, timeout);
    return element;
  }
  Accessibility& ax() { return platform.accessibility(); }

  // Must stay declared before platform, whose initializer uses it; members are initialized in
  // declaration order.
  std::shared_ptr<VirtualMainLoop> loop = std::make_shared<VirtualMainLoop>();
  SimPlatform platform{loop};
  std::vector<Notice> notices;
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
};

TEST_F(SimDesktopTest, WindowsTakeTheSizesTheirLimitsAllow) {
  struct Row {
    const char* name;
    SimWindow window;
    Size asked;
    Size expected;
  };
  // Starts each row from the same 800 by 600 window, so a row names just the limit it is about.
  const auto with = [](auto change) {
    SimWindow w;
    w.frame = Rect::make(0, 0, 800, 600);
    change(w);
    return w;
  };
  // A zero in maxSize leaves that axis unlimited: {700, 0} cuts 900 by 900 to 700 by 900. Steps
  // count up from the minimum and round down: (500 - 10) / 6 gives 81 whole steps, 10 + 81 * 6 =
  // 496, and (300 - 17) / 13 gives 21, 17 + 21 * 13 = 290. With the 4:3 shape kept, 800 by 450
  // grows to 800 by 600, so the result covers what was asked.
  const Row rows[] = {
      {"free", with([](SimWindow&) {}), {500, 400}, {500, 400}},
      {"minimum", with([](SimWindow& w) { w.minSize = {600, 100}; }), {500, 400}, {600, 400}},
      {"maximum", with([](SimWindow& w) { w.maxSize = {700, 0}; }), {900, 900}, {700, 900}},
      {"steps from the minimum", with([](SimWindow& w) {
         w.minSize = {10, 17};
         w.sizeStep = {6, 13};
       }),
       {500, 300}, {496, 290}},
      {"refuses", with([](SimWindow& w) { w.refusesSize = true; }), {500, 400}, {800, 600}},
      {"keeps 4:3 covering the size asked", with([](SimWindow& w) { w.keepsAspect = true; }), {800, 450},
       {800, 600}},
      {"never below one point", with([](SimWindow&) {}), {0, -5}, {1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimWindow w = row.window;
    w.pid = pid;
    const std::uint32_t id = desktop().openWindow(w);
    // The write succeeds even when the window ends up with another size or refuses the change. A
    // caller has to read the size back to learn what it got.
    EXPECT_EQ(ax().setAttributeValue(AXElement{pid, id, 0}, "AXSize", AXValue{row.asked}), AXError::success);
    EXPECT_EQ(desktop().window(id)->frame.size, row.expected);
  }
}

TEST_F(SimDesktopTest, AttributesOfApplicationAndWindowElements) {
  // Gives AXFocusedWindow something to answer further down.
  desktop().focusWindow(pid, wid);
  AXValue value;
  ASSERT_EQ(ax().copyAttributeValue(appElement(), "AXWindows", value), AXError::success);
  const auto list = std::get<std::vector<AXElement>>(value);
  ASSERT_EQ(list.size(), 1u);
  std::uint32_t number = 0;
  ASSERT_EQ(ax().windowNumber(list[0], number), AXError::success);
  EXPECT_EQ(number, wid);

  ASSERT_EQ(ax().copyAttributeValue(appElement(), "AXFocusedWindow", value), AXError::success);
  // Elements compare by what they refer to, so the focused window equals the entry from the
  // AXWindows list although each came from its own call.
  EXPECT_EQ(std::get<AXElement>(value), list[0]);
  ASSERT_EQ(ax().copyAttributeValue(list[0], "AXSubrole", value), AXError::success);
  EXPECT_EQ(std::get<std::string>(value), "AXStandardWindow");
  ASSERT_EQ(ax().copyAttributeValue(list[0], "AXPosition", value), AXError::success);
  EXPECT_EQ(std::get<Point>(value), (Point{100, 100}));
  EXPECT_EQ(ax().copyAttributeValue(appElement(), "AXEnhancedUserInterface", value),
            AXError::attributeUnsupported);

  ASSERT_EQ(ax().setAttributeValue(list[0], "AXPosition", AXValue{Point{0, 25}}), AXError::success);
  EXPECT_EQ(desktop().window(wid)->frame.origin, (Point{0, 25}));
  // The desktop logs the accessibility calls made to a window, reads and writes alike; the newest
  // is last.
  const auto calls = desktop().callsTo(wid);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, AXCall::Kind::write);
  EXPECT_EQ(calls.back().name, "AXPosition");

  desktop().closeWindow(wid);
  // An element outlives its window. Using it after the close gives an error code, not a stale
  // title.
  EXPECT_EQ(ax().copyAttributeValue(list[0], "AXTitle", value), AXError::invalidUIElement);
}

TEST_F(SimDesktopTest, SlowApplicationsAnswerWithinTheTimeOutAndHungOnesCannotComplete) {
  AXValue value;
  desktop().setResponseDelay(pid, 200ms);
  EXPECT_EQ(ax().copyAttributeValue(appElement(0.3), "AXWindows", value), AXError::success);
  // waited() adds up simulated time across calls. The 200 ms delay fits into the 0.3 s timeout, so
  // the whole delay is counted.
  EXPECT_EQ(desktop().waited(), 200ms);

  desktop().setResponseDelay(pid, 500ms);
  EXPECT_EQ(ax().copyAttributeValue(appElement(0.3), "AXWindows", value), AXError::cannotComplete);
  // A call that times out costs its timeout, not the full delay: 200 ms from before plus 300 ms
  // makes 500 ms.
  EXPECT_EQ(desktop().waited(), 500ms);

  desktop().hang(pid);
  EXPECT_EQ(ax().copyAttributeValue(appElement(0.3), "AXWindows", value), AXError::cannotComplete);
  // Recovering also has to clear the 500 ms delay set above; with it still in force the next call
  // would exceed its 0.3 s and fail.
  desktop().recover(pid);
  EXPECT_EQ(ax().copyAttributeValue(appElement(0.3), "AXWindows", value), AXError::success);

  // Without trust even a responsive application cannot be read, and the error differs from a
  // timeout, so callers can tell the two apart.
  desktop().setTrusted(false);
  EXPECT_EQ(ax().copyAttributeValue(appElement(), "AXWindows", value), AXError::apiDisabled);
  EXPECT_FALSE(ax().isProcessTrusted(false));
}

TEST_F(SimDesktopTest, ObserversHearRegisteredNotificationsOnTheMainLoopOnly) {
  AXError error;
  auto observer = ax().createObserver(pid, &record, error);
  ASSERT_TRUE(observer);
  int tag = 0;
  // Registered on the application element, this covers moves of its windows; the notice then names
  // the window that moved. The destroyed notification below is registered on the window itself.
  ASSERT_EQ(observer->addNotification(appElement(), "AXWindowMoved", &tag), AXError::success);
  ASSERT_EQ(observer->addNotification(AXElement{pid, wid, 0}, "AXUIElementDestroyed", &tag), AXError::success);

  // This move is lost, not held back: after the observer joins the run loop, the count below is
  // one, for the later move alone.
  desktop().moveByUser(wid, Rect::make(10, 30, 800, 600));
  loop->runPending();
  EXPECT_TRUE(notices.empty()) << "not delivered before it is on the run loop";

  observer->addToMainRunLoop();
  desktop().moveByUser(wid, Rect::make(20, 30, 800, 600));
  // The origin stays at 20, 30, so no AXWindowMoved is due for this change.
  desktop().moveByUser(wid, Rect::make(20, 30, 700, 600));  // a resize, not registered
  EXPECT_TRUE(notices.empty()) << "delivered only when the main loop runs";
  loop->runPending();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].name, "AXWindowMoved");
  EXPECT_EQ(notices[0].element, wid);
  EXPECT_EQ(notices[0].refcon, &tag);

  desktop().closeWindow(wid);
  loop->runPending();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].name, "AXUIElementDestroyed");

  SimWindow w;
  w.pid = pid;
  const std::uint32_t other = desktop().openWindow(w);
  // Queues a move notice for a live registration, so that resetting the observer has a pending
  // delivery to cancel. The count stays at 2 even after the loop runs.
  desktop().moveByUser(other, Rect::make(1, 1, 100, 100));
  observer.reset();  // a posted delivery of a gone observer is dropped
  loop->runPending();
  EXPECT_EQ(notices.size(), 2u);
  EXPECT_EQ(desktop().liveObservers(pid), 0u);
}

// Launch, activation and termination are all made before the loop runs once. The notices must
// still come in that order and still carry the application, though it is gone by the time they are
// delivered.
TEST_F(SimDesktopTest, WorkspaceTellsOfLaunchesActivationsAndTerminations) {
  std::vector<std::pair<WorkspaceEvent, std::int32_t>> seen;
  auto& workspace = platform.workspace();
  // The subscriptions are kept for the whole test, one for each event.
  std::vector<Subscription> subscriptions;
  for (auto event : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didActivateApplication,
                     WorkspaceEvent::didTerminateApplication}) {
    subscriptions.push_back(workspace.addObserver(event, [&](const WorkspaceNotification& note) {
      // A notice without an application is recorded as pid 0, which would show up as a mismatch
      // instead of a crash.
      seen.emplace_back(note.event, note.application ? note.application->processIdentifier : 0);
    }));
  }
  SimApp other;
  other.bundleId = "org.example.Viewer";
  const std::int32_t viewer = desktop().launch(other);
  EXPECT_TRUE(workspace.activate(viewer));
  // The front application changes at once; just the notice waits for the loop.
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, viewer);
  desktop().terminate(viewer);
  loop->runPending();
  const std::vector<std::pair<WorkspaceEvent, std::int32_t>> expected{
      {WorkspaceEvent::didLaunchApplication, viewer},
      {WorkspaceEvent::didActivateApplication, viewer},
      {WorkspaceEvent::didTerminateApplication, viewer}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(workspace.runningApplication(viewer));
  // When the front application ends, no other one takes its place, although the fixture's Editor
  // is still running.
  EXPECT_FALSE(workspace.frontmostApplication());
  EXPECT_EQ(desktop().activations(), std::vector<std::int32_t>{viewer});
}

TEST_F(SimDesktopTest, WindowListIsFrontToBackAndOnScreenLeavesOutHiddenMinimizedAndOtherDesktops) {
  // A new window opens in front, so the stacking from the front is front, elsewhere, minimized,
  // wid.
  SimWindow w;
  w.pid = pid;
  const std::uint32_t minimized = desktop().openWindow(w);
  const std::uint32_t elsewhere = desktop().openWindow(w);
  const std::uint32_t front = desktop().openWindow(w);
  desktop().setMinimized(minimized, true);
  const std::uint32_t display = desktop().simScreens().front().displayId;
  const std::int64_t second = desktop().addSpace(display, "B-UUID");
  // Just this window is tied to a desktop. The others have no space set and stay visible whichever
  // desktop is current.
  desktop().setWindowSpace(elsewhere, second);

  // Gives the window numbers in list order. It dereferences the list, so it may be used just while
  // the window list is available.
  const auto numbers = [&](std::uint32_t options) {
    std::vector<std::int64_t> out;
    const auto list = platform.windowServer().windowList(options);
    for (const auto& entry : *list) out.push_back(*entry.number);
    return out;
  };
  EXPECT_EQ(numbers(WindowListOption::all), (std::vector<std::int64_t>{front, elsewhere, minimized, wid}));
  EXPECT_EQ(numbers(WindowListOption::onScreenOnly), (std::vector<std::int64_t>{front, wid}));

  desktop().switchSpace(second);
  // The switch adds elsewhere at its old place in the stacking, and front and wid remain. The
  // minimized window stays out, whichever desktop is shown.
  EXPECT_EQ(numbers(WindowListOption::onScreenOnly), (std::vector<std::int64_t>{front, elsewhere, wid}));
  auto spaces = platform.spaces()->managedDisplaySpaces();
  ASSERT_TRUE(spaces && spaces->size() == 1);
  EXPECT_EQ((*spaces)[0].currentSpace->uuid, "B-UUID");

  desktop().setHidden(pid, true);
  EXPECT_TRUE(numbers(WindowListOption::onScreenOnly).empty());

  // Raising reorders the stacking even while the application is hidden.
  ASSERT_EQ(ax().performAction(AXElement{pid, wid, 0}, "AXRaise"), AXError::success);
  EXPECT_EQ(desktop().stacking().front(), wid);

  desktop().setWindowListAvailable(false);
  // An unavailable list is reported as no value, which differs from the empty list of a hidden
  // application above.
  EXPECT_FALSE(platform.windowServer().windowList(WindowListOption::all));
}

TEST_F(SimDesktopTest, AWindowOnSeveralDesktopsIsShownWhenAnyOfThemIsAndPinningMakesItOne) {
  const std::uint32_t display = desktop().simScreens().front().displayId;
  const std::int64_t first = desktop().currentSpace(display);
  const std::int64_t second = desktop().addSpace(display, "B-UUID");
  const std::int64_t third = desktop().addSpace(display, "C-UUID");
  desktop().setWindowSpaces(wid, {second, third});
  const auto onScreen = [&] {
    // Counting to one is enough because the fixture's window is the only one open.
    return platform.windowServer().windowList(WindowListOption::onScreenOnly)->size() == 1;
  };
  // The current desktop is still the first, and the window is on the second and third.
  EXPECT_FALSE(onScreen());
  desktop().switchSpace(third);
  EXPECT_TRUE(onScreen());
  EXPECT_EQ(platform.spaces()->spacesForWindow(wid), (std::vector<std::int64_t>{second, third}));
  // Moving replaces the whole set of desktops: {second, third} becomes {first}. Since the third is
  // current, the window leaves the screen.
  platform.spaces()->moveWindowsToSpace({wid}, static_cast<std::uint64_t>(first));
  EXPECT_EQ(platform.spaces()->spacesForWindow(wid), std::vector<std::int64_t>{first});
  EXPECT_FALSE(onScreen());

  desktop().setSpacesAvailable(false);
  desktop().setWindowConstraintsAvailable(false);
  // Both services are optional, and a missing one is a null pointer that callers must check before
  // use.
  EXPECT_EQ(platform.spaces(), nullptr);
  EXPECT_EQ(platform.windowConstraints(), nullptr);
}

TEST_F(SimDesktopTest, InstalledApplicationsAreFoundByFolderPathAndIdentifier) {
  SimInstalledApp notes;
  notes.path = "/Applications/Notes.app";
  notes.bundleId = "org.example.Notes";
  desktop().install(notes);
  // The copies keep the same bundle identifier, so the paths alone decide what the folder listing
  // holds. It leaves out the .txt entry and the bundle one folder deeper.
  SimInstalledApp text = notes;
  text.path = "/Applications/Read Me.txt";
  desktop().install(text);
  SimInstalledApp deep = notes;
  deep.path = "/Applications/Tools/Deep.app";
  desktop().install(deep);
  auto& workspace = platform.workspace();
  EXPECT_EQ(workspace.applicationsIn("/Applications"), std::vector<std::string>{"/Applications/Notes.app"});
  // No display name was given, so the last part of the path stands in, with its extension.
  EXPECT_EQ(workspace.applicationBundle("/Applications/Notes.app")->displayName, "Notes.app");
  EXPECT_FALSE(workspace.applicationBundle("/Applications/Missing.app"));
  // Three installed entries share this identifier; the first one installed is the answer.
  EXPECT_EQ(workspace.urlForApplication("org.example.Notes"), "/Applications/Notes.app");
  EXPECT_EQ(workspace.applicationFolders().back(), "/Users/user/Applications");
}

// The worker writes sizes and reads attributes while this thread moves the same window. The number
// of notices depends on how the threads interleave, so the test asks just for at least one.
TEST_F(SimDesktopTest, CallsFromAnotherThreadAreSafeAndNotificationsStillComeOnTheMainLoop) {
  AXError error;
  auto observer = ax().createObserver(pid, &record, error);
  observer->addNotification(appElement(), "AXWindowResized", nullptr);
  observer->addToMainRunLoop();
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      ax().setAttributeValue(AXElement{pid, wid, 0}, "AXSize", AXValue{Size{400.0 + i, 300}});
      AXValue value;
      ax().copyAttributeValue(appElement(), "AXWindows", value);
    }
  });
  for (int i = 0; i < 50; ++i) desktop().moveByUser(wid, Rect::make(i, 50, 600, 400));
  worker.join();
  // Runs after the join, on the test's own thread. That is why record can fill notices without a
  // lock.
  loop->runPending();
  EXPECT_FALSE(notices.empty());
}

TEST_F(SimDesktopTest, EventTapsSeeInputFirstAndMonitorsGetWhatTheTapsMadeOfIt) {
  std::vector<std::string> order;
  // The monitor is added before the tap but still hears each event after it, with the flags the
  // tap left behind.
  auto monitor = platform.input().addGlobalMonitor(eventMask(InputEventType::leftMouseDown), [&](const InputEvent& e) {
    order.push_back("monitor " + std::to_string(e.modifierFlags));
  });
  auto tap = platform.input().createEventTap(eventMask(InputEventType::leftMouseDown), [&](TapCall call, InputEvent& e) {
    order.push_back(call == TapCall::event ? "tap" : "tap off");
    // Events are passed by reference, so clearing the flags here changes what the monitor and the
    // final receiver see.
    e.modifierFlags = 0;
  });
  ASSERT_TRUE(tap);
  desktop().changeModifiers(ModifierFlag::option);
  desktop().pressLeft({10, 10});
  loop->runPending();
  // The option flag arrives unchanged, which shows that the disabled tap was passed over.
  EXPECT_EQ(order, std::vector<std::string>{"monitor " + std::to_string(ModifierFlag::option)}) << "a new tap is off";
  EXPECT_EQ(platform.input().pressedMouseButtons(), 1u);

  order.clear();
  tap->setEnabled(true);
  desktop().pressLeft({10, 10});
  loop->runPending();
  EXPECT_EQ(order, (std::vector<std::string>{"tap", "monitor 0"}));
  // The application gets the tap's version of the event too, not the one that was pressed.
  EXPECT_EQ(desktop().deliveredInput().back().modifierFlags, 0u);

  desktop().disableEventTaps();
  loop->runPending();
  // The tap hears of being switched off through its own callback, with a call other than
  // TapCall::event, so an owner can react and enable it again.
  EXPECT_EQ(order.back(), "tap off");
  EXPECT_FALSE(tap->isEnabled());
  tap.reset();
  EXPECT_EQ(desktop().enabledEventTaps(), 0u);
  desktop().setRefusesEventTaps(true);
  // Creation can be refused and then yields nothing, so the result must be tested before use.
  EXPECT_FALSE(platform.input().createEventTap(eventMask(InputEventType::leftMouseDown), [](TapCall, InputEvent&) {}));
}

TEST_F(SimDesktopTest, MenusAreReachedFromTheApplicationsMenuBarAndPressedWhenEnabled) {
  const std::uint64_t bar = desktop().menuBar(pid);
  SimMenuElement item;
  item.title = "Zoom";
  item.identifier = "zoom:";
  const std::uint64_t zoom = desktop().addMenuElement(bar, item);
  AXValue value;
  // Walks down as a client would: from the application to its menu bar, then to the bar's
  // children. The identifier confirms that the child is the item added above.
  ASSERT_EQ(ax().copyAttributeValue(appElement(), "AXMenuBar", value), AXError::success);
  const AXElement barElement = std::get<AXElement>(value);
  ASSERT_EQ(ax().copyAttributeValue(barElement, "AXChildren", value), AXError::success);
  const auto children = std::get<std::vector<AXElement>>(value);
  ASSERT_EQ(children.size(), 1u);
  ASSERT_EQ(ax().copyAttributeValue(children[0], "AXIdentifier", value), AXError::success);
  EXPECT_EQ(std::get<std::string>(value), "zoom:");
  std::uint32_t number = 0;
  EXPECT_NE(ax().windowNumber(children[0], number), AXError::success) << "a menu item is no window";
  EXPECT_EQ(ax().performAction(children[0], "AXPress"), AXError::success);
  desktop().setMenuEnabled(zoom, false);
  EXPECT_NE(ax().performAction(children[0], "AXPress"), AXError::success);
  // Of the two presses, the one on the disabled item fails and is not counted.
  EXPECT_EQ(desktop().menuPresses(zoom), 1);
}

}  // namespace
}  // namespace mosaro::platform::sim
