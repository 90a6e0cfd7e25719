/*
 * Runs the X11 platform of the engine against a real X server with a window manager, and checks
 * that what happens on the desktop comes out as the right events, screens, desktops, window lists
 * and limits. A typical test provokes a change from outside (a client process, xrandr, xset, a
 * faked input, a message to the root window) and then pumps the loop until the platform's own view
 * shows it. Two connections meet here: `x` is the test's own, the platform has another, and the
 * server orders requests within one connection but not between two, hence the round trips. The
 * server outlives a single test, so monitors, keyboard map and current desktop are put back.
 */
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "EngineOnX11.h"
#include "WaitCounter.h"
#include "Engine/MosaroInterface.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Services.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Adds the two steps that the tests share: making a window that the platform already knows, and
// changing the monitors from outside.
class EngineSystemTest : public EngineOnX11 {
 protected:
  // Returns once the platform lists the window as a client, so a caller may look it up by its id
  // at once. The options are key=value pairs parted by tabs. A window that is not listed in time
  // is recorded as a failure, but its id still comes back and the test goes on.
  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  // Takes at least one argument: with the program's path put in front, args[1] is the first
  // option, which names the failed call. The server has the new layout once xrandr exits, but the
  // platform learns of it through events, so callers still pump for the result.
  void xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), testing::findProgram("xrandr"));
    EXPECT_EQ(server().start(args)->wait(10s), 0) << args[1];
  }
};

TEST_F(EngineSystemTest, TheWorkspaceHearsLaunchActivationAndTermination) {
  std::vector<std::pair<WorkspaceEvent, std::int32_t>> heard;
  // Declared after `heard`, so destroyed before it: the handlers hold a reference to that vector.
  std::vector<Subscription> subscriptions;
  for (auto event : {WorkspaceEvent::didLaunchApplication, WorkspaceEvent::didActivateApplication,
                     WorkspaceEvent::didTerminateApplication}) {
    subscriptions.push_back(platform->workspace().addObserver(event, [&heard](const WorkspaceNotification& n) {
      // A notification without an application is recorded as pid 0, which then fails the
      // comparison instead of reading an empty value.
      heard.emplace_back(n.event, n.application ? n.application->processIdentifier : 0);
    }));
  }
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  window(*client, "class=tool,Tool\ttitle=one");
  // The second window is already listed when this returns, which gives a wrong second launch its
  // chance to show up in the exact comparison below.
  window(*client, "title=two");
  ASSERT_TRUE(pump([&] { return heard.size() >= 2; }));
  EXPECT_EQ(heard, (std::vector<std::pair<WorkspaceEvent, std::int32_t>>{
                       {WorkspaceEvent::didLaunchApplication, pid}, {WorkspaceEvent::didActivateApplication, pid}}))
      << "one launch for two windows";

  const auto app = platform->workspace().runningApplication(pid);
  ASSERT_TRUE(app);
  // Of "tool,Tool" the second part, the class, gives both the identifier and the name; the
  // instance "tool" is not used when a class is there.
  EXPECT_EQ(app->bundleIdentifier, "Tool");
  EXPECT_EQ(app->localizedName, "Tool");
  EXPECT_EQ(app->activationPolicy, ActivationPolicy::regular);
  ASSERT_TRUE(app->launchDate);
  // A start time counted from boot rather than from the epoch would lie decades back and fail
  // here.
  EXPECT_LT(std::chrono::system_clock::now() - *app->launchDate, 1min);
  ASSERT_TRUE(pump([&] {
    const auto front = platform->workspace().frontmostApplication();
    return front && front->processIdentifier == pid;
  }));
  const auto regular = engine->regularApps();
  EXPECT_TRUE(std::any_of(regular.begin(), regular.end(), [&](const auto& a) { return a.first == pid; }));

  // Starts from an empty list, so the exact comparison below also shows that no launch or
  // activation was told along with the termination.
  heard.clear();
  client->send("quit");
  ASSERT_TRUE(pump([&] { return !heard.empty() && heard.back().first == WorkspaceEvent::didTerminateApplication; }));
  EXPECT_EQ(heard, (std::vector<std::pair<WorkspaceEvent, std::int32_t>>{{WorkspaceEvent::didTerminateApplication, pid}}));
  EXPECT_FALSE(platform->workspace().runningApplication(pid));
}

TEST_F(EngineSystemTest, AnApplicationWithoutADesktopEntryIsNamedByItsWindowsClass) {
  // Programs of one executable (several programs of one interpreter) are told apart by their classes;
  // a window that names no class leaves the process's command name.
  const struct {
    const char* options;
    // The expected name falls back in steps: the class, then the instance when the class is
    // missing, then the command name when both are empty. The last one has fifteen characters, as
    // many as Linux keeps of a command name.
    const char* name;
  } cases[] = {
      {"class=fetcher,Fetcher", "Fetcher"},
      {"class=player,Player", "Player"},
      {"class=onlyinstance", "onlyinstance"},
      {"class=,", "mosaro_x11_test"},
  };
  // Keeps the earlier clients running while the later ones start, so several processes of one
  // executable are there together and still have to get different names.
  std::vector<std::unique_ptr<testing::Process>> clients;
  for (const auto& c : cases) {
    clients.push_back(startClient());
    window(*clients.back(), std::string(c.options) + "\ttitle=named");
    const auto app = platform->workspace().runningApplication(static_cast<std::int32_t>(clients.back()->pid()));
    ASSERT_TRUE(app) << c.options;
    EXPECT_EQ(app->localizedName, c.name) << c.options;
  }
}

