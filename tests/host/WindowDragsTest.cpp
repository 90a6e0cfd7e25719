/*
 * Drives the engine with simulated presses, window moves, key changes and releases, and checks
 * which windowDrag events and log lines come out. A helper first changes the desktop and then runs
 * the loop's pending work, so the engine hears the change before the next line of the test.
 * Reading events or phases also empties them, so each expectation covers what happened since the
 * last read, and a bare events() call throws away what a test does not care about. Several tests
 * call the desktop directly instead of a helper, to let two changes pile up before the engine
 * hears either. Time moves by loop->advance, which lets the tests step around the throttle on
 * moves.
 */
#include <nlohmann/json.hpp>

#include "Engine/WindowDrags.h"
#include "StartedEngine.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::ModifierFlag::option;
using platform::ModifierFlag::shift;
using Strings = std::vector<std::string>;

// The engine started over one editor window at (100, 100, 800, 600); the user grabs its title bar at
// (300, 110) and drags it with the events below.
class WindowDragsTest : public StartedEngineTest {
 protected:
  // The window is open before the engine starts, so the engine finds it already there. The closing
  // events() discards what starting up reported, and each test begins with an empty list.
  WindowDragsTest() {
    editor = launch("org.example.Editor", "Editor");
    wid = open(editor, Rect::make(100, 100, 800, 600), "notes.txt");
    startEngine();
    events();
  }

  void press(double x = 300, double y = 110) {
    pointerX = x;
    pointerY = y;
    desktop().pressLeft({x, y});
    loop->runPending();
  }
  // The window follows the pointer by (dx, 0) from where it stands.
  void dragBy(double dx) {
    // The frame is read afresh from the desktop, so calls add up: two drags of 20 take the window
    // from x 100 to 140 and the pointer from 300 to 340. The pointer is set before the window
    // moves, so the engine finds it on the window when it looks.
    const Rect frame = desktop().window(wid)->frame;
    pointerX += dx;
    desktop().setMouseLocation({pointerX, pointerY});
    desktop().moveByUser(wid, Rect::make(frame.origin.x + dx, frame.origin.y, frame.size.width, frame.size.height));
    loop->runPending();
  }
  void modifiers(std::uint64_t flags) {
    desktop().changeModifiers(flags);
    loop->runPending();
  }
  void release() {
    desktop().releaseLeft();
    loop->runPending();
  }
  // The phases of the windowDrag events since the last call.
  Strings phases() {
    Strings out;
    for (const JsonValue& e : ofType(events(), "windowDrag")) out.push_back(e["phase"]);
    return out;
  }

  // Not constant over a test: the test of closing windows launches and opens again for its later
  // rows and overwrites both, and press() and dragBy() change the pointer.
  std::int32_t editor = 0;
  std::uint32_t wid = 0;
  double pointerX = 300;
  double pointerY = 110;
};

TEST_F(WindowDragsTest, PlainDragThenOptionShowsThePreviewAndLettingGoCancelsIt) {
  press();
  dragBy(20);
  const auto got = ofType(events(), "windowDrag");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (JsonValue{{"type", "windowDrag"}, {"phase", "plain"}, {"pid", editor}, {"wid", wid},
                               {"x", 320.0}, {"y", 110.0}, {"shift", false}}));
  // The plain phase has already been reported for this press, so a second motion without Option
  // adds nothing.
  dragBy(20);
  EXPECT_EQ(phases(), Strings{});
  modifiers(option);
  EXPECT_EQ(phases(), Strings{"move"});
  modifiers(0);
  EXPECT_EQ(phases(), Strings{"cancel"});
  // Shift comes down together with Option here, and the new preview's first move must already
  // carry it.
  modifiers(option | shift);
  const auto moved = ofType(events(), "windowDrag");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0]["shift"], true);
  modifiers(0);
  EXPECT_EQ(phases(), Strings{"cancel"});
  release();
  EXPECT_EQ(phases(), Strings{}) << "a drag without a preview ends silently";
  ASSERT_FALSE(logLines().empty());
  // The flag at the end of the log line is false because Option was up at the release, although a
  // preview had been shown twice during the press.
  EXPECT_TRUE(logLines().back().ends_with("window drag: org.example.Editor " + std::to_string(wid) +
                                          " AXStandardWindow, ⌥ false"));
}

