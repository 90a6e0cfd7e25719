#pragma once

#include <QWidget>

#include "controller/ChangeNotifier.h"

namespace mosaro::kit {
class PushButton;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

class AccountScope;

// The panel's card that says setup is not finished and reopens the wizard. Empty and zero-size outside
// a scope and once the onboarding is done. Finds its scope when it joins the window.
class AccountBanner final : public QWidget {
 public:
  explicit AccountBanner(QWidget* parent = nullptr);

  bool showing() const { return showing_; }
  void refresh();

 protected:
  bool event(QEvent* event) override;

 private:
  void relabel();

  AccountScope* scope_ = nullptr;
  bool showing_ = false;
  Subscription changes_;
  QWidget* card_;
  kit::TextLabel* title_;
  kit::TextLabel* note_;
  kit::PushButton* resume_;
};

}  // namespace mosaro::ui
