/*
 * Checks how window frames are written through the accessibility interface of a simulated desktop:
 * the order of the writes, the corrections when a window refuses the size asked for, and the
 * reports that follow. Windows are given limits, steps or refusals, a frame is set or measured,
 * and the tests compare the resulting frame, the recorded calls and the two callbacks. The fixture
 * collects what those callbacks deliver in shared lists. Its window helper clears the recorded
 * calls after opening, so that writes() shows what the call under test did.
 */
#include <map>
#include <thread>

#include "HostFixture.h"
#include "common/Concat.h"

namespace mosaro::host::testing {
namespace {

using platform::AXValue;
using platform::Point;
using platform::Size;
using platform::sim::AXCall;

// Turns a recorded call into text such as "AXSize 800x600" or "AXPosition 100,50". Fractions are
// cut off, and a value of another kind leaves the bare name.
std::string describe(const AXCall& call) {
  std::string out = call.name;
  if (call.value) {
    if (auto* s = std::get_if<Size>(&*call.value)) out += text::concat(" ", std::to_string(int(s->width)), "x", std::to_string(int(s->height)));
    if (auto* p = std::get_if<Point>(&*call.value)) out += text::concat(" ", std::to_string(int(p->x)), ",", std::to_string(int(p->y)));
    if (auto* b = std::get_if<bool>(&*call.value)) out += *b ? " true" : " false";
  }
  return out;
}

class WindowFramesTest : public HostTest {
 protected:
  // The callbacks are set before any window opens. The screen is wide enough for the targets used
  // below to fit beside their corrected frames, and its menu bar takes the top 25 points.
  WindowFramesTest() {
    platform::sim::SimScreen wide;
    wide.frame = Rect::make(0, 0, 2560, 1440);
    wide.menuBar = 25;
    desktop().setScreens({wide});
    pid = launch("org.example.Editor", "Editor");
    windows().onPlaced = [this](std::int32_t, std::uint32_t, Rect target, Rect actual, Rect before) {
      placed.push_back({target, actual, before});
      placedOnMain = loop->isMainThread();
    };
    windows().onMinimumSize = [this](std::int32_t, double w, double h) { minimums.push_back({w, h}); };
  }

  // The caller's process id is overwritten with the fixture's. Pending work runs before the calls
  // are cleared, so what the opening set off is not counted either.
  std::uint32_t window(const SimWindow& wanted) {
    SimWindow w = wanted;
    w.pid = pid;
    const std::uint32_t wid = desktop().openWindow(w);
    loop->runPending();
    desktop().clearCalls();
    return wid;
  }

  // Keeps the writes and leaves out reads, in the order they were made. A wid of 0 selects the
  // writes to the application itself.
  std::vector<std::string> writes(std::uint32_t wid) {
    std::vector<std::string> out;
    for (const auto& call : desktop().callsTo(wid)) {
      if (call.kind == AXCall::Kind::write) out.push_back(describe(call));
    }
    return out;
  }

