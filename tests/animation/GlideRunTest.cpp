// Whole glides on the simulated desktop, read from the layers' animations and the log line rather than
// from pixels: when each picture starts and lands, the outlines' fade, fresh pictures that come late or
// never, the end with or without a fade, clicks, held pictures, hidden and cross-screen windows, the panels
// left uncovered, and the main window's hole.
#include <gtest/gtest.h>

#include <map>

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include "AnimationFixture.h"
#include "Animation/Overlay.h"
#include "Engine/MosaroInterface.h"
#include "Engine/MoveRequests.h"

namespace mosaro::animation::testing {
namespace {

// The order sets the stagger: listed windows start one after another, and windows missing from it
// follow after the last. The outlines are global rectangles drawn under the glide.
Choreography arrange(std::vector<std::uint32_t> order, std::vector<Rect> outlines = {}) {
  return host::arrangeChoreography(std::move(order), std::move(outlines));
}
Choreography release(std::vector<Rect> outlines = {}) { return host::releaseChoreography(std::move(outlines)); }

// Sends whole batches through the animator and inspects the live overlays while the clock is moved
// to chosen moments. A slide begins 0.03 s after it is scheduled, and the glide ends 0.18 s after
// the last landing, so most expected times are sums of these two with the travel and the stagger.
class GlideRunTest : public AnimatorTest {
 protected:
  // The overlays of the running glide, kept alive for the test.
  std::vector<std::shared_ptr<Overlay>> overlaysNow() const { return animator->live; }
  // Picture layers of the glides on an overlay: the sublayers with a clip inside, back to front.
  static std::vector<std::shared_ptr<layers::Layer>> holders(Overlay& overlay) {
    // The outline layer also has sublayers and is left out by identity. Flat pictures such as the
    // desktop's have none and drop out by that.
    std::vector<std::shared_ptr<layers::Layer>> out;
    for (const auto& layer : overlay.canvas().sublayers())
      if (!layer->sublayers().empty() && layer != overlay.outlines()) out.push_back(layer);
    return out;
  }
  // The holder whose slide starts at the old frame `from` (global points).
  static std::shared_ptr<layers::Layer> holderFrom(Overlay& overlay, Rect from) {
    // Animations hold canvas points, so the overlay's origin is taken off the global frame first.
    const QPointF start(from.minX() - overlay.origin.x, from.minY() - overlay.origin.y);
    for (const auto& h : holders(overlay)) {
      // The model already holds the target position, so the animation's start value is what still
      // tells which window this was.
      const auto a = animationOf(*h, "position");
      if (a && a->from == layers::Value(start)) return h;
    }
    return nullptr;
  }
  static double beginOf(const layers::Layer& layer, const std::string& key) {
    const auto a = animationOf(layer, key);
    // -1 stands for a missing animation or begin time; the simulated clock gives no such begin, so
    // a comparison with it fails plainly.
    return a && a->beginTime ? *a->beginTime : -1;
  }
};

TEST_F(GlideRunTest, OneMoveWithoutChoreographySlidesZoomedForAQuarterSecondThenLeavesWithoutFade) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  animator->enabled = true;
  const double start = now();
  const auto batch = apply({moveOf(wid, Rect::make(700, 225, 500, 400))}, std::nullopt);
  settle();
  const auto live = overlaysNow();
  ASSERT_EQ(live.size(), 1u);
  Overlay& overlay = *live[0];
  EXPECT_EQ(overlay.level(), 100);
  EXPECT_TRUE(overlay.isVisible());
  // The frames reach from 100 to 1200 across and from 125 to 625 down, hence 1100 x 500.
  EXPECT_EQ(overlay.origin, (platform::Point{100, 125})) << "the union of the frames";
  EXPECT_EQ(overlay.size(), QSize(1100, 500));
  EXPECT_FALSE(animator->clickMonitor) << "no choreography, no click monitor";
  EXPECT_EQ(overlays.clears, 0);
  EXPECT_TRUE(overlays.fades.empty());
  EXPECT_EQ(batch->movedAt, std::vector<double>{start}) << "the window moves as the slide is scheduled";
  EXPECT_EQ(desktop().window(wid)->frame, Rect::make(700, 225, 500, 400));

