// The layers of one glide on an overlay: the picture's travel and size, the edge colour of a growing
// window, the shadow's lift, the cross-fade to the fresh picture and the correction to where the window
// really landed.
#include <gtest/gtest.h>

#include <QPainter>

#include "AnimationFixture.h"
#include "Animation/Glide.h"
#include "Animation/Overlay.h"
#include "Overlays/PanelPalette.h"

namespace mosaro::animation::testing {
namespace {

// A picture of w x h pixels in grey, with the strips the edge colour samples painted apart: the bottom
// strip red and the right strip blue.
QImage stripedPicture(int w, int h) {
  // At 400 x 300 the bottom strip is (80, 252, 240, 24) and the right one (352, 60, 24, 180). Both
  // end 24 pixels short of their edge and do not touch each other, so a sample from the wrong
  // strip or from the edge itself shows up as another colour.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(128, 128, 128));
  QPainter p(&image);
  p.fillRect(QRect(w / 5, h - 48, 3 * w / 5, 24), QColor(200, 0, 0));
  p.fillRect(QRect(w - 48, h / 5, 24, 3 * h / 5), QColor(0, 0, 200));
  return image;
}

// Carries a duration and nothing else of use: slide() puts in the key path, the end values and the
// begin time for each layer it animates.
layers::Animation travelOf(double seconds) { return layers::Animation::basic("", {}, {}, seconds); }

// Builds glides directly on one overlay, without the animator's run around them, and reads the
// layers' model values, animations and presentation. The overlay's origin is (0, 25), so a global
// y of 125 is 100 on the canvas.
class GlideLayersTest : public AnimatorTest {
 protected:
  // `platform` belongs to the base fixture, which C++ constructs before this class's members, so
  // it can be used here.
  GlideLayersTest() : overlay(*platform, Rect::make(0, 25, 1440, 875)) {}

  std::unique_ptr<Glide> glide(Rect from, Rect to, const QImage& picture) {
    return std::make_unique<Glide>(WindowMove{pid, 7, from, to}, picture, overlay);
  }