TEST_F(EngineSystemTest, ScreensSleepAndWakeWithTheScreenSaver) {
  std::vector<WorkspaceEvent> heard;
  std::vector<Subscription> subscriptions;
  for (auto event : {WorkspaceEvent::screensDidSleep, WorkspaceEvent::screensDidWake}) {
    subscriptions.push_back(platform->workspace().addObserver(
        event, [&heard](const WorkspaceNotification& n) { heard.push_back(n.event); }));
  }
  EXPECT_EQ(server().start({testing::findProgram("xset"), "s", "activate"})->wait(10s), 0);
  // The saver is reset only after the sleep was heard, which keeps the two changes apart. The
  // count must be exactly one: a sleep told twice in one go would make this wait fail.
  ASSERT_TRUE(pump([&] { return heard.size() == 1; }));
  EXPECT_EQ(server().start({testing::findProgram("xset"), "s", "reset"})->wait(10s), 0);
  ASSERT_TRUE(pump([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<WorkspaceEvent>{WorkspaceEvent::screensDidSleep, WorkspaceEvent::screensDidWake}));
}

// Without logind a suspend is seen afterwards, from the boot clock running ahead of the monotonic one.
// The sleep that went by unheard is told before the wake, and both before the changes that came in
// with the wake-up (monitors coming back), so that they are taken as what the wake brought.
TEST_F(EngineSystemTest, AWakeTheClocksTellFollowsTheSleepItMissedAndComesBeforeTheChangesAfterIt) {
  X11Desktop& desktop = platform->desktop();
  if (!desktop.clocksTellWakes()) GTEST_SKIP() << "logind tells sleep and wake here";
  // Gives a clock's reading as one count of nanoseconds, so that readings can be added to and
  // compared without loss.
  const auto reading = [](clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  // Held by the clocks too: the desktop outlives this test's body.
  auto slept = std::make_shared<std::chrono::nanoseconds>(0);
  // Puts a reading of the clocks in place that adds `slept` to the boot clock. At zero the two
  // clocks run side by side; setting it to ten minutes later looks just like a suspend of that
  // length, since the boot clock counts the time asleep and the monotonic one does not.
  desktop.readWakeClocks([reading, slept] {
    return std::pair{reading(CLOCK_MONOTONIC), reading(CLOCK_BOOTTIME) + *slept};
  });
  std::vector<DesktopChange::Kind> heard;
  auto subscription = desktop.listen([&](const DesktopChange& change) {
    using K = DesktopChange::Kind;
    // Other kinds are left out, so the positions checked below are positions among these three
    // kinds alone.
    if (change.kind == K::systemSleeping || change.kind == K::systemWoke || change.kind == K::screensChanged)
      heard.push_back(change.kind);
  });
  // A monitor comes while the program sleeps in its wait; the suspend ends right then.
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  // Waits up to five seconds until the monitor change lies unread on the platform's socket. The
  // clock may jump only then: the case under test is a change already waiting when the program
  // wakes, and poll reports it without taking it.
  pollfd readable{desktop.connection().fileDescriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 5000), 1);
  *slept = std::chrono::minutes(10);
  // Called directly, not through the loop, so that the jump of the clocks and the waiting change
  // are met by the same call.
  desktop.handleEvents();
  ASSERT_TRUE(pump([&] { return std::count(heard.begin(), heard.end(), DesktopChange::Kind::screensChanged) > 0; }));
  // Sleep, wake and at least one change of screens; a single xrandr call may bring more than one
  // of the last.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0], DesktopChange::Kind::systemSleeping);
  EXPECT_EQ(heard[1], DesktopChange::Kind::systemWoke);
  // The offset stays at ten minutes while the loop is pumped, so a lead that merely lasts must not
  // be told as another wake.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), DesktopChange::Kind::systemWoke), 1);
  xrandr({"--delmonitor", "LEFT"});
  EXPECT_TRUE(pump([&] { return platform->screens().screens().size() == 1; }));
}

TEST_F(EngineSystemTest, InputMonitorsHearKeysAndButtonsAndThePointerIsBottomLeft) {
  std::vector<InputEvent> heard;
  auto monitor = platform->input().addGlobalMonitor(
      eventMask(InputEventType::keyDown) | eventMask(InputEventType::leftMouseDown) |
          eventMask(InputEventType::leftMouseUp),
      [&](const InputEvent& e) { heard.push_back(e); });
  ASSERT_TRUE(monitor);
  xcb_warp_pointer(x->raw(), XCB_NONE, x->root(), 0, 0, 0, 0, 100, 200);
  x->roundTrip();
  // X counts from the top and this point from the bottom: on a screen 1080 high, y 200 becomes
  // 1080 - 200 = 880. The round trip before it makes sure the pointer has moved before the
  // platform's connection is used.
  EXPECT_EQ(platform->input().mouseLocation(), (Point{100, 880}));

  ASSERT_TRUE(platform->input().postKey(KeyEvent{0x00, ModifierFlag::command, true}, std::nullopt));
  ASSERT_TRUE(platform->input().postKey(KeyEvent{0x00, ModifierFlag::command, false}, std::nullopt));
  // The keys go out on the backend's own connection: the server must take them before our buttons.
  platform->desktop().connection().roundTrip();
  // Detail 1 is the left button. A faked button carries no position of its own, so it happens
  // where the pointer was warped to and is expected at (100, 880) too.
  for (std::uint8_t type : {std::uint8_t(XCB_BUTTON_PRESS), std::uint8_t(XCB_BUTTON_RELEASE)})
    xcb_test_fake_input(x->raw(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  x->flush();
  ASSERT_TRUE(pump([&] { return heard.size() >= 3; }));
  // Key down, button down and button up were in the mask. Waiting for three or more and then
  // asking for exactly three catches an event that slipped past the mask.
  ASSERT_EQ(heard.size(), 3u) << "the modifier key and the releases were not asked for";
  EXPECT_EQ(heard[0].type, InputEventType::keyDown);
  EXPECT_EQ(heard[0].keyCode, 0x00);
  // Masked, so that another modifier in force on the server does not matter.
  EXPECT_EQ(heard[0].modifierFlags & ModifierFlag::command, ModifierFlag::command);
  EXPECT_EQ(heard[1].type, InputEventType::leftMouseDown);
  EXPECT_EQ(heard[1].clickCount, 1);
  EXPECT_EQ(heard[1].location, (Point{100, 880}));
  EXPECT_EQ(heard[2].type, InputEventType::leftMouseUp);

  monitor->cancel();
  heard.clear();
  ASSERT_TRUE(platform->input().postKey(KeyEvent{0x01, 0, true}, std::nullopt));
  ASSERT_TRUE(platform->input().postKey(KeyEvent{0x01, 0, false}, std::nullopt));
  // Silence can't be waited for with a condition. The round through the window manager gives the
  // posted keys time to arrive, and the loop then handles whatever is pending before the list is
  // checked.
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  loop->runPending();
  EXPECT_TRUE(heard.empty());
}

// A warp (xdotool's mousemove) makes no raw motion: where it lands on the bare root, the root's own motion
// tells the monitors, from over a window and within the root.
TEST_F(EngineSystemTest, APointerWarpedOntoTheRootIsHeardAsAMove) {
  std::vector<InputEvent> heard;
  auto monitor = platform->input().addGlobalMonitor(
      eventMask(InputEventType::mouseMoved) | eventMask(InputEventType::leftMouseDragged),
      [&](const InputEvent& e) { heard.push_back(e); });
  ASSERT_TRUE(monitor);
  // Lets the server take what the monitor has asked for before the first warp, which goes out on
  // the other connection and could otherwise overtake it.
  platform->desktop().connection().roundTrip();
  const auto warp = [&](int px, int py) {
    xcb_warp_pointer(x->raw(), XCB_NONE, x->root(), 0, 0, 0, 0, static_cast<std::int16_t>(px),
                     static_cast<std::int16_t>(py));
    x->roundTrip();
  };
  // Looks for a match anywhere in the list, not at its end, so further or repeated moves do no
  // harm.
  const auto heardAt = [&](InputEventType type, Point at) {
    return pump([&] {
      loop->runPending();
      return std::any_of(heard.begin(), heard.end(),
                         [&](const InputEvent& e) { return e.type == type && e.location == at; });
    });
  };
  // The window covers roughly 40 to 240 on both axes: (100, 100) is over it and (300, 400) on the
  // bare root, where y becomes 1080 - 400 = 680.
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=below\tgeometry=200x200+40+40");
  ASSERT_NE(w, XCB_NONE);
  warp(100, 100);
  warp(300, 400);
  EXPECT_TRUE(heardAt(InputEventType::mouseMoved, Point{300, 680})) << "from over a window onto the root";
  // From (300, 400) to (310, 400) the pointer neither enters nor leaves a window, so a platform
  // that relied on crossings alone would miss this one.
  warp(310, 400);
  EXPECT_TRUE(heardAt(InputEventType::mouseMoved, Point{310, 680})) << "a warp within the root";
}

// The held buttons are asked once for a run of questions while no input comes, and again after a press.
TEST_F(EngineSystemTest, HeldButtonsAreAskedAgainOnlyAfterInput) {
  auto monitor = platform->input().addGlobalMonitor(eventMask(InputEventType::leftMouseDown), [](const InputEvent&) {});
  ASSERT_TRUE(monitor);
  XConnection& backend = platform->desktop().connection();
  // The first question may go to the server; its answer is what the ten questions below should be
  // served from.
  EXPECT_EQ(platform->input().pressedMouseButtons(), 0u);
  const std::uint64_t before = backend.requestCounter();
  // One request per question would raise the counter by ten or more, well over the limit of five.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(platform->input().pressedMouseButtons(), 0u);
  // The counter's own request, and at most a few asked again when this machine paused the test.
  EXPECT_LT(backend.requestCounter() - before, 5u);

  // Each press or release reaches the backend's connection before the question: asked then, the state
  // from before the input must not come back.
  auto press = [&](std::uint8_t type) {
    const std::uint64_t heard = backend.inputHeard();
    xcb_test_fake_input(x->raw(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
    ASSERT_TRUE(pump([&] {
      backend.readEvents();
      return backend.inputHeard() != heard;
    }));
  };
  press(XCB_BUTTON_PRESS);
  // Asked between press and release but judged after both, so the button is up again before the
  // result is looked at. Bit 0 stands for the left button, hence 1.
  const std::uint32_t held = platform->input().pressedMouseButtons();
  press(XCB_BUTTON_RELEASE);
  EXPECT_EQ(held, 1u) << "the press was not seen at once";
  EXPECT_EQ(platform->input().pressedMouseButtons(), 0u) << "the release was not seen at once";
}

TEST_F(EngineSystemTest, PostedKeysFollowANewKeyboardMap) {
  constexpr std::uint32_t keysymB = 0x62;
  constexpr std::uint16_t evdevB = 48;
  // X keycodes lie 8 above the evdev codes: 48 + 8 = 56 is the usual key, and 200 is a second key
  // that takes over its symbol.
  constexpr xcb_keycode_t usual = 56, moved = 200;
  // The server is shared by the suite: the two keys get their symbols back whatever happens.
  auto mapping = [&](xcb_keycode_t code) {
    // The reply belongs to the caller and its symbols lie inside it, so they are copied out before
    // it is freed.
    auto* reply = xcb_get_keyboard_mapping_reply(x->raw(), xcb_get_keyboard_mapping(x->raw(), code, 1), nullptr);
    std::vector<xcb_keysym_t> syms(xcb_get_keyboard_mapping_keysyms(reply),
                                   xcb_get_keyboard_mapping_keysyms(reply) + reply->keysyms_per_keycode);
    std::free(reply);
    return syms;
  };
  // Replaces the whole row of one key, as many symbols as the vector holds. The round trip means
  // that the server has the new row when this returns.
  auto setMapping = [&](xcb_keycode_t code, const std::vector<xcb_keysym_t>& syms) {
    xcb_change_keyboard_mapping(x->raw(), 1, code, static_cast<std::uint8_t>(syms.size()), syms.data());
    x->roundTrip();
  };
  const auto usualSyms = mapping(usual), movedSyms = mapping(moved);
  ASSERT_EQ(usualSyms.at(0), keysymB);
  // Runs its function when the test is left, also through a failed assertion. Both rows are read
  // before it is made, and being declared earlier they are still there when it runs.
  struct Restore {
    std::function<void()> run;
    ~Restore() { run(); }
  } restore{[&] {
    setMapping(usual, usualSyms);
    setMapping(moved, movedSyms);
  }};

  // Asking before the change makes the platform read the keyboard map, so that there is an old
  // answer that could wrongly be given again.
  ASSERT_EQ(platform->xinput().keycodeFor(keysymB, evdevB), usual);
  // The new key gets the symbol before the old one loses it, so there is no moment without a key
  // for it. The symbol fills the whole row, so the lookup does not depend on the column it reads.
  setMapping(moved, std::vector<xcb_keysym_t>(usualSyms.size(), keysymB));
  // Zero is the empty symbol. The evdev code still points at key 56, so the lookup has to notice
  // that this key no longer carries the symbol and find 200 instead.
  setMapping(usual, std::vector<xcb_keysym_t>(usualSyms.size(), 0));
  EXPECT_TRUE(pump([&] { return platform->xinput().keycodeFor(keysymB, evdevB) == moved; }))
      << "the keyboard map read before the change is still used";
}

TEST_F(EngineSystemTest, ScreensFollowMonitorsAndPanels) {
  int changes = 0;
  auto subscription = platform->screens().onParametersChanged([&] { ++changes; });
  auto screens = platform->screens().screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].frame, Rect::make(0, 0, 1920, 1080));
  EXPECT_EQ(screens[0].visibleFrame, Rect::make(0, 0, 1920, 1080));
  ASSERT_TRUE(screens[0].uuid);

  auto client = startClient();
  // A strut lists left, right, top and bottom, so the third number reserves 40 rows at the top and
  // leaves 1080 - 40 = 1040.
  window(*client, "type=dock\tstrut=0,0,40,0\tgeometry=1920x40+0+0");
  ASSERT_TRUE(pump([&] { return platform->screens().screens()[0].visibleFrame.size.height == 1040; }));
  // Bottom-left coordinates: a panel at the top shortens the visible frame from above.
  EXPECT_EQ(platform->screens().screens()[0].visibleFrame, Rect::make(0, 0, 1920, 1040));
  const auto area = engine->windows.visibleArea(Rect::make(100, 100, 10, 10));
  ASSERT_TRUE(area);
  EXPECT_EQ(*area, Rect::make(0, 40, 1920, 1040)) << "top-left coordinates for windows";

  // Drops the changes that the panel caused, so the count checked below comes from the monitors.
  changes = 0;
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  // The star makes the monitor primary and is not part of its name, which stays RIGHT.
  xrandr({"--setmonitor", "*RIGHT", "960/254x1080/286+960+0", "none"});
  ASSERT_TRUE(pump([&] {
    const auto s = platform->screens().screens();
    // Two or more are accepted: both monitors are tied to no output ("none"), so the one that was
    // there before may remain beside them.
    return s.size() >= 2 && s[0].uuid == uuidText("RIGHT");
  }));
  EXPECT_GT(changes, 0);
  screens = platform->screens().screens();
  EXPECT_EQ(screens[0].frame, Rect::make(0, 0, 960, 1080)) << "the primary monitor is the main screen";
  const auto left = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.uuid == uuidText("LEFT"); });
  ASSERT_NE(left, screens.end());
  // The main screen begins at x 960 of the server's space and is the origin here, so LEFT, which
  // begins at 0, lies at 0 - 960 = -960.
  EXPECT_EQ(left->frame, Rect::make(-960, 0, 960, 1080));
  EXPECT_NE(left->displayId, screens[0].displayId);
  // Windows are placed in the main screen's top-left space: x 0 is the primary monitor's left edge.
  const auto windowsOnLeft = engine->windows.visibleArea(Rect::make(-500, 100, 10, 10));
  ASSERT_TRUE(windowsOnLeft);
  EXPECT_EQ(windowsOnLeft->origin.x, -960);
  xrandr({"--delmonitor", "LEFT"});
  xrandr({"--delmonitor", "RIGHT"});
  EXPECT_TRUE(pump([&] { return platform->screens().screens().size() == 1; }));
}

// A panel on one desktop alone (openbox puts a new window on the current desktop) leaves the edge of
// the others free, and a switch between them changes the screens.
TEST_F(EngineSystemTest, APanelOnOneDesktopLeavesTheOthersWhole) {
  int changes = 0;
  auto heard = platform->screens().onParametersChanged([&] { ++changes; });
  const auto visibleHeight = [&] { return platform->screens().screens().at(0).visibleFrame.size.height; };
  // Asks the window manager to switch, as a pager would. The count is cleared first, so a change
  // seen afterwards was brought by this switch and not by the panel's arrival.
  const auto toDesktop = [&](std::uint32_t desktop) {
    changes = 0;
    x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {desktop, 0, 0, 0, 0});
    x->flush();
  };
  auto client = startClient();
  const xcb_window_t panel = window(*client, "type=dock\tstrut=0,0,40,0\tgeometry=1920x40+0+0");
  // The window's desktop may become known after the window itself, so both facts are waited for
  // together. Looking up the client without a check relies on window() having seen it listed.
  ASSERT_TRUE(pump([&] { return platform->desktop().client(panel)->facts.desktop == 0u && visibleHeight() == 1040; }))
      << visibleHeight();
  toDesktop(1);
  EXPECT_TRUE(pump([&] { return changes > 0 && visibleHeight() == 1080; })) << visibleHeight();
  // Switching back must take the 40 rows away again, and it leaves the window manager on the first
  // desktop.
  toDesktop(0);
  EXPECT_TRUE(pump([&] { return changes > 0 && visibleHeight() == 1040; })) << visibleHeight();
}

