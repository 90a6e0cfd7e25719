/*
 * Turns the kit's sizes, weights and named styles into fonts and style records. textStyle() fills
 * in only size and weight, so line height and letter spacing come from the defaults of
 * TextStyleSpec, whose font() then calls kitFont().
 */
#include "ui/kit/Typography.h"

#include <cmath>

namespace mosaro::kit {

QFont kitFont(double pixelSize, Weight weight, double letterSpacing) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setFamilies({QStringLiteral("DejaVu Sans")});
  // Qt takes whole pixels above zero: 12.5 rounds to 13, while 0.3 rounds to 0 and is raised to 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  switch (weight) {
    case Weight::regular:
      font.setWeight(QFont::Normal);
      break;
    case Weight::medium:
      font.setWeight(QFont::Medium);
      break;
    case Weight::semibold:
      font.setWeight(QFont::DemiBold);
      break;
    case Weight::bold:
      font.setWeight(QFont::Bold);
      break;
  }
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

TextStyleSpec textStyle(TextStyle style) {
  switch (style) {
    case TextStyle::headlineLarge:
      return {28, Weight::bold};
    case TextStyle::titleLarge:
      return {20, Weight::bold};
    case TextStyle::titleMedium:
      return {15, Weight::semibold};
    case TextStyle::titleSmall:
    case TextStyle::labelLarge:
      return {13, Weight::semibold};
    case TextStyle::bodyLarge:
    case TextStyle::bodyMedium:
      return {13, Weight::regular};
    case TextStyle::bodySmall:
      return {11, Weight::regular};
    case TextStyle::labelMedium:
    case TextStyle::labelSmall:
      return {11, Weight::medium};
  }
  // Reached only by a value outside the enum, which gets the defaults: 13, regular.
  return {};
}

}  // namespace mosaro::kit
