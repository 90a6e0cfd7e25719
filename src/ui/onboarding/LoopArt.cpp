#include "ui/onboarding/LoopArt.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "ui/kit/Animation.h"
#include "ui/onboarding/Keyframes.h"

namespace mosaro::ui {
namespace {

double wrap(double t) {
  if (!std::isfinite(t)) return 0;
  const double w = t - std::floor(t);
  return w >= 1 ? 0 : w;
}

// The device pixels where two frames of one size differ, or nothing when they are the same.
std::optional<QRect> changedPixels(const QImage& before, const QImage& after) {
  const int width = after.width();
  const int height = after.height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < height; ++y) {
    if (std::memcmp(before.constScanLine(y), after.constScanLine(y), rowBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return std::nullopt;
  int left = width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < left; ++x) {
      if (a[x] != b[x]) {
        left = x;
        break;
      }
    }
    for (int x = width - 1; x > right; --x) {
      if (a[x] != b[x]) {
        right = x;
        break;
      }
    }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

LoopArt::LoopArt(Builder builder, double phase, int periodMs, QWidget* parent)
    : QWidget(parent),
      builder_(std::move(builder)),
      phase_(wrap(phase)),
      periodMs_(std::max(1, periodMs)),
      from_(phase_),
      timer_(this) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  kit::onAnimationsSwitched(this, [this] { follow(); });
}

double LoopArt::t() const {
  if (!running_) return from_;
  return wrap(from_ + static_cast<double>(clock_.elapsed()) / periodMs_);
}

void LoopArt::setT(double t) {
  from_ = wrap(t);
  frame_ = QImage();
  update();
  if (running_) {
    clock_.restart();
    timer_.start(0);  // the wait planned from the old time no longer holds
  }
}

QImage LoopArt::render(double t) const {
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  if (builder_ && !image.isNull()) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale_, scale_);
    builder_(painter, t);
  }
  return image;
}

// Draws the frame of now aside, repaints what differs from the one on screen, and waits for the next
// frame that can differ.
void LoopArt::tick() {
  const double now = t();
  StillnessProbe probe;
  QImage next = render(now);
  planNext(probe.stillUntil(), now);
  if (frame_.isNull() || frame_.size() != next.size()) {
    frame_ = std::move(next);
    update();
    return;
  }
  const std::optional<QRect> changed = changedPixels(frame_, next);
  frame_ = std::move(next);
  if (!changed) return;
  // In widget coordinates, grown to whole pixels around the device pixels that changed.
  const qreal ratio = frame_.devicePixelRatio();
  const QRectF area(changed->x() / ratio, changed->y() / ratio, changed->width() / ratio, changed->height() / ratio);
  update(area.toAlignedRect());
}

void LoopArt::planNext(std::optional<double> stillUntil, double now) {
  constexpr int kFrameMs = 16;
  // A bound on a still wait, should a picture change with time other than through its keyframes.
  constexpr int kLongestWaitMs = 500;
  int wait = kFrameMs;
  if (stillUntil && *stillUntil > now) {
    wait = static_cast<int>(std::clamp(std::ceil((*stillUntil - now) * periodMs_), double(kFrameMs), double(kLongestWaitMs)));
  }
  timer_.start(wait);
}

void LoopArt::paintEvent(QPaintEvent*) {
  if (!builder_) return;
  QPainter painter(this);
  if (running_) {
    if (frame_.isNull() || frame_.deviceIndependentSize() != QSizeF(size())) frame_ = render(t());
    painter.drawImage(QPointF(0, 0), frame_);
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale_, scale_);
  builder_(painter, t());
}

void LoopArt::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  frame_ = QImage();
  update();
}

void LoopArt::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  follow();
}

void LoopArt::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stop();
}

void LoopArt::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Colours and texts follow the theme and the language: the frame drawn aside is stale, and a still
  // picture may not draw another for a while.
  frame_ = QImage();
  update();
}

void LoopArt::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  frame_ = QImage();
}

void LoopArt::follow() {
  if (kit::animationsEnabled() && isVisible()) {
    start();
  } else {
    stop();
  }
}

void LoopArt::start() {
  if (running_) return;
  running_ = true;
  clock_.start();
  frame_ = QImage();
  timer_.start(0);
}

void LoopArt::stop() {
  if (!running_) return;
  from_ = t();
  running_ = false;
  timer_.stop();
  frame_ = QImage();
  update();
}

}  // namespace mosaro::ui
