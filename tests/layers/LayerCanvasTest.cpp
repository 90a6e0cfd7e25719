/*
 * Checks what LayerCanvas paints, mostly by rendering a small layer tree into an image and reading
 * single pixels. Points are chosen well inside or outside the expected shapes, so blending at
 * edges does not matter except where an edge is the subject. Later tests look at bookkeeping
 * instead: the cached picture of a rasterized layer, the shadow cache, pending damage and frame
 * ticks. Animated cases move the fixture's virtual main loop forward rather than waiting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include "platform/layers/LayerCanvas.h"
#include "platform/layers/Shadows.h"
#include "platform/layers/Transaction.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::layers {
namespace {

using namespace std::chrono_literals;

class LayerCanvasTest : public ::testing::Test {
 protected:
  LayerCanvasTest() {
    setMainLoop(loop);
    // The pixel positions in the tests count on this size, above all the height of 80 where y is
    // flipped.
    canvas.resize(100, 80);
  }
  ~LayerCanvasTest() override { setMainLoop(nullptr); }

  static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
  // An invalid colour, QColor(), gives a layer without a background, which some tests use for
  // plain holders.
  static std::shared_ptr<Layer> square(const QRectF& frame, const QColor& color) {
    auto l = Layer::make();
    l->setFrame(frame);
    l->setBackgroundColor(color);
    return l;
  }

  std::shared_ptr<platform::sim::VirtualMainLoop> loop = std::make_shared<platform::sim::VirtualMainLoop>();
  LayerCanvas canvas;
};

TEST_F(LayerCanvasTest, FlippedGeometryDecidesWhichWayYCounts) {
  canvas.root().addSublayer(square(QRectF(0, 0, 10, 10), Qt::red));
  QImage image = canvas.renderImage();
  EXPECT_EQ(at(image, 2, 2), QColor(Qt::red)) << "a flipped root counts y from the top";
  EXPECT_EQ(at(image, 2, 77).alpha(), 0);

  LayerCanvas upright(nullptr, false);
  upright.resize(100, 80);
  upright.root().addSublayer(square(QRectF(0, 0, 10, 10), Qt::red));
  image = upright.renderImage();
  // Counted from the bottom, the 10-high square covers image rows 70 to 79.
  EXPECT_EQ(at(image, 2, 77), QColor(Qt::red)) << "an unflipped root counts y from the bottom";
  EXPECT_EQ(at(image, 2, 2).alpha(), 0);

  // A flipped layer inside the unflipped root turns its sublayers back to counting from its top.
  auto holder = square(QRectF(20, 0, 40, 40), QColor());
  holder->setGeometryFlipped(true);
  holder->addSublayer(square(QRectF(0, 0, 10, 10), Qt::blue));
  upright.root().addSublayer(holder);
  image = upright.renderImage();
  // The holder's top edge is at row 80 - 40 = 40, so the blue square covers rows 40 to 49.
  EXPECT_EQ(at(image, 22, 42), QColor(Qt::blue)) << "the top of a 40-high layer standing on the bottom edge";
}

TEST_F(LayerCanvasTest, ZPositionOrdersSublayersAndEqualOnesKeepTheirOrder) {
  auto first = square(QRectF(0, 0, 20, 20), Qt::red);
  auto second = square(QRectF(10, 0, 20, 20), Qt::green);
  canvas.root().addSublayer(first);
  canvas.root().addSublayer(second);
  // The squares overlap from x 10 to 19, so the pixel at 15 shows which one is on top.
  EXPECT_EQ(at(canvas.renderImage(), 15, 5), QColor(Qt::green)) << "equal z: the one added later on top";
  second->setZPosition(-1);
  EXPECT_EQ(at(canvas.renderImage(), 15, 5), QColor(Qt::red)) << "a lower z below";
  second->setZPosition(0);
  // Both ends are -1 while the model stays at 0, so red can come out on top only if the shown
  // value is used for sorting.
  auto rise = Animation::basic("zPosition", -1.0, -1.0, 1.0);
  rise.fillMode = FillMode::backwards;
  second->addAnimation(rise, "z");
  EXPECT_EQ(at(canvas.renderImage(), 15, 5), QColor(Qt::red)) << "an animated z counts as shown";
}

TEST_F(LayerCanvasTest, ARasterizedLayerIsDrawnFromAPictureMadeAgainOnlyWhenItsTreeChanges) {
  auto group = Layer::make();
  group->setAnchorPoint(QPointF(0, 0));
  group->setFrame(QRectF(0, 0, 100, 80));
  group->setShouldRasterize(true);
  auto inside = square(QRectF(10, 10, 20, 20), Qt::red);
  group->addSublayer(inside);
  canvas.root().addSublayer(group);
  QImage image = canvas.renderImage();
  EXPECT_EQ(at(image, 15, 15), QColor(Qt::red));
  ASSERT_TRUE(group->raster.valid);

  group->setOpacity(0.5);
  image = canvas.renderImage();
  EXPECT_NEAR(at(image, 15, 15).alphaF(), 0.5, 0.02) << "its own opacity applies to the picture";
  // Holding this copy shares the pixels and keeps their memory in use, so a remade picture could
  // not turn up at the same address below.
  const QImage made = group->raster.image;
  canvas.renderImage();
  EXPECT_EQ(group->raster.image.constBits(), made.constBits()) << "drawn again from the same picture";

  inside->setBackgroundColor(Qt::blue);
  // The picture is invalid as soon as the change is made, before the next render.
  EXPECT_FALSE(group->raster.valid) << "a sublayer's change makes the picture anew";
  image = canvas.renderImage();
  EXPECT_EQ(at(image, 15, 15).blue(), 255);
  EXPECT_EQ(at(image, 15, 15).red(), 0);
  inside->addAnimation(Animation::basic("position", QPointF(60, 20), QPointF(80, 20), 0.5), "move");
  image = canvas.renderImage();
  // The square's centre starts the move at (60, 20), so its model place around (20, 20) must be
  // empty.
  EXPECT_EQ(at(image, 15, 15).alpha(), 0) << "a moving sublayer is drawn where it moves to";
  // The group's opacity of 0.5 still applies, so alpha is near 128, not 255.
  EXPECT_GT(at(image, 60, 20).alpha(), 100);
}

TEST_F(LayerCanvasTest, ContentsStayUprightAndStretch) {
  QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
  picture.setPixelColor(0, 0, Qt::red);
  picture.setPixelColor(1, 0, Qt::red);
  picture.setPixelColor(0, 1, Qt::blue);
  picture.setPixelColor(1, 1, Qt::blue);
  for (bool flipped : {true, false}) {
    LayerCanvas c(nullptr, flipped);
    c.resize(40, 40);
    auto l = Layer::make();
    l->setFrame(QRectF(0, 0, 40, 40));
    l->setContents(picture);
    c.root().addSublayer(l);
    const QImage image = c.renderImage();
    // The rows read lie near the top and bottom, away from the middle where stretching may mix the
    // two colours.
    EXPECT_GT(at(image, 20, 3).red(), 200) << "the picture's top row on top, flipped " << flipped;
    EXPECT_GT(at(image, 20, 36).blue(), 200) << flipped;
  }
}

TEST_F(LayerCanvasTest, EvenOddShapesLeaveTheirHoleAndBordersSitInside) {
  auto ring = ShapeLayer::make();
  ring->setFrame(QRectF(0, 0, 100, 80));
  QPainterPath band;
  band.addRect(10, 10, 60, 60);
  band.addRect(20, 20, 40, 40);
  ring->setPath(Path(band));
  ring->setFillColor(Qt::green);
  ring->setFillRule(FillRule::evenOdd);
  canvas.root().addSublayer(ring);
  auto boxed = square(QRectF(75, 10, 20, 20), QColor());
  boxed->setBorderColor(Qt::black);
  boxed->setBorderWidth(2);
  canvas.root().addSublayer(boxed);

  const QImage image = canvas.renderImage();
  // This point lies inside the outer rectangle alone, an odd count, so it is filled. The next lies
  // inside both, an even count, and stays empty.
  EXPECT_EQ(at(image, 15, 40), QColor(Qt::green));
  EXPECT_EQ(at(image, 40, 40).alpha(), 0) << "the hole";
  EXPECT_EQ(at(image, 75, 20), QColor(Qt::black)) << "the border's outer pixel is inside the bounds";
  EXPECT_EQ(at(image, 74, 20).alpha(), 0);
  // Past the 2-wide border, which covers x 75 and 76, there is no background to see.
  EXPECT_EQ(at(image, 80, 20).alpha(), 0);
}

TEST_F(LayerCanvasTest, MasksCutByTheMaskLayersAlpha) {
  auto l = square(QRectF(0, 0, 100, 80), Qt::red);
  // The mask is black and the result still red: its colour plays no part.
  auto mask = square(QRectF(0, 0, 50, 80), Qt::black);
  l->setMask(mask);
  canvas.root().addSublayer(l);
  const QImage image = canvas.renderImage();
  EXPECT_EQ(at(image, 10, 10), QColor(Qt::red));
  EXPECT_EQ(at(image, 70, 10).alpha(), 0);
}

TEST_F(LayerCanvasTest, ShadowsFallSoftlyBesideTheirShape) {
  auto l = square(QRectF(20, 20, 40, 30), Qt::white);
  l->setCornerRadius(6);
  l->setShadowOpacity(1);
  l->setShadowRadius(6);
  l->setShadowOffset(QPointF(0, 8));
  canvas.root().addSublayer(l);
  const QImage image = canvas.renderImage();
  // The shape covers rows 20 to 49 and its shadow, moved by 8, rows 28 to 57 before blurring. Row
  // 54 is inside that, row 17 is 11 above it, and row 75 is too far below for the blur to reach.
  const int below = at(image, 40, 54).alpha(), above = at(image, 40, 17).alpha(), far = at(image, 40, 75).alpha();
  EXPECT_GT(below, 60) << "the offset moves the shadow down in a flipped tree";
  EXPECT_LT(below, 255) << "and it is blurred";
  EXPECT_LT(above, below);
  EXPECT_EQ(far, 0);

  // Any size of rounded rectangle reuses the pieces of one radius pair.
  Shadows::clearCache();
  // Nothing reads this image, so it is left unfilled; only the number of cached pictures matters.
  QImage scratch(300, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&scratch);
  for (int w : {100, 150, 250}) Shadows::drawRounded(p, QRectF(10, 10, w, w), 12, QPointF(0, 8), 16, Qt::black);
  EXPECT_EQ(Shadows::cachedImages(), 1u);
  // A shadow whose opacity animates takes its alpha in steps: nearby values share a picture.
  for (double alpha : {0.30, 0.301, 0.303}) {
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(alpha));
    Shadows::drawRounded(p, QRectF(10, 10, 100, 100), 12, QPointF(0, 8), 16, c);
  }
  // One picture is from the opaque black above, and the three nearby alphas add just one more.
  EXPECT_EQ(Shadows::cachedImages(), 2u);
}

TEST_F(LayerCanvasTest, RepaintsOnlyWhatChangedAndTicksOnlyWhileAnimating) {
  auto l = square(QRectF(10, 10, 20, 20), Qt::red);
  canvas.root().addSublayer(l);
  canvas.renderImage();  // the painted places are known from here on
  canvas.show();
  QCoreApplication::processEvents();
  canvas.repaint();
  // Damage has to start out empty, or the checks below could pass on what was left from showing
  // the canvas.
  ASSERT_TRUE(canvas.pendingDamage().isEmpty());

  l->setBackgroundColor(Qt::blue);
  const QRect damage = canvas.pendingDamage().boundingRect();
  EXPECT_TRUE(damage.contains(QRect(10, 10, 20, 20)));
  // The 20-wide square may be padded by up to 4 pixels in total, so a repaint of the whole canvas
  // would fail here.
  EXPECT_LE(damage.width(), 24);
  EXPECT_FALSE(canvas.ticking());

  l->addAnimation(Animation::basic("position", QPointF(20, 20), QPointF(60, 20), 0.5), "move");
  // Ticking starts with the adding itself, before the loop moves.
  EXPECT_TRUE(canvas.ticking());
  Transaction::flush();
  EXPECT_TRUE(canvas.pendingDamage().isEmpty()) << "a flush paints what was pending at once";
  loop->advance(100ms);
  EXPECT_FALSE(canvas.pendingDamage().isEmpty()) << "each frame damages the moving layer";
  // 600 ms have now passed, more than the 0.5 s the move takes.
  loop->advance(500ms);
  EXPECT_FALSE(canvas.ticking()) << "no frames once the animation has ended";
  canvas.hide();
}

TEST_F(LayerCanvasTest, AnimatedPropertiesShowOnTheCanvasMidway) {
  auto l = square(QRectF(0, 0, 20, 20), Qt::red);
  canvas.root().addSublayer(l);
  l->addAnimation(Animation::basic("position", QPointF(10, 10), QPointF(90, 10), 1), "move");
  loop->advance(500ms);
  const QImage image = canvas.renderImage();
  EXPECT_EQ(at(image, 50, 10), QColor(Qt::red)) << "halfway: centred at x 50";
  // The model still sits at (10, 10), so an empty pixel there shows that the moving position was
  // painted instead.
  EXPECT_EQ(at(image, 10, 10).alpha(), 0);
}

}  // namespace
}  // namespace mosaro::layers
