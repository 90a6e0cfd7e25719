/*
 * Checks how loose windows are remembered for a screen and put back later. snapshotFree turns live
 * windows into FreeWindow entries whose frames count from the corner of their screen; restoreFree
 * turns such entries back into absolute targets, pairs them with live windows and records those in
 * a claimed set that the caller carries from screen to screen. RememberedFrame does the same for a
 * single frame by keeping the corners of the screens of that time. The fixture's monitor starts at
 * x 1440, so that number converts between offsets on it and absolute positions.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "json/Reader.h"
#include "model/AppIdentity.h"
#include "model/FreeWindow.h"

namespace mosaro {
namespace {

// The id follows from the main flag alone, so two secondary screens built here share id 2 and
// differ by uuid.
ScreenInfo screen(const std::string& uuid, Bounds frame, Bounds visible, bool main) {
  ScreenInfo info;
  info.id = main ? 1 : 2;
  info.uuid = uuid;
  info.frame = frame;
  info.visible = visible;
  info.main = main;
  return info;
}

// The tests address a window by its key, which is pid and wid joined by a colon: pid 1 and wid 10
// give "1:10".
WindowInfo window(std::int64_t pid, std::int64_t wid, const std::string& bundle, const std::string& title,
                  Bounds frame) {
  WindowInfo info;
  info.pid = pid;
  info.wid = wid;
  info.bundle = bundle;
  info.title = title;
  info.frame = frame;
  return info;
}

// A laptop screen with a menu bar and a larger monitor to its right.
class FreeWindowTest : public ::testing::Test {
 protected:
  // The top 25 points are outside the visible area, which therefore runs from y 25 to 900. On the
  // monitor the lowest 30 points are outside it.
  const ScreenInfo laptop = screen("L", Bounds(0, 0, 1440, 900), Bounds(0, 25, 1440, 875), true);
  const ScreenInfo monitor = screen("M", Bounds(1440, 0, 1920, 1080), Bounds(1440, 0, 1920, 1050), false);
  const std::vector<ScreenInfo> screens = {laptop, monitor};
};

TEST_F(FreeWindowTest, SnapshotKeepsOnlyFreeWindowsOfTheScreen) {
  WindowInfo minimized = window(1, 11, "app.notes", "Notes", Bounds(100, 100, 400, 300));
  minimized.minimized = true;
  WindowInfo fullscreen = window(1, 12, "app.notes", "Full", Bounds(1440, 0, 1920, 1080));
  fullscreen.fullscreen = true;
  const std::vector<WindowInfo> windows = {
      window(1, 10, "app.notes", "Notes", Bounds(1500, 100, 400, 300)),
      minimized,
      fullscreen,
      window(2, 20, std::string(ownBundleId()), "Mosaro", Bounds(1500, 100, 400, 300)),
      window(3, 30, "app.mail", "Inbox", Bounds(1600, 50, 800, 600)),
      // Mostly on the laptop although it reaches onto the monitor.
      window(4, 40, "app.term", "zsh", Bounds(1000, 100, 500, 300)),
  };
  // The set names windows to leave out, here the mail window, which is otherwise an ordinary free
  // window on the monitor. The notes window is stored at x 1500 - 1440 = 60.
  const auto snapshot = snapshotFree(monitor, screens, windows, {"3:30"});
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot[0], (FreeWindow{"1:10", "app.notes", "Notes", Bounds(60, 100, 400, 300)}));
  const auto onLaptop = snapshotFree(laptop, screens, windows, {});
  // The terminal spans x 1000 to 1500, so 440 points of it lie on the laptop and 60 on the
  // monitor; it belongs to the laptop alone.
  ASSERT_EQ(onLaptop.size(), 1u);
  EXPECT_EQ(onLaptop[0].key, "4:40");
  // The offset counts from the screen's frame, not its visible area: y stays 100 instead of
  // becoming 75.
  EXPECT_EQ(onLaptop[0].frame, Bounds(1000, 100, 500, 300));
}

TEST_F(FreeWindowTest, RestoreFindsWindowsByKeyThenByExactTitle) {
  const std::vector<FreeWindow> saved = {
      {"1:10", "app.notes", "Notes", Bounds(60, 100, 400, 300)},
      {"9:90", "app.mail", "Inbox", Bounds(100, 50, 800, 600)},  // process ended, came back as 5:50
      {"9:91", "app.mail", "", Bounds(0, 0, 800, 600)},          // no title: never matched by title
  };
  const std::vector<WindowInfo> windows = {
      window(5, 50, "app.mail", "Inbox", Bounds(0, 0, 800, 600)),
      window(5, 51, "app.mail", "", Bounds(0, 0, 800, 600)),
      window(1, 10, "app.notes", "Notes", Bounds(0, 0, 400, 300)),
  };
  // Receives the keys of the windows that were paired. 5:51 must stay out of it: it shares bundle
  // and empty title with the third entry, and an empty title pairs nothing.
  std::set<std::string> claimed;
  const auto moves = restoreFree(monitor, saved, windows, {}, claimed);
  ASSERT_EQ(moves.size(), 2u);
  // Moves come in the order of the saved entries, although the live list names 5:50 first.
  EXPECT_EQ(moves[0].window.key(), "1:10");
  EXPECT_EQ(moves[0].target, Bounds(1500, 100, 400, 300));
  EXPECT_EQ(moves[1].window.key(), "5:50");
  // A window found by title gets the saved place of the old one: 100 + 1440 = 1540.
  EXPECT_EQ(moves[1].target, Bounds(1540, 50, 800, 600));
  EXPECT_EQ(claimed, (std::set<std::string>{"1:10", "5:50"}));
}

TEST_F(FreeWindowTest, WindowWithItsOwnEntryIsNeverTakenByTitleForAnother) {
  // Two windows of one application with one title, both still there.
  const std::vector<FreeWindow> saved = {
      {"1:2", "app.term", "zsh", Bounds(0, 100, 400, 300)},
      {"1:1", "app.term", "zsh", Bounds(500, 100, 400, 300)},
      {"7:7", "app.term", "zsh", Bounds(900, 100, 400, 300)},  // gone; both others have entries of their own
  };
  const std::vector<WindowInfo> windows = {
      window(1, 1, "app.term", "zsh", Bounds(0, 0, 400, 300)),
      window(1, 2, "app.term", "zsh", Bounds(0, 0, 400, 300)),
  };
  std::set<std::string> claimed;
  // The third entry has no live window with its key, and its title fits both windows. Were title
  // matches made without looking at the other entries' keys, it could take 1:1 or 1:2 and send it
  // to x 900 + 1440 = 2340.
  const auto moves = restoreFree(monitor, saved, windows, {}, claimed);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].window.key(), "1:2");
  EXPECT_EQ(moves[0].target.x, 1440);
  EXPECT_EQ(moves[1].window.key(), "1:1");
  EXPECT_EQ(moves[1].target.x, 1940);
}

TEST_F(FreeWindowTest, RestoreClaimsWithoutMovingWindowsInPlaceOrInTiles) {
  const std::vector<FreeWindow> saved = {
      {"1:1", "a", "A", Bounds(100, 100, 400, 300)},
      {"2:2", "b", "B", Bounds(100, 100, 400, 300)},
      {"3:3", "c", "C", Bounds(100, 100, 400, 300)},
  };
  const std::vector<WindowInfo> windows = {
      window(1, 1, "a", "A", Bounds(1541.5, 98.5, 401, 300)),  // within 2 points already
      window(2, 2, "b", "B", Bounds(0, 0, 400, 300)),          // now in a tile
      window(3, 3, "c", "C", Bounds(0, 0, 400, 300)),
  };
  // Entry 1:1 aims at x 100 + 1440 = 1540, and the window is off by 1.5, 1.5 and 1 point, so it is
  // claimed without a move. 2:2 is claimed because its key is in the tiled set. On the laptop the
  // target would be x 100, far from where these windows are, so the empty result there comes from
  // the claims.
  std::set<std::string> claimed = {"3:3"};  // taken by an earlier screen of the same restore
  EXPECT_TRUE(restoreFree(monitor, saved, windows, {"2:2"}, claimed).empty());
  EXPECT_EQ(claimed, (std::set<std::string>{"1:1", "2:2", "3:3"}));

  // The same windows are no longer free for the next screen.
  EXPECT_TRUE(restoreFree(laptop, saved, windows, {}, claimed).empty());
}

TEST_F(FreeWindowTest, RestoredFrameIsFittedIntoTheVisibleArea) {
  const std::vector<FreeWindow> saved = {{"1:1", "a", "A", Bounds(-300, 800, 3000, 400)}};
  const std::vector<WindowInfo> windows = {window(1, 1, "a", "A", Bounds(0, 0, 10, 10))};
  std::set<std::string> claimed;
  // The width shrinks from 3000 to 1440, which leaves x 0 as the one place that fits. The height
  // of 400 is kept, and y moves up from 800 to 900 - 400 = 500.
  const auto moves = restoreFree(laptop, saved, windows, {}, claimed);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].target, Bounds(0, 500, 1440, 400));
}

// A frame that fits keeps its size and is shifted just far enough: 1300 + 400 passes the right
// edge at 1440, so x becomes 1040. A side longer than the area is cut to it and starts at its near
// edge, while the other axis is left as it was.
TEST(FreeWindowFit, MovesAsLittleAsPossible) {
  const Bounds visible(0, 25, 1440, 875);
  struct Row {
    const char* name;
    Bounds frame;
    Bounds fitted;
  };
  const std::vector<Row> rows = {
      {"inside stays", Bounds(100, 100, 400, 300), Bounds(100, 100, 400, 300)},
      {"off the right edge", Bounds(1300, 100, 400, 300), Bounds(1040, 100, 400, 300)},
      {"under the menu bar", Bounds(100, 0, 400, 300), Bounds(100, 25, 400, 300)},
      {"below the bottom", Bounds(100, 800, 400, 300), Bounds(100, 600, 400, 300)},
      {"too wide goes to the left edge", Bounds(200, 100, 2000, 300), Bounds(0, 100, 1440, 300)},
      {"too tall goes to the top", Bounds(100, 300, 400, 2000), Bounds(100, 25, 400, 875)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(_fit(row.frame, visible), row.fitted);
  }
}

// Frames count from the first-listed screen's corner: when that screen comes or goes the numbers of
// every place change, and a remembered frame must follow its own display.
TEST_F(FreeWindowTest, ARememberedFrameLandsWhereItWasOnItsDisplayAfterTheOriginMoved) {
  const Bounds onMonitor(1500, 100, 400, 300);
  const Bounds onLaptop(100, 200, 400, 300);
  const auto at = [](ScreenInfo s, double x, double y) {
    // The visible area must be shifted first, since the distance is taken from the old frame
    // corner that the lines below overwrite.
    s.visible.x += x - s.frame.x;
    s.visible.y += y - s.frame.y;
    s.frame.x = x;
    s.frame.y = y;
    return s;
  };
  // Its uuid is not among the screens the frames are remembered with, so it can't serve as an
  // anchor.
  const ScreenInfo other = screen("N", Bounds(0, 0, 1280, 1024), Bounds(0, 0, 1280, 1024), false);
  struct Case {
    const char* name;
    Bounds remembered;
    std::vector<ScreenInfo> now;
    Bounds expected;
  };
  // The offset from the old anchor is added to the new corner: 1500 - 1440 = 60, and with the
  // monitor at -1920 that gives -1860. With the laptop gone its frame goes by the monitor, 100 -
  // 1440 = -1340, and is pushed to x 0. Without a known anchor the frame stays if it touches a
  // screen; otherwise it is fitted, 1280 - 400 = 880.
  const Case cases[] = {
      {"nothing changed", onMonitor, screens, onMonitor},
      {"the first screen left: the monitor is the origin", onMonitor, {at(monitor, 0, 0)}, Bounds(60, 100, 400, 300)},
      {"a screen came first on the right: the others lie left of the origin", onMonitor,
       {other, at(laptop, -3360, 0), at(monitor, -1920, 0)}, Bounds(-1860, 100, 400, 300)},
      {"its display left, the other moved: onto the nearest visible area", onLaptop, {at(monitor, 0, 0)},
       Bounds(0, 200, 400, 300)},
      {"no display of then is connected: kept, being on a screen", onLaptop, {other}, onLaptop},
      {"no display of then is connected and on none now: onto the nearest", onMonitor, {other},
       Bounds(880, 100, 400, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Anchors are taken from the fixture's screens in each case; only the later arrangement
    // varies.
    const RememberedFrame remembered = RememberedFrame::of(c.remembered, screens);
    EXPECT_EQ(remembered.now(c.now), c.expected);
  }
  EXPECT_EQ(RememberedFrame::of(onMonitor, screens).anchors,
            (std::vector<ScreenAnchor>{{"M", 1440, 0}, {"L", 0, 0}}))
      << "its own screen first";
  EXPECT_EQ(RememberedFrame::of(onMonitor, screens).now({}), onMonitor) << "without screens";
}

TEST(FreeWindowJson, HasFixedMemberOrderAndNeedsAFrame) {
  const FreeWindow remembered{"12:34", "app.notes", "Заметки", Bounds(1, 2, 300, 200)};
  EXPECT_EQ(remembered.toJson().dump(),
            R"({"key":"12:34","bundle":"app.notes","title":"Заметки","frame":{"x":1.0,"y":2.0,"w":300.0,"h":200.0}})");
  const json::Json back = remembered.toJson();
  EXPECT_EQ(FreeWindow::fromJson(json::Reader(back)), remembered);

  // Key, bundle and title may be absent and read as empty text.
  const json::Json sparse = json::Json::parse(R"({"frame":{"x":1,"y":2,"w":3,"h":4}})");
  EXPECT_EQ(FreeWindow::fromJson(json::Reader(sparse)), (FreeWindow{"", "", "", Bounds(1, 2, 3, 4)}));
  // An optional member still has to be of the right type when present: the last row has a complete
  // frame and fails on its numeric key.
  for (const char* bad : {R"({"key":"1:1"})", R"({"frame":[1,2,3,4]})", R"({"frame":{"x":1}})", R"({"key":5,"frame":{"x":1,"y":2,"w":3,"h":4}})"}) {
    SCOPED_TRACE(bad);
    const json::Json value = json::Json::parse(bad);
    EXPECT_THROW(FreeWindow::fromJson(json::Reader(value)), json::DecodeError);
  }
}

}  // namespace
}  // namespace mosaro
