#pragma once

#include <QSizeF>

namespace mosaro::ui {

// The start-up dialogs the window shows in dialog mode, with the window's size for each.
enum class AccountDialog { firstOpen, onboarding };

inline QSizeF dialogSize(AccountDialog dialog) {
  return dialog == AccountDialog::firstOpen ? QSizeF(320, 384) : QSizeF(720, 520);
}

}  // namespace mosaro::ui
