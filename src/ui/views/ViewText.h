#pragma once

#include <QString>

#include <optional>
#include <string>

namespace mosaro {
struct Hotkey;
}

namespace mosaro::ui {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A hot key as one text: its modifier glyphs followed by its key's name; empty for none.
QString hotkeyText(const std::optional<Hotkey>& hotkey);

}  // namespace mosaro::ui
