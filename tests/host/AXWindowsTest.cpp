/*
 * Exercises window access on a simulated desktop: listing, focus, notifications, applications that
 * do not answer, and screen areas. Time is virtual, and advancing the loop delivers notifications
 * and fires timers, so delays are checked to the millisecond. Listing does more than read: it also
 * observes the applications it is given, keeps their windows, and marks those that do not answer,
 * which later calls then leave alone for a while. Tests of callbacks therefore attach and observe
 * first, change the desktop next, and run the loop last.
 */
#include "Engine/AXAttribute.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;

// Two applications: an editor with a focused standard window, a dialog, a window without a subrole, a
// minimized window and a window on another desktop; and a viewer with one focused window.
class AXWindowsTest : public HostTest {
 protected:
  AXWindowsTest() {
    editor = launch("org.example.Editor", "Editor");
    viewer = launch("org.example.Viewer", "Viewer");
    elsewhere = open(editor, Rect::make(10, 40, 300, 200), "On desktop 2");
    minimized = open(editor, Rect::make(20, 40, 300, 200), "Minimized");
    SimWindow dialog;
    dialog.pid = editor;
    dialog.subrole = "AXDialog";
    // The id is not kept, because the dialog matters only by its absence from the lists; the same
    // goes for the window without a subrole.
    desktop().openWindow(dialog);
    // Built in place: g++ 12 at -O3 takes the copy of a cleared optional text for a read of garbage.
    SimWindow bare;
    bare.pid = editor;
    bare.subrole = std::nullopt;
    desktop().openWindow(std::move(bare));
    main = open(editor, Rect::make(100, 60, 800, 600), "notes.txt");
    shown = open(viewer, Rect::make(500, 100, 600, 500), "photo.png");
    desktop().setMinimized(minimized, true);
    const auto display = desktop().simScreens().front().displayId;
    // Puts the window on a newly added space, so it exists but is not on screen and the list
    // leaves it out.
    desktop().setWindowSpace(elsewhere, desktop().addSpace(display));
    desktop().setFocusedWindow(editor, main, false);
    desktop().setFocusedWindow(viewer, shown, false);
    // Works off what the set-up queued, so each test starts with an idle loop.
    loop->runPending();
  }

  // The editor comes before the viewer, and the expected lists follow that order. Both must be
  // running, since the lookup result is dereferenced unchecked.
  std::vector<AppPair> apps() {
    std::vector<AppPair> out;
    for (std::int32_t pid : {editor, viewer}) out.emplace_back(pid, *platform->workspace().runningApplication(pid));
    return out;
  }

  std::vector<std::uint32_t> wids(const std::vector<WindowRecord>& list) {
    std::vector<std::uint32_t> out;
    for (const auto& w : list) out.push_back(w.wid);
    return out;
  }

  std::vector<std::uint32_t> focusedWids(const std::vector<WindowRecord>& list) {
    std::vector<std::uint32_t> out;
    for (const auto& w : list) {
      if (w.focused) out.push_back(w.wid);
    }
    return out;
  }

  std::int32_t editor = 0, viewer = 0;
  std::uint32_t elsewhere = 0, minimized = 0, main = 0, shown = 0;
};

TEST_F(AXWindowsTest, ListHoldsStandardWindowsOnScreenOrMinimizedWithEveryMember) {
  // The second argument is the pid of the front application, which decides whose window may be
  // marked as focused.
  const auto list = windows().list(apps(), editor);
  EXPECT_EQ(wids(list), (std::vector<std::uint32_t>{main, minimized, shown}));
  WindowRecord expected;
  expected.pid = editor;
  expected.wid = main;
  expected.bundle = "org.example.Editor";
  expected.app = "Editor";
  expected.title = "notes.txt";
  expected.frame = Rect::make(100, 60, 800, 600);
  expected.focused = true;
  // Compares whole records, so the members not set above, such as minimized, must have their
  // default values.
  EXPECT_EQ(list[0], expected);
  EXPECT_TRUE(list[1].minimized);
  EXPECT_TRUE(windows().list({}, editor).empty());
}

