#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "ui/kit/Animation.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/Palette.h"

namespace mosaro::kit {
namespace {

using test::grabbed;
using test::near;
using test::settle;
using test::showWindow;

// Animations on for one test; the kit's tests otherwise run with them off.
class WithAnimations : public testing::Test {
 protected:
  void SetUp() override { setAnimationsEnabled(true); }
  void TearDown() override { setAnimationsEnabled(false); }
};

TEST_F(WithAnimations, BackdropTicksOnlyWhileShownAndAllowed) {
  DialogFrame frame;
  DialogBackdrop* backdrop = frame.backdrop();
  double now = 100;
  backdrop->setClock([&] { return now; });
  EXPECT_FALSE(backdrop->ticking());  // not shown yet
  showWindow(&frame, {640, 480});
  EXPECT_TRUE(backdrop->ticking());

  now = 103;
  ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->elapsed() >= 3; }, 2000));
  EXPECT_DOUBLE_EQ(backdrop->elapsed(), 3);

  // Switched off, time stands still; switched on again, it goes on from where it stood.
  setAnimationsEnabled(false);
  EXPECT_FALSE(backdrop->ticking());
  now = 200;
  settle();
  EXPECT_DOUBLE_EQ(backdrop->elapsed(), 3);
  setAnimationsEnabled(true);
  now = 201;
  ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->elapsed() >= 4; }, 2000));
  EXPECT_DOUBLE_EQ(backdrop->elapsed(), 4);

  frame.hide();
  EXPECT_FALSE(backdrop->ticking());
}

TEST(Backdrop, StandsAtTheFirstPictureWhileAnimationsAreOff) {
  DialogFrame frame;
  showWindow(&frame, {640, 480});
  EXPECT_FALSE(frame.backdrop()->ticking());
  EXPECT_EQ(frame.backdrop()->elapsed(), 0);
  EXPECT_EQ(frame.backdrop()->geometry(), frame.rect());
  EXPECT_TRUE(frame.backdrop()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(Backdrop, PaintsNothingWithoutAnArea) {
  QImage image(50, 50, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  DialogBackdrop::paintAt(painter, QSizeF(0, 50), 0, false);
  DialogBackdrop::paintAt(painter, QSizeF(50, -1), 0, false);
  painter.end();
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(image.pixel(x, y), 0u);
  }
}

TEST(Frames, KeepTheirBarsWithOrWithoutATrailingElement) {
  auto* body = new QWidget();
  auto* footer = new QWidget();
  DialogFrame frame(body, footer);
  showWindow(&frame, {640, 480});
  EXPECT_EQ(body->mapTo(&frame, QPoint(0, 0)).y(), 40);
  EXPECT_EQ(body->height(), 480 - 40 - 64);
  EXPECT_EQ(frame.footerBar()->geometry(), QRect(0, 480 - 64, 640, 64));
  EXPECT_EQ(footer->mapTo(&frame, QPoint(0, 0)).x(), 22);

  auto* chip = new QWidget();
  chip->setFixedSize(60, 24);
  frame.setTrailing(chip);
  settle();
  EXPECT_EQ(chip->mapTo(&frame, QPoint(0, 0)), QPoint(640 - 14 - 60, 8));
  EXPECT_EQ(body->mapTo(&frame, QPoint(0, 0)).y(), 40);
}

TEST(Frames, GrayButtonsLieOnTheTrack) {
  QWidget window;
  auto* button = new GrayButton("Back", [] {}, false, &window);
  button->setGeometry(QRect(QPoint(10, 10), button->sizeHint()));
  showWindow(&window, {200, 60});
  EXPECT_TRUE(near(grabbed(button).pixelColor(6, button->height() / 2), Palette::current()[Role::track]));
  EXPECT_EQ(button->kind(), ButtonKind::secondary);
  EXPECT_FALSE(button->compact());
}

TEST(Marks, ScaleTheirCornerAndInsetWithTheSize) {
  // At 64: corner radius 14.72 and inset 12.16.
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  AppMark::paint(painter, QPointF(0, 0), 64, false);
  painter.end();
  const QColor accent = Palette::current()[Role::accent];
  EXPECT_TRUE(near(image.pixelColor(11, 32), accent));
  EXPECT_TRUE(near(image.pixelColor(13, 32), Qt::white));
  EXPECT_TRUE(near(image.pixelColor(5, 5), accent));
  EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
  // The two blocks on the right are split by a gap of 0.08 x 64 around the middle.
  EXPECT_TRUE(near(image.pixelColor(40, 32), accent));
  EXPECT_TRUE(near(image.pixelColor(40, 25), Qt::white));
}

}  // namespace
}  // namespace mosaro::kit
