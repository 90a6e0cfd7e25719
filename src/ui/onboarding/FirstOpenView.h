#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace mosaro::kit {
class GrayButton;
class PushButton;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

class AccountWindows;
class NativeAccount;

// Offers to move the program from its disk image into the applications folder. After a failed move
// the note tells why and the primary button shows the program in the file manager instead; there is no
// way back to the offer while the view lives.
class FirstOpenView final : public QWidget {
 public:
  FirstOpenView(NativeAccount& native, AccountWindows& windows, QWidget* parent = nullptr);

  const std::optional<std::string>& error() const { return error_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void move();
  void reveal();
  void relabel();

  NativeAccount& native_;
  AccountWindows& windows_;
  std::optional<std::string> error_;
  kit::TextLabel* title_;
  kit::TextLabel* text_;
  kit::TextLabel* note_;
  kit::PushButton* primary_;
  kit::GrayButton* dontMove_;
};

}  // namespace mosaro::ui
