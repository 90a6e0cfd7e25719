/*
 * On/off controls whose owner holds the decision. A tap only reports the opposite of the current
 * value through the callback; the control shows it once setValue() is called, and setValue() does
 * not call back, so the two cannot loop. The switch slides its knob to a new value, while the tick
 * box paints the value directly.
 */
#include "ui/kit/ToggleSwitch.h"

#include <QPainter>

#include "ui/kit/Glyph.h"
#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"

namespace mosaro::kit {

BooleanControl::BooleanControl(bool value, QWidget* parent) : Pressable(parent), value_(value) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BooleanControl::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  valueChanged();
}

// An empty callback also removes the tap handler, so the control has nothing to run on a tap.
void BooleanControl::setOnChanged(Changed onChanged) {
  onChanged_ = std::move(onChanged);
  if (!onChanged_) {
    setOnTap({});
    return;
  }
  setOnTap([this] {
    // A copy, because the callback may replace onChanged_ or destroy this control while it runs.
    const Changed callback = onChanged_;
    callback(!value_);
  });
}

AccessibleFacts BooleanControl::accessibleFacts() const {
  AccessibleFacts facts = Pressable::accessibleFacts();
  facts.checkable = true;
  facts.checked = value_;
  return facts;
}

// The knob starts at the end that matches `value`, so a switch created on does not slide there
// first.
ToggleSwitch::ToggleSwitch(bool value, Changed onChanged, QWidget* parent)
    : BooleanControl(value, parent), knob_(this, 150, value ? 1 : 0) {
  setOnChanged(std::move(onChanged));
}

// setValue() stores the value before calling this, so value() is already the new one.
void ToggleSwitch::valueChanged() { knob_.setTarget(value() ? 1 : 0); }

AccessibleFacts ToggleSwitch::accessibleFacts() const {
  AccessibleFacts facts = BooleanControl::accessibleFacts();
  facts.role = QAccessible::Button;
  return facts;
}

void ToggleSwitch::paintContent(QPainter& painter, bool, bool) {
  const Palette& colors = Palette::current();
  if (!tappable()) painter.setOpacity(0.4);
  const double t = knob_.value();
  const QRectF track((width() - 32) / 2.0, (height() - 19) / 2.0, 32, 19);
  paintRoundedBox(painter, track, 9.5, blend(colors[Role::borderStrong], colors[Role::accent], t));
  const double inset = 2;
  const double knob = 15;
  // The knob travels 32 - 4 - 15 = 13: its left edge lies 2 from the track's left when off and 15
  // when on, which leaves 2 at the right.
  const double x = track.left() + inset + t * (track.width() - 2 * inset - knob);
  const QRectF knobRect(x, track.top() + inset, knob, knob);
  paintSoftShadow(painter, knobRect, knob / 2, QColor(0, 0, 0, 60), 2, 0.5);
  paintRoundedBox(painter, knobRect, knob / 2, Qt::white);
}

TickBox::TickBox(bool value, Changed onChanged, QWidget* parent) : BooleanControl(value, parent) {
  setOnChanged(std::move(onChanged));
}

AccessibleFacts TickBox::accessibleFacts() const {
  AccessibleFacts facts = BooleanControl::accessibleFacts();
  facts.role = QAccessible::CheckBox;
  return facts;
}

void TickBox::paintContent(QPainter& painter, bool, bool) {
  const Palette& colors = Palette::current();
  const QRectF box((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14);
  if (value()) {
    paintRoundedBox(painter, box, 4, colors[Role::accent]);
    // A glyph of 10 set in by 2 is centred in the box of 14.
    paintGlyph(painter, Glyph::check, box.topLeft() + QPointF(2, 2), 10, colors[Role::onAccent]);
  } else {
    paintRoundedBox(painter, box, 4, colors[Role::surface], colors[Role::textTertiary], 1);
  }
}

}  // namespace mosaro::kit
