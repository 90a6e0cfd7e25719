#include "ui/onboarding/AccountWindows.h"

#include "controller/MosaroController.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/NativeAccount.h"

namespace mosaro::ui {

AccountWindows::AccountWindows(AccessController& access, MosaroController& controller, NativeAccount& native)
    : access(access), controller(controller), native(native) {}

void AccountWindows::start(bool onDiskImage) {
  controllerChanges_ = controller.listen([this] { onController(); });
  if (onDiskImage) {
    show(AccountDialog::firstOpen);
  } else {
    begin();
  }
}

void AccountWindows::show(AccountDialog dialog) {
  current_ = dialog;
  // The program keeps the size for dialog mode, so it goes first.
  const QSizeF size = dialogSize(dialog);
  native.setDialogSize(size.width(), size.height());
  controller.showDialogWindow();
  changes_.notify();
}

void AccountWindows::close() {
  current_.reset();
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
}

void AccountWindows::begin() {
  if (!access.done()) {
    show(AccountDialog::onboarding);
  } else if (current_) {
    close();
  }
}

void AccountWindows::onController() {
  if (current_ && controller.windowMode != WindowMode::dialog) {
    current_.reset();
    changes_.notify();
  }
}

}  // namespace mosaro::ui
