/*
 * Checks which window changes count as the user's own edits and what the engine does with them.
 * The tests press, move and release on the simulated desktop, run the main loop so that the engine
 * hears it, and then read the events that came out. Reading takes the events away, so a test also
 * reads them just to discard those of its setup. Time is virtual: the report of an edit is due 150
 * ms after the release and comes when loop->advance reaches it. The last tests cover the tap that
 * takes Option off certain clicks.
 */
#include <nlohmann/json.hpp>

#include "Engine/MosaroInterface.h"
#include "Engine/OptionClicks.h"
#include "Engine/UserEdits.h"
#include "StartedEngine.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::InputEvent;
using platform::InputEventType;
using platform::ModifierFlag::command;
using platform::ModifierFlag::option;

// Two windows share the 1440-point width, the editor's from 0 to 700 and the viewer's from 700 to
// 1440. The engine starts after they are open, and its first events are discarded, so a test sees
// only what it causes.
class HandEditsTest : public StartedEngineTest {
 protected:
  HandEditsTest() {
    editor = launch("org.example.Editor", "Editor");
    viewer = launch("org.example.Viewer", "Viewer");
    first = open(editor, Rect::make(0, 30, 700, 500), "first");
    second = open(viewer, Rect::make(700, 30, 740, 500), "second");
    startEngine();
    events();
  }

  // Changes the width alone, as dragging the right border does. The loop runs at once so that the
  // engine hears the resize while the button and modifiers are still as the test set them.
  void resize(std::uint32_t wid, double width) {
    const Rect f = desktop().window(wid)->frame;
    desktop().moveByUser(wid, Rect::make(f.origin.x, f.origin.y, width, f.size.height));
    loop->runPending();
  }
  // Takes all waiting events, not just the edits, so a later call sees only what came since.
  std::vector<JsonValue> edits() { return ofType(events(), "userEdit"); }

  std::int32_t editor = 0, viewer = 0;
  std::uint32_t first = 0, second = 0;
};

TEST_F(HandEditsTest, WindowsResizedDuringOnePressAreReportedTogetherAfterTheRelease) {
  desktop().pressLeft({700, 200});
  loop->runPending();
  resize(first, 650);
  resize(second, 790);
  // The editor's window changes twice in one press, to 650 and then 600, and must be listed once
  // with its last width.
  resize(first, 600);
  EXPECT_TRUE(edits().empty());
  desktop().releaseLeft();
  // One millisecond short of the 150 ms wait, so nothing may be reported yet; the next advance
  // completes it.
  loop->advance(149ms);
  EXPECT_TRUE(edits().empty());
  loop->advance(1ms);
  const auto got = edits();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["command"], false);
  ASSERT_EQ(got[0]["windows"].size(), 2u);
  JsonValue byWid = JsonValue::object();
  // Keyed by window id so that the checks don't depend on the order of the windows in the report.
  for (const auto& w : got[0]["windows"]) byWid[std::to_string(w["wid"].get<std::uint32_t>())] = w;
  EXPECT_EQ(byWid[std::to_string(first)],
            (JsonValue{{"pid", editor}, {"wid", first}, {"bundle", "org.example.Editor"},
                       {"frame", {{"x", 0.0}, {"y", 30.0}, {"w", 600.0}, {"h", 500.0}}}}));
  EXPECT_EQ(byWid[std::to_string(second)]["bundle"], "org.example.Viewer");
}

TEST_F(HandEditsTest, CommandAtAnyResizeOrAtTheReleaseMarksTheEdit) {
  struct Row {
    const char* name;
    bool duringResize;
    bool atRelease;
    bool letGoBeforeTheReleaseIsHeard;
    bool expected;
  };
  const Row rows[] = {{"never", false, false, false, false},
                      {"during a resize", true, false, false, true},
                      {"at the release", false, true, false, true},
                      {"at the release, let go before it is heard", false, true, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desktop().pressLeft({300, 200});
    loop->runPending();
    // Only the first of the two resizes gets Command and the second is always without it, so one
    // marked resize has to be enough for the whole edit.
    desktop().setModifiers(row.duringResize ? command : 0);
    resize(first, 650);
    desktop().setModifiers(0);
    resize(first, 600);
    desktop().setModifiers(row.atRelease ? command : 0);
    desktop().releaseLeft();
    // The loop has not run since the release, so the engine hears it when Command is already up.
    // The edit is still marked, so the modifiers that count are those at the release itself.
    if (row.letGoBeforeTheReleaseIsHeard) desktop().setModifiers(0);
    loop->advance(150ms);
    desktop().setModifiers(0);
    const auto got = edits();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["command"], row.expected);
  }
}

