// The frozen picture over a window whose size is probed: when the work runs, where the cover stands,
// when it goes, and that the work runs exactly once however the pictures go.
#include <gtest/gtest.h>

#include <QApplication>

#include "AnimationFixture.h"
#include "Animation/Overlay.h"

namespace mosaro::animation::testing {
namespace {

// Hands a window's frame and a piece of work to covering(), and records in a shared Probe how
// often, when and under how many covers that work ran. The tests then move the fixture's clock and
// compare the probe with the top-level widgets and the recorded picture requests. With animation
// off or capture refused the work runs inside the call. With a screen present it otherwise follows
// when the picture comes or fails, or after one second without an answer.
class CoverTest : public AnimatorTest {
 protected:
  // Covers the window and counts the work's runs; `shownDuringWork` tells whether a cover stood then.
  struct Probe {
    int runs = 0;
    double ranAt = -1;
    bool ranBeforeReturn = false;
    bool returned = false;
    int coversDuringWork = 0;
  };
  std::shared_ptr<Probe> cover(std::uint32_t wid, Rect frame) {
    auto probe = std::make_shared<Probe>();
    // The lambda shares ownership of the probe, because the work can run after this function has
    // returned.
    animator->covering(pid, wid, frame, [this, probe] {
      ++probe->runs;
      probe->ranAt = now();
      // `returned` is set after covering() comes back, so false here means that the work ran
      // inside the call.
      probe->ranBeforeReturn = !probe->returned;
      probe->coversDuringWork = visibleOverlays();
    });
    probe->returned = true;
    return probe;
  }
  static int visibleOverlays() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<Overlay*>(w) && w->isVisible()) ++n;
    return n;
  }
  // Takes the first overlay found, visible or not, so it suits a test in which one cover stands.
  // The pointer is borrowed.
  static Overlay* anyOverlay() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* o = dynamic_cast<Overlay*>(w)) return o;
    return nullptr;
  }
};

TEST_F(CoverTest, WithAnimationOffOrWithoutAccessTheWorkRunsBeforeReturning) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  const auto off = cover(wid, Rect::make(100, 125, 400, 300));
  EXPECT_EQ(off->runs, 1);
  EXPECT_TRUE(off->ranBeforeReturn);
  animator->enabled = true;
  desktop().setScreenCaptureAllowed(false);
  const auto denied = cover(wid, Rect::make(100, 125, 400, 300));
  EXPECT_TRUE(denied->ranBeforeReturn);
  // Lets queued work run before the count is read, so a second run would show.
  settle();
  EXPECT_EQ(denied->runs, 1);
  EXPECT_EQ(pictures().contentRequests(), 0);
}

TEST_F(CoverTest, TheWorkRunsLaterUnderACoverAboveTheWindowThatGoes80MillisecondsAfter) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->enabled = true;
  const auto probe = cover(wid, Rect::make(100, 125, 400, 300));
  EXPECT_EQ(probe->runs, 0) << "returns first";
  settle();
  ASSERT_EQ(probe->runs, 1);
  EXPECT_FALSE(probe->ranBeforeReturn);
  EXPECT_EQ(probe->coversDuringWork, 1);
  Overlay* overlay = anyOverlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(panels().placedAbove(static_cast<std::uint32_t>(overlay->winId())), wid);
  EXPECT_EQ(overlay->level(), 0) << "the probed window's own layer";
  EXPECT_EQ(overlay->origin, (platform::Point{0, 25})) << "the whole screen below the menu bar";
  ASSERT_EQ(pictures().displayRequests().size(), 1u);
  EXPECT_TRUE(pictures().displayRequests()[0].without.empty()) << "the screen as it is, the window included";
  EXPECT_TRUE(animator->live.empty()) << "not one of a glide's overlays";
  // The two looks, 2 ms apart, pin the cover's end to 80 ms after the work rather than after the
  // call.
  runUntil(probe->ranAt + 0.08 - 0.002);
  EXPECT_EQ(visibleOverlays(), 1);
  runUntil(probe->ranAt + 0.08);
  EXPECT_EQ(visibleOverlays(), 0);
  EXPECT_EQ(probe->runs, 1);
}

TEST_F(CoverTest, TheWorkRunsOnceWithoutACoverWhenNoPictureCanBeHad) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->enabled = true;
  struct Row {
    const char* name;
    std::function<void()> script;
    // Seconds from the call to the work: a failure is answered at once, while silence is waited
    // out for one second.
    double ranAfter;
  } rows[] = {
      {"content fails", [this] { pictures().failContent(true); }, 0},
      {"the desktop picture fails", [this] { pictures().failDisplay(desktop().simScreens()[0].displayId); }, 0},
      {"pictures never come", [this] { pictures().holdAnswers(true); }, 1},
  };
  for (const Row& row : rows) {
    row.script();
    const double start = now();
    const auto probe = cover(wid, Rect::make(100, 125, 400, 300));
    runFor(row.ranAfter + 0.2);
    EXPECT_EQ(probe->runs, 1) << row.name;
    EXPECT_NEAR(probe->ranAt - start, row.ranAfter, 0.001) << row.name;
    EXPECT_EQ(probe->coversDuringWork, 0) << row.name;
    // Lets the withheld answers go after the work has already run, to show that they start
    // nothing.
    pictures().answerHeld();
    runFor(1.5);
    EXPECT_EQ(probe->runs, 1) << row.name << ": a late answer does not run it again";
  }
}

TEST_F(CoverTest, AFrameOnNoScreenIsCoveredOnTheFirstAndNoScreensMeanNoCover) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->enabled = true;
  const auto offScreen = cover(wid, Rect::make(5000, 5000, 400, 300));
  settle();
  EXPECT_EQ(offScreen->runs, 1);
  ASSERT_EQ(pictures().displayRequests().size(), 1u);
  EXPECT_EQ(pictures().displayRequests()[0].displayId, desktop().simScreens()[0].displayId);
  // Outlasts the first cover's 80 ms, so that none is left to be counted by the second probe.
  runFor(0.2);

  // With an empty screen list there is no first screen to fall back on, yet the work must still
  // run once.
  desktop().setScreens({});
  const auto none = cover(wid, Rect::make(100, 125, 400, 300));
  settle();
  EXPECT_EQ(none->runs, 1);
  EXPECT_EQ(none->coversDuringWork, 0);
}

}  // namespace
}  // namespace mosaro::animation::testing
