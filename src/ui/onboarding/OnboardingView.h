#pragma once

#include <QWidget>

namespace mosaro {
class MosaroController;
}

namespace mosaro::kit {
class DialogFrame;
class PushButton;
class TextLabel;
}  // namespace mosaro::kit

namespace mosaro::ui {

class AccessController;
class AccountWindows;

// The onboarding wizard in the dialog window: for now its welcome page, whose button finishes the
// onboarding through the host. The controller and the step store are for the steps still to come.
class OnboardingView final : public QWidget {
 public:
  OnboardingView(MosaroController& controller, AccessController& access, AccountWindows& windows,
                 QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void relabel();

  AccountWindows& windows_;
  kit::DialogFrame* frame_;
  kit::TextLabel* title_;
  kit::TextLabel* text_;
  kit::PushButton* finish_;
};

}  // namespace mosaro::ui