  const auto all = holders(overlay);
  ASSERT_EQ(all.size(), 1u);
  const auto position = animationOf(*all[0], "position");
  ASSERT_TRUE(position);
  // The slide starts 0.03 s after the window itself has moved, so the real move happens beneath
  // the picture.
  EXPECT_DOUBLE_EQ(*position->beginTime, start + 0.03);
  EXPECT_DOUBLE_EQ(position->duration, 0.28);
  EXPECT_EQ(position->timing, (layers::TimingFunction{0.2, 0.9, 0.25, 1.0}));
  EXPECT_FALSE(animationOf(*all[0], "shadowOpacity")) << "no lift";
  // Goes from the holder through its clip to the old picture.
  const auto picture = all[0]->sublayers()[0]->sublayers()[0];
  // The ratios are 500 / 400 = 1.25 and 400 / 300 = 1.33. The larger one wins, so the width
  // becomes 533.33 and overhangs.
  EXPECT_EQ(picture->model().bounds.size(), QSizeF(533.3333333333334, 400)) << "zoomed to cover 500 x 400";

  // The end is 0.03 + 0.28 + 0.18 = 0.49 s after the start. The looks on both sides of it show
  // that neither the overlay nor `done` goes early.
  runUntil(start + 0.49 - 0.002);
  EXPECT_EQ(animator->live.size(), 1u);
  EXPECT_EQ(batch->done, 0);
  runUntil(start + 0.49);
  EXPECT_TRUE(animator->live.empty());
  EXPECT_FALSE(overlay.isVisible()) << "every picture fresh: no fade";
  EXPECT_EQ(batch->done, 1);
  EXPECT_FALSE(animator->busy);
  EXPECT_EQ(glideLines(),
            std::vector<std::string>{"glide: 1 moves, 1 pictures, 1 fresh; ms: content 0, snapshots 0, moves 0, fresh 140, end 490"});
}

TEST_F(GlideRunTest, ArrangeStaggersByOrderLiftsFadesOutlinesAndFreshensEachLanding) {
  const std::uint32_t w7 = openWindow(Rect::make(40, 125, 300, 200));
  const std::uint32_t w3 = openWindow(Rect::make(400, 125, 300, 200));
  const std::uint32_t w9 = openWindow(Rect::make(760, 125, 300, 200));
  // Encloses the three targets: x from 40 to 1060 and y from 500 to 800.
  const Rect outline = Rect::make(40, 500, 1020, 300);
  const double start = now();
  const auto batch = apply({moveOf(w7, Rect::make(40, 500, 300, 300)), moveOf(w3, Rect::make(400, 500, 300, 300)),
                            moveOf(w9, Rect::make(760, 500, 300, 300))},
                           arrange({w7, w3}, {outline}));
  settle();
  const auto live = overlaysNow();
  ASSERT_EQ(live.size(), 1u);
  Overlay& overlay = *live[0];
  EXPECT_TRUE(animator->clickMonitor);
  EXPECT_EQ(overlays.clears, 1) << "the preview goes as the overlays come";
  // Time zero of the staggered slides, from which the landings below are counted.
  const double base = start + 0.03;
  // Found by old frame, because the layers are stacked by depth and not by the order of the moves.
  const auto h7 = holderFrom(overlay, Rect::make(40, 125, 300, 200));
  const auto h3 = holderFrom(overlay, Rect::make(400, 125, 300, 200));
  const auto h9 = holderFrom(overlay, Rect::make(760, 125, 300, 200));
  ASSERT_TRUE(h7 && h3 && h9);
  EXPECT_DOUBLE_EQ(beginOf(*h7, "position"), base);
  EXPECT_DOUBLE_EQ(beginOf(*h3, "position"), base + 0.08);
  EXPECT_DOUBLE_EQ(beginOf(*h9, "position"), base + 0.16) << "not in the order: after every listed window";
  const auto position = animationOf(*h7, "position");
  EXPECT_DOUBLE_EQ(position->duration, 0.6);
  EXPECT_EQ(position->timing, host::Choreography::curve());
  EXPECT_TRUE(animationOf(*h7, "shadowOpacity")) << "arrange lifts";

  // The outlines fade together, as the one layer that holds them.
  const auto outlineLayer = overlay.outlines();
  ASSERT_TRUE(outlineLayer);
  ASSERT_EQ(outlineLayer->sublayers().size(), 1u);
  EXPECT_TRUE(outlineLayer->sublayers()[0]->isShape());
  const auto fade = animationOf(*outlineLayer, "opacity");
  ASSERT_TRUE(fade);
  // The window that starts last lands 0.16 s after the first, two steps of 0.08 s.
  const double firstLanding = base + 0.6, lastLanding = base + 0.16 + 0.6;
  // The fade starts 0.1 s before the first landing. The spread of 0.16 with the two margins makes
  // 0.41 s, which the cap cuts to 0.35.
  EXPECT_DOUBLE_EQ(*fade->beginTime, firstLanding - 0.1);
  EXPECT_DOUBLE_EQ(fade->duration, 0.35) << "min(0.16 + 0.15 + 0.1, 0.35)";
  EXPECT_EQ(fade->fillMode, layers::FillMode::backwards);

  // Sorted by landing, since the clock runs forwards only. Each fresh picture is timed to its own
  // window's landing and not to the end of the batch.
  for (const auto& [holder, landing] : {std::pair{h7, firstLanding}, std::pair{h3, firstLanding + 0.08},
                                        std::pair{h9, lastLanding}}) {
    // One millisecond into the fade that ends at the landing; by then the fresh picture must have
    // been added to the clip.
    runUntil(landing - 0.3 + 0.001);
    const auto& clip = holder->sublayers()[0];
    ASSERT_EQ(clip->sublayers().size(), 2u) << "the fresh picture came";
    const auto in = animationOf(*clip->sublayers()[1], "opacity");
    ASSERT_TRUE(in);
    EXPECT_NEAR(*in->beginTime, landing - 0.3, 1e-9);
    EXPECT_NEAR(in->duration, 0.3, 1e-9);
  }
  // The last landing decides the end, so the windows that landed earlier stay covered by their
  // pictures until then.
  runUntil(lastLanding + 0.18 - 0.002);
  EXPECT_EQ(animator->live.size(), 1u);
  runUntil(lastLanding + 0.18);
  EXPECT_TRUE(animator->live.empty());
  EXPECT_EQ(batch->done, 1);
  EXPECT_EQ(overlays.clears, 2) << "and once more when the glide is over";
  ASSERT_EQ(glideLines().size(), 1u);
  // The last window explains both times in ms. It lands at 30 + 160 + 600 = 790. Its fade begins
  // 300 earlier and its picture is asked for 50 before that, at 440; the end is 790 + 180 = 970.
  EXPECT_TRUE(glideLines()[0].starts_with("glide (arrange): 3 moves, 3 pictures, 3 fresh; ms: content 0, snapshots 0, "
                                          "moves 0, fresh 440, end 970"))
      << glideLines()[0];
}

TEST_F(GlideRunTest, ReleaseFadesThePreviewOverItsTravel) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  apply({moveOf(wid, Rect::make(600, 125, 400, 300))}, release());
  settle();
  // The fade lasts as long as the release's travel. An arrange clears the preview at the start
  // instead, so here the count of clears stays 0 until the glide is over.
  EXPECT_EQ(overlays.fades, std::vector<double>{0.28});
  EXPECT_EQ(overlays.clears, 0);
  // Checked while the glide runs, so that the 0 at the end means released and not never held.
  EXPECT_GT(pictures().bytesHeld(), 0u);
  runFor(1);
  EXPECT_EQ(overlays.clears, 1);
  EXPECT_EQ(pictures().bytesHeld(), 0u) << "every picture released once the glide returned";
  ASSERT_EQ(glideLines().size(), 1u);
  EXPECT_TRUE(glideLines()[0].starts_with("glide (release): 1 moves, 1 pictures, 1 fresh;")) << glideLines()[0];
}

