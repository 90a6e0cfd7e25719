#pragma once

#include <QPointer>

#include <functional>

class QObject;
class QVariantAnimation;
class QWidget;

namespace mosaro::kit {

// The kit's one animation switch. Off, every transition jumps to its end and the dialog backdrop stands
// still at its first picture. Tests turn it off. Interface thread only.
bool animationsEnabled();
void setAnimationsEnabled(bool enabled);
// Runs `listener` after every change of the switch, for as long as `owner` lives.
void onAnimationsSwitched(QObject* owner, std::function<void()> listener);

// A value from 0 to 1 that eases towards its target and repaints its widget on every step. Jumps when
// animations are off or the widget is hidden.
class Tween {
 public:
  Tween(QWidget* widget, int durationMs, double initial);
  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  double value() const { return value_; }
  double target() const { return target_; }
  void setTarget(double target);
  // Ends a running transition at its target.
  void finish();

 private:
  QWidget* widget_;
  int durationMs_;
  double value_;
  double target_;
  QPointer<QVariantAnimation> animation_;
};

}  // namespace mosaro::kit