TEST_F(AXWindowsTest, OnlyTheFrontApplicationHasAFocusedWindow) {
  EXPECT_EQ(focusedWids(windows().list(apps(), editor)), std::vector<std::uint32_t>{main});
  EXPECT_EQ(focusedWids(windows().list(apps(), viewer)), std::vector<std::uint32_t>{shown});
  // Pid 0 stands for no front application: nothing is focused then, although both applications
  // have a focused window of their own.
  EXPECT_TRUE(focusedWids(windows().list(apps(), 0)).empty());
}

TEST_F(AXWindowsTest, AnApplicationThatDoesNotAnswerIsLeftAloneForTenSeconds) {
  // Fills the store of previous windows, which the listing after the hang falls back on.
  windows().list(apps(), editor);
  desktop().hang(editor);
  // Moves the window while its application hangs. The listing keeps the old frame until the
  // application answers again, and the last line of the test finds this new one.
  desktop().moveByUser(main, Rect::make(0, 25, 640, 480));

  const auto first = windows().list(apps(), editor);
  EXPECT_EQ(first[0].frame, Rect::make(100, 60, 800, 600)) << "the previous windows stand in, old frames included";
  EXPECT_TRUE(windows().isUnresponsive(editor));
  // Drops the calls of the listing that found the hang, so the checks below see only what is asked
  // during the wait.
  desktop().clearCalls();
  loop->advance(9s);
  const auto again = windows().list(apps(), editor);
  EXPECT_EQ(wids(again), wids(first));
  for (const auto& call : desktop().calls()) EXPECT_NE(call.pid, editor) << "asked " << call.name;
  // The wait covers more than listing: setting a frame, finding the focused window and measuring
  // all give up without asking the application.
  EXPECT_FALSE(windows().setFrame(editor, main, Rect::make(0, 25, 700, 500)));
  EXPECT_FALSE(windows().focusedWindow(editor));
  EXPECT_FALSE(windows().measureSize(editor, main, false));
  for (const auto& call : desktop().calls()) EXPECT_NE(call.pid, editor) << "asked " << call.name;

  auto lines = logLines();
  // One line for the whole wait, however many calls were made during it.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("+0000 org.example.Editor does not answer: left alone for 10 s"));

  // Together with the 9 s above this makes exactly 10 s, at which point the mark is gone.
  loop->advance(1s);
  EXPECT_FALSE(windows().isUnresponsive(editor));
  windows().list(apps(), editor);
  EXPECT_EQ(logLines().size(), 2u) << "asked again after 10 s, and marked again";
  desktop().recover(editor);
  // The second mark also lasts its full 10 s, even though the application has recovered in the
  // meantime.
  loop->advance(10s);
  EXPECT_EQ(windows().list(apps(), editor)[0].frame, Rect::make(0, 25, 640, 480));
}

TEST_F(AXWindowsTest, AWindowKeptFromALeftAloneApplicationIsNotFocusedOnceAnotherIsInFront) {
  windows().list(apps(), editor);
  desktop().hang(editor);
  EXPECT_EQ(focusedWids(windows().list(apps(), editor)), std::vector<std::uint32_t>{main});
  // The kept record of main had the focus in the listing before. The mark is worked out anew from
  // the front pid, so the stale one does not survive next to the viewer's.
  EXPECT_EQ(focusedWids(windows().list(apps(), viewer)), std::vector<std::uint32_t>{shown});
}