TEST_F(EngineSystemTest, DesktopsAreTheWindowManagersOnEveryMonitor) {
  Spaces* spaces = platform->spaces();
  ASSERT_NE(spaces, nullptr);
  const std::string monitor = platform->desktop().monitors()[0].name;
  auto displays = spaces->managedDisplaySpaces();
  ASSERT_TRUE(displays);
  ASSERT_EQ(displays->size(), 1u);
  // Refers into `displays`, which is not read again, so the ids and keys below are those from
  // before the switches and moves.
  const DisplaySpaces& display = displays->front();
  EXPECT_EQ(display.displayIdentifier, uuidText(monitor)) << "the display's identity, which its desktops keep";
  ASSERT_EQ(display.spaces.size(), 4u);
  // Keys are made from the display's identity and the desktop's index, counted from 0.
  EXPECT_EQ(display.spaces[1].uuid, desktopKey(display.displayIdentifier.value_or(""), 1));
  ASSERT_TRUE(display.currentSpace);
  EXPECT_EQ(display.currentSpace->uuid, desktopKey(display.displayIdentifier.value_or(""), 0));

  int switches = 0;
  auto heard = platform->workspace().addObserver(WorkspaceEvent::activeSpaceDidChange,
                                                 [&](const WorkspaceNotification&) { ++switches; });
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {1, 0, 0, 0, 0});
  x->flush();
  ASSERT_TRUE(pump([&] { return switches == 1; }));
  EXPECT_EQ(spaces->managedDisplaySpaces()->front().currentSpace->uuid,
            desktopKey(display.displayIdentifier.value_or(""), 1));

  auto client = startClient();
  const xcb_window_t w = window(*client, "title=travels");
  // The window manager puts a new window on the current desktop, which is index 1 since the switch
  // above.
  EXPECT_EQ(spaces->spacesForWindow(w), (std::vector<std::int64_t>{*display.spaces[1].managedSpaceId}));
  x->selectEvents(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  spaces->moveWindowsToSpace({w}, static_cast<std::uint64_t>(*display.spaces[3].managedSpaceId));
  ASSERT_TRUE(pump([&] { return platform->desktop().client(w)->facts.desktop == 3u; }));
  // The window manager hides the window a little after it changed the property.
  ASSERT_TRUE(eventually([&] { return !readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].mapped; }));
  EXPECT_EQ(spaces->spacesForWindow(w), (std::vector<std::int64_t>{*display.spaces[3].managedSpaceId}));
  // Read together, each window lives where it does read alone; nothing for what is no client.
  const xcb_window_t stays = window(*client, "title=stays");
  // The root window is no client. Its place in the answer stays, with nothing in it, so that
  // answers and questions match by position.
  const auto together = spaces->spacesForWindows({w, x->root(), stays});
  ASSERT_EQ(together.size(), 3u);
  EXPECT_EQ(together[0], (std::vector<std::int64_t>{*display.spaces[3].managedSpaceId}));
  EXPECT_EQ(together[1], std::nullopt);
  EXPECT_EQ(together[2], (std::vector<std::int64_t>{*display.spaces[1].managedSpaceId}));
  // The qualified name calls the version in Spaces itself instead of an override, so the two ways
  // of answering are held against each other.
  EXPECT_EQ(together, spaces->Spaces::spacesForWindows({w, x->root(), stays}));
  const auto onScreen = platform->windowServer().windowList(WindowListOption::onScreenOnly);
  ASSERT_TRUE(onScreen);
  EXPECT_TRUE(std::none_of(onScreen->begin(), onScreen->end(), [&](const auto& e) { return e.number == w; }))
      << "a window on another desktop is not on screen";
  const auto all = platform->windowServer().windowList(WindowListOption::all);
  const auto entry = std::find_if(all->begin(), all->end(), [&](const auto& e) { return e.number == w; });
  ASSERT_NE(entry, all->end());
  EXPECT_EQ(entry->layer, 0);
  EXPECT_EQ(entry->ownerPid, client->pid());
  EXPECT_FALSE(entry->onScreen);

  // The window manager shows the window as it switches; until the switch itself is handled here, the
  // window still belongs to a desktop not shown, or the old desktop's preset would take it.
  const auto listed = [&] {
    const auto shown = platform->windowServer().windowList(WindowListOption::onScreenOnly);
    return std::any_of(shown->begin(), shown->end(), [&](const auto& e) { return e.number == w; });
  };
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {3, 0, 0, 0, 0});
  x->flush();
  // Watched over the test's own connection with eventually, not pump: pumping could already handle
  // the switch, and the check on the next line needs the moment when the window is mapped but the
  // switch is not yet handled.
  ASSERT_TRUE(eventually([&] { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].mapped; }));
  EXPECT_FALSE(listed()) << "shown before its desktop is current";
  EXPECT_TRUE(pump([&] { return switches == 2; }));
  EXPECT_TRUE(listed());

  // Ends on desktop 0, where other tests, such as the one with the panel, expect their new
  // windows.
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {0, 0, 0, 0, 0});
  x->flush();
  EXPECT_TRUE(pump([&] { return switches == 3; }));
}

