/*
 * Checks timing curves, layer animations and transaction completions without painting. A layer
 * keeps model values, and presentation(time) lays the running animations over them, so tests can
 * ask for a moment without waiting for it. Removing ended animations and running completions does
 * need the main loop, which the fixture replaces with a virtual one moved by advance(). Key paths
 * such as "opacity" name the property that an animation or setValue() works on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::layers {
namespace {

using namespace std::chrono_literals;

// A point of a timing curve from its definition: the curve's x and y at parameter t.
struct CurvePoint {
  double x, y;
};
// A cubic Bezier curve from (0, 0) to (1, 1): the first end adds nothing and the last adds t
// cubed. For {0.45, 0, 0.2, 1} at t = 0.5, x is 0.16875 + 0.075 + 0.125 = 0.36875 and y is 0.375 +
// 0.125 = 0.5.
CurvePoint curveAt(const TimingFunction& f, double t) {
  const double u = 1 - t;
  return {3 * u * u * t * f.x1 + 3 * u * t * t * f.x2 + t * t * t, 3 * u * u * t * f.y1 + 3 * u * t * t * f.y2 + t * t * t};
}

TEST(TimingFunctionTest, SolvesForPointsOnTheCurve) {
  const TimingFunction curves[] = {TimingFunction::linear(), TimingFunction::easeIn(), TimingFunction::easeOut(),
                                   TimingFunction::easeInEaseOut(), TimingFunction{0.45, 0, 0.2, 1},
                                   TimingFunction{0.2, 0.9, 0.1, 1}};
  for (const auto& f : curves) {
    for (double t : {0.05, 0.25, 0.5, 0.75, 0.97}) {
      const CurvePoint p = curveAt(f, t);
      // Going from t to a point needs no equation solving here, whereas the function under test
      // must find t from x.
      EXPECT_NEAR(f(p.x), p.y, 1e-6) << f.x1 << "," << f.y1 << "," << f.x2 << "," << f.y2 << " t=" << t;
    }
    EXPECT_EQ(f(0), 0);
    EXPECT_EQ(f(1), 1);
    // Input outside 0 to 1 is held at the nearer end, and NaN gives 0.
    EXPECT_EQ(f(-2), 0);
    EXPECT_EQ(f(7), 1);
    EXPECT_EQ(f(std::nan("")), 0);
  }
}

// The two values at 0.5 add up to 1, as the symmetry demands. Steps of 0.125 are exact in binary,
// so the loop does reach 1.0.
TEST(TimingFunctionTest, KnownValuesAndSymmetry) {
  EXPECT_NEAR(TimingFunction::easeIn()(0.5), 0.3153, 5e-4);
  EXPECT_NEAR(TimingFunction::easeOut()(0.5), 0.6847, 5e-4);
  EXPECT_NEAR(TimingFunction::easeInEaseOut()(0.5), 0.5, 1e-9);
  // Ease-out is ease-in turned half a circle.
  for (double x = 0.0; x <= 1.0; x += 0.125)
    EXPECT_NEAR(TimingFunction::easeOut()(1 - x), 1 - TimingFunction::easeIn()(x), 1e-6) << x;
}

class AnimationTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the loop exists when it is installed.
  AnimationTest() { setMainLoop(loop); }
  // The main loop is shared by the process; clearing it keeps this test's loop from reaching the
  // next test.
  ~AnimationTest() override { setMainLoop(nullptr); }

  // The cast cuts off whatever is finer than a Duration tick.
  void advance(double seconds) { loop->advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds))); }
  static double opacityAt(const Layer& layer, double time) { return layer.presentation(time).opacity; }

  std::shared_ptr<platform::sim::VirtualMainLoop> loop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<Layer> layer = Layer::make();
};

TEST_F(AnimationTest, PresentationFollowsTheTimingFunction) {
  struct Row {
    const char* name;
    TimingFunction timing;
    double at;  // seconds into a 2 s run from 0 to 1
    double shown;
  };
  // A curve's x is a fraction of the run, so in a 2 s run the matching moment is 2 * x and the
  // expected opacity is y.
  const CurvePoint in = curveAt(TimingFunction::easeIn(), 0.5), out = curveAt(TimingFunction::easeOut(), 0.5);
  const Row rows[] = {
      {"linear, a quarter in", TimingFunction::linear(), 0.5, 0.25},
      {"linear, halfway", TimingFunction::linear(), 1.0, 0.5},
      {"ease-in, slow start", TimingFunction::easeIn(), 2 * in.x, in.y},
      {"ease-out, quick start", TimingFunction::easeOut(), 2 * out.x, out.y},
      {"at the begin", TimingFunction::easeOut(), 0, 0},
  };
  for (const Row& row : rows) {
    auto l = Layer::make();
    // The model gets the end value itself, as adding an animation does not change it.
    l->setOpacity(1);
    l->addAnimation(Animation::basic("opacity", 0.0, 1.0, 2, row.timing), "fade");
    const double begin = mediaTime();
    EXPECT_NEAR(opacityAt(*l, begin + row.at), row.shown, 1e-6) << row.name;
  }
}

TEST_F(AnimationTest, FutureBeginShowsTheStartOnlyWithBackwardsFill) {
  layer->setOpacity(0.9);
  const double now = mediaTime();
  Animation late = Animation::basic("opacity", 0.2, 0.6, 1);
  late.beginTime = now + 1;
  layer->addAnimation(late, "plain");
  // Before its begin an animation without fill has no effect, so the model's 0.9 shows.
  EXPECT_DOUBLE_EQ(opacityAt(*layer, now), 0.9);
  EXPECT_DOUBLE_EQ(opacityAt(*layer, now + 1.5), 0.4);

  auto filled = Layer::make();
  filled->setOpacity(0.9);
  // The first layer's checks are done, so the same animation can be changed and used again.
  late.fillMode = FillMode::backwards;
  filled->addAnimation(late, "filled");
  EXPECT_DOUBLE_EQ(opacityAt(*filled, now), 0.2);
  EXPECT_DOUBLE_EQ(opacityAt(*filled, now + 1.5), 0.4);
  EXPECT_DOUBLE_EQ(opacityAt(*filled, now + 2), 0.9) << "the model shows once it ends";
}

TEST_F(AnimationTest, KeyframesPassThroughTheirValuesAtTheKeyTimes) {
  layer->setShadowRadius(16);
  layer->addAnimation(Animation::keyframes("shadowRadius", {16.0, 30.0, 16.0}, {0, 0.3, 1}, 1), "shadowRadius");
  const double t0 = mediaTime();
  // At 0.65 the second stretch is half done: (0.65 - 0.3) / 0.7 = 0.5, giving 23. At 0.99 it is 30
  // - 14 * 0.69 / 0.7 = 16.2.
  const std::pair<double, double> samples[] = {{0, 16}, {0.15, 23}, {0.3, 30}, {0.65, 23}, {0.99, 16.2}, {1.0, 16}};
  for (auto [at, radius] : samples) EXPECT_NEAR(layer->presentation(t0 + at).shadowRadius, radius, 1e-9) << at;
}

TEST_F(AnimationTest, TheSameKeyReplacesAndEndedAnimationsAreRemoved) {
  layer->addAnimation(Animation::basic("opacity", 0.0, 1.0, 1), "fade");
  layer->addAnimation(Animation::basic("position", QPointF(0, 0), QPointF(10, 0), 0.5), "move");
  // The third add replaces the first "fade" and takes its place at the end of the list, after
  // "move".
  layer->addAnimation(Animation::basic("opacity", 1.0, 0.5, 2), "fade");
  auto list = layer->animations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key, "move");
  EXPECT_EQ(list[1].key, "fade");
  EXPECT_DOUBLE_EQ(opacityAt(*layer, mediaTime() + 1), 0.75);

  advance(0.5);
  list = layer->animations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "fade");
  // Together with the 0.5 s before, this reaches the end of the 2 s fade.
  advance(1.5);
  EXPECT_TRUE(layer->animations().empty());
  EXPECT_DOUBLE_EQ(layer->presentation().opacity, 1) << "the model value";
}

TEST_F(AnimationTest, AnimationsRecordWhatTheyRunFromAndWhen) {
  layer->setBounds(QRectF(0, 0, 300, 4));
  layer->addAnimation(Animation::basic("bounds.size.width", 300.0, 120.0, 0.5), "half");
  // A missing start is the value shown when the animation is added.
  advance(0.25);
  const double added = mediaTime();
  Animation run = Animation::basic("bounds.size.width", std::nullopt, 0.0, 4, TimingFunction::easeIn());
  run.fillMode = FillMode::both;
  layer->addAnimation(run, "run");
  const auto list = layer->animations();
  ASSERT_EQ(list.size(), 2u);
  const Animation& a = list[1].animation;
  EXPECT_EQ(a.keyPath, "bounds.size.width");
  // Halfway from 300 to 120 the width shown is 210. That value, not the model's 300, is filled in
  // as the start, so the new run continues without a jump.
  EXPECT_DOUBLE_EQ(std::get<double>(*a.from), 210);
  EXPECT_DOUBLE_EQ(std::get<double>(*a.to), 0);
  // The begin time left open is likewise filled in with the moment of adding.
  EXPECT_DOUBLE_EQ(*a.beginTime, added);
  EXPECT_DOUBLE_EQ(a.duration, 4);
  EXPECT_EQ(a.timing, TimingFunction::easeIn());
  EXPECT_EQ(a.fillMode, FillMode::both);
  // Only the width moves.
  const auto shown = layer->presentation(added + 0.1);
  EXPECT_DOUBLE_EQ(shown.bounds.height(), 4);
  EXPECT_LT(shown.bounds.width(), 210);
}

TEST_F(AnimationTest, RoundedShadowPathsInterpolateByRectangleAndRadius) {
  layer->setShadowPath(Path::roundedRect(QRectF(0, 0, 100, 50), 12));
  layer->addAnimation(Animation::basic("shadowPath", Path::roundedRect(QRectF(0, 0, 100, 50), 12),
                                       Path::roundedRect(QRectF(10, 0, 300, 150), 4), 1),
                      "shadowPath");
  const auto mid = layer->presentation(mediaTime() + 0.5).shadowPath;
  // The halfway path must still be known as a rounded rectangle, not become a general outline.
  ASSERT_TRUE(mid && mid->rounded());
  // x goes from 0 to 10, the width from 100 to 300 and the height from 50 to 150. The radius falls
  // from 12 to 4, so it is 8 halfway.
  EXPECT_EQ(mid->rounded()->rect, QRectF(5, 0, 200, 100));
  EXPECT_DOUBLE_EQ(mid->rounded()->rx, 8);
}

TEST_F(AnimationTest, TransformsAndColoursInterpolate) {
  layer->addAnimation(Animation::basic("transform", Transform3D::scale(0.8, 0.8), Transform3D{}, 1), "transform");
  // A default QColor is invalid; as an animation's end it counts as fully clear.
  layer->addAnimation(Animation::basic("backgroundColor", QColor(255, 0, 0), QColor(), 1), "backgroundColor");
  const auto mid = layer->presentation(mediaTime() + 0.5);
  EXPECT_DOUBLE_EQ(mid.transform.sx, 0.9);
  EXPECT_DOUBLE_EQ(mid.transform.sz, 1);
  EXPECT_NEAR(mid.backgroundColor.alphaF(), 0.5, 1e-3) << "towards clear";
}

TEST_F(AnimationTest, CompletionRunsWhenTheLastAnimationEndsWithNothingPainted) {
  int done = 0;
  Transaction::begin();
  Transaction::setCompletion([&] { ++done; });
  layer->addAnimation(Animation::basic("opacity", 0.0, 1.0, 0.5), "a");
  auto other = Layer::make();
  Animation late = Animation::basic("opacity", 1.0, 0.0, 0.25);
  // The later end decides: "a" stops at 0.5 s, but "b" runs from 0.75 to 1.0 on another layer.
  late.beginTime = mediaTime() + 0.75;  // ends at 1.0
  other->addAnimation(late, "b");
  Transaction::commit();
  loop->runPending();
  advance(0.99);
  EXPECT_EQ(done, 0);
  advance(0.01);
  // Exactly 1 also shows that the completion does not run twice.
  EXPECT_EQ(done, 1);
}

TEST_F(AnimationTest, CompletionWithoutAnimationsRunsRightAfterCommitAndNestingCounts) {
  std::vector<std::string> order;
  {
    // A scope commits when its block ends. The outer one must also wait for the animation added in
    // a nested scope, although it adds none itself.
    TransactionScope outer([&] { order.push_back("outer"); });
    {
      TransactionScope inner([&] { order.push_back("inner"); });
    }
    {
      TransactionScope animated([&] { order.push_back("animated"); });
      layer->addAnimation(Animation::basic("opacity", 0.0, 1.0, 1), "fade");
    }
    EXPECT_TRUE(order.empty()) << "completions run on the loop, never inside commit";
  }
  loop->runPending();
  // Only the inner scope has nothing to wait for, so it completes on the first turn of the loop,
  // with no time passing.
  EXPECT_EQ(order, std::vector<std::string>{"inner"});
  advance(1);
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "animated", "outer"}));
}

TEST_F(AnimationTest, KeyPathsReadAndWriteTheirProperty) {
  auto shape = ShapeLayer::make();
  EXPECT_TRUE(shape->setValue("bounds", QRectF(0, 0, 40, 30)));
  // Writing a part leaves the rest alone: 40 by 30 becomes 55 by 30.
  EXPECT_TRUE(shape->setValue("bounds.size.width", 55.0));
  EXPECT_TRUE(shape->setValue("position.y", 7.0));
  // A single number sets the scale on all three axes.
  EXPECT_TRUE(shape->setValue("transform.scale", 0.5));
  EXPECT_TRUE(shape->setValue("fillColor", QColor(1, 2, 3)));
  EXPECT_FALSE(shape->setValue("opacity", QColor(1, 2, 3))) << "a value of the wrong kind";
  EXPECT_FALSE(shape->setValue("nonsense", 1.0));
  EXPECT_EQ(shape->model().bounds, QRectF(0, 0, 55, 30));
  EXPECT_EQ(shape->model().position, QPointF(0, 7));
  EXPECT_EQ(shape->model().transform, Transform3D::scale(0.5, 0.5, 0.5));
  EXPECT_EQ(std::get<QColor>(shape->value("fillColor")), QColor(1, 2, 3));
  // The refused colour above must have left the opacity at its default.
  EXPECT_DOUBLE_EQ(std::get<double>(shape->value("opacity")), 1);
}

}  // namespace
}  // namespace mosaro::layers
