/*
 * Checks how frames sent in quick succession reach the windows during a live phase.
 * mosaro_live_frames and LiveMover::move only store frames; a queue applies the newest one for
 * each window when it runs. mosaro_live_end or finish closes the phase and answers once the stored
 * frames stand. With the simulated main loop as the queue nothing happens until the test runs it,
 * while a test that passes a ThreadQueue has to wait with pumpUntil. During a phase the enhanced
 * interface of the applications being moved is off, and the end restores it.
 */
#include <nlohmann/json.hpp>

#include "Engine/LiveMover.h"
#include "Engine/MosaroInterface.h"
#include "common/Concat.h"
#include "StartedEngine.h"
#include "platform/ThreadQueue.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::sim::AXCall;

// Two windows of one application fill the width, meeting at x 800. The engine is not started here;
// a test that needs that calls startEngine itself.
class LiveMoverTest : public StartedEngineTest {
 protected:
  LiveMoverTest() {
    editor = launch("org.example.Editor", "Editor");
    left = open(editor, Rect::make(0, 30, 800, 600), "left");
    right = open(editor, Rect::make(800, 30, 640, 600), "right");
    loop->runPending();
    // Forgets the calls made while the windows opened, so that the write counts cover only the
    // test's own.
    desktop().clearCalls();
  }

  // Builds one row as mosaro_live_frames reads it: process id, window id, x, y, width, height.
  // to_string writes a double with six decimals, as in 700.000000, which is still a JSON number.
  std::string row(std::uint32_t wid, Rect r) {
    return text::concat("[", std::to_string(editor), ",", std::to_string(wid), ",", std::to_string(r.origin.x), ",",
                        std::to_string(r.origin.y), ",", std::to_string(r.size.width), ",",
                        std::to_string(r.size.height), "]");
  }
  // The frames written to the window, one entry per write of its position or size.
  std::vector<platform::AXValue> writes(std::uint32_t wid) {
    std::vector<platform::AXValue> out;
    for (const AXCall& call : desktop().callsTo(wid)) {
      if (call.kind == AXCall::Kind::write && call.value) out.push_back(*call.value);
    }
    return out;
  }
  int enhancedWrites() {
    int count = 0;
    // Counts over all applications, so one write too many shows whichever application it went to.
    for (const AXCall& call : desktop().calls()) {
      count += call.kind == AXCall::Kind::write && call.name == "AXEnhancedUserInterface";
    }
    return count;
  }
  Rect frameOf(std::uint32_t wid) { return desktop().window(wid)->frame; }

  std::int32_t editor = 0;
  std::uint32_t left = 0, right = 0;
};

TEST_F(LiveMoverTest, EachWindowGetsOnlyTheNewestFrameStoredBeforeTheQueueRuns) {
  const Rect first = Rect::make(0, 30, 700, 600);
  const Rect second = Rect::make(0, 30, 650, 600);
  const Rect third = Rect::make(0, 30, 600, 600);
  // The left window gets three frames before the loop runs, one in this call and two in the next,
  // so the newest has to win both between calls and within a list.
  mosaro_live_frames(text::concat("[", row(left, first), "]").c_str());
  mosaro_live_frames(
      text::concat("[", row(left, second), ",", row(left, third), ",", row(right, Rect::make(600, 30, 840, 600)), "]")
          .c_str());
  loop->runPending();
  EXPECT_EQ(frameOf(left), third);
  EXPECT_EQ(frameOf(right), Rect::make(600, 30, 840, 600));
  // First frame of the phase: position, then size, and nothing of the superseded frames.
  EXPECT_EQ(writes(left), (std::vector<platform::AXValue>{third.origin, third.size}));
}

