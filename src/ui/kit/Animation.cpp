#include "ui/kit/Animation.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <utility>
#include <vector>

namespace mosaro::kit {
namespace {

struct SwitchListener {
  QPointer<QObject> owner;
  std::function<void()> run;
};

struct AnimationState {
  bool enabled = true;
  std::vector<SwitchListener> listeners;
};

AnimationState& state() {
  static AnimationState value;
  return value;
}

}  // namespace

bool animationsEnabled() { return state().enabled; }

void setAnimationsEnabled(bool enabled) {
  AnimationState& s = state();
  if (s.enabled == enabled) return;
  s.enabled = enabled;
  std::erase_if(s.listeners, [](const SwitchListener& l) { return l.owner.isNull(); });
  const std::vector<SwitchListener> listeners = s.listeners;
  for (const SwitchListener& listener : listeners) {
    if (!listener.owner.isNull()) listener.run();
  }
}

void onAnimationsSwitched(QObject* owner, std::function<void()> listener) {
  state().listeners.push_back({QPointer<QObject>(owner), std::move(listener)});
}

Tween::Tween(QWidget* widget, int durationMs, double initial)
    : widget_(widget), durationMs_(durationMs), value_(initial), target_(initial) {}

Tween::~Tween() {
  if (animation_) delete animation_.data();
}

void Tween::setTarget(double target) {
  if (target == target_) return;
  target_ = target;
  if (animation_) {
    animation_->stop();
    delete animation_.data();
  }
  if (!animationsEnabled() || !widget_->isVisible()) {
    value_ = target;
    widget_->update();
    return;
  }
  auto* animation = new QVariantAnimation(widget_);
  animation->setDuration(durationMs_);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(value_);
  animation->setEndValue(target);
  QObject::connect(animation, &QVariantAnimation::valueChanged, widget_, [this](const QVariant& v) {
    value_ = v.toDouble();
    widget_->update();
  });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Tween::finish() {
  if (animation_) {
    animation_->stop();
  }
  value_ = target_;
  widget_->update();
}

}  // namespace mosaro::kit
