/*
 * Builds the light and the dark set once, on first use. from() picks by the theme in force at the
 * call, so callers ask again at each paint instead of keeping the reference.
 */
#include "ui/onboarding/ArtColors.h"

#include "ui/kit/Theme.h"

namespace mosaro::ui {

const ArtColors& ArtColors::light() {
  static const ArtColors colors{QColor(0xDCE9FC), QColor(0xD8EFF9), QColor(0xFAE3D9), QColor(0xDDE8FB),
                                QColor(0xE4E4E8), QColor(0xF6F6F8), QColor(0x3A3F4A)};
  return colors;
}

const ArtColors& ArtColors::dark() {
  static const ArtColors colors{QColor(0x1D2B45), QColor(0x163140), QColor(0x3D271F), QColor(0x1C2A44),
                                QColor(0x272A31), QColor(0x22262F), QColor(0x2A2E36)};
  return colors;
}

const ArtColors& ArtColors::from() { return of(kit::Theme::dark()); }

}  // namespace mosaro::ui