TEST_F(LiveMoverTest, BadInputMovesNothingAndAnEndStillAnswersOnce) {
  const std::string valid = row(left, Rect::make(0, 30, 500, 600));
  struct Row {
    const char* name;
    std::string json;
    // A std::string can't hold a null pointer, so this flag asks for one.
    bool nullText;
    bool moves;
  };
  const Row rows[] = {
      {"empty list", "[]", false, false},
      {"not JSON", "[[1,2", false, false},
      {"NULL", "", true, false},
      {"an object", "{\"a\":1}", false, false},
      {"a row holding a text spoils the whole", "[" + valid + ",[1,\"2\",3,4,5,6]]", false, false},
      {"a row of five numbers is skipped", "[[1,2,3,4,5]," + valid + "]", false, true},
      {"a row with an id out of range is skipped", "[[1e12,2,3,4,5,6]," + valid + "]", false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Puts the window back to 800 wide, so a row that should move nothing can't pass or fail
    // because of an earlier one.
    desktop().moveByUser(left, Rect::make(0, 30, 800, 600));
    loop->runPending();
    events();
    mosaro_live_frames(r.nullText ? nullptr : r.json.c_str());
    mosaro_live_end();
    loop->runPending();
    EXPECT_EQ(frameOf(left), r.moves ? Rect::make(0, 30, 500, 600) : Rect::make(0, 30, 800, 600));
    EXPECT_EQ(ofType(events(), "liveDone").size(), 1u);
  }
}

TEST_F(LiveMoverTest, LiveDoneComesOnceTheFramesSentBeforeTheEndStand) {
  startEngine();
  events();
  mosaro_live_frames(text::concat("[", row(left, Rect::make(0, 30, 700, 600)), "]").c_str());
  mosaro_live_end();
  EXPECT_TRUE(events().empty()) << "nothing is applied or reported within the calls";
  // Sent after the end but before the queue has run. It is applied with the rest and adds no
  // second liveDone.
  mosaro_live_frames(text::concat("[", row(right, Rect::make(700, 30, 740, 600)), "]").c_str());
  loop->runPending();
  EXPECT_EQ(frameOf(left), Rect::make(0, 30, 700, 600));
  EXPECT_EQ(frameOf(right), Rect::make(700, 30, 740, 600));
  EXPECT_EQ(eventTypes(), std::vector<std::string>{"liveDone"});
}

// On a queue of its own, frames stream in from the caller's thread while the queue applies them.
TEST_F(LiveMoverTest, OnItsOwnThreadTheLastFrameStandsWhenDoneRunsOnTheMainThread) {
  LiveMover mover(*platform, windows(), std::make_unique<platform::ThreadQueue>("test.live"));
  for (int i = 0; i < 200; ++i) {
    // The shared edge goes from 800 down to 601 at i = 199, and the widths add up to 1440 at each
    // step: 601 + 839 at the last.
    mover.move({{editor, left, Rect::make(0, 30, 800 - i, 600)}, {editor, right, Rect::make(800 - i, 30, 640 + i, 600)}});
  }
  bool done = false;
  bool onMain = false;
  // The callback writes plain variables that pumpUntil reads, which is sound because both run on
  // the main thread; onMain checks just that.
  mover.finish([&] {
    done = true;
    onMain = loop->isMainThread();
  });
  ASSERT_TRUE(loop->scheduler().pumpUntil([&] { return done; }, 10s));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(frameOf(left), Rect::make(0, 30, 601, 600));
  EXPECT_EQ(frameOf(right), Rect::make(601, 30, 839, 600));
}

TEST_F(LiveMoverTest, AWindowThatStaysMuchLargerWhileShrinkingIsReported) {
  struct Row {
    const char* name;
    Rect before;
    Rect asked;
    double minWidth;
    std::vector<std::pair<double, double>> reported;
  };
  // The first row asks for 500 and gets 700, so the width is reported, with 0 for the height that
  // came out as asked. In the second the window stays 30 over, too little to report. The third
  // also stays 200 over, but it asks for more than the 400 before it, so it is not shrinking.
  const Row rows[] = {
      {"stays 200 wider", Rect::make(0, 30, 800, 600), Rect::make(0, 30, 500, 600), 700, {{700, 0}}},
      {"stays 30 wider", Rect::make(0, 30, 800, 600), Rect::make(0, 30, 500, 600), 530, {}},
      {"grows", Rect::make(0, 30, 400, 600), Rect::make(0, 30, 500, 600), 700, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SimWindow w;
    w.pid = editor;
    w.frame = Rect::make(0, 30, 900, 600);
    w.minSize = {r.minWidth, 100};
    const std::uint32_t wid = desktop().openWindow(w);
    // A new mover for each row starts a new phase, so the frame sent first is again the unchecked
    // one.
    LiveMover mover(*platform, windows());
    std::vector<std::pair<double, double>> reported;
    mover.onMinimum = [&](std::int32_t pid, double width, double height) {
      EXPECT_EQ(pid, editor);
      reported.emplace_back(width, height);
    };
    mover.move({{editor, wid, r.before}});
    loop->runPending();
    EXPECT_TRUE(reported.empty()) << "the first frame of a phase is never checked";
    mover.move({{editor, wid, r.asked}});
    loop->runPending();
    EXPECT_EQ(reported, r.reported);
  }
}

TEST_F(LiveMoverTest, EnhancedInterfaceIsOffDuringThePhaseAndBackWhenLiveDoneComes) {
  startEngine();
  const std::int32_t plain = launch("org.example.Plain", "Plain");
  const std::uint32_t plainWindow = open(plain, Rect::make(0, 30, 500, 500));
  desktop().setEnhancedUI(editor, true);
  desktop().setEnhancedUI(plain, false);
  loop->runPending();
  desktop().clearCalls();
  events();

  // The second row is written out by hand because row() always uses the editor's process id.
  mosaro_live_frames(text::concat("[", row(left, Rect::make(0, 30, 700, 600)), ",[", std::to_string(plain), ",",
                                  std::to_string(plainWindow), ",0,30,400,400]]")
                         .c_str());
  loop->runPending();
  EXPECT_EQ(desktop().app(editor)->enhancedUI, false);
  mosaro_live_frames(text::concat("[", row(left, Rect::make(0, 30, 650, 600)), "]").c_str());
  loop->runPending();
  // Two batches have been applied by now, but the switch was written only with the first.
  EXPECT_EQ(enhancedWrites(), 1) << "switched off once per phase";
  mosaro_live_end();
  loop->runPending();
  EXPECT_EQ(desktop().app(editor)->enhancedUI, true);
  EXPECT_EQ(desktop().app(plain)->enhancedUI, false);
  EXPECT_EQ(enhancedWrites(), 2) << "the application that had it off is never written";
  EXPECT_EQ(eventTypes(), std::vector<std::string>{"liveDone"});
}

TEST_F(LiveMoverTest, APhaseWithoutAnEndIsEndedAfterFiveSecondsWithoutFrames) {
  desktop().setEnhancedUI(editor, true);
  for (int i = 0; i < 3; ++i) {
    mosaro_live_frames(text::concat("[", row(left, Rect::make(0, 30, 700 - 10 * i, 600)), "]").c_str());
    // Four seconds is short of the limit, but three rounds make twelve, so the phase lasts only if
    // each new frame starts the wait afresh.
    loop->advance(4s);
    EXPECT_EQ(desktop().app(editor)->enhancedUI, false) << "frames keep the phase going";
  }
  // The fifth second since the last frame: four passed in the loop above.
  loop->advance(1s);
  EXPECT_EQ(desktop().app(editor)->enhancedUI, true);
  EXPECT_TRUE(logLines().back().ends_with("live mover: no frames for 5 s without an end, live phase ended"));

  // The next frame starts a new phase, which switches it off again.
  mosaro_live_frames(text::concat("[", row(left, Rect::make(0, 30, 600, 600)), "]").c_str());
  loop->runPending();
  EXPECT_EQ(desktop().app(editor)->enhancedUI, false);
  mosaro_live_end();
  // Ten seconds would be enough for the idle end to come once more if the proper end had left it
  // waiting.
  loop->advance(10s);
  EXPECT_EQ(desktop().app(editor)->enhancedUI, true);
  int ended = 0;
  for (const std::string& line : logLines()) ended += line.ends_with("live phase ended");
  EXPECT_EQ(ended, 1) << "an ended phase is not ended again";
}

TEST_F(LiveMoverTest, DestroyingTheMoverOnItsOwnThreadGivesBackTheInterface) {
  desktop().setEnhancedUI(editor, true);
  {
    // The mover lives in a scope of its own and finish is never called, so its destructor alone
    // has to end the phase.
    LiveMover mover(*platform, windows(), std::make_unique<platform::ThreadQueue>("test.live"));
    mover.move({{editor, left, Rect::make(0, 30, 700, 600)}});
    // The frame is applied on the other thread, so the test waits until it stands before it looks
    // at the interface.
    ASSERT_TRUE(loop->scheduler().pumpUntil([&] { return frameOf(left).size.width == 700; }, 10s));
    EXPECT_EQ(desktop().app(editor)->enhancedUI, false);
  }
  // Checked without running the loop, so the interface must be back by the time the destructor
  // returns.
  EXPECT_EQ(desktop().app(editor)->enhancedUI, true);
}

}  // namespace
}  // namespace mosaro::host::testing