TEST_F(GlideRunTest, ALateFreshPictureFadesInAtOnceForAtLeastAnEighthOfASecond) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  // Applies to the pictures taken before the glide as well as to the fresh one, so the slide
  // itself starts late too.
  pictures().setDelay(std::chrono::milliseconds(100));
  apply({moveOf(wid, Rect::make(600, 125, 400, 300))}, release());
  runFor(0.35);  // content, pictures and the desktop came
  const auto live = overlaysNow();
  ASSERT_EQ(live.size(), 1u);
  const auto holder = holders(*live[0]).at(0);
  // Read from the animation rather than reckoned from the call, because the delayed answers move
  // the start.
  const double base = beginOf(*holder, "position"), landing = base + 0.28;
  // Asked 0.05 s before the fade is due (base + 0.09); content and picture take 0.1 s each.
  runUntil(base + 0.29);
  // Asked at base + 0.09 and answered 0.2 s later, the picture arrives at base + 0.29, 0.01 s
  // after the landing.
  const auto& clip = holder->sublayers()[0];
  ASSERT_EQ(clip->sublayers().size(), 2u);
  const auto in = animationOf(*clip->sublayers()[1], "opacity");
  ASSERT_TRUE(in);
  EXPECT_NEAR(*in->beginTime, base + 0.29, 1e-6) << "at once";
  // No time is left before the landing, so the shortest fade applies. It ends at base + 0.41,
  // still ahead of the glide's end at base + 0.46.
  EXPECT_NEAR(in->duration, 0.12, 1e-9);
  EXPECT_GT(*in->beginTime + in->duration, landing);
  runUntil(base + 0.46 - 0.002);
  EXPECT_EQ(animator->live.size(), 1u) << "the end waits 0.18 s after the landing";
  runUntil(base + 0.46);
  EXPECT_TRUE(animator->live.empty());
}