// The same display shown under another monitor name (plugged into another connector, or a layout made
// again with xrandr) keeps its desktops: their names, bindings and remembered windows hang on the keys.
TEST_F(EngineSystemTest, ADisplayUnderAnotherMonitorNameKeepsItsDesktopKeys) {
  Spaces* spaces = platform->spaces();
  ASSERT_NE(spaces, nullptr);
  // Lists the keys in order over all displays. When no desktops can be told the list is empty,
  // which the check for four then catches.
  const auto keysNow = [&] {
    std::vector<std::string> keys;
    for (const DisplaySpaces& d : spaces->managedDisplaySpaces().value_or(std::vector<DisplaySpaces>{}))
      for (const SpaceRecord& s : d.spaces) keys.push_back(s.uuid.value_or(""));
    return keys;
  };
  const std::vector<std::string> before = keysNow();
  ASSERT_EQ(before.size(), 4u);
  // Starts xrandr without the helper, so a removal that fails, as when the test ended before WORK
  // existed, adds no failure of its own.
  struct Restore {
    EngineSystemTest& test;
    ~Restore() { test.server().start({testing::findProgram("xrandr"), "--delmonitor", "WORK"})->wait(10s); }
  } restore{*this};
  // Naming the output "screen" lets WORK take over the display that is already there; with "none"
  // it would stand for no output at all.
  xrandr({"--setmonitor", "WORK", "1920/508x1080/286+0+0", "screen"});
  ASSERT_TRUE(pump([&] { return platform->desktop().monitors()[0].name == "WORK"; }));
  EXPECT_EQ(keysNow(), before);
}

