/*
 * Keeps the light and dark colour tables and the small colour sums used in painting. A Role's
 * numeric value is its index in either table, so the rows must follow the enum's order. Nothing
 * here caches the theme: current() asks for it on each call, while appTint() is told which list to
 * use.
 */
#include "ui/kit/Palette.h"

#include <algorithm>

#include "model/Geometry.h"
#include "ui/kit/Theme.h"

namespace mosaro::kit {

struct PaletteTables {
  // Entries are 0xAARRGGBB in Role order: accent is 7, so it reads the eighth entry, 0xFF0A6CFF. A
  // new role needs its colour at the same position in both tables.
  static constexpr QRgb kLight[kRoleCount] = {
      0xFFF2F2F5, 0xFFFFFFFF, 0xFFF5F5F7, 0xFFECECF0, 0xFF1D1D1F, 0xFF5F6066, 0xFFA1A1AA, 0xFF0A6CFF,
      0xFFFFFFFF, 0xFFE4ECFF, 0xFF0050C8, 0xFFE3E3E8, 0xFFD1D1D6, 0xFFF2F2F5, 0xFFFFFFFF, 0xFFDEDEE3,
      0xFF1A7F3C, 0xFFC62828, 0xFFD6D9DF, 0xFF1D1D1F, 0xFF6B5BD2, 0x38000000,
  };
  static constexpr QRgb kDark[kRoleCount] = {
      0xFF111317, 0xFF1B1E25, 0xFF22262F, 0xFF2A2F39, 0xFFE9EBEF, 0xFFA0A6B2, 0xFF5D6370, 0xFF6B9BFF,
      0xFF0B0D12, 0xFF1F2A44, 0xFFB3C8FF, 0xFF14171C, 0xFF3A3F4A, 0xFF262B35, 0xFF2A2E37, 0xFF3A3F4A,
      0xFF3DDC84, 0xFFFF8A80, 0xFF2A2F39, 0xFF05060A, 0xFF9B8CFF, 0x73000000,
  };
  static constexpr Palette light{kLight};
  static constexpr Palette dark{kDark};
};

namespace {

constexpr QRgb kTintsLight[5] = {0xFFDCE9FC, 0xFFD8EFF9, 0xFFFAE3D9, 0xFFDDE8FB, 0xFFE4E4E8};
constexpr QRgb kTintsDark[5] = {0xFF1D2B45, 0xFF163140, 0xFF3D271F, 0xFF1C2A44, 0xFF272A31};

}  // namespace

const Palette& Palette::light() { return PaletteTables::light; }
const Palette& Palette::dark() { return PaletteTables::dark; }
const Palette& Palette::current() { return of(Theme::dark()); }

QColor appTint(std::string_view bundle, bool dark) {
  // The index is used unchecked on five-entry lists, so it must stay within 0 to 4.
  const int index = appTintIndex(bundle);
  return QColor::fromRgba(dark ? kTintsDark[index] : kTintsLight[index]);
}

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return color;
}

QColor blend(const QColor& base, const QColor& over, double amount) {
  const double a = std::clamp(amount, 0.0, 1.0) * over.alphaF();
  const double baseA = base.alphaF();
  // Source-over with straight alpha. Black at amount 0.25 over opaque white gives a = 0.25, outA =
  // 1 and channels of 0.75.
  const double outA = a + baseA * (1 - a);
  // Both inputs are fully transparent here, and mix would divide by zero.
  if (outA <= 0) return QColor(0, 0, 0, 0);
  auto mix = [&](double b, double o) { return (o * a + b * baseA * (1 - a)) / outA; };
  QColor result;
  result.setRgbF(static_cast<float>(mix(base.redF(), over.redF())), static_cast<float>(mix(base.greenF(), over.greenF())),
                 static_cast<float>(mix(base.blueF(), over.blueF())), static_cast<float>(outA));
  return result;
}

}  // namespace mosaro::kit