TEST_F(GlideRunTest, AMissingFreshPictureMakesAllOverlaysFadeOut) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  // The old pictures are taken ahead, so the failure set afterwards hits the fresh one and the
  // glide itself can still be built.
  animator->prepare({wid});
  settle();
  pictures().failWindow(wid);
  const double start = now();
  const auto batch = apply({moveOf(wid, Rect::make(600, 125, 400, 300))}, release());
  settle();
  // The shared pointer keeps the overlay alive after the animator has dropped it, so its
  // visibility can still be asked.
  const auto overlay = overlaysNow().at(0);
  const double end = start + 0.03 + 0.28 + 0.18;
  // Halfway through the 0.12 s fade, hence an alpha of about one half. The overlays fade here
  // because no fresh picture matches what will be uncovered.
  runUntil(end + 0.06);
  EXPECT_TRUE(overlay->isVisible()) << "fading";
  EXPECT_NEAR(overlay->shownAlpha(), 0.5, 0.05);
  // The batch is not reported done until the fade is over, at end + 0.12.
  EXPECT_EQ(batch->done, 0);
  runUntil(end + 0.12);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(batch->done, 1);
  ASSERT_EQ(glideLines().size(), 1u);
  // "ready" takes the place of "content" in the line when the pictures were prepared ahead.
  EXPECT_TRUE(glideLines()[0].starts_with("glide (release): 1 moves, 1 pictures, 0 fresh; ms: ready 0,")) << glideLines()[0];
}

