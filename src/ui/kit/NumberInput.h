#pragma once

#include <functional>
#include <optional>

#include "ui/kit/InputBox.h"

namespace mosaro::kit {

// The value as the field shows it: rounded to a whole number, written without a fraction ("12"); empty
// for a value that is not finite.
QString formatWholeNumber(double value);

// What typing `text` into a field showing `current` submits: none when the text is not a number or
// rounds to the current value; otherwise the number clamped to 0..maximum and rounded.
std::optional<double> numberSubmission(const QString& text, double current, double maximum);

// A field for a whole number from 0 to `maximum` (at most 4 digits). It submits when editing finishes
// (Enter, or losing the focus after a change) while it is shown and, after the next turn of the loop,
// shows the value it was given by then, so rejected input never stays. While it has the focus, new
// values leave the typed text alone.
class NumberInput : public FieldBox {
  Q_OBJECT

 public:
  using Submit = std::function<void(double)>;

  NumberInput(double value, Submit onSubmit, double maximum, int width, const QString& suffix = {},
              QWidget* parent = nullptr);
  // A field torn down while it has the focus submits nothing.
  ~NumberInput() override;

  void setValue(double value);
  double value() const { return value_; }
  void setOnSubmit(Submit onSubmit) { onSubmit_ = std::move(onSubmit); }
  void setMaximum(double maximum) { maximum_ = maximum; }
  void setFieldWidth(int width);
  void setSuffix(const QString& suffix);
  QString text() const;

  QSize sizeHint() const override { return {width_, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusChanged(bool focused) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void submit();
  void placeText();

  double value_;
  Submit onSubmit_;
  double maximum_;
  int width_;
  QString suffix_;
};

}  // namespace mosaro::kit