  struct Placement {
    Rect target, actual, before;
  };
  std::int32_t pid = 0;
  std::vector<Placement> placed;
  std::vector<Size> minimums;
  bool placedOnMain = false;
};

// Every correction; the target is (100, 50, 800, 600) unless the row says otherwise.
TEST_F(WindowFramesTest, SetFrameCorrectsTheCommonRefusals) {
  struct Row {
    const char* name;
    SimWindow window;
    Rect expected;
    // Empty when no minimum may be reported; a 0 inside a size marks the direction that was not
    // found to be limited.
    std::optional<Size> minimum;
    Rect target = Rect::make(100, 50, 800, 600);
  };
  const auto wanted = [](auto change) {
    SimWindow w;
    w.frame = Rect::make(0, 30, 1000, 700);
    change(w);
    return w;
  };
  // A window smaller than its target is centred in it: 700 wide in 800 gives x = 100 + (800 - 700)
  // / 2 = 150. A larger one keeps the target's left and top edges. An excess of 20 is not reported
  // as a minimum, while 40 and 100 are.
  const Row rows[] = {
      {"takes the target", wanted([](SimWindow&) {}), Rect::make(100, 50, 800, 600), std::nullopt},
      {"minimum 100 over the width: left edge and top stay", wanted([](SimWindow& w) { w.minSize = {900, 0}; }),
       Rect::make(100, 50, 900, 600), Size{900, 0}},
      {"maximum 100 under the width: centred across", wanted([](SimWindow& w) { w.maxSize = {700, 0}; }),
       Rect::make(150, 50, 700, 600), std::nullopt},
      {"20 wider: left-aligned, not reported", wanted([](SimWindow& w) { w.minSize = {820, 0}; }),
       Rect::make(100, 50, 820, 600), std::nullopt},
      {"taller than asked by 40: top-aligned and reported", wanted([](SimWindow& w) { w.minSize = {0, 640}; }),
       Rect::make(100, 50, 800, 640), Size{0, 640}},
      {"16:9 kept when 4:3 was asked: scaled down and centred", wanted([](SimWindow& w) {
         // Asked for 960x720, the window keeps the width and its 16:9 shape, so its height becomes
         // 960 x 9 / 16 = 540. Centring gives y = 50 + (720 - 540) / 2 = 140.
         w.frame = Rect::make(0, 30, 1920, 1080);
         w.keepsAspect = true;
       }),
       Rect::make(100, 140, 960, 540), std::nullopt, Rect::make(100, 50, 960, 720)},
      {"full screen, held at the screen's size: not reported as a minimum", wanted([](SimWindow& w) {
         // The window stays far larger than the target, which would otherwise look like a minimum
         // of 2560x1440. Being full screen rules that out.
         w.frame = Rect::make(0, 0, 2560, 1440);
         w.refusesSize = true;
         w.fullscreen = true;
       }),
       Rect::make(100, 50, 2560, 1440), std::nullopt},
      {"refuses every size: centred both ways", wanted([](SimWindow& w) {
         // Smaller in both directions: x = 100 + (800 - 500) / 2 = 250 and y = 50 + (600 - 400) /
         // 2 = 150.
         w.frame = Rect::make(0, 30, 500, 400);
         w.refusesSize = true;
       }),
       Rect::make(250, 150, 500, 400), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    placed.clear();
    minimums.clear();
    const std::uint32_t wid = window(row.window);
    ASSERT_TRUE(windows().setFrame(pid, wid, row.target));
    EXPECT_EQ(desktop().window(wid)->frame, row.expected);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].target, row.target);
    EXPECT_EQ(placed[0].actual, row.expected);
    EXPECT_EQ(placed[0].before, row.window.frame);
    EXPECT_TRUE(placedOnMain);
    EXPECT_EQ(minimums.empty(), !row.minimum);
    // The second condition keeps a failed expectation above from turning into a read past the end
    // of an empty list.
    if (row.minimum && !minimums.empty()) {
      EXPECT_EQ(minimums[0], *row.minimum);
    }
  }
}

TEST_F(WindowFramesTest, ABatchWritesEveryTargetBeforeAnyCorrectionAndLeavesWindowsOnTheirWayAlone) {
  SimWindow plain;
  plain.frame = Rect::make(0, 30, 1000, 700);
  SimWindow wide = plain;
  wide.minSize = {900, 0};
  SimWindow late = plain;  // refuses the size, and the answer misses the time-out
  late.refusesSize = true;
  late.answersLate = true;
  const std::uint32_t a = window(plain), b = window(wide), c = window(late);
  const Rect T = Rect::make(100, 50, 800, 600);
  // The last entry names a window that does not exist; it must fail alone, without stopping the
  // others or shifting their outcomes.
  const auto outcomes = windows().setFrames({{pid, a, T}, {pid, b, T}, {pid, c, T}, {pid, 424242, T}});

  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_TRUE(outcomes[0].set && outcomes[0].settled);
  EXPECT_EQ(outcomes[0].frame, T);
  EXPECT_TRUE(outcomes[1].set && outcomes[1].settled);
  EXPECT_EQ(outcomes[1].frame, Rect::make(100, 50, 900, 600));
  EXPECT_TRUE(outcomes[2].set);
  EXPECT_FALSE(outcomes[2].settled);
  // The move was taken and the size was not: the origin is the target's, while 1000x700 is the old
  // size. As the answer was late this counts as not settled, so it is neither centred nor taken
  // for a limit.
  EXPECT_EQ(outcomes[2].frame, Rect::make(100, 50, 1000, 700));
  EXPECT_FALSE(outcomes[3].set) << "no such window";

  // Every window got its target before any window got a correction.
  const std::vector<std::string> targets = {"AXSize 800x600", "AXPosition 100,50", "AXSize 800x600"};
  EXPECT_EQ(writes(a), targets);
  // The fourth write is the correction: the window came out 900 wide, and its position is written
  // once more to hold the left edge at 100.
  EXPECT_EQ(writes(b), (std::vector<std::string>{"AXSize 800x600", "AXPosition 100,50", "AXSize 800x600", "AXPosition 100,50"}));
  EXPECT_EQ(writes(c), targets) << "no correction for a window still on its way";
  // The first three writes to a window are its target, and later ones are corrections. The last
  // target write of the whole batch must come before the first correction. Calls with wid 0 go to
  // the application and are passed over, though they still advance the index.
  std::size_t lastTarget = 0, firstCorrection = SIZE_MAX, index = 0;
  std::map<std::uint32_t, int> seen;
  for (const AXCall& call : desktop().calls()) {
    if (call.kind == AXCall::Kind::write && call.wid != 0) {
      if (++seen[call.wid] <= 3) lastTarget = index;
      else firstCorrection = std::min(firstCorrection, index);
    }
    ++index;
  }
  EXPECT_LT(lastTarget, firstCorrection);

  ASSERT_EQ(placed.size(), 3u) << "each window found is reported, in order";
  EXPECT_EQ(placed[2].actual, Rect::make(100, 50, 1000, 700));
  EXPECT_EQ(minimums, (std::vector<Size>{{900, 0}})) << "a frame still on its way teaches no minimum";
}

TEST_F(WindowFramesTest, AWindowThatTakesTheTargetGetsSizePositionSize) {
  SimWindow w;
  const std::uint32_t wid = window(w);
  ASSERT_TRUE(windows().setFrame(pid, wid, Rect::make(0, 25, 640, 480)));
  EXPECT_EQ(writes(wid), (std::vector<std::string>{"AXSize 640x480", "AXPosition 0,25", "AXSize 640x480"}));
}

// A window still where it was, as one the window manager has not taken in yet reads back: no
// centring, whose position would come with the old size and undo the size the window may still take.
TEST_F(WindowFramesTest, AWindowThatNeitherMovedNorResizedIsNotCentred) {
  SimWindow w;
  w.frame = Rect::make(0, 30, 500, 400);
  w.refusesSize = true;
  w.refusesMove = true;
  const std::uint32_t wid = window(w);
  ASSERT_TRUE(windows().setFrame(pid, wid, Rect::make(100, 50, 800, 600)));
  // Three writes and no fourth. A window that refuses its size but does move is centred, as the
  // last row of the first test shows; here the position did not change either, so the window is
  // left alone.
  EXPECT_EQ(writes(wid), (std::vector<std::string>{"AXSize 800x600", "AXPosition 100,50", "AXSize 800x600"}));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].actual, w.frame);
}