TEST_F(GlideRunTest, AClickOnAnotherProgramEndsTheGlideButNotOneOnOurOwnWindow) {
  const std::uint32_t a = openWindow(Rect::make(100, 125, 400, 300));
  const std::uint32_t b = openWindow(Rect::make(600, 125, 400, 300));
  const auto batch = apply({moveOf(a, Rect::make(100, 500, 400, 300)), moveOf(b, Rect::make(600, 500, 400, 300))},
                           arrange({a, b}));
  settle();
  const auto overlay = overlaysNow().at(0);
  // The slides take 0.6 s, so both clicks fall into the middle of the glide.
  runFor(0.1);

  // A window of ours that takes the mouse, under the pointer: its click is not another program's.
  QWidget own;
  own.setGeometry(1200, 700, 100, 100);
  own.show();
  // The point lies inside the widget, which spans 1200 to 1300 across and 700 to 800 down.
  desktop().pressLeft({1250, 750});
  desktop().releaseLeft();
  settle();
  EXPECT_FALSE(animator->cancelled);
  EXPECT_TRUE(overlay->isVisible());
  own.hide();

  desktop().pressLeft({300, 300});
  settle();
  EXPECT_TRUE(animator->cancelled);
  EXPECT_TRUE(animator->live.empty());
  EXPECT_FALSE(overlay->isVisible()) << "gone at once";
  EXPECT_FALSE(animator->clickMonitor);
  // The windows moved when the slides were scheduled, so ending the glide early takes away
  // pictures and has nothing to put in place.
  EXPECT_EQ(desktop().window(a)->frame, Rect::make(100, 500, 400, 300)) << "already at the targets";
  EXPECT_EQ(desktop().window(b)->frame, Rect::make(600, 500, 400, 300));
  // Runs past the time at which the glide would have ended by itself, to show that its later steps
  // do not report a second `done`.
  runFor(1);
  EXPECT_EQ(batch->done, 1);
  EXPECT_FALSE(animator->busy);
  ASSERT_EQ(glideLines().size(), 1u);
  // No picture is fresh: the first would be asked for 0.28 s after the start, and the click came
  // well before that.
  EXPECT_TRUE(glideLines()[0].starts_with("glide (arrange): 2 moves, 2 pictures, 0 fresh, ended by a click; ms: "))
      << glideLines()[0];
}

TEST_F(GlideRunTest, HeldPicturesAreUsedWhileYoungerThanAMinute) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  // Overlaps by 200 x 125 of 400 x 300 points, about 21 %. That is below half, so the moving
  // window still gets its picture.
  const std::uint32_t still = openWindow(Rect::make(300, 300, 400, 300));  // in front, hides a fifth of it
  struct Row {
    const char* name;
    // One second on either side of the 60 s limit.
    double age;
    const char* marks;
  } rows[] = {
      {"59 s old", 59, "; ms: ready 0, snapshots 0,"},
      {"61 s old", 61, "; ms: content 0, snapshots 0,"},
  };
  Rect at = Rect::make(100, 125, 400, 300);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    animator->prepare({wid, still});
    settle();
    runFor(row.age, 1);
    // Drops the requests made by prepare(), so that those seen below belong to building the glide.
    pictures().clearRecords();
    // Switches between two heights, so the window has somewhere to go in each row.
    at.origin.y = at.origin.y == 125 ? 450 : 125;
    apply({moveOf(wid, at)}, release());
    settle();
    if (row.age < 60) {
      EXPECT_TRUE(pictures().windowRequests().empty()) << row.name << ": nothing captured to build";
      const auto overlay = overlaysNow().at(0);
      // The still window pictured ahead is put back over the held desktop, below the glide.
      int pictureLayers = 0;
      // Glide pictures sit inside a holder, so a top layer with contents and no sublayers is a
      // still one.
      for (const auto& layer : overlay->canvas().sublayers())
        if (layer->sublayers().empty() && !layer->model().contents.isNull()) ++pictureLayers;
      EXPECT_EQ(pictureLayers, 2) << row.name << ": the desktop and the still window";
    } else {
      // Pictures past the limit are not used, and the moving window is captured anew. The still
      // one is not asked for separately this time.
      EXPECT_EQ(pictures().windowRequests(), std::vector<std::uint32_t>{wid}) << row.name;
    }
    // Finishes this glide, since its log line is written at the end and the next row needs an idle
    // animator.
    runFor(1);
    ASSERT_FALSE(glideLines().empty());
    EXPECT_NE(glideLines().back().find(row.marks), std::string::npos) << row.name << ": " << glideLines().back();
  }
}