// Reordered monitors (one removed and made again) keep their desktops' ids: an id read before names the
// same desktop after, or a window would seem to be on the other monitor's desktop for a moment.
TEST_F(EngineSystemTest, DesktopIdsStayWhenTheMonitorsAreReordered) {
  Spaces* spaces = platform->spaces();
  ASSERT_NE(spaces, nullptr);
  struct Restore {
    EngineSystemTest& test;
    ~Restore() {
      for (const char* name : {"LEFT", "RIGHT"})
        test.server().start({testing::findProgram("xrandr"), "--delmonitor", name})->wait(10s);
    }
  } restore{*this};
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& m : platform->desktop().monitors()) out.push_back(m.name);
    return out;
  };
  // Maps keys to ids, so the comparison below does not depend on the order of the monitors.
  const auto idsByKey = [&] {
    std::map<std::string, std::int64_t> out;
    for (const DisplaySpaces& d : spaces->managedDisplaySpaces().value_or(std::vector<DisplaySpaces>{}))
      for (const SpaceRecord& s : d.spaces) out[s.uuid.value_or("")] = s.managedSpaceId.value_or(0);
    return out;
  };
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "screen"});
  ASSERT_TRUE(pump([&] { return names() == std::vector<std::string>{"LEFT", "RIGHT"}; }));
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=left\tgeometry=400x300+100+100");
  ASSERT_TRUE(pump([&] { return spaces->spacesForWindow(w).has_value(); }));
  const auto before = idsByKey();
  // Two monitors with four desktops each. Two desktops sharing a key would fall together in the
  // map and leave fewer than eight.
  ASSERT_EQ(before.size(), 8u);
  const auto onLeft = spaces->spacesForWindow(w);
  // The window at (100, 100) lies within LEFT, which spans x 0 to 960, on the first desktop.
  ASSERT_EQ(onLeft, (std::vector<std::int64_t>{before.at(desktopKey(uuidText("LEFT"), 0))}));

  xrandr({"--delmonitor", "LEFT"});
  // Made again, LEFT comes after RIGHT in the list. Ids dealt out by position would now be
  // swapped, and the window would be told to be on RIGHT's desktop.
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  ASSERT_TRUE(pump([&] { return names() == std::vector<std::string>{"RIGHT", "LEFT"}; }));
  EXPECT_EQ(idsByKey(), before);
  EXPECT_EQ(spaces->spacesForWindow(w), onLeft);
}

