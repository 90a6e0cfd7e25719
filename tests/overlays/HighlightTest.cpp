/*
 * Checks the rings drawn around highlighted windows, from JSON text through a list of rectangles
 * to floating panels on screen. The list reader is tested alone; the other tests call show() on a
 * local highlight, or the C entry point that drives the shared one, then inspect the resulting
 * panels. Time moves only through advance(), so a fade can be examined at an exact point. A
 * dropped ring leaves the list at once but its panel lives on until its 0.12 fade ends, so tests
 * advance past the fade and call deleted() before they expect it gone.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Engine/MosaroInterface.h"
#include "Overlays/OverlayJson.h"
#include "Overlays/WindowHighlight.h"
#include "PanelTestSupport.h"
#include "platform/layers/LayerCanvas.h"

namespace mosaro::host::testing {
namespace {

class HighlightTest : public PanelTest {
 protected:
  // Both highlights are emptied because the shared one outlives the test and would carry its rings
  // into the next. Advancing by 1 covers the 0.12 fade while the base fixture still exists. Light
  // is restored because the accent values expected elsewhere are the light ones.
  ~HighlightTest() override {
    highlight.show({});
    WindowHighlight::shared().show({});
    advance(1);
    HostAppearance::set(Appearance::light);
  }

  std::vector<RingPanel*> rings() const {
    std::vector<RingPanel*> out;
    for (const auto& r : highlight.rings()) out.push_back(r.data());
    return out;
  }

  WindowHighlight highlight{[this] { return std::shared_ptr<platform::Platform>(platform); }};
};

// One bad element rejects the whole list: in the text member row the valid first rectangle is
// dropped too. Negative, fractional and huge numbers pass through unchanged here, since limits are
// applied later, when a ring is placed.
TEST(HighlightListTest, OnlyArraysOfAllNumberObjectsAreRead) {
  struct Row {
    const char* name;
    const char* json;
    std::vector<Rect> windows;
  };
  const Row rows[] = {
      {"null", nullptr, {}},
      {"not JSON", "[{\"x\":", {}},
      {"an object", "{\"x\": 1}", {}},
      {"a number element", "[1]", {}},
      {"a text member", "[{\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}, {\"x\": \"5\"}]", {}},
      {"a Boolean member", "[{\"x\": 1, \"flag\": true}]", {}},
      {"empty", "[]", {}},
      {"missing members are 0", "[{\"x\": 7}]", {Rect::make(7, 0, 0, 0)}},
      {"two", "[{\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}, {\"x\": -5, \"y\": 6.5, \"w\": 1e300, \"h\": 8}]",
       {Rect::make(1, 2, 3, 4), Rect::make(-5, 6.5, 1e300, 8)}},
  };
  for (const Row& row : rows) EXPECT_EQ(overlayjson::highlightList(row.json), row.windows) << row.name;
}

TEST_F(HighlightTest, ARingSurroundsItsWindowInTheAccent) {
  highlight.show({Rect::make(100, 120, 400, 300)});
  ASSERT_EQ(highlight.rings().size(), 1u);
  RingPanel& ring = *highlight.rings()[0];
  // The frame extends 4 beyond the window on each side: 100 - 4 = 96 and 400 + 2 * 4 = 408.
  EXPECT_EQ(ring.frame(), Rect::make(96, 116, 408, 308));
  EXPECT_TRUE(ring.isOrderedIn());
  EXPECT_EQ(ring.level(), FloatingPanel::kFloatingLevel);
  EXPECT_TRUE(ring.clickThrough());
  EXPECT_EQ(ring.placement(), FloatingPanel::Placement::allDesktops);
  const auto& shape = ring.ring().model();
  EXPECT_EQ(shape.frame(), QRectF(0, 0, 408, 308));
  ASSERT_TRUE(shape.path.rounded());
  // The path is inset by half the line width of 3, so the stroke's outer edge meets the panel's
  // edge and nothing is cut off. The stroke covers 0 to 3, leaving a gap of 1 before the window at
  // 4.
  EXPECT_EQ(shape.path.rounded()->rect, QRectF(1.5, 1.5, 405, 305));
  EXPECT_DOUBLE_EQ(shape.path.rounded()->rx, 14);
  EXPECT_DOUBLE_EQ(shape.lineWidth, 3);
  EXPECT_EQ(shape.strokeColor, QColor::fromRgb(0x0A6CFF));
  EXPECT_EQ(shape.fillColor, withAlpha(QColor::fromRgb(0x0A6CFF), 0.08));

  EXPECT_DOUBLE_EQ(ring.shownAlpha(), 0) << "a new ring fades in from 0";
  advance(0.06);
  EXPECT_NEAR(ring.shownAlpha(), 0.5, 1e-6);
  advance(0.06);
  EXPECT_DOUBLE_EQ(ring.shownAlpha(), 1);
}

TEST_F(HighlightTest, SmallWindowsGetHalfThePathsShorterSideAsRadius) {
  highlight.show({Rect::make(0, 0, 10, 40), Rect::make(0, 0, 23, 23), Rect::make(0, 0, 24, 100)});
  // A width of 10 gives a frame of 18 and a path of 15, hence 7.5. A width of 23 gives a path of
  // 28, exactly 14; 24 would give 14.5 and is capped at 14.
  const double radii[] = {7.5, 14, 14};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(highlight.rings()[i]->ring().model().path.rounded()->rx, radii[i]) << i;
}

TEST_F(HighlightTest, RingsAreReusedFromTheFrontAndSurplusOnesFadeOutFromTheEnd) {
  highlight.show({Rect::make(0, 0, 100, 100), Rect::make(200, 0, 100, 100)});
  advance(0.2);
  const auto two = rings();
  // The raw pointers in the copied list do not notice deletion, so the ring about to be dropped is
  // watched through a QPointer, which becomes null.
  QPointer<RingPanel> second = two[1];

  highlight.show({Rect::make(500, 500, 50, 50)});
  ASSERT_EQ(rings(), std::vector<RingPanel*>{two[0]});
  EXPECT_EQ(two[0]->frame(), Rect::make(496, 496, 58, 58)) << "the first ring jumps to the new window";
  EXPECT_DOUBLE_EQ(two[0]->shownAlpha(), 1);
  advance(0.06);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->isOrderedIn());
  EXPECT_NEAR(second->shownAlpha(), 0.5, 1e-6);
  advance(0.06);
  deleted();
  EXPECT_FALSE(second) << "ordered out and released at the end of its fade";

  highlight.show({Rect::make(0, 0, 10, 10), Rect::make(0, 0, 20, 20), Rect::make(0, 0, 30, 30)});
  EXPECT_EQ(rings()[0], two[0]);
  // The surviving ring is reused and two are added, so the total is 3, and the added ones start
  // their own fade from 0.
  EXPECT_EQ(count<RingPanel>(), 3);
  EXPECT_DOUBLE_EQ(rings()[2]->shownAlpha(), 0);

  highlight.show({Rect::make(0, 0, 10, 10), Rect::make(0, 0, 20, 20), Rect::make(0, 0, 30, 30)});
  EXPECT_EQ(count<RingPanel>(), 3) << "the same list twice makes no panel";
  EXPECT_EQ(rings()[2]->frame(), Rect::make(-4, -4, 38, 38));

  highlight.show({});
  EXPECT_TRUE(highlight.rings().empty());
  advance(0.12);
  deleted();
  EXPECT_EQ(count<RingPanel>(), 0);
}

TEST_F(HighlightTest, TheCFunctionRingsWindowsAndBadJsonClearsThem) {
  mosaro_highlight_windows(R"([{"x": 10, "y": 20, "w": 300, "h": 200}, {"x": 1e300, "y": -1e300, "w": 1e300, "h": -5}])");
  const auto& rings = WindowHighlight::shared().rings();
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0]->frame(), Rect::make(6, 16, 308, 208));
  // The numbers fit limits applied before and after the outset: x becomes 1e6, then 1e6 - 4, while
  // y and the width would pass the limit by the outset and are held at 1e6 in size. The height of
  // -5 counts as 0, leaving only 2 * 4 = 8.
  EXPECT_EQ(rings[1]->frame(), Rect::make(1e6 - 4, -1e6, 1e6, 8)) << "huge members are clamped";
  EXPECT_TRUE(rings[1]->isOrderedIn());

  // The list is a live reference that the next call empties, so the panel is taken from it
  // beforehand.
  QPointer<RingPanel> first = rings[0];
  mosaro_highlight_windows("[{\"x\": \"ten\"}]");
  EXPECT_TRUE(WindowHighlight::shared().rings().empty());
  advance(0.12);
  deleted();
  EXPECT_FALSE(first);
  mosaro_highlight_windows(nullptr);
  EXPECT_EQ(count<RingPanel>(), 0);
}

// The ring already on show changes colour without another show() call.
TEST_F(HighlightTest, RingColoursFollowTheAppearance) {
  highlight.show({Rect::make(0, 0, 100, 100)});
  HostAppearance::set(Appearance::dark);
  const auto& shape = highlight.rings()[0]->ring().model();
  EXPECT_EQ(shape.strokeColor, QColor::fromRgb(0x6B9BFF));
  EXPECT_EQ(shape.fillColor, withAlpha(QColor::fromRgb(0x6B9BFF), 0.08));
}

TEST_F(HighlightTest, WithoutACompositorTheRingShowsOnlyItsBand) {
  panels().setCompositing(false);
  highlight.show({Rect::make(100, 100, 200, 100)});
  RingPanel& ring = *highlight.rings()[0];
  EXPECT_FALSE(ring.testAttribute(Qt::WA_TranslucentBackground));
  // Intersecting with the panel's own rectangle lets a mask lying wholly outside it count as
  // showing nothing.
  EXPECT_TRUE((ring.mask() & ring.rect()).isEmpty()) << "faded out at first";
  advance(0.12);
  const QRegion band = ring.mask();
  // Points are relative to the 208 by 108 panel. Its stroke covers x from 0 to 3 and from 205 to
  // 208, so 1 and 206 hit it while 5 falls inside, where the tint is left out of the mask.
  EXPECT_TRUE(band.contains(QPoint(1, 54))) << "on the stroke";
  EXPECT_TRUE(band.contains(QPoint(104, 2)));
  EXPECT_TRUE(band.contains(QPoint(206, 54)));
  EXPECT_FALSE(band.contains(QPoint(104, 54))) << "the window inside shows through";
  EXPECT_FALSE(band.contains(QPoint(5, 54)));
  EXPECT_FALSE(band.contains(QPoint(0, 0))) << "outside the rounded corner";
}

TEST_F(HighlightTest, ScreenshotOfRingsAndALayerMidAnimation) {
  highlight.show({Rect::make(40, 40, 260, 180), Rect::make(340, 60, 200, 120)});
  // The fade must finish first, so that the rings are captured at full strength.
  advance(0.12);
  QImage shot(600, 300, QImage::Format_ARGB32_Premultiplied);
  shot.fill(QColor(0xE8, 0xE8, 0xEC));
  QPainter painter(&shot);
  painter.fillRect(QRect(40, 40, 260, 180), Qt::white);
  painter.fillRect(QRect(340, 60, 200, 120), Qt::white);
  for (const auto& ring : highlight.rings()) {
    const Rect f = ring->frame();
    painter.drawImage(QPointF(f.origin.x, f.origin.y), ring->canvas().renderImage());
  }
  // A card gliding with its shadow, halfway.
  layers::LayerCanvas stage;
  stage.resize(600, 300);
  auto card = layers::Layer::make();
  card->setFrame(QRectF(0, 0, 120, 60));
  card->setBackgroundColor(PanelPalette::card().current());
  card->setCornerRadius(12);
  card->setShadowOpacity(0.3);
  card->setShadowRadius(16);
  card->setShadowOffset(QPointF(0, 8));
  stage.root().addSublayer(card);
  card->addAnimation(layers::Animation::basic("position", QPointF(100, 250), QPointF(500, 250), 1,
                                              layers::TimingFunction::easeOut()),
                     "position");
  // This is half the duration, not half the distance: easing out has already carried the card past
  // x = 300.
  advance(0.5);
  painter.drawImage(0, 0, stage.renderImage());
  painter.end();
  keepScreenshot(shot, "highlight-rings.png");

  // Coarse: the left band of the first ring is the accent.
  EXPECT_TRUE(near(shot.pixelColor(37, 130), QColor::fromRgb(0x0A6CFF), 4)) << shot.pixelColor(37, 130).name().toStdString();
  // An 0.08 tint over white moves red the furthest, by about 0.08 * 245 = 20, which stays within
  // the tolerance of 24.
  EXPECT_TRUE(near(shot.pixelColor(170, 130), QColor(255, 255, 255), 24)) << "only a faint tint inside";
}

}  // namespace
}  // namespace mosaro::host::testing
