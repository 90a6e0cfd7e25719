#pragma once

#include <QWidget>

#include <functional>

#include "ui/kit/Accessible.h"

namespace mosaro::ui {

// A painted horizontal slider over `minimum`..`maximum`: a 3-point track, accent before the white thumb
// and the track colour after it. With `steps` above 0 it moves in that many equal steps. A press or a
// drag reports the value under the pointer, and with the keyboard focus the arrow keys report one step
// (a twentieth without steps) either way, Home and End the ends; the shown value changes only when the
// caller sets it.
class InspectorSlider : public QWidget, public kit::AccessibleWidget {
 public:
  using Moved = std::function<void(double)>;

  InspectorSlider(double minimum, double maximum, int steps, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return value_; }
  void setOnMoved(Moved onMoved) { onMoved_ = std::move(onMoved); }
  // The value at a position along the widget, on the steps.
  double valueAt(double x) const;
  // The name assistive technologies read; the slider draws no text of its own.
  void setAccessibleLabel(const QString& label) { label_ = label; }

  // A slider with its label and, as its value, the number it stands at (a percentage without steps).
  kit::AccessibleFacts accessibleFacts() const override;

  QSize sizeHint() const override { return {160, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  static constexpr double kThumb = 16;

  double minimum_;
  double maximum_;
  int steps_;
  double value_;
  bool dragging_ = false;
  bool keyboardFocus_ = false;
  Moved onMoved_;
  QString label_;
};

}  // namespace mosaro::ui