TEST_F(EngineSystemTest, TheWindowListIsKeptWhileNothingChangesAndReadAgainAfterEachChange) {
  WindowServer& server = platform->windowServer();
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=kept\tgeometry=300x200+40+40");
  const xcb_window_t other = window(*client, "title=other\tgeometry=300x200+500+300");
  // Finds the window in a freshly asked list; a list that can't be had and a window that is not in
  // it both give nothing.
  const auto entryOf = [&](xcb_window_t wid, std::uint32_t options) -> std::optional<WindowListEntry> {
    const auto list = server.windowList(options);
    if (!list) return std::nullopt;
    for (const auto& e : *list)
      if (e.number == wid) return e;
    return std::nullopt;
  };
  // Reading the list, and a round trip with nothing happening, leave the count as it was: else every
  // look would read the whole list again.
  ASSERT_TRUE(pump([&] {
    const auto before = server.changeCount();
    server.windowList(WindowListOption::onScreenOnly);
    platform->desktop().connection().roundTrip();
    server.windowList(WindowListOption::all);
    return before && server.changeCount() == before;
  })) << "the count stands at rest";

  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool()> seen;  // the list shows it
  };
  // The steps run in this order on the same two windows, each starting from what the one before
  // left: the first window is moved and then minimized, and the second is closed.
  const Change changes[] = {
      {"moved",
       [&] {
         platform->desktop().writePosition(w, {260, 180});
         platform->desktop().sendWrites({w});
       },
       [&] {
         const auto e = entryOf(w, WindowListOption::all);
         return e && e->bounds && e->bounds->origin == Point{260, 180};
       }},
      {"minimized", [&] { platform->desktop().minimize(w); },
       [&] { return !entryOf(w, WindowListOption::onScreenOnly) && entryOf(w, WindowListOption::all); }},
      {"closed", [&] { client->send("close\t" + std::to_string(other)); },
       [&] { return !entryOf(other, WindowListOption::all); }},
  };
  for (const Change& c : changes) {
    const auto before = server.changeCount();
    // The list must not show the change beforehand, or the wait after it would prove nothing.
    ASSERT_FALSE(c.seen()) << c.what;
    c.make();
    EXPECT_TRUE(pump(c.seen)) << c.what << ": the list shows the change";
    EXPECT_NE(server.changeCount(), before) << c.what;
  }
}