TEST_F(HandEditsTest, MovesAloneAndWindowsClosedBeforeTheReportGiveNoEdit) {
  desktop().pressLeft({300, 40});
  loop->runPending();
  // The size stays 700 x 500 and only x changes, from 0 to 50, so this is a move and no edit.
  desktop().moveByUser(first, Rect::make(50, 30, 700, 500));
  loop->runPending();
  desktop().releaseLeft();
  loop->advance(1s);
  EXPECT_TRUE(edits().empty());

  desktop().pressLeft({300, 200});
  loop->runPending();
  resize(first, 600);
  desktop().releaseLeft();
  loop->runPending();
  // The window goes after the release is heard but before the 150 ms are over. It was the only one
  // resized, so no event comes at all, not even one with an empty list.
  desktop().closeWindow(first);
  loop->advance(1s);
  EXPECT_TRUE(edits().empty());
}

TEST_F(HandEditsTest, ResizesWithoutTheButtonDownAreNotHandEdits) {
  // Heard with no button down, so the press and release that follow must not pick it up.
  resize(first, 600);
  desktop().pressLeft({300, 200});
  loop->runPending();
  desktop().releaseLeft();
  loop->advance(1s);
  EXPECT_TRUE(edits().empty());
}

TEST_F(HandEditsTest, ResizesOfAPressWhoseReleaseWasLostAreNotReportedWithTheNext) {
  desktop().pressLeft({300, 200});
  loop->runPending();
  resize(first, 600);
  // The release is lost; the next press starts afresh.
  desktop().pressLeft({800, 200});
  loop->runPending();
  resize(second, 700);
  desktop().releaseLeft();
  loop->advance(150ms);
  const auto got = edits();
  ASSERT_EQ(got.size(), 1u);
  // Only the second press counts: the first window was also resized with the button down, but its
  // press never got a release.
  ASSERT_EQ(got[0]["windows"].size(), 1u);
  EXPECT_EQ(got[0]["windows"][0]["wid"], second);
}

TEST_F(HandEditsTest, AResizeWithTheRightButtonIsAHandEditToo) {
  // Window managers resize with another button and a modifier, as openbox does with Alt and the right one.
  const auto button = [&](InputEventType type, std::uint32_t buttons) {
    // The button state is set before the event goes out, so a resize between the two events is
    // read with the button held.
    desktop().setMouseButtons(buttons);
    InputEvent event;
    event.type = type;
    desktop().sendInput(event);
    loop->runPending();
  };
  button(InputEventType::rightMouseDown, 2);
  resize(first, 620);
  button(InputEventType::rightMouseUp, 0);
  loop->advance(150ms);
  const auto got = edits();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["windows"][0]["frame"]["w"], 620.0);
}

TEST_F(HandEditsTest, TheProgramsOwnResizeDuringAPressIsNoHandEdit) {
  desktop().pressLeft({700, 200});
  loop->runPending();
  // setFrame is the program's own way to move a window, unlike moveByUser, so a held button alone
  // must not turn this change into an edit.
  ASSERT_TRUE(engine->windows.setFrame(editor, first, Rect::make(0, 30, 650, 500)));
  loop->runPending();
  desktop().releaseLeft();
  loop->advance(1s);
  EXPECT_TRUE(edits().empty());
}

TEST_F(HandEditsTest, WindowsMovingWhileTheButtonIsHeldOnThisProgramsWindowAreNeitherEditedNorDragged) {
  // The editor lies over both windows; a seam dragged in it moves them, and they take sizes of their own.
  SimApp self;
  // An application under the test's own process id makes the window opened below count as this
  // program's.
  self.pid = desktop().ownPid();
  desktop().launch(self);
  open(self.pid, Rect::make(200, 100, 1000, 400));
  loop->runPending();
  events();
  // The program's window covers x 200 to 1200 and y 100 to 500, so the press lands on it and not
  // on the two windows that meet beneath at x 700.
  desktop().pressLeft({700, 200});
  loop->runPending();
  resize(first, 650);
  desktop().moveByUser(second, Rect::make(650, 30, 790, 500));
  loop->runPending();
  desktop().releaseLeft();
  loop->advance(1s);
  const auto during = events();
  EXPECT_TRUE(ofType(during, "userEdit").empty());
  EXPECT_TRUE(ofType(during, "windowDrag").empty());

  // A press on another application's window is the user's hand again.
  desktop().pressLeft({100, 500});
  // That point lies left of x 200, where the program's window begins, and inside the editor's,
  // which reaches down to y 530.
  loop->runPending();
  resize(first, 600);
  desktop().releaseLeft();
  loop->advance(150ms);
  EXPECT_EQ(edits().size(), 1u);
}