TEST_F(GlideRunTest, HiddenAndCrossScreenWindowsMoveWithoutPictures) {
  platform::sim::SimScreen main;
  main.frame = Rect::make(0, 0, 1440, 900);
  main.menuBar = 25;
  platform::sim::SimScreen side;
  side.frame = Rect::make(1440, 0, 1440, 900);
  // The screens are set before the windows are opened and the batch is sent, so the glide sees
  // both.
  desktop().setScreens({main, side});
  const std::uint32_t hidden = openWindow(Rect::make(100, 125, 400, 300));
  openWindow(Rect::make(150, 125, 400, 300));  // in front, hides 87 % of it
  // Starts on the main screen and goes to x 1600, past the border at 1440.
  const std::uint32_t crossing = openWindow(Rect::make(700, 500, 300, 200));
  const std::uint32_t plain = openWindow(Rect::make(1100, 125, 300, 200));
  const auto batch = apply({moveOf(hidden, Rect::make(100, 500, 400, 300)), moveOf(crossing, Rect::make(1600, 500, 300, 200)),
                            moveOf(plain, Rect::make(1100, 500, 300, 200))},
                           release());
  settle();
  EXPECT_EQ(batch->moved, (std::vector<std::uint32_t>{hidden, crossing, plain})) << "all move, in list order";
  ASSERT_EQ(overlaysNow().size(), 1u);
  // One holder, for the plain window; the other two are moved under the overlay or outside it
  // without a picture.
  EXPECT_EQ(holders(*overlaysNow()[0]).size(), 1u);
  runFor(1);
  ASSERT_EQ(glideLines().size(), 1u);
  EXPECT_TRUE(glideLines()[0].starts_with("glide (release): 3 moves, 1 pictures, 1 fresh;")) << glideLines()[0];
}

TEST_F(GlideRunTest, OutlinesWidenTheirScreensOverlayAndAreNotShownWhereNothingGlides) {
  platform::sim::SimScreen main;
  main.frame = Rect::make(0, 0, 1440, 900);
  main.menuBar = 25;
  platform::sim::SimScreen side;
  side.frame = Rect::make(1440, 0, 1440, 900);
  desktop().setScreens({main, side});
  const std::uint32_t wid = openWindow(Rect::make(300, 300, 200, 200));
  // The first outline widens the overlay on the left and at the top, to x 100 and y 10; the menu
  // bar cuts that to 25. The window's target gives the right edge at 700 and the outline the lower
  // one at 710, hence 600 x 685. The second outline lies on the other screen.
  apply({moveOf(wid, Rect::make(500, 300, 200, 200))},
        release({Rect::make(100, 10, 300, 700), Rect::make(1600, 100, 300, 300)}));
  settle();
  ASSERT_EQ(overlaysNow().size(), 1u) << "no overlay on the screen where nothing glides";
  Overlay& overlay = *overlaysNow()[0];
  EXPECT_EQ(overlay.origin, (platform::Point{100, 25})) << "the outline, cut at the menu bar";
  EXPECT_EQ(overlay.size(), QSize(600, 685));
  ASSERT_TRUE(overlay.outlines());
  EXPECT_EQ(overlay.outlines()->sublayers().size(), 1u);
  runFor(1);
}