TEST_F(WindowFramesTest, TargetsThatAreNoFrameAreSkippedWithoutATouch) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // In turn: not a number, infinite, a width under one point, a height of zero and a negative
  // width.
  const Rect bad[] = {Rect::make(nan, 0, 500, 500), Rect::make(0, 0, inf, 500), Rect::make(0, 0, 0.5, 500),
                      Rect::make(0, 0, 500, 0), Rect::make(0, 0, -10, 500)};
  SimWindow w;
  const std::uint32_t wid = window(w);
  for (const Rect& target : bad) {
    EXPECT_FALSE(windows().setFrame(pid, wid, target));
  }
  // Not even a read was made, so the target is checked before the window is approached.
  EXPECT_TRUE(desktop().callsTo(wid).empty());
  EXPECT_TRUE(placed.empty());
  EXPECT_FALSE(windows().setFrame(pid, 424242, Rect::make(0, 25, 500, 500)));
}

TEST_F(WindowFramesTest, AFrameThatCannotBeReadBackIsReportedAsTheTarget) {
  SimWindow w;
  w.refusesSize = true;
  const std::uint32_t wid = window(w);
  // The one permitted read goes to the frame before the change. With nothing to compare
  // afterwards, the refused size can neither be corrected nor reported as a minimum.
  desktop().failFrameReads(wid, 1);  // the frame before is read, nothing after
  const Rect T = Rect::make(0, 25, 640, 480);
  ASSERT_TRUE(windows().setFrame(pid, wid, T));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].actual, T);
  EXPECT_TRUE(minimums.empty());
}

