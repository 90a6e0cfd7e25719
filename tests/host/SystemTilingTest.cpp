/*
 * Checks that windows placed by the program stay there when the system tiles them away, and that
 * moves by the user or by the program are respected. A placement goes through
 * engine->windows.setFrame, and its answer makes the guard remember the target, the actual and the
 * original frame. The tests then move the window behind the engine's back with moveBySystem and
 * advance the virtual clock; the guard judges the move 300 ms later. Results are read from the
 * window's frame, the log and the guard's placed and pendingChecks. Pending work has to run after
 * each step, or the guard hasn't heard of it.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "Engine/MosaroInterface.h"
#include "Engine/SystemOptions.h"
#include "Engine/SystemTiling.h"
#include "StartedEngine.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::InputEvent;
using platform::InputEventType;

// The engine started over one 1440 x 900 screen with a 25-point menu bar; the editor's window stood at
// `before` when the program placed it at `target`. The system's left half of the screen, with margins,
// is (8, 33, 708, 859).
class SystemTilingTest : public StartedEngineTest {
 protected:
  // The window is opened and the engine started before the placement, so `before` becomes the
  // original frame. The second that passes afterwards lets the checks which the placement itself
  // causes run out.
  SystemTilingTest() {
    editor = launch("org.example.Editor", "Editor");
    wid = open(editor, before, "notes.txt");
    startEngine();
    place();
    loop->advance(1s);
    logLines();
  }

  void place() {
    // A failed ASSERT leaves only place(), not the test that called it.
    ASSERT_TRUE(engine->windows.setFrame(editor, wid, target));
    loop->runPending();
  }
  // Goes to the desktop directly, so the engine sees a move it never asked for.
  void systemMoves(Rect to) {
    desktop().moveBySystem(wid, to);
    loop->runPending();
  }
  // Sends only the press; whether a button is held is a separate state, set with setMouseButtons.
  void click() {
    InputEvent press;
    press.type = InputEventType::leftMouseDown;
    desktop().sendInput(press);
    loop->runPending();
  }
  Rect frame() { return desktop().window(wid)->frame; }
  std::vector<std::string> guardLines() {
    std::vector<std::string> out;
    for (const std::string& line : logLines()) {
      // Drops the time stamp and its blank: "2024-05-01 13:04:05 +0000 " has 26 characters.
      if (line.find("window " + key()) != std::string::npos) out.push_back(line.substr(26));
    }
    return out;
  }
  std::string key() { return SystemTiling::key(editor, wid); }

  const Rect before = Rect::make(200, 200, 600, 400);
  // The right half without margins. It is not a system tile while margins are on, where that half
  // is (724, 33, 708, 859).
  const Rect target = Rect::make(720, 25, 720, 875);
  const Rect leftHalf = Rect::make(8, 33, 708, 859);
  std::int32_t editor = 0;
  std::uint32_t wid = 0;
};

TEST_F(SystemTilingTest, AMoveOntoASystemTileWithoutTheUserIsPutBackWithOneLine) {
  systemMoves(leftHalf);
  // One millisecond short of the delay nothing has happened yet; the next one brings the check.
  loop->advance(299ms);
  EXPECT_EQ(frame(), leftHalf);
  loop->advance(1ms);
  EXPECT_EQ(frame(), target);
  EXPECT_EQ(guardLines(), std::vector<std::string>{"the window manager moved window " + key() + " to (8, 33, 708, 859); putting it back"});
}

TEST_F(SystemTilingTest, WhatCountsAsTheSystemsMove) {
  struct Row {
    const char* name;
    Rect to;
    Duration sinceClick;  // 0: no click
    bool buttonHeld;
    bool putBack;
  };
  // Off the left half by 2, 3, 3 and 3 points, so within the tolerance of 4 on every side.
  const Rect nearLeftHalf = Rect::make(10, 30, 705, 862);
  // Off the target by 3 points on every value, which still counts as standing there.
  const Rect nearActual = Rect::make(723, 28, 717, 872);
  const Rect elsewhere = Rect::make(300, 300, 500, 500);
  // A recent click makes a move to a tile the user's own doing: 0.5 s after it the window is left
  // alone, 2 s after it the window is put back. The frame from before the placement is put back
  // even right after a click.
  const Row rows[] = {
      {"a tile 2 s after a click", leftHalf, 2s, false, true},
      {"a tile within 4 points", nearLeftHalf, 2s, false, true},
      {"a tile 0.5 s after a click", leftHalf, 500ms, false, false},
      {"the frame from before, right after a click", before, 500ms, false, true},
      {"a tile with a button held", leftHalf, 0s, true, false},
      {"within 4 points of where it was put", nearActual, 0s, false, false},
      {"somewhere that is no tile", elsewhere, 0s, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    place();
    // Long enough that neither the click nor the put-backs of the row before count any more.
    loop->advance(5s);
    if (row.sinceClick > 0s) {
      click();
      loop->advance(row.sinceClick);
    }
    desktop().setMouseButtons(row.buttonHeld ? 1 : 0);
    systemMoves(row.to);
    // The button stays held until the check has run, and is released only afterwards.
    loop->advance(300ms);
    desktop().setMouseButtons(0);
    EXPECT_EQ(frame(), row.putBack ? target : row.to);
  }
}

TEST_F(SystemTilingTest, AWindowTheSystemKeepsMovingIsGivenUpAfterTwoPutBacksInThreeSeconds) {
  systemMoves(leftHalf);
  loop->advance(500ms);
  systemMoves(leftHalf);
  loop->advance(500ms);
  EXPECT_EQ(frame(), target);
  // The put-backs came at 0.3 s and 0.8 s; this move is judged at 1.3 s, with two of them inside
  // three seconds, so the guard gives up and the window stays in the tile.
  systemMoves(leftHalf);
  loop->advance(500ms);
  EXPECT_EQ(frame(), leftHalf);
  const auto lines = guardLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "gave up guarding window " + key());
  EXPECT_FALSE(engine->tiling().placed.contains(key()));

  // Placed again by the program, it is guarded again.
  place();
  // Both earlier put-backs are still less than three seconds old at this check, so the new
  // placement must start the count afresh.
  systemMoves(leftHalf);
  loop->advance(300ms);
  EXPECT_EQ(frame(), target);
}

// A tiling window manager keeps a window in a tile of its own whatever it is asked, and moves it to
// another tile when windows open or close: the window never took its place, so there is none to guard.
// A window that took its place but not its size is still guarded.
TEST_F(SystemTilingTest, AWindowThatNeverWentToItsPlaceIsLeftToTheWindowManager) {
  struct Case {
    const char* name;
    bool refusesMove;
    bool refusesSize;
    bool guarded;
  };
  // Asked to go to (0, 25), the first window stays at (720, 33) and the second arrives there with
  // its old size of 712 x 430.
  const Case cases[] = {{"held in its tile", true, true, false},
                        {"held at its size, in its place", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindow held;
    held.pid = editor;
    held.frame = Rect::make(720, 33, 712, 430);
    held.refusesMove = c.refusesMove;
    held.refusesSize = c.refusesSize;
    const std::uint32_t w = desktop().openWindow(held);
    loop->runPending();
    ASSERT_TRUE(engine->windows.setFrame(editor, w, Rect::make(0, 25, 480, 875)));
    loop->runPending();
    loop->advance(5s);
    logLines();

    // The manager moves its own windows wherever it likes.
    desktop().setRefusals(w, false, false);
    // The refusals are lifted for just this move, because they would hold the window against the
    // manager as well.
    desktop().moveBySystem(w, leftHalf);
    desktop().setRefusals(w, c.refusesMove, c.refusesSize);
    loop->runPending();
    loop->advance(300ms);
    const std::string line = "the window manager moved window " + SystemTiling::key(editor, w) +
                             " to (8, 33, 708, 859); putting it back";
    const auto lines = logLines();
    // The log line is counted instead of comparing frames, since a window that refuses its size
    // can't return to the full target.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(line); }),
              c.guarded ? 1 : 0);
    // Closed so that it is gone before the next case opens its own window.
    desktop().closeWindow(w);
    loop->runPending();
  }
}

// The program's own move back to where the window stood, sent from another thread whose answer has not
// reached the guard yet (the user reverted while a glide held the windows): no window manager did it.
TEST_F(SystemTilingTest, TheProgramsOwnMoveIsNotPutBackBeforeItsAnswerArrives) {
  loop->advance(5s);
  // With the handler taken out, setFrame can't report to the guard while it runs.
  auto answer = std::exchange(engine->windows.onPlaced, nullptr);
  ASSERT_TRUE(engine->windows.setFrame(editor, wid, before));
  engine->windows.onPlaced = std::move(answer);
  loop->runPending();
  loop->advance(300ms);
  // This is the original frame, a return to which counts as the system's when the program didn't
  // ask for it.
  EXPECT_EQ(frame(), before);
  EXPECT_EQ(guardLines(), std::vector<std::string>{});
}

TEST_F(SystemTilingTest, PutBacksOlderThanThreeSecondsDoNotCount) {
  for (int i = 0; i < 4; ++i) {
    systemMoves(leftHalf);
    // The put-backs come at 0.3, 1.9, 3.5 and 5.1 s. At each check the one before is 1.6 s old and
    // the one before that 3.2 s, so there are never two inside three seconds.
    loop->advance(1600ms);
    EXPECT_EQ(frame(), target) << i;
  }
}

TEST_F(SystemTilingTest, APlacementKeepsItsOriginalFrameAcrossPlacements) {
  const Rect second = Rect::make(0, 25, 720, 875);
  ASSERT_TRUE(engine->windows.setFrame(editor, wid, second));
  loop->runPending();
  const auto& placement = engine->tiling().placed.at(key());
  EXPECT_EQ(placement.target, second);
  EXPECT_EQ(placement.actual, second);
  // The window stood at the first target when it was placed again, yet the original stays the
  // frame from before the first placement.
  EXPECT_EQ(placement.original, before);
}

TEST_F(SystemTilingTest, TileFramesFollowTheMarginSetting) {
  platform::sim::SimScreen second;
  second.frame = Rect::make(1440, 0, 1000, 800);
  desktop().addScreen(second);
  loop->runPending();
  auto tiles = engine->tiling().systemTileFrames();
  // Nine frames for each screen, in the order of the screens, so the second one starts at index 9.
  ASSERT_EQ(tiles.size(), 18u);
  // A margin of 8 goes round the area below the menu bar and between tiles: 1440 - 16 = 1424 wide
  // in full, (1440 - 24) / 2 = 708 for a half, (875 - 24) / 2 = 425.5 high for a quarter.
  EXPECT_EQ(tiles[0], Rect::make(8, 33, 1424, 859));
  EXPECT_EQ(tiles[1], leftHalf);
  EXPECT_EQ(tiles[2], Rect::make(724, 33, 708, 859));
  EXPECT_EQ(tiles[3], Rect::make(8, 33, 1424, 425.5));
  EXPECT_EQ(tiles[8], Rect::make(724, 466.5, 708, 425.5));
  EXPECT_EQ(tiles[9], Rect::make(1448, 8, 984, 784));

  platform->preferences().setValue(SystemOptions::windowManager, "EnableTiledWindowMargins", false);
  // The setting is read at each call, so the change shows without a restart or a turn of the loop.
  tiles = engine->tiling().systemTileFrames();
  EXPECT_EQ(tiles[1], Rect::make(0, 25, 720, 875));
  EXPECT_EQ(tiles[2], Rect::make(720, 25, 720, 875));
  platform->preferences().setValue(SystemOptions::windowManager, "EnableTiledWindowMargins", std::int64_t{0});
  EXPECT_EQ(engine->tiling().systemTileFrames()[1], leftHalf) << "only a Boolean false turns margins off";
}

TEST_F(SystemTilingTest, ALingeringTileStateIsClearedWhenTheApplicationComesToTheFront) {
  const auto element = [](const char* role, const char* title) {
    platform::sim::SimMenuElement e;
    e.role = role;
    e.title = title;
    return e;
  };
  const std::uint64_t bar = desktop().menuBar(editor);
  desktop().addMenuElement(bar, element("AXMenuBarItem", "File"));
  const std::uint64_t windowMenu = desktop().addMenuElement(bar, element("AXMenuBarItem", "Window"));
  desktop().addMenuElement(bar, element("AXMenuBarItem", "Help"));
  // The item sits where an application has it: menu bar, Window item, its AXMenu, then the item
  // itself.
  const std::uint64_t menu = desktop().addMenuElement(windowMenu, element("AXMenu", ""));
  platform::sim::SimMenuElement untile;
  untile.title = "Move Window Back";
  untile.identifier = "_zoomUntile:";
  const std::uint64_t item = desktop().addMenuElement(menu, untile);
  // Pressing it untiles: the system puts the window back to its size before the tile.
  desktop().setMenuAction(item, [&] { desktop().moveBySystem(wid, before); });

  desktop().focusWindow(editor, wid);
  loop->advance(299ms);
  EXPECT_EQ(desktop().menuPresses(item), 0);
  loop->advance(1ms);
  EXPECT_EQ(desktop().menuPresses(item), 1);
  loop->advance(150ms);
  // The press sent the window back to `before`, so the engine has to place it at the target again,
  // and this is done within 150 ms.
  EXPECT_EQ(frame(), target);
  loop->advance(1s);
  EXPECT_EQ(frame(), target);
  const auto lines = guardLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "cleared macOS tiling on window " + key());

  // A disabled item, or a window that is not where it was put, is left alone.
  desktop().setMenuEnabled(item, false);
  desktop().activate(editor);
  loop->advance(1s);
  EXPECT_EQ(desktop().menuPresses(item), 1);
  // Enabled again, so that the window's place is the only reason left not to press it.
  desktop().setMenuEnabled(item, true);
  // No tile is near this frame, so the guard leaves the window there and the activation finds it
  // away from its target.
  systemMoves(Rect::make(300, 300, 500, 500));
  loop->advance(1s);
  desktop().activate(editor);
  loop->advance(1s);
  EXPECT_EQ(desktop().menuPresses(item), 1);
}

TEST_F(SystemTilingTest, SettlingPlacesUnplacedWindowsWhereTheyStand) {
  const std::uint32_t other = open(editor, Rect::make(50, 50, 300, 300), "other");
  loop->runPending();
  // Three cases in one call: a window without a placement, one that has one, and a number that
  // belongs to no window and must not get an entry.
  engine->tiling().settle({{editor, other}, {editor, wid}, {editor, 4242}});
  const auto& placed = engine->tiling().placed;
  ASSERT_TRUE(placed.contains(SystemTiling::key(editor, other)));
  EXPECT_EQ(placed.at(SystemTiling::key(editor, other)).original, Rect::make(50, 50, 300, 300));
  EXPECT_EQ(placed.at(key()).original, before) << "a placed window keeps its placement";
  EXPECT_FALSE(placed.contains(SystemTiling::key(editor, 4242)));
}

TEST_F(SystemTilingTest, AClosedWindowsPlacementIsForgottenSoItsNumberInheritsNothing) {
  systemMoves(leftHalf);  // a guard is pending
  desktop().closeWindow(wid);
  // Less than the 300 ms of the guard's delay, so the pending check is dropped by the forgetting
  // and has not simply run.
  loop->advance(250ms);  // the application's window set is reported changed
  EXPECT_FALSE(engine->tiling().placed.contains(key()));
  EXPECT_TRUE(engine->tiling().pendingChecks.empty());

  // The same number comes back for another window, which the system tiles: nothing puts it back.
  SimWindow again;
  again.wid = wid;
  again.pid = editor;
  again.frame = leftHalf;
  desktop().openWindow(again);
  loop->advance(1s);
  // The old placement had this frame as its original; had it survived, the move would be taken for
  // the system's and put back.
  systemMoves(before);
  loop->advance(1s);
  EXPECT_EQ(frame(), before);
  EXPECT_TRUE(guardLines().empty());
}

TEST_F(SystemTilingTest, AnEndedApplicationsPlacementsAreForgotten) {
  systemMoves(leftHalf);
  desktop().terminate(editor);
  // The end of an application needs no delay: its placements and pending checks go as soon as the
  // posted work has run.
  loop->runPending();
  EXPECT_TRUE(engine->tiling().placed.empty());
  EXPECT_TRUE(engine->tiling().pendingChecks.empty());
}

TEST_F(SystemTilingTest, WhileTheWindowSetCannotBeReadNothingIsForgotten) {
  desktop().hang(editor);
  // A hung application can't tell which windows it has, and that must not be taken for having
  // none, or its placements would be lost.
  engine->tiling().windowsChanged(editor);
  EXPECT_TRUE(engine->tiling().placed.contains(key()));
}

// Needs only a preference store, so it builds a bare platform instead of a started engine.
TEST(SystemOptions, TilingIsOnUnlessAllThreeSwitchesAreFalse) {
  auto loop = std::make_shared<platform::sim::VirtualMainLoop>();
  platform::sim::SimPlatform platform(loop);
  auto& prefs = platform.preferences();
  // With none of the keys set, tiling counts as on.
  EXPECT_TRUE(SystemOptions::systemTiling(prefs));
  prefs.setValue(SystemOptions::windowManager, "EnableTilingByEdgeDrag", false);
  prefs.setValue(SystemOptions::windowManager, "EnableTopTilingByEdgeDrag", false);
  EXPECT_TRUE(SystemOptions::systemTiling(prefs));
  prefs.setValue(SystemOptions::windowManager, "EnableTilingOptionAccelerator", std::string("false"));
  EXPECT_TRUE(SystemOptions::systemTiling(prefs)) << "a value that is not a Boolean counts as on";
  prefs.setValue(SystemOptions::windowManager, "EnableTilingOptionAccelerator", false);
  EXPECT_FALSE(SystemOptions::systemTiling(prefs));
}

TEST_F(SystemTilingTest, TheSwitchWritesAllThreeKeys) {
  mosaro_set_system_tiling(false);
  EXPECT_FALSE(mosaro_system_tiling());
  for (const char* key : SystemOptions::tilingKeys) {
    // The value has to be the Boolean false, since systemTiling() takes a value of another type as
    // on.
    EXPECT_EQ(platform->preferences().value(SystemOptions::windowManager, key), platform::PreferenceValue{false});
  }
  mosaro_set_system_tiling(true);
  EXPECT_TRUE(mosaro_system_tiling());
}

}  // namespace
}  // namespace mosaro::host::testing
