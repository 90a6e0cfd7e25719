/*
 * Follows the snapping preview from picture to picture. setPreview takes the zones, an optional
 * hot zone and an optional label with its area, and mosaro_set_preview feeds the same from JSON.
 * One panel is kept and its layers are moved, added or faded out, so a test reads the goal of a
 * change from model(), the value shown at the moment from presentation(), and the change itself
 * from the animation stored under its key.
 */
#include <gtest/gtest.h>

#include "Engine/MosaroInterface.h"
#include "Overlays/Handles/DesktopOverlayPanels.h"
#include "Overlays/PanelPalette.h"
#include "Overlays/OverlayJson.h"
#include "PanelTestSupport.h"

namespace mosaro::host::testing {
namespace {

class PreviewTest : public PanelTest {
 protected:
  ~PreviewTest() override {
    // Clears the preview and gives running fades a second to end before the base fixture is torn
    // down.
    overlays().clearPreview();
    advance(1);
  }
  // A cast to a reference throws if the engine holds another kind of overlays, so a wrong setup
  // ends the test at once.
  DesktopOverlayPanels& overlays() { return dynamic_cast<DesktopOverlayPanels&>(*engine->overlays); }
  // Dereferences the panel, so a preview must have been set before this is called.
  PreviewPanel& preview() { return *overlays().previewPanel(); }
  // The layer's position is its top left corner here, not its centre.
  static QRectF placed(const layers::Layer& l) { return QRectF(l.model().position, l.model().bounds.size()); }
  // Three columns of 480 fill the 1440 wide screen, and 25 + 875 = 900 reaches its bottom.
  const Rect left = Rect::make(0, 25, 480, 875), middle = Rect::make(480, 25, 480, 875), right = Rect::make(960, 25, 480, 875);
};

TEST_F(PreviewTest, ZonesAppearMoveAndVanishBetweenPictures) {
  overlays().setPreview({left, middle, right}, std::nullopt, std::nullopt);
  PreviewPanel& p = preview();
  EXPECT_TRUE(p.isOrderedIn());
  EXPECT_EQ(p.frame(), Rect::make(0, 0, 1440, 900)) << "over the whole screen";
  ASSERT_EQ(p.zones().size(), 3u);
  EXPECT_EQ(placed(*p.zones()[1]), QRectF(481, 26, 478, 873)) << "inset by 1 point";
  for (const auto& z : p.zones()) {
    EXPECT_TRUE(z->animation("appear"));
    EXPECT_FALSE(z->animation("position")) << "a fresh zone fades in where it is";
  }
  advance(0.2);

  // Keeps a handle of its own, since zones() no longer lists the layer after the next picture.
  auto third = p.zones()[2];
  overlays().setPreview({Rect::make(0, 25, 720, 875), Rect::make(720, 25, 720, 875)}, std::nullopt, std::nullopt);
  ASSERT_EQ(p.zones().size(), 2u);
  EXPECT_TRUE(third->animation("vanish"));
  // Zones are matched by their place in the list: the second one travels from x 481 to 721.
  const auto* move = p.zones()[1]->animation("position");
  ASSERT_TRUE(move);
  EXPECT_DOUBLE_EQ(move->duration, 0.1);
  EXPECT_EQ(move->timing, layers::TimingFunction::easeOut());
  ASSERT_TRUE(p.zones()[0]->animation("bounds")) << "the first zone grows";
  // The new width is 720 less 1 on each side; the origin of the bounds stays at zero because the
  // place is held in position.
  EXPECT_EQ(std::get<QRectF>(*p.zones()[0]->animation("bounds")->to), QRectF(0, 0, 718, 873));
  advance(0.12);
  EXPECT_FALSE(third->superlayer()) << "taken off at the end of its fade";
}

TEST_F(PreviewTest, AHotZoneMakesTheOthersPaler) {
  const QColor a = QColor::fromRgb(0x0A6CFF);
  overlays().setPreview({left, right}, left, std::nullopt);
  PreviewPanel& p = preview();
  // With a hot zone the others drop from fill 0.14 and border 0.6 to 0.06 and 0.35. The hot zone
  // is an extra layer above them, not a restyled zone, so zones() still holds both.
  EXPECT_EQ(p.zones()[0]->model().backgroundColor, withAlpha(a, 0.06));
  EXPECT_EQ(p.zones()[0]->model().borderColor, withAlpha(a, 0.35));
  ASSERT_TRUE(p.hot());
  EXPECT_EQ(p.hot()->model().backgroundColor, withAlpha(a, 0.28));
  EXPECT_DOUBLE_EQ(p.hot()->model().borderWidth, 3);
  EXPECT_DOUBLE_EQ(p.hot()->model().zPosition, 1);
  auto hot = p.hot();
  overlays().setPreview({left, right}, std::nullopt, std::nullopt);
  EXPECT_EQ(p.zones()[0]->model().backgroundColor, withAlpha(a, 0.14));
  EXPECT_EQ(p.zones()[0]->model().borderColor, withAlpha(a, 0.6));
  EXPECT_DOUBLE_EQ(p.zones()[0]->model().borderWidth, 2);
  EXPECT_FALSE(p.hot());
  EXPECT_TRUE(hot->animation("vanish"));
}

TEST_F(PreviewTest, TheLabelMovesWithItsAreaAndIsRedrawnOnlyForANewText) {
  overlays().setPreview({left, right}, std::nullopt, std::make_pair(std::string("Left half"), left));
  PreviewPanel& p = preview();
  ASSERT_TRUE(p.label());
  auto pill = p.label()->second;
  const QSizeF size = pill->model().bounds.size();
  EXPECT_DOUBLE_EQ(size.height(), 34);
  // The pill is centred on its area, here at x 480 / 2 = 240, and its top lies 12 below the area's
  // top.
  EXPECT_EQ(pill->model().position, QPointF(240 - size.width() / 2, 25 + 12));
  EXPECT_DOUBLE_EQ(pill->model().zPosition, 2);
  EXPECT_EQ(p.pillsDrawn(), 1);
  advance(0.2);
  // The same text over another area reuses the pill, so the count of drawings stays at 1 and only
  // the position is animated.
  overlays().setPreview({left, right}, std::nullopt, std::make_pair(std::string("Left half"), right));
  EXPECT_EQ(p.label()->second, pill) << "moved, not redrawn";
  EXPECT_EQ(p.pillsDrawn(), 1);
  EXPECT_TRUE(pill->animation("position"));
  overlays().setPreview({left, right}, std::nullopt, std::make_pair(std::string("Right half"), right));
  EXPECT_NE(p.label()->second, pill);
  EXPECT_EQ(p.pillsDrawn(), 2);
  EXPECT_TRUE(pill->animation("vanish"));

  // A label without an area is left out; the zones stay.
  mosaro_set_preview(R"({"zones": [{"x": 0, "y": 25, "w": 720, "h": 875}], "label": "Alone"})");
  EXPECT_FALSE(p.label());
  EXPECT_EQ(p.zones().size(), 1u);
}

TEST_F(PreviewTest, APictureOnAnotherScreenStartsAfresh) {
  platform::sim::SimScreen second;
  second.frame = Rect::make(1440, 0, 1920, 1080);
  desktop().addScreen(second);
  overlays().setPreview({left}, std::nullopt, std::nullopt);
  advance(0.2);
  // Both zones lie on the second screen, which spans x 1440 to 3360, so the panel has to move
  // there.
  overlays().setPreview({Rect::make(1440, 0, 960, 1080), Rect::make(2400, 0, 960, 1080)}, std::nullopt, std::nullopt);
  PreviewPanel& p = preview();
  EXPECT_EQ(p.area(), Rect::make(1440, 0, 1920, 1080));
  EXPECT_EQ(p.frame(), Rect::make(1440, 0, 1920, 1080));
  ASSERT_EQ(p.zones().size(), 2u);
  EXPECT_TRUE(p.zones()[0]->animation("appear")) << "the canvas was emptied: its layers fade in";
  // Layers are placed relative to the panel: 1440 + 1 - 1440 = 1.
  EXPECT_EQ(placed(*p.zones()[0]), QRectF(1, 1, 958, 1078));
}

// The library hears of a monitor change only once it settled: a preview over a monitor that went or
// changed goes at once, one over a monitor left alone stays, and a picture still planned on the gone
// monitor is not spread over another.
TEST_F(PreviewTest, APreviewWhoseMonitorGoesOrChangesIsHiddenAtOnce) {
  platform::sim::SimScreen second;
  second.frame = Rect::make(1440, 0, 1920, 1080);
  desktop().addScreen(second);
  // A step of no length runs what is due now, so the added screen has been noticed before the rows
  // begin.
  advance(0);
  const platform::sim::SimScreen first = desktop().simScreens()[0];
  // A copy of the second screen that differs only in its width.
  platform::sim::SimScreen narrowed = desktop().simScreens()[1];
  narrowed.frame.size.width = 1280;
  const Rect onSecond = Rect::make(1440, 0, 960, 1080);
  struct Row {
    const char* name;
    std::vector<platform::sim::SimScreen> screens;
    bool shown;
  };
  const Row rows[] = {
      {"its monitor unplugged", {first}, false},
      {"its monitor narrowed", {first, narrowed}, false},
      {"the monitors as they were", desktop().simScreens(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Put back at the end of the row, so that each row starts with the same two screens.
    const auto before = desktop().simScreens();
    overlays().setPreview({onSecond}, std::nullopt, std::nullopt);
    ASSERT_TRUE(preview().isOrderedIn());
    desktop().setScreens(row.screens);
    advance(0);
    EXPECT_EQ(preview().isOrderedIn(), row.shown);
    if (!row.shown) {
      EXPECT_TRUE(preview().zones().empty());
      // This zone starts at x 2400. The narrowed screen spans 1440 to 2720 and still shows 320 of
      // it, but with the first screen alone, which ends at 1440, nothing of it is visible.
      overlays().setPreview({Rect::make(2400, 0, 960, 1080)}, std::nullopt, std::nullopt);
      EXPECT_EQ(preview().isOrderedIn(), row.screens.size() > 1) << "a picture no monitor shows stays hidden";
    }
    desktop().setScreens(before);
    advance(0);
  }
}

TEST_F(PreviewTest, APictureDuringAFadeShowsAtFullOpacityAndVoidsTheFadesEnd) {
  overlays().setPreview({left, right}, std::nullopt, std::nullopt);
  overlays().fadeOutPreview(0.3);
  PreviewPanel& p = preview();
  EXPECT_TRUE(p.fading());
  EXPECT_EQ(p.canvasLayer().animation("fadeOut")->timing, layers::TimingFunction::easeIn());
  // The new picture comes 0.1 s into a fade of 0.3 s, while its end is still to come.
  advance(0.1);
  overlays().setPreview({left}, std::nullopt, std::nullopt);
  EXPECT_FALSE(p.fading());
  EXPECT_DOUBLE_EQ(p.canvasLayer().presentation().opacity, 1);
  // Now 0.4 s after the fade began, so its end has passed; acting on it would hide the new
  // picture.
  advance(0.3);
  EXPECT_TRUE(p.isOrderedIn()) << "the old fade's end does nothing";
  EXPECT_EQ(p.zones().size(), 1u);

  overlays().fadeOutPreview(0.3);
  advance(0.3);
  EXPECT_FALSE(p.isOrderedIn());
  EXPECT_TRUE(p.zones().empty());
  overlays().fadeOutPreview(0.3);
  EXPECT_FALSE(p.fading()) << "a hidden preview does not fade";
}

TEST_F(PreviewTest, AFadeOutlivingItsPanelEndsWithoutIt) {
  // Separate from the engine's overlays, so that it can be destroyed in the middle of a fade while
  // the clock runs on.
  auto own = std::make_unique<DesktopOverlayPanels>(platform);
  own->setPreview({left, right}, std::nullopt, std::nullopt);
  QPointer<PreviewPanel> panel = own->previewPanel();
  ASSERT_TRUE(panel);
  own->fadeOutPreview(0.2);
  own.reset();
  // Carries out the panel's deletion before its fade is due to end.
  deleted();
  EXPECT_FALSE(panel);
  advance(0.3);  // the fade's end finds its panel gone
}

TEST_F(PreviewTest, TheCFunctionTakesABareArrayAndClearsOnBadJson) {
  // The 5 is no rectangle and is skipped, while its two neighbours are kept.
  mosaro_set_preview(R"([{"x": 0, "y": 25, "w": 720, "h": 875}, {"x": 720, "y": 25, "w": 720, "h": 875}, 5])");
  PreviewPanel& p = preview();
  EXPECT_EQ(p.zones().size(), 2u);
  EXPECT_FALSE(p.hot());
  EXPECT_FALSE(p.label());
  mosaro_set_preview("{");
  EXPECT_FALSE(p.isOrderedIn());
  EXPECT_TRUE(p.zones().empty());
  // The hot zone is read even without zones. The label is dropped, as 7 is no text and the area
  // has no sides.
  EXPECT_EQ(overlayjson::preview(R"({"zones": [], "hot": {"x": 1, "y": 2, "w": 3, "h": 4}, "label": 7, "area": {}})"),
            (overlayjson::PreviewRequest{{}, Rect::make(1, 2, 3, 4), std::nullopt}));
}

TEST_F(PreviewTest, WithoutACompositorOnlyTheBordersAndThePillShow) {
  panels().setCompositing(false);
  overlays().setPreview({left}, std::nullopt, std::make_pair(std::string("Left"), left));
  advance(0.2);
  // Nothing can be blended without a compositor, so the window's mask has to cut away what would
  // be translucent.
  const QRegion shape = preview().mask();
  // The inset puts the zone's left edge at x 1, and its border is 2 wide.
  EXPECT_TRUE(shape.contains(QPoint(1, 400))) << "on the zone's border";
  EXPECT_FALSE(shape.contains(QPoint(240, 400))) << "the fill is not drawn";
  // The pill starts at 25 + 12 = 37 and is 34 high, so 17 further down is its middle.
  EXPECT_TRUE(shape.contains(QPoint(240, 25 + 12 + 17))) << "the pill";
  ASSERT_TRUE(preview().label());
  // The pill's width may be fractional; the aligned rectangle is the smallest whole-pixel one
  // around it, so its corners lie outside the round ends.
  const QRect pill = placed(*preview().label()->second).toAlignedRect();
  EXPECT_TRUE(shape.contains(QPoint(pill.left() + 2, pill.center().y()))) << "the pill's round end";
  for (const QPoint corner : {pill.topLeft(), pill.topRight(), pill.bottomLeft(), pill.bottomRight()})
    EXPECT_FALSE(shape.contains(corner)) << "no square corner around the pill's round end at " << corner.x() << ","
                                        << corner.y();
}

}  // namespace
}  // namespace mosaro::host::testing
