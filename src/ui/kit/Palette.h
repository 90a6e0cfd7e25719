#pragma once

#include <QColor>

#include <string_view>

namespace mosaro::kit {

// The named colours of the interface. Views keep a role rather than a colour, so that a switch of theme
// reaches them at their next paint.
enum class Role {
  background,     // window and page backgrounds
  surface,        // cards, toolbar, rail, sheets, dialogs, menus
  sunken,         // empty zone tiles, choice cards, menu fields
  border,         // borders, dividers, separator lines
  text,           // primary text
  textSecondary,  // notes, captions
  textTertiary,   // muted text, outlines, dashed boxes
  accent,         // buttons, links, selection, cursor
  onAccent,       // text and glyphs on the accent
  accentSoft,     // selected items, pills, notices, letter tiles
  accentText,     // accent-coloured text on soft fills
  track,          // segmented choice, sliders, gray buttons
  borderStrong,
  field,  // input and menu fields
  keyCap,
  keyCapBorder,
  success,
  danger,
  artBorder,  // window outlines in illustrations
  bezel,      // screen bezels and the frame of preset miniatures
  violet,     // secondary illustration colour
  barrier,    // modal barrier behind sheets
};

inline constexpr int kRoleCount = static_cast<int>(Role::barrier) + 1;

// One fixed set of the 22 colours (light or dark). Both sets are constants.
class Palette {
 public:
  static const Palette& light();
  static const Palette& dark();
  static const Palette& of(bool dark) { return dark ? Palette::dark() : light(); }
  // The set of the theme in force (Theme::dark()), not of the system's appearance.
  static const Palette& current();

  QColor color(Role role) const { return QColor::fromRgba(argb_[static_cast<int>(role)]); }
  QColor operator[](Role role) const { return color(role); }

 private:
  friend struct PaletteTables;
  constexpr explicit Palette(const QRgb (&argb)[kRoleCount]) {
    for (int i = 0; i < kRoleCount; ++i) argb_[i] = argb[i];
  }
  QRgb argb_[kRoleCount]{};
};

// The pastel tile colour of an application: a stable slot of five from its bundle id, in the light or dark
// list. Same bundle, same colour, on every run.
QColor appTint(std::string_view bundle, bool dark);

// The colour for painting: `color` with its alpha multiplied by `opacity` (0..1).
QColor withOpacity(QColor color, double opacity);
// `over` laid at `amount` (0..1) over `base`, as an opaque or translucent result.
QColor blend(const QColor& base, const QColor& over, double amount);

}  // namespace mosaro::kit
