#pragma once

#include <functional>

#include "ui/kit/Animation.h"
#include "ui/kit/Pressable.h"

namespace mosaro::kit {

// The base of the two-state controls: shows the value it was given and reports the opposite value on a
// tap; the value changes only when the caller sets it. Reported as checkable with that value.
class BooleanControl : public Pressable {
  Q_OBJECT

 public:
  using Changed = std::function<void(bool)>;

  BooleanControl(bool value, QWidget* parent);

  void setValue(bool value);
  bool value() const { return value_; }
  // None disables the control.
  void setOnChanged(Changed onChanged);

  AccessibleFacts accessibleFacts() const override;

 protected:
  // After the caller set a new value.
  virtual void valueChanged() { update(); }

 private:
  bool value_;
  Changed onChanged_;
};

// An on/off switch, 32 x 19; its knob moves over 150 ms when the caller sets the new value. Without a
// callback it is drawn at 40 % opacity and does nothing.
class ToggleSwitch : public BooleanControl {
  Q_OBJECT

 public:
  explicit ToggleSwitch(bool value = false, Changed onChanged = {}, QWidget* parent = nullptr);

  // The knob's travel from off (0) to on (1), as drawn now.
  double knobPosition() const { return knob_.value(); }

  QSize sizeHint() const override { return {32, 19}; }
  AccessibleFacts accessibleFacts() const override;

 protected:
  void valueChanged() override;
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 9.5; }

 private:
  Tween knob_;
};

// A 14 x 14 tick box. Never drawn disabled: without a callback it only ignores taps.
class TickBox : public BooleanControl {
  Q_OBJECT

 public:
  explicit TickBox(bool value = false, Changed onChanged = {}, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {14, 14}; }
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 4; }
};

}  // namespace mosaro::kit
