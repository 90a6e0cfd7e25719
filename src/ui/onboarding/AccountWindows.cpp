#include "ui/onboarding/AccountWindows.h"

#include "controller/MosaroController.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/NativeAccount.h"

namespace mosaro::ui {

AccountWindows::AccountWindows(AccessController& access, MosaroController& controller, NativeAccount& native)
    : access(access), controller(controller), native(native) {
  // Until start() knows whether a dialog comes, nothing else asks the user.
  controller.holdQuestions(true);
}

void AccountWindows::start(bool onDiskImage) {
  controllerChanges_ = controller.listen([this] { onController(); });
  if (onDiskImage) {
    show(AccountDialog::firstOpen);
  } else {
    begin();
  }
}

void AccountWindows::setCurrent(std::optional<AccountDialog> dialog) {
  current_ = dialog;
  // A dialog is the one thing asking: the other questions wait until it has ended.
  controller.holdQuestions(current_.has_value());
}

void AccountWindows::show(AccountDialog dialog) {
  setCurrent(dialog);
  // The program keeps the size for dialog mode, so it goes first.
  const QSizeF size = dialogSize(dialog);
  native.setDialogSize(size.width(), size.height());
  controller.showDialogWindow();
  changes_.notify();
}

void AccountWindows::close() {
  setCurrent(std::nullopt);
  if (controller.windowMode == WindowMode::dialog) controller.hide();
  changes_.notify();
}

void AccountWindows::stayInDiskImage() { begin(); }

void AccountWindows::finishOnboarding() {
  access.setOnboardingStep("done");
  current_.reset();
  changes_.notify();
  const std::string id = controller.addLayout();
  controller.openEditor(std::nullopt, id);
  controller.holdQuestions(false);
}

void AccountWindows::begin() {
  if (!access.done()) {
    show(AccountDialog::onboarding);
  } else if (current_) {
    close();
  } else {
    controller.holdQuestions(false);
  }
}

void AccountWindows::onController() {
  if (current_ && controller.windowMode != WindowMode::dialog) {
    setCurrent(std::nullopt);
    changes_.notify();
  }
}

}  // namespace mosaro::ui
