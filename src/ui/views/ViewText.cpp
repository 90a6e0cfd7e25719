/*
 * Turns an optional hot key into the text a view shows: a tip is the taken note when there is one,
 * otherwise the key's own label.
 */
#include "ui/views/ViewText.h"

#include <algorithm>

#include "model/Hotkey.h"
#include "strings/CurrentTexts.h"

namespace mosaro::ui {

QString hotkeyText(const std::optional<Hotkey>& hotkey) {
  if (!hotkey) return {};
  return q(hotkey->text());
}

QString hotkeyTakenNote(const std::optional<Hotkey>& hotkey, const std::vector<std::string>& refused) {
  if (!hotkey) return {};
  const std::string text = hotkey->text();
  // Compares whole labels, so an entry counts only if spelled exactly as text() spells it.
  if (std::find(refused.begin(), refused.end(), text) == refused.end()) return {};
  return q(texts().hotkeysTaken(text));
}

QString hotkeyTip(const std::optional<Hotkey>& hotkey, const std::vector<std::string>& refused) {
  const QString taken = hotkeyTakenNote(hotkey, refused);
  return taken.isEmpty() ? hotkeyText(hotkey) : taken;
}

}  // namespace mosaro::ui