TEST_F(GlideRunTest, EachScreensOverlayLeavesThePanelsEdgesUncovered) {
  platform::sim::SimScreen main;
  main.frame = Rect::make(0, 0, 1440, 900);
  main.menuBar = 25;
  // The panel takes x 0 to 48 of this screen; the one below takes y 860 to 900 of the second.
  main.dockEdge = platform::sim::DockEdge::left;
  main.dock = 48;
  platform::sim::SimScreen side;
  side.frame = Rect::make(1440, 0, 1440, 900);
  side.dockEdge = platform::sim::DockEdge::bottom;
  side.dock = 40;
  desktop().setScreens({main, side});
  // Both start against their screen's panel, as a window behind it would.
  const std::uint32_t a = openWindow(Rect::make(0, 600, 400, 300));
  const std::uint32_t b = openWindow(Rect::make(1500, 700, 300, 200));
  apply({moveOf(a, Rect::make(500, 600, 400, 300)), moveOf(b, Rect::make(2000, 700, 300, 200))}, release());
  settle();
  // Keyed by left edge, so the comparison does not depend on the order of the overlays.
  std::map<double, Rect> regions;  // by left edge
  for (const auto& overlay : overlaysNow())
    regions[overlay->origin.x] = Rect::make(overlay->origin.x, overlay->origin.y, overlay->width(), overlay->height());
  // The first window's frames span 0 to 900 across, and without the panel's 48 points 852 remain.
  // The second's span y 700 to 900, cut at 860 to a height of 160.
  EXPECT_EQ(regions, (std::map<double, Rect>{{48, Rect::make(48, 600, 852, 300)}, {1500, Rect::make(1500, 700, 800, 160)}}))
      << "the left panel and the second screen's bottom panel stay uncovered";
  runFor(1);
}

TEST_F(GlideRunTest, TheOverlayLeavesAHoleOverTheKeyMainWindow) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  mainWindow = std::make_shared<StubMainWindow>();
  // In global points, and inside the region the first glide covers, so the hole has a place on the
  // overlay.
  mainWindow->where = Rect::make(200, 300, 400, 300);
  struct Row {
    const char* name;
    bool key;
    int level;
    bool hole;
  } rows[] = {
      {"key, at level 0", true, 0, true},
      {"not key", false, 0, false},
      {"kept above", true, 3, false},
  };
  Rect to = Rect::make(700, 425, 400, 300);
  for (const Row& row : rows) {
    mainWindow->key = row.key;
    // Both conditions are needed for a hole: the window is key and stands at level 0.
    mainWindow->windowLevel = row.level;
    apply({moveOf(wid, to)}, release());
    settle();
    const auto overlay = overlaysNow().at(0);
    ASSERT_EQ(overlay->hole().has_value(), row.hole) << row.name;
    if (row.hole) {
      // The hole is the main window's whole frame, moved into the overlay's own points.
      const QRectF expected(200 - overlay->origin.x, 300 - overlay->origin.y, 400, 300);
      EXPECT_EQ(*overlay->hole(), expected) << row.name;
      EXPECT_FALSE(overlay->mask().contains(QPoint(static_cast<int>(expected.center().x()), static_cast<int>(expected.center().y()))));
    }
    runFor(1);
    // The next row starts where this one ended, so the target's height has to change for there to
    // be a move.
    to.origin.y = to.origin.y == 425 ? 125 : 425;
  }
}

TEST_F(GlideRunTest, PicturesThatNeverComeStillEndTheRunWithOneDone) {
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  pictures().holdAnswers(true);
  const double start = now();
  const auto batch = apply({moveOf(wid, Rect::make(600, 125, 400, 300))}, release());
  // The windows wait for their pictures, so nothing has moved just before the one-second limit.
  runUntil(start + 1 - 0.002);
  EXPECT_TRUE(batch->moved.empty());
  EXPECT_TRUE(animator->busy);
  runUntil(start + 1);
  EXPECT_EQ(batch->moved, std::vector<std::uint32_t>{wid}) << "no screen could be built: moved at once";
  EXPECT_EQ(batch->done, 1);
  EXPECT_FALSE(animator->busy);
  EXPECT_TRUE(glideLines().empty()) << "nothing built, nothing logged";
  // Releases the held answers into a run that is already over; they must not move the window or
  // report `done` again.
  pictures().answerHeld();
  runFor(2);
  EXPECT_EQ(batch->done, 1) << "late answers are dropped";
}

