// When a batch glides and when it jumps, the busy line, the watchdog's deadline, and the pictures taken
// ahead: passes that race, their expiry, rounds of captures and one desktop picture per display.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnimationFixture.h"
#include "Animation/Overlay.h"
#include "Engine/MoveRequests.h"

namespace mosaro::animation::testing {
namespace {

Choreography arrange(std::vector<std::uint32_t> order = {}) { return host::arrangeChoreography(std::move(order), {}); }
Choreography release() { return host::releaseChoreography({}); }

// The rows share one window, which goes back to x = 100 after each, so every row starts from the
// same place. Three rows glide and give the three log lines expected at the end; the two jumping
// rows and the five return moves add none.
TEST_F(AnimatorTest, AChoreographyGlidesEvenWithAnimationOffAndCaptureAccessIsNeeded) {
  struct Row {
    const char* name;
    bool capture;
    bool enabled;
    std::optional<Choreography> choreography;
    bool glides;
  } rows[] = {
      {"animation on", true, true, std::nullopt, true},
      {"animation off, no choreography", true, false, std::nullopt, false},
      {"animation off, arrange", true, false, arrange(), true},
      {"animation off, release", true, false, release(), true},
      {"no capture access", false, true, arrange(), false},
  };
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  for (const Row& row : rows) {
    desktop().setScreenCaptureAllowed(row.capture);
    animator->enabled = row.enabled;
    const auto batch = apply({moveOf(wid, Rect::make(600, 225, 400, 300))}, row.choreography);
    EXPECT_EQ(animator->busy, row.glides) << row.name;
    // A jump calls done inside apply and a glide calls it later, so this flag is the opposite of
    // gliding.
    EXPECT_EQ(batch->doneBeforeReturn, !row.glides) << row.name;
    runFor(2);
    EXPECT_EQ(batch->done, 1) << row.name;
    EXPECT_FALSE(animator->busy) << row.name;
    // Switched off before the return move, which has no choreography and therefore jumps even
    // after the row that had animation on.
    animator->enabled = false;
    apply({moveOf(wid, Rect::make(100, 125, 400, 300))}, std::nullopt);  // back, at once
  }
  EXPECT_EQ(glideLines().size(), 3u) << "one line per glide, none for a jump";
}

TEST_F(AnimatorTest, ABatchDuringAGlideJumpsWithTheBusyLineAndLeavesTheGlideAlone) {
  const std::uint32_t gliding = openWindow(Rect::make(100, 125, 400, 300));
  std::vector<std::uint32_t> others;
  for (int i = 0; i < 3; ++i) others.push_back(openWindow(Rect::make(100 + 50 * i, 500, 200, 150)));
  const auto first = apply({moveOf(gliding, Rect::make(700, 125, 400, 300))}, arrange());
  settle();
  ASSERT_TRUE(animator->busy);
  std::vector<WindowMove> jumps;
  for (std::uint32_t w : others) jumps.push_back(moveOf(w, Rect::make(900, 500, 200, 150)));
  // With no choreography and animation off this batch would jump anyway; the busy line is still
  // expected, because a glide is running.
  const auto second = apply(jumps, std::nullopt);
  EXPECT_TRUE(second->doneBeforeReturn);
  EXPECT_EQ(second->moved, others);
  EXPECT_EQ(glideLines(), std::vector<std::string>{"glide: busy, 3 windows jump instead"});
  EXPECT_FALSE(animator->live.empty()) << "the running glide goes on";
  runFor(2);
  EXPECT_EQ(first->done, 1);
  EXPECT_EQ(second->done, 1);
  EXPECT_FALSE(animator->busy);
}

TEST_F(AnimatorTest, AnEmptyBatchClearsThePreviewOnlyWithAChoreographyAndDropsHeldPictures) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->prepare({wid});
  settle();
  ASSERT_TRUE(animator->prepared);
  // The plain batch goes first, while the clear count is still 0, so the later count of 1 can come
  // only from the batch with a choreography.
  const auto plain = apply({}, std::nullopt);
  EXPECT_TRUE(plain->doneBeforeReturn);
  EXPECT_EQ(overlays.clears, 0);
  EXPECT_FALSE(animator->prepared);
  EXPECT_FALSE(animator->preparing);
  const auto choreographed = apply({}, release());
  EXPECT_TRUE(choreographed->doneBeforeReturn);
  EXPECT_EQ(overlays.clears, 1);
  EXPECT_TRUE(glideLines().empty());
}

TEST_F(AnimatorTest, AJumpDropsHeldPicturesAndAGlideTakesThem) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->prepare({wid});
  settle();
  ASSERT_TRUE(animator->prepared);
  apply({moveOf(wid, Rect::make(600, 225, 400, 300))}, std::nullopt);
  EXPECT_FALSE(animator->prepared) << "animation off: the batch jumped";