TEST_F(AXWindowsTest, YoungOrUnnamedApplicationsThatDoNotAnswer) {
  // The extra argument is what sets this application apart: while it hangs it gets no mark and no
  // log line, and its previous windows do not stand in.
  const std::int32_t young = launch("org.example.Young", "Young", 5s);
  open(young, Rect::make(0, 30, 300, 300));
  // With no bundle name to print, the log line names this application by its pid.
  const std::int32_t unnamed = launch("", "Unnamed");
  open(unnamed, Rect::make(0, 30, 300, 300));
  std::vector<AppPair> list;
  for (std::int32_t pid : {young, unnamed}) list.emplace_back(pid, *platform->workspace().runningApplication(pid));
  // Lists both while they answer, so each has previous windows and the difference below is not due
  // to an empty store.
  EXPECT_EQ(windows().list(list, 0).size(), 2u);

  desktop().hang(young);
  desktop().hang(unnamed);
  const auto result = windows().list(list, 0);
  ASSERT_EQ(result.size(), 1u) << "the young one shows no windows, the other its previous ones";
  EXPECT_EQ(result[0].pid, unnamed);
  EXPECT_EQ(result[0].bundle, "");
  EXPECT_FALSE(windows().isUnresponsive(young));
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("+0000 pid " + std::to_string(unnamed) + " does not answer: left alone for 10 s"));
}

// Records the callbacks of window access.
struct Calls {
  std::vector<std::string> seen;
  // The callbacks keep a pointer to this object, so it must not be copied or moved once attached.
  // The prefix of each entry tells which callback ran; onMotion gives "resized" or "motion"
  // according to its flag.
  void attach(AXWindows& w) {
    w.onChange = [this](std::int32_t pid) { seen.push_back("change " + std::to_string(pid)); };
    w.onFocusChange = [this](std::int32_t pid) { seen.push_back("focus " + std::to_string(pid)); };
    w.onMoved = [this](std::int32_t, std::uint32_t wid) { seen.push_back("moved " + std::to_string(wid)); };
    w.onMotion = [this](std::int32_t, std::uint32_t wid, bool resized) {
      seen.push_back((resized ? "resized " : "motion ") + std::to_string(wid));
    };
  }
  // Hands over the entries and empties the list, so each check covers only what came since the one
  // before.
  std::vector<std::string> take() { return std::exchange(seen, {}); }
};

TEST_F(AXWindowsTest, ABurstOfNotificationsOfOneApplicationGivesOneChangeAQuarterSecondAfterTheLast) {
  Calls calls;
  calls.attach(windows());
  windows().observe(editor);
  windows().observe(viewer);
  // The windows open at 0, 200, up to 1800 ms. Each gap is shorter than 250 ms, so the wait starts
  // again every time and the editor's change falls due at 2050 ms.
  for (int i = 0; i < 10; ++i) {
    if (i > 0) loop->advance(200ms);
    open(editor, Rect::make(0, 30, 200, 200));
  }
  // Opened at the same 1800 ms, but each application has a wait of its own, so both changes come
  // in the same millisecond.
  open(viewer, Rect::make(0, 30, 200, 200));
  loop->advance(249ms);
  EXPECT_TRUE(calls.take().empty());
  loop->advance(1ms);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"change " + std::to_string(editor),
                                                    "change " + std::to_string(viewer)}));
  loop->advance(5s);
  EXPECT_TRUE(calls.take().empty());
}

TEST_F(AXWindowsTest, MovesAndResizesArePassedOnAtOnceWithoutAChange) {
  Calls calls;
  calls.attach(windows());
  windows().observe(editor);
  desktop().moveByUser(main, Rect::make(0, 30, 800, 600));
  // Only the width differs from the move before, which turns "motion" into "resized"; "moved"
  // comes first in both cases.
  desktop().moveByUser(main, Rect::make(0, 30, 700, 600));
  loop->runPending();
  const std::string w = std::to_string(main);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"moved " + w, "motion " + w, "moved " + w, "resized " + w}));
  loop->advance(1s);
  EXPECT_TRUE(calls.take().empty());
}

