/*
 * Builds the frame of a dialog, a top bar, a body and a footer over a slowly moving backdrop, and
 * draws the application's mark. The backdrop turns its clock into an elapsed time, and each timer
 * tick compares the picture for that time with the one on screen; it repaints only once they
 * differ by a pixel. The timer runs only while animations are on and the backdrop is visible, and
 * time spent stopped does not count. The frame keeps the backdrop below its other children and
 * fills its own surface colour behind it.
 */
#include "ui/kit/DialogFrame.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "ui/kit/Animation.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/WidgetSlot.h"

namespace mosaro::kit {
namespace {

double phase(double t, double period) { return (1 - std::cos(2 * std::numbers::pi * t / period)) / 2; }

// One blob of the backdrop at a time: where it is, its size and its colour.
struct Blob {
  QPointF centre;
  double size;
  QRgb argb;
};

// The three blobs for time `t` over a `w` x `h` area.
std::array<Blob, 3> blobsAt(double w, double h, double t, bool dark) {
  const double c1 = phase(t, 18);
  const double c2 = phase(t, 22);
  const double c3 = phase(t, 26);
  // The blobs hang on the top left corner, the right edge and the bottom edge in turn. The first
  // goes from (70, 40) at size 420 to (160, 90) at size 495.6 as its phase goes from 0 to 1.
  return {{{{70 + 90 * c1, 40 + 50 * c1}, 420 * (1 + 0.18 * c1), dark ? 0x3D6B9BFFu : 0x3D0A6CFFu},
           {{w - 50 - 80 * c2, 90 + 40 * c2}, 420 * (1.1 - 0.18 * c2), dark ? 0x339B8CFFu : 0x428C78FFu},
           {{370 - 50 * c3, h + 50 - 60 * c3}, 420 * (1 + 0.2 * c3), dark ? 0x29FF8C64u : 0x4DFF966Eu}}};
}

// How far, in pixels, the farthest blob edge or centre lies between the pictures of times `a` and `b`.
double drift(double a, double b) {
  // The area only adds the same offset to both pictures, so it cancels out and 0 x 0 will do.
  // Brightness changes colours, not places.
  const auto from = blobsAt(0, 0, a, false);
  const auto to = blobsAt(0, 0, b, false);
  double most = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    // The size difference is halved because growth moves each edge by half of it.
    most = std::max({most, std::abs(from[i].centre.x() - to[i].centre.x()),
                     std::abs(from[i].centre.y() - to[i].centre.y()), std::abs(from[i].size - to[i].size) / 2});
  }
  return most;
}

// Seconds until the picture can next have moved by a pixel: the blobs' fastest speed at `t` (each
// blob's widest swing times its phase's speed), bounded so that a blob speeding up is never missed by
// much and a fast one is not checked more than 60 times a second.
double nextCheckIn(double t) {
  // These must follow the widest movements and the periods in blobsAt(), or the checks come too
  // late or too often.
  constexpr std::array<std::pair<double, double>, 3> swings{{{90, 18}, {80, 22}, {60, 26}}};  // pixels, period
  double fastest = 0;
  for (const auto& [pixels, period] : swings) {
    // The slope of phase() times the swing. At t = 4.5 the first blob is fastest, with 90 * pi /
    // 18, about 15.7 pixels a second, so the next check is due in about 0.064 s.
    fastest = std::max(fastest, pixels * std::numbers::pi / period * std::abs(std::sin(2 * std::numbers::pi * t / period)));
  }
  // At t = 0 all blobs stand still; the test avoids dividing by zero, and the upper bound turns
  // the 1 s into 0.25 s.
  return std::clamp(fastest > 0 ? 1.0 / fastest : 1.0, 0.016, 0.25);
}

void paintBlob(QPainter& painter, QPointF centre, double size, QRgb argb) {
  const double radius = size / 2 + 72;
  const QColor color = QColor::fromRgba(argb);
  QRadialGradient gradient(centre, radius);
  gradient.setColorAt(0, color);
  gradient.setColorAt(0.45, withOpacity(color, 0.85));
  gradient.setColorAt(1, withOpacity(color, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
}

// The lattice under its elliptical fade, which depends on the size and brightness only.
QImage latticeLayer(QSize size, bool dark) {
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  QPainter painter(&layer);
  painter.setPen(QPen(QColor::fromRgba(dark ? 0x0AFFFFFF : 0x0D14326E), 1));
  const double w = size.width();
  const double h = size.height();
  // Each position is computed from its index, so no rounding adds up. A width of 100 gets lines at
  // 0.5, 32.5, 64.5 and 96.5.
  for (int k = 0; 32.0 * k <= w; ++k) painter.drawLine(QPointF(32.0 * k + 0.5, 0), QPointF(32.0 * k + 0.5, h));
  for (int k = 0; 32.0 * k <= h; ++k) painter.drawLine(QPointF(0, 32.0 * k + 0.5), QPointF(w, 32.0 * k + 0.5));
  // Keep what lies under the fade: whole up to 20 % of the radius, nothing from 85 %.
  QRadialGradient fade(QPointF(0, 0), 1);
  fade.setColorAt(0, Qt::black);
  fade.setColorAt(0.2, Qt::black);
  fade.setColorAt(0.85, Qt::transparent);
  fade.setColorAt(1, Qt::transparent);
  QBrush brush(fade);
  QTransform ellipse;
  // Stretches the unit circle of the gradient into an ellipse: for 500 x 400 it is centred at
  // (250, 160) with radii 400 and 280. The small lower bounds keep the transform invertible when a
  // side is 0.
  ellipse.translate(w / 2, 0.4 * h);
  ellipse.scale(std::max(0.8 * w, 1e-3), std::max(0.7 * h, 1e-3));
  brush.setTransform(ellipse);
  // Multiplies the lines already drawn by the brush's opacity and ignores its colour, so it has to
  // come after the lines.
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.fillRect(QRectF(0, 0, w, h), brush);
  return layer;
}

// The footer's bar: a translucent fill over the backdrop and a line along its top.
class FooterBar : public QWidget {
 public:
  explicit FooterBar(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(Theme::dark() ? 0x8C1B1E25 : 0x8CFFFFFF));
    painter.fillRect(QRect(0, 0, width(), 1), Palette::current()[Role::border]);
  }
};

}  // namespace

DialogBackdrop::DialogBackdrop(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The clock function shares ownership of the timer, which therefore lives as long as the
  // function or a copy of it.
  auto monotonic = std::make_shared<QElapsedTimer>();
  monotonic->start();
  clock_ = [monotonic] { return static_cast<double>(monotonic->nsecsElapsed()) / 1e9; };
  // Single shot, because every tick picks a new delay from the current speed of the blobs.
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  onAnimationsSwitched(this, [this] { refreshTicker(); });
}

void DialogBackdrop::setClock(Clock clock) {
  clock_ = std::move(clock);
  // The new clock may count from anywhere, so the time so far is banked and the start is read
  // again. With 12 s elapsed and a new clock at 1000, a tick at 1003 gives 15. The clock is called
  // at once, so it must not be empty.
  elapsedBefore_ = elapsed_;
  resumedAt_ = clock_();
}

void DialogBackdrop::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshTicker();
}