  // The jump dropped the first set, so a second pass is needed before the glide can have pictures
  // to take.
  animator->prepare({wid});
  settle();
  ASSERT_TRUE(animator->prepared);
  const auto batch = apply({moveOf(wid, Rect::make(100, 125, 400, 300))}, release());
  // apply returns before the glide has picked the pictures up; that happens in the posted work the
  // next settle runs.
  EXPECT_TRUE(animator->prepared) << "left to the glide";
  settle();
  EXPECT_FALSE(animator->prepared) << "the glide took them";
  runFor(1);
  ASSERT_EQ(glideLines().size(), 1u);
  // With the pictures already held, the glide waits for no capture, so both times are logged as 0.
  EXPECT_NE(glideLines()[0].find("; ms: ready 0, snapshots 0"), std::string::npos) << glideLines()[0];
}

TEST_F(AnimatorTest, TheWatchdogEndsAGlideOneSecondAfterItsPlannedTime) {
  // Ten windows pictured ahead; fresh pictures never come, so the run outlasts its plan.
  std::vector<std::uint32_t> wids;
  std::vector<WindowMove> moves;
  // Windows 120 wide stand 140 apart, the last ending at 20 + 140 x 9 + 120 = 1400, so all ten fit
  // side by side on the 1440-point screen.
  for (int i = 0; i < 10; ++i) wids.push_back(openWindow(Rect::make(20 + 140 * i, 125, 120, 100)));
  animator->prepare(wids);
  settle();
  ASSERT_TRUE(animator->prepared);
  for (int i = 0; i < 10; ++i) moves.push_back(moveOf(wids[static_cast<std::size_t>(i)], Rect::make(20 + 140 * i, 400, 120, 100)));
  // Held only once the pass above has settled: the ten pictures are complete, and just the
  // captures asked for during the glide stay unanswered.
  pictures().holdAnswers(true);
  const double start = now();
  const auto batch = apply(moves, arrange(wids));
  // 0.6 + 0.08 x 10 + 0.5 planned, plus one second.
  runUntil(start + 2.9 - 0.002);
  EXPECT_FALSE(animator->cancelled);
  EXPECT_EQ(animator->live.size(), 1u);
  // Copied out now, because live is empty by the time the overlay's visibility is checked.
  const auto overlay = animator->live.front();
  // The two checks stand 2 ms apart on either side of the deadline, so a watchdog that fires early
  // or late fails one of them.
  runUntil(start + 2.9);
  EXPECT_TRUE(animator->cancelled);
  EXPECT_TRUE(animator->live.empty());
  EXPECT_FALSE(overlay->isVisible()) << "ordered out at once";
  EXPECT_EQ(batch->done, 0) << "done waits for the glide to return";
  runFor(3);
  EXPECT_EQ(batch->done, 1);
  EXPECT_FALSE(animator->busy);
  ASSERT_EQ(glideLines().size(), 1u);
  // A run ended by the deadline is logged with the words "ended by a click". The 10 pictures are
  // those taken ahead, and 0 are fresh since the answers were held.
  EXPECT_NE(glideLines()[0].find("glide (arrange): 10 moves, 10 pictures, 0 fresh, ended by a click; ms: "), std::string::npos)
      << glideLines()[0];
}

