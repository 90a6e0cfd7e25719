#pragma once

#include <optional>

#include "controller/ChangeNotifier.h"
#include "ui/onboarding/AccountDialog.h"

namespace mosaro {
class MosaroController;
}

namespace mosaro::ui {

class AccessController;
class NativeAccount;

// Decides which start-up dialog the window shows, sizes the dialog window and switches the window into
// and out of dialog mode. Loop thread only.
class AccountWindows {
 public:
  AccountWindows(AccessController& access, MosaroController& controller, NativeAccount& native);

  AccessController& access;
  MosaroController& controller;
  NativeAccount& native;
  std::optional<AccountDialog> current() const { return current_; }

  // Once both the controller and the step store have started: the first-open dialog when the program
  // runs from a disk image, else the onboarding unless it was finished.
  void start(bool onDiskImage);
  void show(AccountDialog dialog);
  void close();
  // "Don't Move" of the first-open dialog.
  void stayInDiskImage();
  // The wizard's last button: stores "done" and opens the editor on a new preset.
  void finishOnboarding();

  [[nodiscard]] Subscription listen(ChangeNotifier::Listener listener) { return changes_.listen(std::move(listener)); }

 private:
  void setCurrent(std::optional<AccountDialog> dialog);
  void begin();
  void onController();

  std::optional<AccountDialog> current_;
  ChangeNotifier changes_;
  Subscription controllerChanges_;
};

}  // namespace mosaro::ui
