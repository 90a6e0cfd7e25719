#pragma once

#include <QColor>

#include <array>
#include <cstdint>

#include "Overlays/Appearance.h"

namespace mosaro::host {

// A colour role: one value for the light and one for the dark appearance, both made once with the role.
class DynamicColor {
 public:
  // From two 0xRRGGBB values, opaque.
  DynamicColor(std::uint32_t light, std::uint32_t dark);
  // The concrete colour in that appearance (light for `unknown`); layers take it as it is then and must
  // ask again when the appearance changes.
  const QColor& resolve(Appearance appearance) const { return appearance == Appearance::dark ? dark_ : light_; }
  // In the host's appearance now.
  const QColor& current() const { return resolve(HostAppearance::current()); }

 private:
  QColor light_, dark_;
};

// The named colours of every panel the host draws outside the application window. Each role is made
// once per process on first use and shared. Any thread.
class PanelPalette {
 public:
  PanelPalette() = delete;
  static const DynamicColor& card();
  static const DynamicColor& group();
  static const DynamicColor& line();
  static const DynamicColor& text();
  static const DynamicColor& sub();
  static const DynamicColor& faint();
  static const DynamicColor& accent();
  static const DynamicColor& onAccent();
  static const DynamicColor& accentSoft();
  static const DynamicColor& accentSoftText();
  static const DynamicColor& bezel();
  static const DynamicColor& seg();
  static const DynamicColor& keycap();
  static const DynamicColor& keycapLine();
  // Fills of picture tiles by an application's tint index 0..4.
  static const std::array<DynamicColor, 5>& tints();
  // The tint of an index, `group` for none or one outside 0..4.
  static const DynamicColor& tint(int index);
};

// The system's label colour and its red, fixed for our panels (the stack handles' hover fill and window
// count badges).
const DynamicColor& systemLabel();
const DynamicColor& systemRed();

// `color` with its alpha multiplied by `alpha`.
QColor withAlpha(QColor color, double alpha);

}  // namespace mosaro::host
