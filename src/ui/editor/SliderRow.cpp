/*
 * Paints the slider and turns mouse and key input into wanted values. Input does not write value_:
 * a press, a drag or a key hands the wanted value to onMoved_, and the thumb moves only when the
 * caller answers with setValue(), which clamps and repaints. paintEvent() and valueAt() share one
 * geometry, a track inset by half a thumb at both ends, so without steps the thumb lands under the
 * pointer that asked for the value.
 */
#include "ui/editor/SliderRow.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/kit/Painting.h"
#include "ui/kit/Palette.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

// A maximum below the minimum is raised to it, which keeps the bounds in the order std::clamp
// requires; the range is then empty and the slider stays at the minimum.
InspectorSlider::InspectorSlider(double minimum, double maximum, int steps, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(std::max(maximum, minimum)), steps_(steps), value_(minimum) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(22);
  kit::installKitAccessibility();
}

kit::AccessibleFacts InspectorSlider::accessibleFacts() const {
  kit::AccessibleFacts facts;
  facts.role = QAccessible::Slider;
  facts.name = label_;
  // Without steps the share of the range is told: 0.25 on 0..1 reads as 25 %. An empty range skips
  // the division by zero.
  const double shown = steps_ > 0 || !(maximum_ > minimum_) ? value_ : 100 * (value_ - minimum_) / (maximum_ - minimum_);
  facts.value = steps_ > 0 ? QString::number(std::lround(shown)) : QStringLiteral("%1 %").arg(std::lround(shown));
  facts.disabled = !isEnabled();
  return facts;
}

void InspectorSlider::setValue(double value) {
  // std::clamp would let NaN through, and NaN would spoil every position computed from it.
  const double clamped = std::isfinite(value) ? std::clamp(value, minimum_, maximum_) : minimum_;
  if (clamped == value_) return;
  value_ = clamped;
  update();
}

double InspectorSlider::valueAt(double x) const {
  const double usable = width() - kThumb;
  if (!(usable > 0) || !(maximum_ > minimum_)) return minimum_;
  // With a width of 160 the thumb's centre travels 144 points: x = 50 gives 42 / 144 = 0.29, which
  // 4 steps round to 0.25.
  double share = std::clamp((x - kThumb / 2) / usable, 0.0, 1.0);
  if (steps_ > 0) share = std::round(share * steps_) / steps_;
  return minimum_ + share * (maximum_ - minimum_);
}

void InspectorSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& colors = Palette::current();
  const double share = maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
  const double y = height() / 2.0;
  const double left = kThumb / 2, right = width() - kThumb / 2;
  const double thumb = left + share * (right - left);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors[Role::track]);
  painter.drawRoundedRect(QRectF(left, y - 1.5, right - left, 3), 1.5, 1.5);
  painter.setBrush(colors[Role::accent]);
  painter.drawRoundedRect(QRectF(left, y - 1.5, thumb - left, 3), 1.5, 1.5);
  painter.setPen(QPen(QColor(0, 0, 0, 45), 0.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(thumb, y), kThumb / 2 - 0.5, kThumb / 2 - 0.5);
  if (keyboardFocus_ && hasFocus()) kit::paintFocusRing(painter, QRectF(rect()), height() / 2.0);
}

void InspectorSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  keyboardFocus_ = false;
  if (onMoved_) onMoved_(valueAt(event->position().x()));
}

void InspectorSlider::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && onMoved_) onMoved_(valueAt(event->position().x()));
}

void InspectorSlider::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void InspectorSlider::keyPressEvent(QKeyEvent* event) {
  const double step = (maximum_ - minimum_) / (steps_ > 0 ? steps_ : 20);
  std::optional<double> wanted;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      wanted = value_ - step;
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      wanted = value_ + step;
      break;
    case Qt::Key_Home:
      wanted = minimum_;
      break;
    case Qt::Key_End:
      wanted = maximum_;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  // At an end the clamped value equals the present one and nothing is reported, but the key is
  // already accepted, so it does not go on to the parent.
  const double clamped = std::clamp(*wanted, minimum_, maximum_);
  if (clamped != value_ && onMoved_) onMoved_(clamped);
}

void InspectorSlider::focusInEvent(QFocusEvent* event) {
  // A closing popup or a window activated again leaves the flag as it was, so a ring that showed
  // before shows again.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
    keyboardFocus_ = true;
  } else if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
    keyboardFocus_ = false;
  }
  update();
  QWidget::focusInEvent(event);
}

void InspectorSlider::focusOutEvent(QFocusEvent* event) {
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace mosaro::ui
