#include "ui/views/ViewText.h"

#include "model/Hotkey.h"
#include "model/Keys.h"

namespace mosaro::ui {

QString hotkeyText(const std::optional<Hotkey>& hotkey) {
  if (!hotkey) return {};
  return q(hotkey->modifierLabel() + Keys::name(hotkey->key));
}

}  // namespace mosaro::ui