void DialogBackdrop::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshTicker();
}

void DialogBackdrop::refreshTicker() {
  const bool run = animationsEnabled() && isVisible();
  // The timer itself is the running flag. A repeated show or switch event returns here and leaves
  // the time base alone.
  if (run == timer_.isActive()) return;
  if (run) {
    // Continues from the last elapsed time, so the blobs do not jump after a pause.
    elapsedBefore_ = elapsed_;
    resumedAt_ = clock_();
    timer_.start(static_cast<int>(nextCheckIn(elapsed_) * 1000));
  } else {
    timer_.stop();
  }
}

void DialogBackdrop::tick() {
  // The lower bound keeps the picture from running backwards if the clock does.
  elapsed_ = elapsedBefore_ + std::max(0.0, clock_() - resumedAt_);
  // Measured against the picture on screen, not the last tick, so small steps add up: three moves
  // of 0.4 pixels in one direction lead to one repaint.
  if (drift(shownAt_, elapsed_) >= 1) {
    shownAt_ = elapsed_;
    update();
  }
  // Restarted whether or not a repaint was due; otherwise the motion would end at the first small
  // step.
  timer_.start(static_cast<int>(nextCheckIn(elapsed_) * 1000));
}

void DialogBackdrop::paintEvent(QPaintEvent*) {
  // The picture on screen, also where only part of it is painted again (under a changed child).
  QPainter painter(this);
  paintAt(painter, QSizeF(size()), shownAt_, Theme::dark());
}

void DialogBackdrop::paintAt(QPainter& painter, QSizeF size, double t, bool dark) {
  const double w = size.width();
  const double h = size.height();
  if (!(w > 0) || !(h > 0)) return;
  painter.save();
  painter.setClipRect(QRectF(0, 0, w, h));
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Blob& blob : blobsAt(w, h, t, dark)) paintBlob(painter, blob.centre, blob.size, blob.argb);
  // The lattice does not move: keep its layer for the last size and brightness.
  static QImage cached;
  static bool cachedDark = false;
  // Rounded up so the layer covers a fractional size; the clip cuts off the excess.
  const QSize pixels(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
  // A single layer serves all backdrops and is rebuilt when the size or the brightness differs
  // from the last paint.
  if (cached.size() != pixels || cachedDark != dark) {
    cached = latticeLayer(pixels, dark);
    cachedDark = dark;
  }
  painter.drawImage(QPointF(0, 0), cached);
  painter.restore();
}

