#pragma once

#include <QAbstractButton>

namespace mosaro::shell {

// One of the three round buttons of the main window's top strip, drawn by the host over the library's
// view: close, minimize or zoom. A disabled button is drawn grey.
class WindowButton final : public QAbstractButton {
 public:
  enum class Kind { close, minimize, zoom };
  static constexpr int kSize = 14;     // points, square
  static constexpr int kSpacing = 20;  // between the left edges of two buttons

  WindowButton(Kind kind, QWidget* parent);
  Kind kind() const { return kind_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Kind kind_;
  bool hovered_ = false;
};

}  // namespace mosaro::shell
