#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>
#include <optional>

class QObject;

namespace mosaro {
enum class Appearance;
}

namespace mosaro::kit {

// What stock Qt parts show for one brightness: the application palette and the fonts of tooltips and
// menus. The kit's own controls paint from Palette directly.
struct BuiltTheme {
  bool dark = false;
  QPalette palette;
  QFont font;         // body text, 13 px
  QFont tooltipFont;  // 11 px
  QFont menuFont;     // 13 px
  QColor divider;     // black at 10 % or white at 12 %
};

// The theme for light or dark.
BuiltTheme buildTheme(bool dark);

// The light or dark theme in force for the whole interface. The root view sets it from the appearance
// setting; everything reads it at paint time. Interface thread only.
class Theme {
 public:
  // Light or dark in force. Light until the first setAppearance().
  static bool dark();
  static Appearance appearance();

  // Follows `appearance`: light, dark, or for `system` the desktop's colour scheme (the settings portal,
  // else the lightness of Qt's own palette), also when the desktop's scheme changes later. Installs the
  // theme into the application (palette, style, tooltips, menus) and repaints every widget when the
  // brightness changes.
  static void setAppearance(Appearance appearance);

  // Runs `listener` after every change of brightness, for as long as `owner` lives.
  static void subscribe(QObject* owner, std::function<void()> listener);
};

// Light or dark for an appearance setting: `system` takes the desktop's scheme when it has one, else
// dark when Qt's own window colour is dark.
bool resolveDark(Appearance appearance, std::optional<bool> desktopDark, const QColor& systemWindowColor);

// Whether the host draws glass behind the panel. No X11 desktop gives it one: the panel fills its own
// background and its cards are opaque, whatever the distribution's version.
bool systemGlass();

}  // namespace mosaro::kit