TEST_F(WindowDragsTest, OptionHeldFromTheStartMovesThrottledAndDrops) {
  modifiers(option);
  press();
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"}) << "no plain phase with Option held";
  // The first move goes out at 0 ms. The second, at 10 ms, falls inside the 30 ms gap and is held
  // back. By 30 ms the gap is over, and the held motion and the third one together yield a single
  // move. The drop then carries the final pointer, 300 + 3 x 10 = 330.
  loop->advance(10ms);
  dragBy(10);
  EXPECT_EQ(phases(), Strings{}) << "at most one move per 0.03 s";
  loop->advance(20ms);
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"});
  release();
  const auto dropped = ofType(events(), "windowDrag");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0]["phase"], "drop");
  EXPECT_EQ(dropped[0]["x"], 330.0);
  EXPECT_TRUE(logLines().back().ends_with(" AXStandardWindow, ⌥ true"));
}

TEST_F(WindowDragsTest, AMotionHeldBackByTheThrottleIsReportedWhereThePointerStopped) {
  modifiers(option);
  press();
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"});
  loop->advance(10ms);
  dragBy(10);
  dragBy(10);
  EXPECT_EQ(phases(), Strings{});
  // The clock now stands 30 ms after the first report, so the held motion is due without any new
  // input. It carries the latest pointer, 330, and not the 320 at which the holding back began.
  loop->advance(20ms);
  const auto late = ofType(events(), "windowDrag");
  ASSERT_EQ(late.size(), 1u) << "one report for the motions held back";
  EXPECT_EQ(late[0]["phase"], "move");
  EXPECT_EQ(late[0]["x"], 330.0);
  loop->advance(100ms);
  EXPECT_EQ(phases(), Strings{}) << "nothing more while the pointer rests";

  // After the 100 ms rest the first motion goes out at once and the second is held back. The
  // release must discard the held one, otherwise a move would follow the drop and bring the
  // preview back.
  dragBy(10);
  dragBy(10);
  release();
  EXPECT_EQ(phases(), (Strings{"move", "drop"}));
  loop->advance(100ms);
  EXPECT_EQ(phases(), Strings{}) << "no move after the drop";
}

TEST_F(WindowDragsTest, ReleasingWithoutOptionCancelsAShownPreview) {
  press();
  dragBy(10);
  modifiers(option);
  events();
  // The release is sent after the keys have changed, so it carries no Option itself. Compare the
  // test further down in which Option goes up after the release was sent, which still drops.
  desktop().setModifiers(0);  // let go of Option without a change being seen
  release();
  EXPECT_EQ(phases(), Strings{"cancel"});
}

TEST_F(WindowDragsTest, AResizeEndsTheWindowsPartInThePress) {
  modifiers(option);
  press();
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"});
  // The origin stays and the width grows from 800 to 840; the change of size is what tells this
  // from a move.
  const Rect frame = desktop().window(wid)->frame;
  desktop().moveByUser(wid, Rect::make(frame.origin.x, frame.origin.y, frame.size.width + 40, frame.size.height));
  loop->runPending();
  EXPECT_EQ(phases(), Strings{"cancel"});
  // Waiting past the 30 ms gap makes sure that the silence after the next motion comes from the
  // resize and not from the throttle.
  loop->advance(100ms);
  dragBy(10);
  EXPECT_EQ(phases(), Strings{}) << "moves after a resize are ignored for the rest of the press";
  release();
  EXPECT_EQ(phases(), Strings{});
}

