#include "Overlays/Toasts/TimerBar.h"

#include <algorithm>

#include "Overlays/PanelPalette.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {

TimerBar::TimerBar(const QRect& frame, QWidget* parent) : layers::LayerCanvas(parent), fill_(layers::Layer::make()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(frame);
  // The track is the root layer, so its ends round as the fill's do.
  root().setCornerRadius(frame.height() / 2.0);
  fill_->setAnchorPoint(QPointF(0, 0));
  fill_->setCornerRadius(frame.height() / 2.0);
  fill_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
  root().addSublayer(fill_);
  colour();
}

void TimerBar::colour() {
  root().setBackgroundColor(PanelPalette::line().current());
  fill_->setBackgroundColor(PanelPalette::faint().current());
}

void TimerBar::run(double fraction, double seconds) {
  const double start = width() * std::clamp(fraction, 0.0, 1.0);
  layers::TransactionScope scope;
  fill_->removeAllAnimations();
  fill_->setValue("bounds.size.width", 0.0);
  fill_->addAnimation(layers::Animation::basic("bounds.size.width", start, 0.0, seconds), "run");
}

void TimerBar::hold() {
  const double shown = fill_->presentation().bounds.width();
  layers::TransactionScope scope;
  fill_->removeAllAnimations();
  fill_->setValue("bounds.size.width", shown);
}

}  // namespace mosaro::host