// --- Pictures taken ahead

TEST_F(AnimatorTest, PrepareDropsWhatItHeldAndTakesNothingWithoutAListOrAccess) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->prepare({wid});
  settle();
  ASSERT_TRUE(animator->prepared);
  EXPECT_EQ(animator->prepared->images.size(), 1u);
  animator->prepare({});
  EXPECT_FALSE(animator->prepared);
  EXPECT_FALSE(animator->preparing);
  // The first pass asked for content too; clearing the records lets the zero below speak for the
  // call without access alone.
  pictures().clearRecords();
  desktop().setScreenCaptureAllowed(false);
  animator->prepare({wid});
  settle();
  EXPECT_FALSE(animator->prepared);
  EXPECT_EQ(pictures().contentRequests(), 0);
}

TEST_F(AnimatorTest, OnlyTheLatestPassStoresAndAJumpDuringAPassLeavesNothing) {
  const std::uint32_t a = openWindow(Rect::make(100, 125, 400, 300));
  const std::uint32_t b = openWindow(Rect::make(600, 225, 400, 300));
  // Keeps the pass for a in flight when the one for b starts; with instant answers the two might
  // not overlap.
  pictures().setDelay(std::chrono::milliseconds(50));
  animator->prepare({a});
  animator->prepare({b});
  runFor(1);
  ASSERT_TRUE(animator->prepared);
  EXPECT_EQ(animator->prepared->images.size(), 1u);
  EXPECT_TRUE(animator->prepared->images.count(b));

  animator->prepare({a});
  settle();
  ASSERT_TRUE(animator->preparing);
  // The jump moves b while the pass pictures a, so it is the batch itself, not a change to the
  // pictured window, that makes the result void.
  apply({moveOf(b, Rect::make(650, 225, 400, 300))}, std::nullopt);  // jumps: animation is off
  runFor(1);
  EXPECT_FALSE(animator->prepared) << "the pass finished but stored nothing";
}

TEST_F(AnimatorTest, CapturesGoTwoAtATimeAndAFailedWindowStaysInTheDesktopPicture) {
  std::vector<std::uint32_t> wids;
  for (int i = 0; i < 5; ++i) wids.push_back(openWindow(Rect::make(20 + 260 * i, 125, 240, 200)));
  pictures().failWindow(wids[2]);
  pictures().setDelay(std::chrono::milliseconds(100));
  const double start = now();
  animator->prepare(wids);
  // Each answer takes 0.1 s: the content comes at 0.1, the first two windows at 0.2 and the next
  // two at 0.3. Checks 0.05 s after each of these find 2, 4 and 5 requests, so the failing third
  // window does not hold up the fifth.
  runUntil(start + 0.1 + 0.05);  // the content came
  EXPECT_EQ(pictures().windowRequests().size(), 2u);
  runUntil(start + 0.2 + 0.05);
  EXPECT_EQ(pictures().windowRequests().size(), 4u);
  runUntil(start + 0.3 + 0.05);
  EXPECT_EQ(pictures().windowRequests(), wids) << "in list order";
  runFor(1);
  EXPECT_EQ(pictures().mostWindowsInFlight(), 2);
  ASSERT_TRUE(animator->prepared);
  EXPECT_FALSE(animator->prepared->images.count(wids[2]));
  EXPECT_FALSE(animator->prepared->frames.count(wids[2]));
  EXPECT_EQ(animator->prepared->images.size(), 4u);
  EXPECT_EQ(animator->prepared->frames.at(wids[0]), Rect::make(20, 125, 240, 200));
  ASSERT_EQ(pictures().displayRequests().size(), 1u);
  const auto& without = pictures().displayRequests()[0].without;
  EXPECT_EQ(std::count(without.begin(), without.end(), wids[2]), 0) << "the failed window shows in the desktop picture";
  EXPECT_EQ(std::count(without.begin(), without.end(), wids[0]), 1);
  // 240 x 200 points at a scale of 2 make 480 x 400 pixels.
  EXPECT_EQ(animator->prepared->images.at(wids[0]).size(), QSize(480, 400)) << "at the screen's backing scale";
}