// Through the C interface, with the engine's own animator: one "placed" however the pictures go.
TEST_F(GlideRunTest, AGlideThroughTheEngineAnswersPlacedOnceWhenItEnds) {
  mosaro_init(&host::testing::EventSink::callback);
  const std::uint32_t wid = openWindow(Rect::make(100, 125, 400, 300));
  // Lets out what starting the engine has queued, and then empties the sink, so the events counted
  // below come from the glides.
  loop->runPending();
  host::testing::EventSink::clear();
  for (bool answered : {true, false}) {
    // The second pass withholds the pictures, so its move goes through the time limit instead of a
    // glide.
    pictures().holdAnswers(!answered);
    // The first pass builds {"moves": [[pid,wid,600,125,400,300]], "release": []}; the second
    // sends the window back to x 100, so both are real moves.
    const std::string request = R"({"moves": [[)" + std::to_string(pid) + "," + std::to_string(wid) +
                                (answered ? ",600,125,400,300]]" : ",100,125,400,300]]") + R"(, "release": []})";
    mosaro_apply_moves(request.c_str());
    EXPECT_TRUE(host::testing::EventSink::take().empty()) << "the glide runs on";
    // Long enough for both ways: a glide of about half a second, and the one-second wait for
    // pictures that do not come.
    runFor(2);
    const auto events = host::testing::EventSink::take();
    // Exactly one event: a second "placed" or none at all would fail here.
    ASSERT_EQ(events.size(), 1u) << answered;
    const auto placed = nlohmann::json::parse(events[0]);
    EXPECT_EQ(placed["type"], "placed");
    EXPECT_EQ(placed["windows"][0]["frame"]["x"], answered ? 600 : 100);
  }
  // Takes the callback away again, so later tests do not report into this sink.
  mosaro_init(nullptr);
}

TEST_F(GlideRunTest, FramesOfAnArrangeGlideForReview) {
  std::vector<std::uint32_t> wids;
  std::vector<WindowMove> moves;
  // The targets tile the 1440 x 875 points below the menu bar: one left half, and a right half
  // split into 437 and 438.
  const Rect targets[] = {Rect::make(0, 25, 720, 875), Rect::make(720, 25, 720, 437), Rect::make(720, 462, 720, 438)};
  for (int i = 0; i < 3; ++i) {
    // Each window opens in front of the one before and hides 300 x 290 of its 500 x 380 points,
    // about 46 %. Less than half is hidden, so all three get pictures.
    wids.push_back(openWindow(Rect::make(120 + 200 * i, 150 + 90 * i, 500, 380)));
    // A colour by index lets the windows be told apart in the images.
    pictures().setWindowColour(wids.back(), platform::sim::SimPictures::defaultWindowColour(static_cast<std::uint32_t>(i)));
    moves.push_back(moveOf(wids.back(), targets[i]));
  }
  apply(moves, arrange(wids, {targets[0], targets[1], targets[2]}));
  settle();
  const auto overlay = overlaysNow().at(0);
  // Holders run back to front, and the window opened first lies at the back. It is also first in
  // the order, so its begin is the start of the whole stagger.
  const double base = beginOf(*holders(*overlay).at(0), "position");
  // From the first window's start to its landing at 0.6 s, when the other two are still on their
  // way.
  for (double t : {0.0, 0.15, 0.35, 0.6}) {
    runUntil(base + t);
    const QImage frame = overlay->renderImage();
    ASSERT_FALSE(frame.isNull());
    keepScreenshot(frame, QStringLiteral("glide-arrange-%1ms.png").arg(static_cast<int>(t * 1000)));
  }
  // Lets the glide end by itself before the fixture is taken down.
  runFor(1);
}

}  // namespace
}  // namespace mosaro::animation::testing