  // As a member it outlives the glides that a test holds as locals, which were built on its
  // canvas.
  Overlay overlay;
};

TEST_F(GlideLayersTest, StartsAtTheOldFrameInCanvasPointsWithRoundedClippedLayers) {
  const auto g = glide(Rect::make(100, 125, 400, 300), Rect::make(600, 225, 800, 600), stripedPicture(400, 300));
  EXPECT_EQ(g->target, QRectF(600, 200, 800, 600)) << "global frames less the overlay's origin";
  // The layers nest as holder, clip and picture. The holder carries place and shadow, the clip
  // cuts the rounded corners, and the picture starts at (0, 0) inside it.
  EXPECT_EQ(g->holder->model().frame(), QRectF(100, 100, 400, 300));
  EXPECT_EQ(g->clip->model().cornerRadius, 12);
  EXPECT_TRUE(g->clip->model().masksToBounds);
  EXPECT_EQ(g->old->model().frame(), QRectF(0, 0, 400, 300));
  EXPECT_EQ(g->old->model().contentsScale, 2) << "the screen's backing scale";
  ASSERT_EQ(overlay.canvas().sublayers().size(), 1u);
  EXPECT_EQ(overlay.canvas().sublayers()[0], g->holder);
}

TEST_F(GlideLayersTest, ThePictureKeepsItsProportionsAndZoomCoversTheNewFrame) {
  struct Row {
    const char* name;
    Rect to;
    // Zoom scales by the larger of the two ratios, so the new frame is covered. From 400 x 300 to
    // 800 x 300 these are 2 and 1, giving 800 x 600; to 200 x 100 they are 0.5 and 0.33, giving
    // 200 x 150. Without zoom the picture keeps its size.
    bool zoom;
    QSizeF picture;
    // Empty where the clip must have no background: a zoomed picture leaves no gap, and growth by
    // a single point is too small to fill.
    std::optional<QColor> edge;
  } rows[] = {
      {"zoom to twice the size", Rect::make(500, 125, 800, 600), true, QSizeF(800, 600), std::nullopt},
      {"zoom to twice the width: the lower half overhangs", Rect::make(500, 125, 800, 300), true, QSizeF(800, 600),
       std::nullopt},
      {"zoom to a smaller frame", Rect::make(500, 125, 200, 100), true, QSizeF(200, 150), std::nullopt},
      {"taller without zoom: the bottom edge's colour", Rect::make(500, 125, 400, 500), false, QSizeF(400, 300),
       QColor(200, 0, 0)},
      {"wider without zoom: the right edge's colour", Rect::make(500, 125, 600, 300), false, QSizeF(400, 300),
       QColor(0, 0, 200)},
      {"one point larger: no colour", Rect::make(500, 125, 401, 301), false, QSizeF(400, 300), std::nullopt},
  };
  for (const Row& row : rows) {
    const auto g = glide(Rect::make(100, 125, 400, 300), row.to, stripedPicture(400, 300));
    g->slide(now(), false, row.zoom, [] { return travelOf(0.28); });
    EXPECT_EQ(g->old->model().bounds.size(), row.picture) << row.name;
    EXPECT_EQ(g->clip->model().bounds.size(), QSizeF(row.to.width(), row.to.height())) << row.name;
    // An invalid QColor stands for no background at all, so validity is compared before the colour
    // itself.
    const QColor edge = g->clip->model().backgroundColor;
    ASSERT_EQ(edge.isValid(), row.edge.has_value()) << row.name;
    if (row.edge) {
      EXPECT_TRUE(host::testing::near(edge, *row.edge)) << row.name << ": " << edge.name().toStdString();
    }
  }
}

TEST_F(GlideLayersTest, EdgeColourSamplesItsStripOnlyFromPicturesLargerThan120Pixels) {
  EXPECT_FALSE(Glide::edgeColor(nullptr, true));
  // Each picture fails on the side that its strip does not run along: 120 x 500 is asked for its
  // bottom and 500 x 120 for its right edge. Both sides must exceed 120 whichever strip is wanted.
  const QImage narrow = stripedPicture(120, 500), low = stripedPicture(500, 120);
  EXPECT_FALSE(Glide::edgeColor(&narrow, true));
  EXPECT_FALSE(Glide::edgeColor(&low, false));

  // In a 121 x 121 picture the bottom strip is (24, 73, 72, 24) and the right one (73, 24, 24, 72): only
  // those pixels are coloured, so any other pixel sampled would change the mean.
  QImage bottomOnly(121, 121, QImage::Format_RGB32);
  bottomOnly.fill(Qt::white);
  {
    QPainter p(&bottomOnly);
    p.fillRect(QRect(24, 73, 72, 24), QColor(10, 120, 40));
  }
  // The second argument picks the strip: true for the bottom one, false for the right one.
  const auto bottom = Glide::edgeColor(&bottomOnly, true);
  ASSERT_TRUE(bottom);
  EXPECT_TRUE(host::testing::near(*bottom, QColor(10, 120, 40), 1)) << bottom->name().toStdString();
  EXPECT_EQ(bottom->alpha(), 255);
  QImage rightOnly(121, 121, QImage::Format_RGB32);
  rightOnly.fill(Qt::white);
  {
    QPainter p(&rightOnly);
    p.fillRect(QRect(73, 24, 24, 72), QColor(90, 20, 160));
  }
  const auto right = Glide::edgeColor(&rightOnly, false);
  ASSERT_TRUE(right);
  EXPECT_TRUE(host::testing::near(*right, QColor(90, 20, 160), 1)) << right->name().toStdString();
}

TEST_F(GlideLayersTest, SlideSchedulesFiveTravelsFromTheOldValuesAndKeepsTheNewOnes) {
  const auto g = glide(Rect::make(100, 125, 400, 300), Rect::make(600, 225, 800, 600), stripedPicture(400, 300));
  // Starting half a second ahead separates the two states: the model already holds the new values
  // while the presentation still has to show the old ones.
  const double begin = now() + 0.5;
  // The arguments are the begin time, whether to lift the shadow, whether to zoom, and a function
  // that supplies the travel animations. It is a function because the five animations differ in
  // key and values.
  g->slide(begin, false, true, [] { return travelOf(0.6); });
  struct Row {
    const layers::Layer* layer;
    const char* key;
    // One value type holds points, rectangles and paths. The position is the layer's top left
    // corner, so it matches the frame's origin.
    layers::Value from, to;
  } rows[] = {
      {g->holder.get(), "position", QPointF(100, 100), QPointF(600, 200)},
      {g->holder.get(), "bounds", QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600)},
      {g->holder.get(), "shadowPath", layers::Path::roundedRect(QRectF(0, 0, 400, 300), 12),
       layers::Path::roundedRect(QRectF(0, 0, 800, 600), 12)},
      {g->clip.get(), "bounds", QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600)},
      {g->old.get(), "bounds", QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600)},
  };
  for (const Row& row : rows) {
    const auto a = animationOf(*row.layer, row.key);
    ASSERT_TRUE(a) << row.key;
    EXPECT_EQ(a->keyPath, row.key);
    EXPECT_DOUBLE_EQ(*a->beginTime, begin) << row.key;
    EXPECT_DOUBLE_EQ(a->duration, 0.6) << row.key;
    // Backwards fill holds the old value until the begin time; without it the layer would show its
    // new model value during the wait and then jump back.
    EXPECT_EQ(a->fillMode, layers::FillMode::backwards) << row.key;
    EXPECT_EQ(a->from, row.from) << row.key;
    EXPECT_EQ(a->to, row.to) << row.key;
    EXPECT_EQ(row.layer->value(row.key), row.to) << row.key << ": the layer keeps the new value";
  }
  EXPECT_EQ(g->holder->presentation(now()).position, QPointF(100, 100)) << "before its begin the old frame shows";
  EXPECT_FALSE(animationOf(*g->holder, "shadowOpacity")) << "no lift asked";
  EXPECT_FALSE(animationOf(*g->holder, "shadowRadius"));
}

