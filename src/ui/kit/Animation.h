#pragma once

#include <QPointer>

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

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

// Lets the user's wish for reduced motion set the switch, from the program's start on (once; later calls
// do nothing). MOSARO_REDUCED_MOTION decides when set to 1 or 0. Otherwise the desktop's XSETTINGS value
// Gtk/EnableAnimations does, followed while the desktop changes it; with no settings manager, or on a
// platform other than X11, animations stay on.
void followSystemMotion();
// Whether animations run, from the value of MOSARO_REDUCED_MOTION ("1" reduced, "0" not, anything else
// not set) and the desktop's Gtk/EnableAnimations (0 off, other values on, none unknown).
bool motionAllowed(const QByteArray& reducedMotionVariable, std::optional<std::int32_t> desktopAnimations);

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