TEST_F(AXWindowsTest, FocusChangesAmongTheSameWindowsCauseNoChange) {
  Calls calls;
  calls.attach(windows());
  windows().observe(editor);
  const std::string pid = std::to_string(editor);
  // There is no earlier set of windows to compare with yet, so this first focus change counts as a
  // change as well.
  desktop().setFocusedWindow(editor, minimized);
  loop->advance(1s);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"focus " + pid, "change " + pid})) << "first count";
  desktop().setFocusedWindow(editor, main);
  loop->advance(1s);
  EXPECT_EQ(calls.take(), std::vector<std::string>{"focus " + pid});

  // Without the notification nothing is noticed now. The next focus change compares the windows,
  // finds one missing and reports the change then.
  desktop().closeWindow(minimized, /*notifyDestroyed=*/false);
  loop->advance(1s);
  EXPECT_TRUE(calls.take().empty());
  desktop().setFocusedWindow(editor, elsewhere);
  loop->advance(1s);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"focus " + pid, "change " + pid}));
}

// Window managers give a new window the focus a moment after it appears, and take it from a closed one:
// that focus belongs to the same change and does not put it off.
TEST_F(AXWindowsTest, TheFocusThatFollowsANewOrClosedWindowDoesNotPutTheChangeOff) {
  Calls calls;
  calls.attach(windows());
  windows().observe(editor);
  const std::string pid = std::to_string(editor);
  const std::uint32_t fresh = open(editor, Rect::make(0, 30, 200, 200));
  loop->advance(5ms);
  desktop().setFocusedWindow(editor, fresh);
  // 5 ms and 245 ms make 250 ms from the opening. Had the focus started the wait again, the change
  // would be due at 255 ms and missing here.
  loop->advance(245ms);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"focus " + pid, "change " + pid}));

  desktop().closeWindow(fresh);
  loop->advance(5ms);
  desktop().setFocusedWindow(editor, main);
  loop->advance(245ms);
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"focus " + pid, "change " + pid}));
}

TEST_F(AXWindowsTest, UnobservingCancelsThePendingChangeAndStopsTheNotifications) {
  Calls calls;
  calls.attach(windows());
  windows().observe(editor);
  // Observing twice keeps one observer, and a single unobserve removes it.
  windows().observe(editor);
  EXPECT_EQ(desktop().liveObservers(editor), 1u);
  open(editor, Rect::make(0, 30, 200, 200));
  // Stops inside the 250 ms wait, so a change is still pending when the application is unobserved.
  loop->advance(100ms);
  windows().unobserve(editor);
  EXPECT_EQ(desktop().liveObservers(editor), 0u);
  desktop().moveByUser(main, Rect::make(5, 30, 800, 600));
  loop->advance(1s);
  EXPECT_TRUE(calls.take().empty());
}

TEST_F(AXWindowsTest, ListingObservesEveryApplicationItLists) {
  // Observing comes with the listing itself and does not depend on a front application, hence pid
  // 0.
  windows().list(apps(), 0);
  EXPECT_EQ(desktop().liveObservers(editor), 1u);
  EXPECT_EQ(desktop().liveObservers(viewer), 1u);
}

TEST_F(AXWindowsTest, ThisProgramsOwnWindowsAreNeitherObservedNorListed) {
  SimApp self;
  self.pid = desktop().ownPid();
  desktop().launch(self);
  const std::uint32_t panel = open(self.pid, Rect::make(200, 100, 400, 300));
  loop->runPending();
  Calls calls;
  calls.attach(windows());
  windows().observe(self.pid);
  std::vector<AppPair> all = apps();
  all.emplace_back(self.pid, *platform->workspace().runningApplication(self.pid));
  // The program is passed both in the list and as the front application, and its window is still
  // left out.
  EXPECT_EQ(wids(windows().list(all, self.pid)), (std::vector<std::uint32_t>{main, minimized, shown}));
  EXPECT_EQ(desktop().liveObservers(self.pid), 0u);
  desktop().moveByUser(panel, Rect::make(0, 30, 500, 300));
  loop->advance(1s);
  EXPECT_TRUE(calls.take().empty());
}

