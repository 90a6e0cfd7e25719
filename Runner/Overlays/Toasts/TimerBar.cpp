/*
 * Paints a bar that empties over time, using its layers only to work out the width at a given
 * moment. run() and hold() change the fill's width and animation and then call follow(), which
 * repaints the changed columns and sets one timer for the next visible change. painted_ joins the
 * two halves: follow() brings it up to date and paintEvent() cuts the fill at it.
 */
#include "Overlays/Toasts/TimerBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Overlays/PanelPalette.h"
#include "platform/MainLoop.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {
namespace {

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& colour) {
  if (rect.width() <= 0 || rect.height() <= 0 || !colour.isValid() || colour.alpha() == 0) return;
  const double r = std::min(rect.width(), rect.height()) / 2;
  QPainterPath path;
  path.addRoundedRect(rect, r, r);
  painter.fillPath(path, colour);
}

}  // namespace

TimerBar::TimerBar(const QRect& frame, QWidget* parent)
    : QWidget(parent), track_(layers::Layer::make()), fill_(layers::Layer::make()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(frame);
  track_->setAnchorPoint(QPointF(0, 0));
  track_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
  track_->setCornerRadius(frame.height() / 2.0);
  fill_->setAnchorPoint(QPointF(0, 0));
  fill_->setCornerRadius(frame.height() / 2.0);
  fill_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
  track_->addSublayer(fill_);
  colour();
  painted_ = shownPixels();
}

TimerBar::~TimerBar() {
  *alive_ = false;
  next_.cancel();
}

void TimerBar::colour() {
  track_->setBackgroundColor(PanelPalette::line().current());
  fill_->setBackgroundColor(PanelPalette::faint().current());
  update();
}

// At a device pixel ratio of 2, a fill 50.3 wide gives lround(100.6) = 101 pixels.
int TimerBar::pixelsAt(double mediaTime) const {
  const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
  const double w = std::clamp(fill_->presentation(mediaTime).bounds.width(), 0.0, static_cast<double>(width()));
  return static_cast<int>(std::lround(w * ratio));
}

int TimerBar::shownPixels() const { return pixelsAt(layers::mediaTime()); }

void TimerBar::run(double fraction, double seconds) {
  const double start = width() * std::clamp(fraction, 0.0, 1.0);
  {
    layers::TransactionScope scope;
    fill_->removeAllAnimations();
    // The width without an animation is 0, so the bar stays empty once the run is over.
    fill_->setValue("bounds.size.width", 0.0);
    fill_->addAnimation(layers::Animation::basic("bounds.size.width", start, 0.0, seconds), "run");
  }
  follow();
}

void TimerBar::hold() {
  // Read before the animation is removed; afterwards only the 0 set by run() would be left.
  const double shown = fill_->presentation().bounds.width();
  {
    layers::TransactionScope scope;
    fill_->removeAllAnimations();
    fill_->setValue("bounds.size.width", shown);
  }
  follow();
}

void TimerBar::follow() {
  // run() and hold() may come while a wait is pending; the new state replaces it.
  next_.cancel();
  const double now = layers::mediaTime();
  const int shown = pixelsAt(now);
  if (shown != painted_) {
    // Only the columns between the two ends change: the fill is the rounded bar cut at its end, so no
    // column is painted twice and the toolkit never has to wait for the server's copy of the last paint.
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    // At a ratio of 2, going from 101 to 100 pixels gives the strip 50 to 50.5, which
    // toAlignedRect() widens to 50 to 51.
    const double from = std::min(shown, painted_) / ratio, to = std::max(shown, painted_) / ratio;
    update(QRectF(from, 0, to - from, height()).toAlignedRect());
    painted_ = shown;
  }
  const layers::Animation* running = fill_->animation("run");
  platform::MainLoop* loop = layers::mainLoop();
  if (!running || !loop) return;
  const double end = running->endTime();
  // No visible change is left, so one last look at the end is enough; once the end has passed, no
  // timer is set and the chain stops.
  if (pixelsAt(end) == shown) {
    if (end > now) next_ = loop->after(std::chrono::ceil<Duration>(std::chrono::duration<double>(end - now)), [this, alive = alive_] {
      if (*alive) follow();
    });
    return;
  }
  // The first moment the shown width differs, found by halving: the timing need not be linear.
  double before = now, after = end;
  // `before` keeps showing the current width and `after` a different one. With 10 s left, 24
  // halvings bring the gap below a microsecond.
  for (int i = 0; i < 40 && after - before > 1e-6; ++i) {
    const double mid = (before + after) / 2;
    (pixelsAt(mid) == shown ? before : after) = mid;
  }
  // Waits for `after`, the side known to differ, and rounds up so as not to wake too early.
  next_ = loop->after(std::chrono::ceil<Duration>(std::chrono::duration<double>(after - now)), [this, alive = alive_] {
    if (*alive) follow();
  });
}

void TimerBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, QRectF(rect()), track_->model().backgroundColor);
  const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
  painter.save();
  painter.setClipRect(QRectF(0, 0, painted_ / ratio, height()));
  fillRounded(painter, QRectF(rect()), fill_->model().backgroundColor);
  painter.restore();
}

}  // namespace mosaro::host