// A window closed or minimized under the hand: the window manager ends its move, the preview goes, and
// the release with Option still held drops nothing, whenever its going is heard.
TEST_F(WindowDragsTest, ADraggedWindowThatClosesOrIsMinimizedEndsTheDragAndDropsNothing) {
  // The values differ in what the engine hears and when: some let the loop run after the window
  // goes, others leave the news waiting until the release, and one closes the window without any
  // notice.
  enum class Going { closed, appEnded, closedThenKeys, closedThenRelease, closedSilently, minimized, minimizedThenRelease };
  struct Row {
    const char* name;
    Going going;
    // True when the cancel is expected before the release, false when it comes with the release.
    // Either way there is one cancel and no drop.
    bool heardBeforeRelease;
  };
  const Row rows[] = {
      {"closed", Going::closed, true},
      {"its application ended", Going::appEnded, true},
      {"closed just before a change of keys", Going::closedThenKeys, true},
      {"closed just before the release", Going::closedThenRelease, false},
      {"gone without a word", Going::closedSilently, false},
      {"minimized", Going::minimized, true},
      {"minimized just before the release", Going::minimizedThenRelease, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The first row uses the window from the constructor. Later rows need a new one, as the row
    // before has closed or minimized its window or ended the application.
    if (&row != &rows[0]) {
      editor = launch("org.example.Editor", "Editor");
      wid = open(editor, Rect::make(100, 100, 800, 600), "notes.txt");
      loop->advance(300ms);
    }
    modifiers(option);
    press();
    dragBy(10);
    EXPECT_EQ(phases(), Strings{"move"});
    switch (row.going) {
      case Going::closed:
        desktop().closeWindow(wid);
        loop->advance(300ms);
        break;
      case Going::appEnded:
        desktop().terminate(editor);
        loop->advance(300ms);
        break;
      case Going::closedThenKeys:
        desktop().closeWindow(wid);
        // Option stays down, so the change of keys alone gives no reason to cancel. The cancel
        // must come from the closed window, which is heard in the same run of the loop.
        modifiers(option | shift);
        break;
      case Going::closedThenRelease:
        desktop().closeWindow(wid);
        break;
      case Going::closedSilently:
        // With false no notice of the closing is sent, so the engine has to find out at the
        // release that the window is gone.
        desktop().closeWindow(wid, false);
        break;
      case Going::minimized:
        desktop().setMinimized(wid, true);
        loop->advance(300ms);
        break;
      case Going::minimizedThenRelease:
        desktop().setMinimized(wid, true);
        break;
    }
    // Where the loop has not run since the window went, nothing can have been reported yet, so the
    // list is still empty here.
    EXPECT_EQ(phases(), row.heardBeforeRelease ? Strings{"cancel"} : Strings{}) << "the preview goes with it";
    release();
    EXPECT_EQ(phases(), row.heardBeforeRelease ? Strings{} : Strings{"cancel"}) << "the release drops nothing";
    const auto lines = logLines();
    // The window's number in the pattern ties the line to this row, and exactly one such line is
    // expected however the going was heard.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.ends_with(" " + std::to_string(wid) + " closed, no drop") ||
                                     line.ends_with(" " + std::to_string(wid) + " minimized, no drop");
                            }),
              1);
    // Option goes up so that the next row's press of it is a real change again.
    modifiers(0);
    loop->advance(100ms);
  }
}

TEST_F(WindowDragsTest, AnotherWindowOfTheApplicationClosingLeavesTheDragAlone) {
  const std::uint32_t other = open(editor, Rect::make(1000, 100, 400, 300), "other.txt");
  loop->advance(300ms);
  modifiers(option);
  press();
  dragBy(10);
  // The closed window belongs to the same application as the dragged one, so a check by process
  // alone would end the drag wrongly.
  desktop().closeWindow(other);
  loop->advance(300ms);
  EXPECT_EQ(phases(), Strings{"move"});
  release();
  EXPECT_EQ(phases(), Strings{"drop"});
}

// Esc makes the window manager give up the move and put the window back: the preview goes, and nothing
// of the rest of the press, Option held at the release included, drops the window.
TEST_F(WindowDragsTest, EscapeEndsTheDragForTheRestOfThePress) {
  struct Row {
    const char* name;
    bool previewShown;
    // What Esc itself reports: a cancel if a preview is up, otherwise nothing, as there is nothing
    // to take away.
    Strings atEscape;
  };
  // Both rows use the same window and engine, so the second also shows that the first press left
  // nothing behind.
  for (const Row& row : {Row{"with the preview up", true, {"cancel"}}, Row{"before Option was pressed", false, {}}}) {
    SCOPED_TRACE(row.name);
    if (row.previewShown) modifiers(option);
    press();
    dragBy(10);
    events();
    platform::InputEvent escape;
    escape.type = platform::InputEventType::keyDown;
    escape.keyCode = 53;
    desktop().sendInput(escape);
    loop->runPending();
    EXPECT_EQ(phases(), row.atEscape);
    // Time passes the throttle's gap, so that the silence below can be put down to Esc.
    loop->advance(100ms);
    dragBy(-10);  // the window manager puts the window back
    modifiers(option);
    modifiers(option | shift);
    EXPECT_EQ(phases(), Strings{}) << "moves and Option after Esc show no preview";
    release();
    EXPECT_EQ(phases(), Strings{}) << "the release with Option held drops nothing";
    // The second row depends on Option being up when its press begins.
    modifiers(0);
  }
  loop->advance(100ms);
  modifiers(option);
  press();
  dragBy(10);
  release();
  EXPECT_EQ(phases(), (Strings{"move", "drop"})) << "the next press drags again";
}