TEST_F(HandEditsTest, ThisProgramsWindowsMovedByTheWindowManagerAreNoApplicationsWindows) {
  // A toast or preview appears after the start and the window manager moves it (a monitor went away)
  // while the user holds the button on another application's window.
  SimApp self;
  self.pid = desktop().ownPid();
  self.bundleId = "Mosaro";
  desktop().launch(self);
  const std::uint32_t toast = open(self.pid, Rect::make(900, 40, 320, 80));
  loop->runPending();
  loop->advance(1s);
  desktop().pressLeft({100, 200});
  loop->runPending();
  // The size changes too, from 320 x 80 to 400 x 90, with the button held; on another
  // application's window that would be an edit.
  desktop().moveByUser(toast, Rect::make(100, 40, 400, 90));
  loop->runPending();
  // Asked before the release, while a window of the current press would still be held.
  EXPECT_FALSE(engine->userEdits().holds(self.pid, toast));
  desktop().releaseLeft();
  loop->advance(1s);
  // Ending the application is part of the check: the events read below must not carry this process
  // id for that reason either.
  desktop().terminate(self.pid);
  loop->advance(1s);
  for (const JsonValue& e : events()) {
    SCOPED_TRACE(e.dump());
    EXPECT_NE(e["type"], "userEdit");
    EXPECT_NE(e["type"], "windowDrag");
    if (e.contains("pid")) {
      EXPECT_NE(e["pid"], self.pid);
    }
  }
}

TEST_F(HandEditsTest, AMoveAskedWhileTheHandHoldsAWindowLeavesItThereAndTeachesNoMinimum) {
  const auto box = [](const Rect& r) {
    return JsonValue{{"x", r.origin.x}, {"y", r.origin.y}, {"w", r.size.width}, {"h", r.size.height}};
  };
  const Rect narrow = Rect::make(0, 30, 300, 500);
  const Rect rest = Rect::make(300, 30, 1140, 500);
  std::uint32_t held = 0;
  // Asks for the same layout each time, 300 points for the held window and the other 1140 for the
  // viewer's, and returns the events that follow. Asking during the hold and again after it leaves
  // the hand as the only difference.
  const auto askMoves = [&](bool animate) {
    const JsonValue batch{{"moves", {{editor, held, 0, 30, 300, 500}, {viewer, second, 300, 30, 1140, 500}}},
                          {"animate", animate}};
    mosaro_apply_moves(batch.dump().c_str());
    loop->runPending();
    return events();
  };

  struct Row {
    const char* name;
    bool resize;  // else the window is dragged by its title bar
    bool animate;
  };
  const Row rows[] = {{"resized by its border", true, false}, {"dragged by its title bar", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A window that cannot be narrower than 600: moved into 300 it reports that minimum.
    SimWindow wanted;
    wanted.pid = editor;
    wanted.frame = Rect::make(0, 30, 700, 500);
    wanted.minSize = {600, 100};
    held = desktop().openWindow(wanted);
    loop->runPending();
    events();

    desktop().pressLeft({300, 40});
    loop->runPending();
    if (row.resize) {
      desktop().moveByUser(held, Rect::make(0, 30, 660, 500));
    } else {
      desktop().setMouseLocation({340, 40});
      desktop().moveByUser(held, Rect::make(40, 30, 700, 500));
    }
    loop->runPending();
    // The frame the user left: 660 wide in the first row, shifted by 40 in the second. Taking it
    // from the desktop lets the same checks serve both.
    const Rect hand = desktop().window(held)->frame;

    const auto during = askMoves(row.animate);
    EXPECT_EQ(desktop().window(held)->frame, hand) << "not moved under the hand";
    EXPECT_EQ(desktop().window(second)->frame, rest) << "the others are still moved";
    EXPECT_TRUE(ofType(during, "minsize").empty()) << "nothing learned from a held window";
    const auto placed = ofType(during, "placed");
    ASSERT_EQ(placed.size(), 1u);
    ASSERT_EQ(placed[0]["windows"].size(), 2u);
    EXPECT_EQ(placed[0]["windows"][0]["wid"], held);
    EXPECT_EQ(placed[0]["windows"][0]["target"], box(hand)) << "placed where it stands: no miss to learn from";
    EXPECT_EQ(placed[0]["windows"][0]["frame"], box(hand));
    EXPECT_EQ(placed[0]["windows"][1]["frame"], box(rest));

    desktop().releaseLeft();
    loop->advance(1s);
    events();
    // Let go, the window is the program's to move again.
    const auto after = askMoves(row.animate);
    // Asked for 300, the window stops at its minimum of 600. Nobody holds it now, so the 600 is
    // reported as its minimum.
    EXPECT_EQ(desktop().window(held)->frame, Rect::make(0, 30, 600, 500));
    const auto minimums = ofType(after, "minsize");
    ASSERT_EQ(minimums.size(), 1u);
    EXPECT_EQ(minimums[0]["w"], 600.0);
    // The target is again the 300 that was asked, while under the hand it was the frame the window
    // already had.
    EXPECT_EQ(ofType(after, "placed").at(0)["windows"][0]["target"], box(narrow));
  }
}

TEST_F(HandEditsTest, AResizeHeardBeforeItsPressBelongsToThatPress) {
  // The window's new frame is read with the button down while the press still waits to be heard.
  desktop().setMouseButtons(1);
  resize(first, 650);
  desktop().pressLeft({700, 200});
  // This press has to keep the resize already noted, whereas the press after a lost release,
  // tested above, has to drop what the earlier press had gathered.
  loop->runPending();
  desktop().releaseLeft();
  loop->advance(150ms);
  const auto got = edits();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0]["windows"].size(), 1u);
  EXPECT_EQ(got[0]["windows"][0]["frame"]["w"], 650.0);
}

