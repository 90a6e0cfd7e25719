#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "ui/kit/Animation.h"
#include "ui/kit/DialogFrame.h"
#include "ui/kit/Painting.h"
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

// The blobs crawl a few pixels a second: the picture on screen moves on only once one of them has moved
// by a whole pixel, and still picks up the time of that moment.
TEST_F(WithAnimations, BackdropShowsANewPictureOnlyOnceABlobMovedByAPixel) {
  DialogFrame frame;
  DialogBackdrop* backdrop = frame.backdrop();
  double now = 0;
  backdrop->setClock([&] { return now; });
  showWindow(&frame, {640, 480});
  ASSERT_TRUE(backdrop->ticking());
  // At the start every blob turns round: a tenth of a second moves none of them by a pixel.
  now = 0.1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->elapsed() >= 0.1; }, 2000));
  EXPECT_DOUBLE_EQ(backdrop->shownAt(), 0);
  now = 3;
  ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->elapsed() >= 3; }, 2000));
  EXPECT_DOUBLE_EQ(backdrop->shownAt(), 3);
}

// A shadow lies around its rectangle, spread by half its blur and moved down; it is drawn once and then
// reused, so the same shadow elsewhere, and another colour or size, must still come out right.
TEST(SoftShadows, LieAroundTheirRectangleWhereverAndHoweverDrawn) {
  const auto drawn = [](const QRectF& rect, const QColor& color) {
    QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSoftShadow(painter, rect, 6, color, 12, 4);
    painter.end();
    return image;
  };
  // The smallest rectangle holding every pixel the shadow touched.
  const auto extent = [](const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  const QImage first = drawn(QRectF(20, 20, 40, 30), QColor(0, 0, 0, 120));
  const QRect box = extent(first);
  // Spread by 6 (half of 12) around the rectangle moved down by 4; a pixel of antialiasing either way.
  EXPECT_NEAR(box.left(), 20 - 6, 1);
  EXPECT_NEAR(box.right() + 1, 60 + 6, 1);
  EXPECT_NEAR(box.top(), 24 - 6, 1);
  EXPECT_NEAR(box.bottom() + 1, 54 + 6, 1);
  EXPECT_GT(qAlpha(first.pixel(40, 39)), 0) << "under the middle";

  // The same shadow 30 right and 10 down is the same pixels moved.
  const QImage moved = drawn(QRectF(50, 30, 40, 30), QColor(0, 0, 0, 120));
  EXPECT_EQ(extent(moved), box.translated(30, 10));
  EXPECT_EQ(moved.copy(box.translated(30, 10)), first.copy(box));

  // Another colour and another size are not the first shadow again.
  const QImage red = drawn(QRectF(20, 20, 40, 30), QColor(255, 0, 0, 120));
  EXPECT_GT(qRed(red.pixel(40, 39)), 0);
  EXPECT_EQ(qRed(first.pixel(40, 39)), 0);
  const QImage wider = drawn(QRectF(20, 20, 70, 30), QColor(0, 0, 0, 120));
  EXPECT_NEAR(extent(wider).right() + 1, 90 + 6, 1);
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