TEST_F(EngineSystemTest, SizeLimitsAreTheHintsOfTheOuterFrame) {
  WindowConstraints* constraints = platform->windowConstraints();
  ASSERT_NE(constraints, nullptr);
  auto client = startClient();
  const xcb_window_t bounded = window(*client, "title=b\tmin=300x200\tmax=900x700\tgeometry=400x300+10+10");
  const xcb_window_t free = window(*client, "title=f");
  const Extents d = readWindowFacts(*x, std::vector<xcb_window_t>{bounded}, Geometry)[0].decorations;
  const auto limits = constraints->limits(bounded);
  ASSERT_TRUE(limits);
  // The hints speak of the client's area and the limits of the window with its frame. With a frame
  // 5 wide on both sides, a minimum width of 300 would become 310.
  EXPECT_EQ(limits->minimum, (Size{300.0 + d.left + d.right, 200.0 + d.top + d.bottom}));
  EXPECT_EQ(limits->maximum, (Size{900.0 + d.left + d.right, 700.0 + d.top + d.bottom}));
  const auto none = constraints->limits(free);
  ASSERT_TRUE(none);
  // Zero stands for no maximum, and the frame is not added to it. A window without hints thus
  // still has an answer, unlike the unknown id below, which has none.
  EXPECT_EQ(none->maximum, (Size{0, 0}));
  EXPECT_FALSE(constraints->limits(0x7ffffff));
}

