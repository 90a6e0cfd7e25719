#include "ui/onboarding/LoopArt.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/kit/Animation.h"

namespace mosaro::ui {
namespace {

double wrap(double t) {
  if (!std::isfinite(t)) return 0;
  const double w = t - std::floor(t);
  return w >= 1 ? 0 : w;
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
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this] { update(); });
  kit::onAnimationsSwitched(this, [this] { follow(); });
}

double LoopArt::t() const {
  if (!timer_.isActive()) return from_;
  return wrap(from_ + static_cast<double>(clock_.elapsed()) / periodMs_);
}

void LoopArt::setT(double t) {
  from_ = wrap(t);
  if (timer_.isActive()) clock_.restart();
  update();
}

void LoopArt::paintEvent(QPaintEvent*) {
  if (!builder_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  builder_(painter, t());
}

void LoopArt::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  follow();
}

void LoopArt::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stop();
}

void LoopArt::follow() {
  if (kit::animationsEnabled() && isVisible()) {
    start();
  } else {
    stop();
  }
}

void LoopArt::start() {
  if (timer_.isActive()) return;
  clock_.start();
  timer_.start();
}

void LoopArt::stop() {
  if (!timer_.isActive()) return;
  from_ = t();
  timer_.stop();
  update();
}

}  // namespace mosaro::ui