TEST_F(WindowFramesTest, TheEnhancedInterfaceIsOffWhileWritingAndOnAgainAfter) {
  SimWindow w;
  const std::uint32_t wid = window(w);
  desktop().setEnhancedUI(pid, true);
  ASSERT_TRUE(windows().setFrame(pid, wid, Rect::make(0, 25, 640, 480)));
  // The flag belongs to the application, so these writes are found under wid 0. It is written back
  // to true because it was on before; the second half shows that an application with it off is not
  // written to at all.
  std::vector<std::string> app = writes(0);
  EXPECT_EQ(app, (std::vector<std::string>{"AXEnhancedUserInterface false", "AXEnhancedUserInterface true"}));
  EXPECT_EQ(desktop().app(pid)->enhancedUI, true);

  desktop().setEnhancedUI(pid, false);
  desktop().clearCalls();
  ASSERT_TRUE(windows().setFrame(pid, wid, Rect::make(0, 25, 600, 480)));
  EXPECT_TRUE(writes(0).empty());
}

TEST_F(WindowFramesTest, OffTheMainThreadTheCallbacksArePostedToIt) {
  SimWindow w;
  w.minSize = {900, 0};
  const std::uint32_t wid = window(w);
  std::thread library([&] { EXPECT_TRUE(windows().setFrame(pid, wid, Rect::make(0, 25, 640, 480))); });
  library.join();
  // The library thread has finished, yet nothing has been delivered: the reports wait in the main
  // loop until it runs.
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(minimums.empty());
  loop->runPending();
  EXPECT_EQ(placed.size(), 1u);
  EXPECT_EQ(minimums.size(), 1u);
  EXPECT_TRUE(placedOnMain);
}