TEST_F(WindowDragsTest, AWindowMovedAwayFromThePointerIsLoggedOnceAndNotReported) {
  // The window spans x 100 to 900 and y 100 to 700, so a pointer at (1000, 800) is off it although
  // the button is down.
  press(1000, 800);
  for (int i = 0; i < 3; ++i) {
    // The window moves to x 120, 121 and 122 during one press. The single log line expected below
    // shows the first of these frames.
    desktop().moveBySystem(wid, Rect::make(120 + i, 100, 800, 600));
    loop->runPending();
  }
  EXPECT_EQ(phases(), Strings{});
  Strings lines;
  for (const std::string& line : logLines()) {
    if (line.find(" window ") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("window moved, pointer not on it: org.example.Editor " + std::to_string(wid) +
                                 " (120, 100, 800, 600)"))
      << lines[0];
}

TEST_F(WindowDragsTest, TheProgramsOwnMoveDuringAPressIsNoDrag) {
  modifiers(option);
  press();
  // The window goes to x 110 and still lies under the pointer at (300, 110), so the pointer's
  // place cannot tell this from a drag. The engine has to recognise its own write, and must not
  // take the hand's next move, from 110 to 120, for another one.
  ASSERT_TRUE(engine->windows.setFrame(editor, wid, Rect::make(110, 100, 800, 600)));
  loop->runPending();
  EXPECT_EQ(phases(), Strings{}) << "the pointer is on the window, but the program moved it";
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"}) << "the hand's move right after it is a drag";
}

TEST_F(WindowDragsTest, ADragBegunAfterAMoveAwayFromThePointerIsLoggedToo) {
  // The frame read first lags behind the pointer; the next move finds the pointer on the window.
  press(1000, 800);
  desktop().moveBySystem(wid, Rect::make(120, 100, 800, 600));
  loop->runPending();
  // Only the fixture's fields change here; dragBy then tells the desktop, with the pointer at 310
  // and the window at 130. The earlier line about the pointer being off the window must not keep
  // the drag from being logged.
  pointerX = 300;
  pointerY = 110;
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"plain"});
  Strings lines;
  for (const std::string& line : logLines()) {
    if (line.find(" window ") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("window moved, pointer not on it"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("window drag: org.example.Editor"), std::string::npos) << lines[1];
}

TEST_F(WindowDragsTest, WindowsOfThisProgramAndOtherWindowsDuringTheDragAreNotDrags) {
  const std::uint32_t other = open(editor, Rect::make(0, 30, 300, 300), "other");
  loop->advance(1s);
  desktop().setMouseButtons(1);
  // The motion is handed straight to the drag code with this program's own process, since the
  // fixture opens windows for other applications.
  engine->windowDrags().motion(desktop().ownPid(), 77, false);
  EXPECT_EQ(phases(), Strings{});
  desktop().setMouseButtons(0);
  events();

  modifiers(option);
  press();
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"});
  // A second without motion rules out the throttle as the reason why the other window's move is
  // not reported.
  loop->advance(1s);
  desktop().moveBySystem(other, Rect::make(10, 30, 300, 300));
  loop->runPending();
  EXPECT_EQ(phases(), Strings{});
}

TEST_F(WindowDragsTest, APressWhoseReleaseWasLostStartsAfresh) {
  modifiers(option);
  press();
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"});
  // The release never arrives; the next press ends the old drag's preview before its own.
  modifiers(0);
  events();
  press(1000, 800);
  EXPECT_EQ(phases(), Strings{});
  desktop().moveBySystem(wid, Rect::make(150, 100, 800, 600));
  loop->runPending();
  EXPECT_EQ(phases(), Strings{}) << "the old drag's window is not dragged by the new press";
  EXPECT_TRUE(logLines().back().find("window moved, pointer not on it") != std::string::npos);
}

TEST_F(WindowDragsTest, APressWithAPreviewUpWhenItsReleaseWasLostCancelsThePreview) {
  modifiers(option);
  press();
  dragBy(10);
  events();
  // Here Option stays down and the preview is still up, so the new press itself has to send the
  // cancel.
  press();
  EXPECT_EQ(phases(), Strings{"cancel"});
}

TEST_F(WindowDragsTest, ADragHeardBeforeItsPressStaysThatPressesDrag) {
  // The window's move is read with the button down while the press still waits to be heard.
  modifiers(option);
  desktop().setMouseButtons(1);
  dragBy(10);
  EXPECT_EQ(phases(), Strings{"move"});
  // The press arrives at (310, 110), where the early motion left the pointer. Treating it as a new
  // press after a lost release would cancel the preview that belongs to it.
  press(pointerX, pointerY);
  EXPECT_EQ(phases(), Strings{}) << "its own press cancels nothing";
  loop->advance(1s);
  dragBy(10);
  release();
  EXPECT_EQ(phases(), (Strings{"move", "drop"}));
}

TEST_F(WindowDragsTest, OptionLetGoBeforeTheReleaseIsHeardStillDrops) {
  modifiers(option);
  press();
  dragBy(10);
  events();
  // The release is sent while Option is down, and the keys change before the loop runs. The engine
  // must go by the flags the release carries, not by the keys it would read now.
  desktop().releaseLeft();
  desktop().setModifiers(0);
  loop->runPending();
  EXPECT_EQ(phases(), Strings{"drop"});
}

// A program that fell behind reads the keys of now, after the user let go of Option; the release's own
// flags still say it was held, so the drop happens without a preview. A resize keeps the press no drag.
TEST_F(WindowDragsTest, ADragReadLateDropsWhenItsReleaseSaysOptionWasHeld) {
  for (const bool resized : {false, true}) {
    SCOPED_TRACE(resized ? "resized" : "moved");
    modifiers(option);
    press();
    events();
    desktop().setModifiers(0);  // what the late reads find
    dragBy(10);
    if (resized) {
      const Rect frame = desktop().window(wid)->frame;
      desktop().moveByUser(wid, Rect::make(frame.origin.x, frame.origin.y, frame.size.width + 40, frame.size.height));
      loop->runPending();
    }
    EXPECT_EQ(phases(), Strings{"plain"});
    // The keys are put back before the release is sent, so the release carries Option although the
    // motions were read without it.
    desktop().setModifiers(option);
    release();
    // The drag reported plain in both rows; the resize after it adds no event but rules out the
    // drop.
    EXPECT_EQ(phases(), resized ? Strings{} : Strings{"drop"});
    modifiers(0);
    loop->advance(1s);
  }
}

TEST_F(WindowDragsTest, ApplicationsHiddenByTheOptionClickComeBackWhenItBecomesADrag) {
  const std::int32_t front = launch("org.example.Front", "Front");
  open(front, Rect::make(900, 500, 300, 300));
  loop->runPending();
  // Pressed below the title band, where the Option flag stays on the click.
  modifiers(option);
  press(300, 200);
  // Hiding alone brings nothing back, because the press may still turn out to be a simple click.
  // The first motion of the dragged window settles it.
  desktop().setHidden(front, true);  // what the system does with an Option-click on another application
  loop->runPending();
  EXPECT_TRUE(desktop().app(front)->hidden);
  dragBy(10);
  EXPECT_FALSE(desktop().app(front)->hidden);
  const auto lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.ends_with("window drag: unhid org.example.Front that ⌥-click hid"); }),
            1);
  release();

  // Hidden while a drag is already under way: shown at once. Hidden by a press without Option, or long
  // after the press: left hidden.
  modifiers(option);
  press(300, 200);
  dragBy(10);
  desktop().setHidden(front, true);
  loop->runPending();
  EXPECT_FALSE(desktop().app(front)->hidden);
  release();
  modifiers(0);
  press(300, 200);
  desktop().setHidden(front, true);
  loop->runPending();
  dragBy(10);
  EXPECT_TRUE(desktop().app(front)->hidden);
  release();
  desktop().setHidden(front, false);
  modifiers(option);
  press(300, 200);
  // Two seconds after the press the hiding is no longer put down to the click, so the drag leaves
  // the application hidden.
  loop->advance(2s);
  desktop().setHidden(front, true);
  loop->runPending();
  dragBy(10);
  EXPECT_TRUE(desktop().app(front)->hidden);
}

}  // namespace
}  // namespace mosaro::host::testing
