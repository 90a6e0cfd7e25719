#pragma once

#include <functional>

#include "store/Pending.h"
#include "strings/Language.h"

class QWidget;

namespace mosaro::kit {

// Opens the language choices under `anchor` with `current` ticked. When a value other than `current` is
// picked, calls `setLanguage` with it; a dismissed menu or the same value calls nothing. Completes, once
// the menu is gone, with whether the setter was called.
Pending<bool> chooseLanguage(QWidget* anchor, AppLanguage current, std::function<void(AppLanguage)> setLanguage);

}  // namespace mosaro::kit
