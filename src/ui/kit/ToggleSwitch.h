#pragma once

#include <functional>

#include "ui/kit/Animation.h"
#include "ui/kit/Pressable.h"

namespace mosaro::kit {

// An on/off switch, 32 x 19. It shows the value it was given: a tap reports the opposite value and the
// knob moves (over 150 ms) only when the caller sets it. Without a callback it is drawn at 40 % opacity
// and does nothing.
class ToggleSwitch : public Pressable {
  Q_OBJECT

 public:
  using Changed = std::function<void(bool)>;

  explicit ToggleSwitch(bool value = false, Changed onChanged = {}, QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const { return value_; }
  void setOnChanged(Changed onChanged);
  // The knob's travel from off (0) to on (1), as drawn now.
  double knobPosition() const { return knob_.value(); }

  QSize sizeHint() const override { return {32, 19}; }
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 9.5; }

 private:
  bool value_;
  Changed onChanged_;
  Tween knob_;
};

// A 14 x 14 tick box. Shows the value it was given and reports the opposite on a tap. Never drawn
// disabled: without a callback it only ignores taps.
class TickBox : public Pressable {
  Q_OBJECT

 public:
  using Changed = std::function<void(bool)>;

  explicit TickBox(bool value = false, Changed onChanged = {}, QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const { return value_; }
  void setOnChanged(Changed onChanged);

  QSize sizeHint() const override { return {14, 14}; }
  AccessibleFacts accessibleFacts() const override;

 protected:
  void paintContent(QPainter& painter, bool hovered, bool pressed) override;
  double focusRadius() const override { return 4; }

 private:
  bool value_;
  Changed onChanged_;
};

}  // namespace mosaro::kit
