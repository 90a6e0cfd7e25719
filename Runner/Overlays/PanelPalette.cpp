/*
 * Holds the panels' colours as pairs of a light and a dark value. Each accessor builds its pair in
 * a function-local static on the first call and then returns a reference to that same object, an
 * initialisation C++ makes safe across threads. Callers resolve a pair to a concrete colour when
 * they draw, and may thin it with withAlpha.
 */
#include "Overlays/PanelPalette.h"

#include <algorithm>

namespace mosaro::host {
namespace {

// Takes the bytes from high to low: 0x0A6CFF gives red 10, green 108, blue 255.
QColor rgb(std::uint32_t value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

}  // namespace

DynamicColor::DynamicColor(std::uint32_t light, std::uint32_t dark) : light_(rgb(light)), dark_(rgb(dark)) {}

#define MOSARO_ROLE(name, light, dark)                \
  const DynamicColor& PanelPalette::name() {          \
    static const DynamicColor role(light, dark);      \
    return role;                                      \
  }
MOSARO_ROLE(card, 0xFFFFFF, 0x1B1E25)
MOSARO_ROLE(group, 0xF5F5F7, 0x22262F)
MOSARO_ROLE(line, 0xECECF0, 0x2A2F39)
MOSARO_ROLE(text, 0x1D1D1F, 0xE9EBEF)
MOSARO_ROLE(sub, 0x5F6066, 0xA0A6B2)
MOSARO_ROLE(faint, 0xA1A1AA, 0x5D6370)
MOSARO_ROLE(accent, 0x0A6CFF, 0x6B9BFF)
MOSARO_ROLE(onAccent, 0xFFFFFF, 0x0B0D12)
MOSARO_ROLE(accentSoft, 0xE4ECFF, 0x1F2A44)
MOSARO_ROLE(accentSoftText, 0x0050C8, 0xB3C8FF)
MOSARO_ROLE(bezel, 0x1D1D1F, 0x05060A)
MOSARO_ROLE(seg, 0xE3E3E8, 0x14171C)
MOSARO_ROLE(keycap, 0xFFFFFF, 0x2A2E37)
MOSARO_ROLE(keycapLine, 0xDEDEE3, 0x3A3F4A)
#undef MOSARO_ROLE

const std::array<DynamicColor, 5>& PanelPalette::tints() {
  static const std::array<DynamicColor, 5> tints{DynamicColor(0xDCE9FC, 0x1D2B45), DynamicColor(0xD8EFF9, 0x163140),
                                                 DynamicColor(0xFAE3D9, 0x3D271F), DynamicColor(0xDDE8FB, 0x1C2A44),
                                                 DynamicColor(0xE4E4E8, 0x272A31)};
  return tints;
}

const DynamicColor& PanelPalette::tint(int index) {
  // The sign test must precede the cast to size_t, which would turn -1 into a huge index.
  return index >= 0 && index < static_cast<int>(tints().size()) ? tints()[static_cast<std::size_t>(index)] : group();
}

const DynamicColor& systemLabel() {
  static const DynamicColor label(0x000000, 0xFFFFFF);
  return label;
}

const DynamicColor& systemRed() {
  static const DynamicColor red(0xFF3B30, 0xFF453A);
  return red;
}

// The colour comes in by value, so the shared role is left unchanged. Alphas multiply: 0.5 thinned
// by 0.08 gives 0.04, and the clamp keeps the product in the range setAlphaF accepts.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * alpha, 0.0, 1.0)));
  return color;
}

}  // namespace mosaro::host