TEST_F(AXWindowsTest, FocusedWindowFallsBackToTheMainWindow) {
  auto focused = windows().focusedWindow(viewer);
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->wid, shown);
  EXPECT_TRUE(focused->focused);

  // Window 0 clears the focus. The viewer has no main window at this point, so there is nothing to
  // fall back on.
  desktop().setFocusedWindow(viewer, 0, false);
  EXPECT_FALSE(windows().focusedWindow(viewer));
  desktop().setMainWindow(viewer, shown);
  focused = windows().focusedWindow(viewer);
  ASSERT_TRUE(focused);
  // A window found by way of the main window is marked as focused too.
  EXPECT_TRUE(focused->focused);
  EXPECT_FALSE(windows().focusedWindow(0));
  EXPECT_FALSE(windows().focusedWindow(9999));
}

TEST_F(AXWindowsTest, FindingRaisingAndTheMainWindow) {
  EXPECT_TRUE(windows().window(editor, main));
  EXPECT_FALSE(windows().window(editor, shown)) << "another application's window";
  EXPECT_FALSE(windows().window(editor, 0));
  // A minimized window can be raised, and it then leads the stacking order.
  EXPECT_TRUE(windows().raise(editor, minimized));
  EXPECT_EQ(desktop().stacking().front(), minimized);
  EXPECT_FALSE(windows().raise(editor, 424242));
  desktop().setMainWindow(editor, elsewhere);
  // The main window wins over the focused one, which is still main, and may be on another desktop.
  EXPECT_EQ(windows().mainWindowId(editor), elsewhere);
  desktop().setMainWindow(editor, 0);
  EXPECT_EQ(windows().mainWindowId(editor), main) << "else the focused window";
}

TEST_F(AXWindowsTest, VisibleAreaIsThatOfTheScreenUnderTheCentreElseTheMainScreen) {
  platform::sim::SimScreen right;
  right.frame = Rect::make(1440, 0, 1920, 1080);
  right.dock = 80;
  desktop().addScreen(right);
  // The centre (1700, 250) lies on the right screen, whose dock takes 80 of its 1080 in height and
  // leaves 1000.
  EXPECT_EQ(windows().visibleArea(Rect::make(1500, 100, 400, 300)), Rect::make(1440, 0, 1920, 1000));
  EXPECT_EQ(windows().visibleArea(Rect::make(100, 100, 400, 300)), Rect::make(0, 25, 1440, 875));
  // The centre (-4995, -4995) is on no screen, so the main screen's area is the answer.
  EXPECT_EQ(windows().visibleArea(Rect::make(-5000, -5000, 10, 10)), Rect::make(0, 25, 1440, 875));
}

TEST(TypedAttributes, AcceptOnlyTheirKindsAndMakeTextSafe) {
  auto loop = std::make_shared<platform::sim::VirtualMainLoop>();
  platform::sim::SimPlatform sim(loop);
  SimApp app;
  app.enhancedUI = true;
  const std::int32_t pid = sim.desktop().launch(app);
  SimWindow w;
  w.pid = pid;
  // The byte FF is never valid in UTF-8. Reading replaces it with U+FFFD, the bytes EF BF BD, so
  // the text can go into JSON.
  w.title = "bad \xFF title";
  const std::uint32_t wid = sim.desktop().openWindow(w);
  auto& ax = sim.accessibility();
  const platform::AXElement window{pid, wid, 0};
  EXPECT_EQ(attribute<std::string>(ax, window, "AXTitle"), "bad \xEF\xBF\xBD title");
  EXPECT_FALSE(attribute<bool>(ax, window, "AXTitle"));
  // The position is a point, and a value of another kind reads as none instead of being converted.
  EXPECT_FALSE(attribute<platform::Size>(ax, window, "AXPosition"));
  EXPECT_EQ(attribute<bool>(ax, applicationElement(ax, pid), "AXEnhancedUserInterface"), true);
  EXPECT_EQ(windowNumberOf(ax, window), wid);
  EXPECT_FALSE(windowNumberOf(ax, applicationElement(ax, pid)));
}

}  // namespace
}  // namespace mosaro::host::testing