// The Option-click tap: the editor is the last front application, the viewer's window lies behind.
class OptionClicksTest : public HandEditsTest {
 protected:
  OptionClicksTest() {
    desktop().activate(editor);
    loop->runPending();
  }

  // The flags of a left click at the point as the system goes on with it.
  std::uint64_t clickedFlags(platform::Point at, std::uint64_t flags = option) {
    // The modifiers have to be down before the press and stay until the loop has run, so the click
    // is handled with them held.
    desktop().setModifiers(flags);
    desktop().pressLeft(at);
    desktop().releaseLeft();
    loop->runPending();
    desktop().setModifiers(0);
    const auto delivered = desktop().deliveredInput();
    // Searched from the end to find the press just made and not one from an earlier call.
    for (auto it = delivered.rbegin(); it != delivered.rend(); ++it) {
      if (it->type == InputEventType::leftMouseDown) return it->modifierFlags;
    }
    // All bits set matches no expected value, so a press that never arrived fails the comparison.
    return ~std::uint64_t{0};
  }
};

TEST_F(OptionClicksTest, OptionIsTakenOffClicksOnTheTitleBandOfBackgroundWindowsOnly) {
  SimApp self;
  self.pid = desktop().ownPid();
  desktop().launch(self);
  open(self.pid, Rect::make(1000, 700, 200, 100));
  loop->runPending();
  struct Row {
    const char* name;
    platform::Point at;
    std::uint64_t flags;
    std::uint64_t expected;
  };
  // The viewer's window begins at y 30, so y 70, 86 and 110 lie 40, 56 and 80 below its top. The
  // rows place the lower edge of the band between 56 and 80.
  const Row rows[] = {
      {"40 below the top of a background window", {900, 70}, option, 0},
      {"56 below the top", {900, 86}, option, 0},
      {"80 below the top", {900, 110}, option, option},
      {"on the last front application's window", {300, 70}, option, option},
      {"on this program's window", {1100, 710}, option, option},
      {"on the desktop", {900, 800}, option, option},
      {"without Option", {900, 70}, command, command},
      {"other flags stay", {900, 70}, option | command, command},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(clickedFlags(row.at, row.flags), row.expected);
  }
  std::vector<std::string> taken;
  for (const std::string& line : logLines()) {
    if (line.find("⌥ taken off") != std::string::npos) taken.push_back(line);
  }
  // Three rows lose Option: 40 below, 56 below and the one with Command added. The click with
  // Command alone changes nothing and must not be logged.
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_TRUE(taken[0].ends_with("⌥ taken off a click on org.example.Viewer's title bar"));
}

TEST_F(OptionClicksTest, ATapTheSystemSwitchesOffIsSwitchedOnAgain) {
  desktop().disableEventTaps(platform::TapCall::disabledByTimeout);
  loop->runPending();
  EXPECT_EQ(desktop().enabledEventTaps(), 1u);
  // The second cause is tried on a tap that was already switched back on once, so the recovery has
  // to work repeatedly.
  desktop().disableEventTaps(platform::TapCall::disabledByUserInput);
  loop->runPending();
  // A tap that is enabled might still do nothing; Option gone from a click shows that it works.
  EXPECT_EQ(clickedFlags({900, 70}), 0u);
}

TEST_F(OptionClicksTest, ARefusedTapIsLoggedOnceAndClicksPassUnchanged) {
  desktop().setRefusesEventTaps(true);
  // The engine's own tap was set up before the refusal began, so a separate instance is needed to
  // meet it.
  OptionClicks clicks(*platform);
  clicks.start();
  // Started again while still refused, to show that a repeated attempt adds no second line to the
  // log.
  clicks.start();
  EXPECT_FALSE(clicks.running());
  int refusals = 0;
  for (const std::string& line : logLines()) refusals += line.ends_with("⌥-click tap: not allowed");
  EXPECT_EQ(refusals, 1);
}

}  // namespace
}  // namespace mosaro::host::testing