TEST_F(GlideLayersTest, LiftRaisesTheShadowForExactlyTheSlide) {
  const auto g = glide(Rect::make(100, 125, 400, 300), Rect::make(600, 225, 400, 300), stripedPicture(400, 300));
  const double begin = now() + 0.1;
  g->slide(begin, true, true, [] { return travelOf(0.6); });
  // The shadow peaks at 0.3 of the duration, 0.18 s into a 0.6 s slide, and returns to its first
  // value at the end. First and last value equal the model's, so nothing jumps when the animation
  // ends.
  for (const auto& [key, values] : {std::pair{"shadowOpacity", std::vector<double>{0.3, 0.5, 0.3}},
                                    std::pair{"shadowRadius", std::vector<double>{16, 30, 16}}}) {
    const auto a = animationOf(*g->holder, key);
    ASSERT_TRUE(a) << key;
    ASSERT_TRUE(a->isKeyframe()) << key;
    EXPECT_DOUBLE_EQ(a->duration, 0.6) << key;
    EXPECT_DOUBLE_EQ(*a->beginTime, begin) << key;
    EXPECT_EQ(a->keyTimes, (std::vector<double>{0, 0.3, 1})) << key;
    ASSERT_EQ(a->values.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(a->values[i], layers::Value(values[i])) << key;
  }
  EXPECT_EQ(g->holder->model().shadowOpacity, 0.3) << "the shadow rests where it was";
  EXPECT_EQ(g->holder->model().shadowRadius, 16);
}

TEST_F(GlideLayersTest, BlendCrossFadesAndFollowsAWindowThatLandedElsewhereOnlyFromTheLanding) {
  const double begin = now() + 0.03, landing = begin + 0.6;
  // Growing from 300 to 500 in height without zoom gives the clip an edge colour, which the
  // background fade checked below depends on.
  const auto onTarget = glide(Rect::make(100, 125, 400, 300), Rect::make(600, 225, 400, 500), stripedPicture(400, 300));
  onTarget->slide(begin, false, false, [] { return travelOf(0.6); });
  ASSERT_TRUE(onTarget->clip->model().backgroundColor.isValid());
  QImage fresh(400, 500, QImage::Format_RGB32);
  fresh.fill(Qt::green);
  // The arguments are the fresh picture, the frame where the window really landed in canvas
  // points, the fade's begin and length, and the landing time. Here the fade ends exactly at the
  // landing.
  onTarget->blend(fresh, onTarget->target, landing - 0.3, 0.3, landing);
  ASSERT_TRUE(onTarget->fresh);
  EXPECT_TRUE(onTarget->revealed);
  EXPECT_EQ(onTarget->clip->sublayers().back(), onTarget->fresh) << "above the old picture";
  // The two fades mirror each other, one rising from 0 to 1 while the other falls from 1 to 0.
  const auto in = animationOf(*onTarget->fresh, "opacity"), out = animationOf(*onTarget->old, "opacity");
  ASSERT_TRUE(in && out);
  EXPECT_EQ(in->from, layers::Value(0.0));
  EXPECT_EQ(in->to, layers::Value(1.0));
  EXPECT_EQ(out->from, layers::Value(1.0));
  EXPECT_EQ(out->to, layers::Value(0.0));
  EXPECT_DOUBLE_EQ(*in->beginTime, landing - 0.3);
  EXPECT_DOUBLE_EQ(in->duration, 0.3);
  EXPECT_EQ(onTarget->fresh->presentation(now()).opacity, 0) << "hidden until the fade begins";
  EXPECT_TRUE(animationOf(*onTarget->clip, "backgroundColor")) << "the edge colour fades with the old picture";
  // The model loses the colour at once, so nothing of it is left behind once the fade is over.
  EXPECT_FALSE(onTarget->clip->model().backgroundColor.isValid());
  // The window landed on its target, so there is no difference to correct and neither layer gets
  // such an animation.
  for (const auto* layer : {onTarget->holder.get(), onTarget->clip.get()}) {
    EXPECT_FALSE(animationOf(*layer, "position-actual"));
    EXPECT_FALSE(animationOf(*layer, "bounds-actual"));
  }

  const auto narrower = glide(Rect::make(100, 125, 400, 300), Rect::make(600, 225, 400, 300), stripedPicture(400, 300));
  narrower->slide(begin, false, true, [] { return travelOf(0.6); });
  // The target was 400 wide, so the window came out 20 points narrower in the same place.
  const QRectF landed(600, 200, 380, 300);
  narrower->blend(fresh, landed, landing - 0.3, 0.3, landing);
  // The corrections have keys of their own beside the slide's "position" and "bounds", so the
  // slide stays in force until the landing.
  for (const auto& [layer, key] : {std::pair{narrower->holder.get(), "position-actual"},
                                   std::pair{narrower->holder.get(), "bounds-actual"},
                                   std::pair{narrower->clip.get(), "bounds-actual"}}) {
    const auto a = animationOf(*layer, key);
    ASSERT_TRUE(a) << key;
    EXPECT_DOUBLE_EQ(*a->beginTime, landing) << key;
    EXPECT_DOUBLE_EQ(a->duration, 0.15) << key;
  }
  // The model holds the real size before the slide has run; the animations cover up the difference
  // until then.
  EXPECT_EQ(narrower->holder->model().bounds, QRectF(0, 0, 380, 300));
  // Midway through the slide the picture is still on its way, not already where the window landed.
  const QPointF midway = narrower->holder->presentation(begin + 0.3).position;
  EXPECT_GT(midway.x(), 100);
  EXPECT_LT(midway.x(), 600);
  EXPECT_EQ(narrower->holder->presentation(landing + 0.15).position, QPointF(600, 200));
  EXPECT_EQ(narrower->holder->presentation(landing + 0.15).bounds, QRectF(0, 0, 380, 300));
}

TEST_F(GlideLayersTest, OverlayLetsClicksThroughOutlinesTargetsAndLeavesAHole) {
  EXPECT_TRUE(overlay.windowFlags() & Qt::X11BypassWindowManagerHint) << "never managed";
  EXPECT_TRUE(overlay.windowFlags() & Qt::WindowTransparentForInput);
  // The level before any setLevel() call, higher than the 100 a glide runs at.
  EXPECT_EQ(overlay.level(), 1000);
  EXPECT_FALSE(overlay.isVisible());
  const auto outline = overlay.addOutline(QRectF(10, 20, 300, 200));
  const auto rounded = outline->model().path.rounded();
  ASSERT_TRUE(rounded);
  // The path is inset by 1 point, half the line width of 2, so the stroke stays inside the
  // rectangle: 10 becomes 11 and 300 becomes 298.
  EXPECT_EQ(rounded->rect, QRectF(11, 21, 298, 198));
  EXPECT_EQ(rounded->rx, 12);
  EXPECT_EQ(outline->model().lineWidth, 2);
  const QColor accent = host::PanelPalette::accent().current();
  EXPECT_NEAR(outline->model().fillColor.alphaF(), 0.14, 0.01);
  EXPECT_NEAR(outline->model().strokeColor.alphaF(), 0.6, 0.01);
  // rgb() leaves the alpha out, so the 0.6 checked above does not disturb the comparison.
  EXPECT_EQ(outline->model().strokeColor.rgb(), accent.rgb());

  overlay.setLevel(100);
  overlay.orderFront();
  EXPECT_TRUE(overlay.isVisible());
  const auto shape = panels().inputShape(static_cast<std::uint32_t>(overlay.winId()));
  // A shape must be set and be empty; having no shape at all would be a different state.
  ASSERT_TRUE(shape && *shape) << "clicks reach what lies below";
  EXPECT_TRUE((*shape)->empty());
  // The hole spans 100 to 300 across and 100 to 250 down, so (150, 150) must be missing from the
  // widget's mask and (50, 50) must remain.
  overlay.setHole(QRectF(100, 100, 200, 150));
  EXPECT_FALSE(overlay.mask().contains(QPoint(150, 150)));
  EXPECT_TRUE(overlay.mask().contains(QPoint(50, 50)));
  overlay.orderOut();
  EXPECT_FALSE(overlay.isVisible());
}

}  // namespace
}  // namespace mosaro::animation::testing
