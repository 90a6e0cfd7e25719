#pragma once

#include <QPalette>
#include <optional>

class QWidget;

namespace mosaro::shell {

// The look of the host's own widgets (window buttons, tray menu, about box) as the library chose it:
// light, dark, or the desktop's colour scheme from the settings portal ("org.freedesktop.appearance"
// "color-scheme") where one answers, else light. The library's interface keeps its own theme; the
// host's panels follow through HostAppearance. Main thread.
namespace AppAppearance {

// 1 light, 2 dark, any other number follows the desktop.
void set(int choice);
// Whether the host's widgets are dark now.
bool dark();
// The palette of the host's widgets now.
QPalette palette();
// Gives `widget` that palette now; a widget made later takes it when made.
void apply(QWidget* widget);

// The desktop's scheme as the portal last told it: dark, light, or nothing for no preference or no
// portal. Tests set it in place of a portal.
void setDesktopScheme(std::optional<bool> dark);

QPalette lightPalette();
QPalette darkPalette();

}  // namespace AppAppearance

}  // namespace mosaro::shell
