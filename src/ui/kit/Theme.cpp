/*
 * Keeps the one light or dark state of the interface and carries it into Qt. setAppearance()
 * resolves the setting to a brightness, apply() drops it when nothing would change, install()
 * hands palette, tooltip look and style to the application, and notify() repaints and runs the
 * subscribers. All of them share the single ThemeState. Qt's own window colour has to be read
 * before the first install, as the `system` setting may fall back on it later.
 */
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include <utility>
#include <vector>

#include "model/ConfigEnums.h"
#include "ui/kit/DesktopColorScheme.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Typography.h"

namespace mosaro::kit {
namespace {

// `owner` turns null when the object is destroyed, which ends the subscription without an
// unsubscribe call.
struct Listener {
  QPointer<QObject> owner;
  std::function<void()> run;
};

struct ThemeState {
  Appearance appearance = Appearance::light;
  bool dark = false;
  bool installed = false;  // the theme went into the application once
  std::optional<QColor> systemWindow;  // Qt's own window colour, before our palette replaced it
  std::vector<Listener> listeners;
};

ThemeState& state() {
  static ThemeState value;
  return value;
}

// Read once and kept: after install() the application palette holds our own background, and a
// later reading would only echo the theme in force.
QColor systemWindowColor() {
  ThemeState& s = state();
  if (!s.systemWindow) s.systemWindow = QGuiApplication::palette().color(QPalette::Window);
  return *s.systemWindow;
}

void install(bool dark) {
  ThemeState& s = state();
  // Without a QApplication there is nothing to style; `installed` stays false, so a later call
  // tries again.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  systemWindowColor();
  const BuiltTheme theme = buildTheme(dark);
  if (!s.installed) {
    // Once only, as a change of brightness needs just a new palette; QApplication takes ownership
    // of the style.
    QApplication::setStyle(new KitStyle());
    s.installed = true;
  }
  QApplication::setPalette(theme.palette);
  QToolTip::setPalette(theme.palette);
  QToolTip::setFont(theme.tooltipFont);
}

void notify() {
  ThemeState& s = state();
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
  std::erase_if(s.listeners, [](const Listener& l) { return l.owner.isNull(); });
  // Runs over a copy, because a listener may subscribe another and so reallocate the vector.
  const std::vector<Listener> listeners = s.listeners;
  for (const Listener& listener : listeners) {
    // Checked again, since a listener run earlier in this loop may have destroyed this owner.
    if (!listener.owner.isNull()) listener.run();
  }
}

void apply(bool dark, bool force) {
  ThemeState& s = state();
  // The state starts as not dark, so a first light theme would look unchanged; `installed` lets it
  // through.
  if (!force && s.installed && s.dark == dark) return;
  // Set before notify(), so that listeners asking Theme::dark() get the new answer.
  s.dark = dark;
  install(dark);
  notify();
}

}  // namespace

BuiltTheme buildTheme(bool dark) {
  const Palette& p = Palette::of(dark);
  BuiltTheme theme;
  theme.dark = dark;
  theme.font = kitFont(13);
  theme.tooltipFont = kitFont(11);
  theme.menuFont = kitFont(13);
  // fromRgba() keeps the alpha byte: 0x1F is 31 of 255, about 12 %, and 0x1A is 26 of 255, about
  // 10 %.
  theme.divider = dark ? QColor::fromRgba(0x1FFFFFFF) : QColor::fromRgba(0x1A000000);

  QPalette& palette = theme.palette;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Disabled differs from the other groups only in its three text colours.
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? p[Role::textTertiary] : p[Role::text];
    palette.setColor(group, QPalette::Window, p[Role::background]);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, p[Role::surface]);
    palette.setColor(group, QPalette::AlternateBase, p[Role::sunken]);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, p[Role::surface]);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::BrightText, p[Role::onAccent]);
    palette.setColor(group, QPalette::PlaceholderText, p[Role::textTertiary]);
    // Only a tint of the accent, so selected text keeps the normal text colour.
    palette.setColor(group, QPalette::Highlight, withOpacity(p[Role::accent], 0.25));
    palette.setColor(group, QPalette::HighlightedText, p[Role::text]);
    palette.setColor(group, QPalette::Link, p[Role::accentText]);
    palette.setColor(group, QPalette::LinkVisited, p[Role::accentText]);
    palette.setColor(group, QPalette::ToolTipBase, blend(p[Role::background], p[Role::text], 0.92));
    palette.setColor(group, QPalette::ToolTipText, p[Role::background]);
    palette.setColor(group, QPalette::Light, p[Role::surface]);
    palette.setColor(group, QPalette::Midlight, p[Role::border]);
    palette.setColor(group, QPalette::Mid, p[Role::borderStrong]);
    palette.setColor(group, QPalette::Dark, p[Role::borderStrong]);
    palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
  }
  return theme;
}

bool Theme::dark() { return state().dark; }

Appearance Theme::appearance() { return state().appearance; }

void Theme::setAppearance(Appearance appearance) {
  ThemeState& s = state();
  s.appearance = appearance;
  if (appearance == Appearance::system) {
    DesktopColorScheme::watch([] {
      // The setting may have moved to light or dark since the watch began; the desktop's changes
      // are then ignored.
      if (state().appearance == Appearance::system) {
        apply(resolveDark(Appearance::system, DesktopColorScheme::dark(), systemWindowColor()), false);
      }
    });
  }
  apply(resolveDark(appearance, DesktopColorScheme::dark(), systemWindowColor()), !s.installed);
}

// The listener is not run at once, so the owner has to read the current state itself.
void Theme::subscribe(QObject* owner, std::function<void()> listener) {
  state().listeners.push_back({QPointer<QObject>(owner), std::move(listener)});
}

bool resolveDark(Appearance appearance, std::optional<bool> desktopDark, const QColor& systemWindowColor) {
  switch (appearance) {
    case Appearance::light:
      return false;
    case Appearance::dark:
      return true;
    case Appearance::system:
      break;
  }
  // Tests whether the desktop answered, not what: a `false` is a valid answer and means light.
  if (desktopDark) return *desktopDark;
  // Lightness runs from 0 to 255: a window grey of 240 gives light, one of 48 gives dark.
  return systemWindowColor.lightness() < 128;
}

bool systemGlass() { return false; }

}  // namespace mosaro::kit