TEST_F(WindowFramesTest, MeasuringFindsTheSmallestSizeTheGrowthAndTheLargestThenRestores) {
  struct Row {
    const char* name;
    SimWindow window;
    bool grow;
    Size smallest;
    // How much the window really grew, beyond its smallest size, when asked for 20 and then 27
    // points more. A window without steps gives back just those numbers.
    std::vector<Size> growth;
    // A 0 means no limit was found in that direction, either because growing was not asked for or
    // because the area ended first.
    Size largest;
  };
  const auto wanted = [](auto change) {
    SimWindow w;
    w.frame = Rect::make(300, 200, 1000, 700);
    change(w);
    return w;
  };
  const Row rows[] = {
      {"no grow", wanted([](SimWindow& w) { w.minSize = {300, 200}; }), false, {300, 200}, {{20, 20}, {27, 27}}, {0, 0}},
      {"grows to the whole area", wanted([](SimWindow& w) { w.minSize = {300, 200}; }), true, {300, 200},
       {{20, 20}, {27, 27}}, {0, 0}},
      {"limited to 800 wide", wanted([](SimWindow& w) {
         // The window starts at 700 wide, under its limit of 800, so the frame to be restored is
         // one it can take. With no minimum of its own, the smallest size comes out as 40x40.
         w.maxSize = {800, 0};
         w.frame.size.width = 700;
       }),
       true, {40, 40},
       {{20, 20}, {27, 27}}, {800, 0}},
      {"grows in steps", wanted([](SimWindow& w) {
         // Widths run 10, 16, 22 and so on, heights 17, 30, 43. The smallest is 40x30, as 10 + 5 x
         // 6 = 40 and 17 + 13 = 30. Asking for 20 more, 60x50, gives 58x43, a growth of 18x13;
         // asking for 27 more, 67x57, gives 64x56, a growth of 24x26. The height 693 = 17 + 52 x
         // 13 lies on a step, so it can be restored exactly.
         w.minSize = {10, 17};
         w.sizeStep = {6, 13};
         w.frame.size.height = 693;
       }),
       false, {40, 30}, {{18, 13}, {24, 26}}, {0, 0}},
      // 17 + 67 x 13 = 888 of 900 points high: the next step would not fit, which is no limit of the window's.
      {"grows in steps over the whole area", wanted([](SimWindow& w) {
         w.minSize = {10, 17};
         w.sizeStep = {6, 13};
         w.frame.size.height = 693;
       }),
       true, {40, 30}, {{18, 13}, {24, 26}}, {0, 0}},
      {"grows in steps up to a limit", wanted([](SimWindow& w) {
         w.minSize = {10, 17};
         w.sizeStep = {6, 13};
         // The largest width is the last step under the limit: 10 + 131 x 6 = 796, since the next
         // would be 802.
         w.maxSize = {800, 0};
         w.frame.size = {700, 693};
       }),
       true, {40, 30}, {{18, 13}, {24, 26}}, {796, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t wid = window(row.window);
    const auto probe = windows().measureSize(pid, wid, row.grow);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->smallest, row.smallest);
    EXPECT_EQ(probe->growth, row.growth);
    EXPECT_EQ(probe->largest, row.largest);
    // Measuring resizes the window, so the frame it had before must be back when the call returns.
    EXPECT_EQ(desktop().window(wid)->frame, row.window.frame);
  }
}

TEST_F(WindowFramesTest, MeasuringAWindowWhoseFrameGoesUnreadableGivesNothingButRestoresIt) {
  SimWindow w;
  w.frame = Rect::make(300, 200, 1000, 700);
  const std::uint32_t wid = window(w);
  desktop().setEnhancedUI(pid, true);
  // The read of the original frame succeeds and the following ones fail. That first frame is what
  // the window is put back to, and the enhanced interface must be on again on this failing path
  // too.
  desktop().failFrameReads(wid, 1);
  EXPECT_FALSE(windows().measureSize(pid, wid, true));
  EXPECT_EQ(desktop().window(wid)->frame, w.frame);
  EXPECT_EQ(desktop().app(pid)->enhancedUI, true);
  EXPECT_FALSE(windows().measureSize(pid, 424242, false));
}

TEST_F(WindowFramesTest, StepWritesOnlyWhatChangedInTheOrderThatSuitsTheChange) {
  struct Row {
    const char* name;
    std::optional<Rect> from;
    Rect to;
    std::vector<std::string> writes;
  };
  // Shrinking from the left writes the size first: moving to x 100 while still 500 wide would push
  // the right edge from 500 to 600. Growing to the left moves first for the same reason, as 500
  // wide at x 100 would also reach 600. Without a previous frame both values are written.
  const Row rows[] = {
      {"first step", std::nullopt, Rect::make(10, 30, 400, 300), {"AXPosition 10,30", "AXSize 400x300"}},
      {"shrinking from the left", Rect::make(0, 0, 500, 500), Rect::make(100, 0, 400, 500),
       {"AXSize 400x500", "AXPosition 100,0"}},
      {"growing only", Rect::make(0, 0, 500, 500), Rect::make(0, 0, 600, 500), {"AXSize 600x500"}},
      {"growing to the left", Rect::make(100, 0, 400, 500), Rect::make(0, 0, 500, 500),
       {"AXPosition 0,0", "AXSize 500x500"}},
      {"no change", Rect::make(0, 0, 500, 500), Rect::make(0, 0, 500, 500), {}},
  };
  SimWindow w;
  const std::uint32_t wid = window(w);
  const auto element = windows().window(pid, wid);
  ASSERT_TRUE(element);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desktop().clearCalls();
    // What to write is decided from the two frames passed in, not from where the window stands:
    // the rows share one window, whose real frame does not match each row's starting frame.
    windows().step(*element, row.from, row.to);
    EXPECT_EQ(writes(wid), row.writes);
  }
}

}  // namespace
}  // namespace mosaro::host::testing
