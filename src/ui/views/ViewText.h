#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mosaro {
struct Hotkey;
}

namespace mosaro::ui {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A hot key as one text, as menus write it ("Ctrl+Alt+1"); empty for none.
QString hotkeyText(const std::optional<Hotkey>& hotkey);

// What a view says of a hot key another program holds (`refused`: the controller's labels of refused
// hot keys): "Taken by another app and not working: Ctrl+Alt+←."; empty when it works or is off.
QString hotkeyTakenNote(const std::optional<Hotkey>& hotkey, const std::vector<std::string>& refused);

// The tip of a control that runs a hot key's action: the hot key, or the note when it is held elsewhere.
QString hotkeyTip(const std::optional<Hotkey>& hotkey, const std::vector<std::string>& refused);

}  // namespace mosaro::ui
