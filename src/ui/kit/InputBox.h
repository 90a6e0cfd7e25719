#pragma once

#include <QWidget>

#include <functional>

#include "ui/kit/Animation.h"

class QLineEdit;

namespace mosaro::kit {

// The painted box of the kit's text fields around a frameless QLineEdit: `field` fill, a 1-point `border`
// outline, or 2 points of `accent` while the field has focus (changing over 120 ms).
class FieldBox : public QWidget {
  Q_OBJECT

 public:
  explicit FieldBox(QWidget* parent = nullptr);
  ~FieldBox() override;

  QLineEdit* lineEdit() const { return edit_; }
  bool fieldHasFocus() const { return focused_; }
  // The name assistive technologies read for the field; a placeholder alone is no name to them.
  void setAccessibleLabel(const QString& label);

 protected:
  // Space between the box's edges and the text.
  void setTextMargins(int left, int right);
  virtual void focusChanged(bool /*focused*/) {}
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColors();
  void placeEdit();
  void showEditMenu(const QPoint& globalPos);

  QLineEdit* edit_;
  bool focused_ = false;
  Tween focus_;
  int left_ = 9;
  int right_ = 9;
};

// A single-line text field, 28 high. It reports every edit by the user through `onChanged` and Return
// through `onSubmitted`; setText() replaces the text only when it differs, so a rebuild with the text the
// user just typed keeps the caret and the selection.
class InputBox : public FieldBox {
  Q_OBJECT

 public:
  explicit InputBox(const QString& hint = {}, QWidget* parent = nullptr);
  ~InputBox() override;

  void setText(const QString& text);
  QString text() const;
  void setHint(const QString& hint);
  void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }
  void setOnSubmitted(std::function<void(const QString&)> onSubmitted) { onSubmitted_ = std::move(onSubmitted); }
  // Takes the keyboard focus as soon as it is shown.
  void setAutofocus(bool autofocus);
  // Names the field for assistive technologies; until then the hint names it.
  void setLabel(const QString& label);

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(const QString&)> onChanged_;
  std::function<void(const QString&)> onSubmitted_;
  bool autofocus_ = false;
  bool labelled_ = false;
};

// Ends the entry of the text field that has the keyboard focus, when it lies in `within` (anywhere when
// null) and is shown, as a click elsewhere would: what was typed is submitted before its view hides or
// the program ends, instead of being lost with it.
void finishTyping(const QWidget* within = nullptr);

}  // namespace mosaro::kit