TEST_F(AnimatorTest, WindowsOnTwoDisplaysGiveTwoDesktopPicturesOfTheirWholeScreens) {
  platform::sim::SimScreen main;
  main.frame = Rect::make(0, 0, 1440, 900);
  main.menuBar = 25;
  // At a scale of 1 a picture has as many pixels as its region has points, so the sizes below
  // compare directly.
  main.scale = 1;
  platform::sim::SimScreen side;
  // The side screen begins at x = 1440, where the main one ends, so the window at 1600 lies wholly
  // on it.
  side.frame = Rect::make(1440, 0, 1280, 1024);
  side.scale = 1;
  desktop().setScreens({main, side});
  const auto screens = desktop().simScreens();
  const std::uint32_t a = openWindow(Rect::make(100, 125, 400, 300));
  const std::uint32_t b = openWindow(Rect::make(1600, 125, 400, 300));
  animator->prepare({a, b});
  settle();
  ASSERT_TRUE(animator->prepared);
  const auto& backgrounds = animator->prepared->backgrounds;
  ASSERT_EQ(backgrounds.size(), 2u);
  // The menu bar's 25 points are left out of the main region, 900 - 25 = 875; the side screen sets
  // no menu bar and keeps its full 1024.
  EXPECT_EQ(backgrounds.at(screens[0].displayId).region, Rect::make(0, 25, 1440, 875));
  EXPECT_EQ(backgrounds.at(screens[1].displayId).region, Rect::make(1440, 0, 1280, 1024));
  EXPECT_EQ(backgrounds.at(screens[1].displayId).image.size(), QSize(1280, 1024));
}

TEST_F(AnimatorTest, HeldPicturesGoSixtySecondsAfterTheyWereStoredUnlessANewerPassCame) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->prepare({wid});
  settle();
  const double stored = now();
  // Whole seconds are enough here, as runUntil shortens its last step to land on 59.9.
  runUntil(stored + 59.9, 1);
  EXPECT_TRUE(animator->prepared);
  runUntil(stored + 60.1, 0.1);
  EXPECT_FALSE(animator->prepared);
  EXPECT_FALSE(animator->preparing);

  animator->prepare({wid});
  settle();
  const double first = now();
  runUntil(first + 30, 1);
  animator->prepare({wid});
  settle();
  // The first pass would expire at 60 s and the second, stored at 30 s, at 90 s. Checking at 60.5
  // and 90.5 shows that each expiry affects only the pictures of its own pass.
  runUntil(first + 60.5, 1);
  EXPECT_TRUE(animator->prepared) << "the first pass's expiry leaves the newer pictures";
  runUntil(first + 90.5, 1);
  EXPECT_FALSE(animator->prepared);
}

TEST_F(AnimatorTest, ScreenContainingAsksTheSystemsScreens) {
  EXPECT_EQ(WindowAnimator::screenContaining(platform->screens(), Rect::make(5000, 5000, 10, 10))->displayId,
            desktop().simScreens()[0].displayId)
      << "a rectangle on no screen gets the first";
  // With no screens there is no first one to fall back on, so the answer is empty.
  desktop().setScreens({});
  EXPECT_FALSE(WindowAnimator::screenContaining(platform->screens(), Rect::make(0, 0, 10, 10)));
}

}  // namespace
}  // namespace mosaro::animation::testing