// The three slots are created before the setters at the end, which forward to them. The backdrop
// is a child but not in the layout, so resizeEvent() gives it its size.
DialogFrame::DialogFrame(QWidget* body, QWidget* footer, QWidget* trailing, QWidget* parent)
    : QWidget(parent), backdrop_(new DialogBackdrop(this)), footerBar_(new FooterBar(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* topBar = new QWidget(this);
  topBar->setFixedHeight(40);
  auto* top = new QHBoxLayout(topBar);
  top->setContentsMargins(14, 0, 14, 0);
  top->addStretch(1);
  trailing_ = std::make_unique<WidgetSlot>(top, QMargins(), Qt::AlignVCenter);
  column->addWidget(topBar);
  body_ = std::make_unique<WidgetSlot>(column, QMargins(), Qt::Alignment(), 1);
  footerBar_->setFixedHeight(64);
  auto* bottom = new QHBoxLayout(footerBar_);
  bottom->setContentsMargins(22, 0, 22, 0);
  footer_ = std::make_unique<WidgetSlot>(bottom, QMargins(), Qt::AlignVCenter, 1);
  column->addWidget(footerBar_);
  backdrop_->lower();
  setBody(body);
  setFooter(footer);
  setTrailing(trailing);
}

DialogFrame::~DialogFrame() = default;

void DialogFrame::setBody(QWidget* body) {
  body_->set(body);
  backdrop_->lower();
}

void DialogFrame::setFooter(QWidget* footer) { footer_->set(footer); }

void DialogFrame::setTrailing(QWidget* trailing) { trailing_->set(trailing); }

void DialogFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  backdrop_->setGeometry(rect());
  backdrop_->lower();
}

void DialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Palette& colors = Palette::current();
  // The backdrop's colours are translucent, so this fill shows through them.
  painter.fillRect(rect(), colors[Role::surface]);
}

GrayButton::GrayButton(const QString& label, Tap onPressed, bool expand, QWidget* parent)
    : PushButton(label, std::move(onPressed), ButtonKind::secondary, parent) {
  setExpand(expand);
  setUnderlay(Role::track);
}

AppMark::AppMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppMark::setMarkSize(double size) {
  if (size == size_) return;
  size_ = size;
  updateGeometry();
  update();
}

void AppMark::setShadow(bool shadow) {
  if (shadow == shadow_) return;
  shadow_ = shadow;
  // The shadow's room is part of the size hint, so the layout has to ask again.
  updateGeometry();
  update();
}

// The room on one side. A mark of 64 gets ceil(10.24) = 11, so its hint with a shadow is 64 + 22 =
// 86; a negative size gets no room.
int AppMark::shadowRoom(double size) { return static_cast<int>(std::ceil(0.16 * std::max(0.0, size))); }

QSize AppMark::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_)) + (shadow_ ? 2 * shadowRoom(size_) : 0);
  return {side, side};
}

void AppMark::paint(QPainter& painter, QPointF topLeft, double a, bool withShadow) {
  if (!(a > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF square(topLeft, QSizeF(a, a));
  // Drawn first, so that the mark covers the shadow's middle. It spills outside the square, and
  // the caller must leave space for it.
  if (withShadow) paintSoftShadow(painter, square, 0.23 * a, QColor::fromRgba(0x330A3CA0), 0.22 * a, 0.05 * a);
  paintRoundedBox(painter, square, 0.23 * a, Palette::current()[Role::accent]);
  // All parts scale with `a`. For 100 the inner square is 62 wide and the gap 8, which leaves 27
  // for each column: one block 62 high on the left and two of 27 on the right.
  const QRectF inner = square.adjusted(0.19 * a, 0.19 * a, -0.19 * a, -0.19 * a);
  const double gap = 0.08 * a;
  const double half = (inner.width() - gap) / 2;
  const double r = 0.05 * a;
  paintRoundedBox(painter, QRectF(inner.left(), inner.top(), half, inner.height()), r, Qt::white);
  const double blockH = (inner.height() - gap) / 2;
  const double x = inner.left() + half + gap;
  paintRoundedBox(painter, QRectF(x, inner.top(), half, blockH), r, Qt::white);
  paintRoundedBox(painter, QRectF(x, inner.top() + blockH + gap, half, blockH), r, Qt::white);
  painter.restore();
}

void AppMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Centring splits the shadow's room evenly between opposite sides.
  paint(painter, QPointF((width() - size_) / 2, (height() - size_) / 2), size_, shadow_);
}

}  // namespace mosaro::kit