// A seam drag asks for the limits of every window it moves: over a slow link each wait for the server
// costs its latency, so the windows are read together, in no more waits for six windows than for one,
// and each with the limits it has alone.
TEST_F(EngineSystemTest, TheLimitsOfManyWindowsAreReadInTheWaitsOfOne) {
  auto client = startClient();
  std::vector<std::uint32_t> wids;
  for (int i = 0; i < 6; ++i) {
    const std::string size = std::to_string(200 + 10 * i) + "x" + std::to_string(150 + i);
    // Odd windows get a minimum and even ones a maximum: window 0 has max=200x150, window 1
    // min=210x151. Answers mixed up between windows would therefore show.
    wids.push_back(window(*client, "title=w" + std::to_string(i) + (i % 2 ? "\tmin=" + size : "\tmax=" + size)));
  }
  wids.push_back(0x7ffffff);  // no such window

  // A second platform is opened on the counter's display, so the waits of its requests are counted
  // while the first platform stays on the direct one.
  testing::WaitCounter counter(server().display());
  std::string error;
  auto slow = X11Platform::open(loop, counter.display(), error);
  ASSERT_TRUE(slow) << error;
  ASSERT_TRUE(pump([&] { return slow->desktop().client(wids[5]).has_value(); }));
  WindowConstraints* constraints = slow->windowConstraints();
  ASSERT_NE(constraints, nullptr);
  // Clears what is still under way on the connection, so that the count below holds the waits of
  // this one question.
  slow->connection().roundTrip();
  int before = counter.turns();
  const auto one = constraints->limits(wids[0]);
  const int alone = counter.turns() - before;
  ASSERT_TRUE(one);

  slow->connection().roundTrip();
  before = counter.turns();
  // Seven ids, one of them unknown, may cost no more turns than the single window did.
  const auto all = constraints->limitsOf(wids);
  EXPECT_LE(counter.turns() - before, alone);
  ASSERT_EQ(all.size(), 6u) << "every window but the one that does not exist";
  for (std::size_t i = 0; i < 6; ++i) {
    // The single answers come from the first platform, so they neither touch the counter nor share
    // anything kept by the platform under test.
    const auto single = platform->windowConstraints()->limits(wids[i]);
    ASSERT_TRUE(single && all.contains(wids[i])) << i;
    EXPECT_EQ(all.at(wids[i]).minimum, single->minimum) << i;
    EXPECT_EQ(all.at(wids[i]).maximum, single->maximum) << i;
  }
  // Window 1 asked for 200 + 10 * 1 = 210. Being strictly wider shows that the frame was added in
  // the joint reading as well.
  EXPECT_EQ(all.at(wids[1]).minimum.width > 210, true) << "a minimum grown by the frame";
}

TEST_F(EngineSystemTest, TheProgramRunsOnTheX11Desktop) {
  // Declared before the program and so removed after it: the home directory is there for as long
  // as the process runs.
  mosaro::testing::TempDir home;
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  auto& mosaro = *program;
  mosaro.signal(SIGTERM);
  // Exit code 0 means that the program caught the signal and ended by its own path.
  EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();
}

}  // namespace
}  // namespace mosaro::platform::x11
