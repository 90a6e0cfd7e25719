#pragma once

#include <QFont>

namespace mosaro::kit {

// Font weights the kit asks for. DejaVu Sans has a book and a bold face only: medium shows as book and
// semibold as bold.
enum class Weight { regular, medium, semibold, bold };

// The interface font (DejaVu Sans) at a size in logical pixels, with letter spacing in pixels.
QFont kitFont(double pixelSize, Weight weight = Weight::regular, double letterSpacing = 0);

// The named text styles of the theme.
enum class TextStyle {
  headlineLarge,  // 28 bold
  titleLarge,     // 20 bold
  titleMedium,    // 15 semibold
  titleSmall,     // 13 semibold
  bodyLarge,      // 13
  bodyMedium,     // 13
  bodySmall,      // 11
  labelLarge,     // 13 semibold
  labelMedium,    // 11 medium
  labelSmall,     // 11 medium
};

struct TextStyleSpec {
  double pixelSize = 13;
  Weight weight = Weight::regular;
  double lineHeight = 1.3;  // line box as a multiple of the size
  double letterSpacing = 0;

  QFont font() const { return kitFont(pixelSize, weight, letterSpacing); }
};

// The typography table: every style with line height 1.3 and no letter spacing.
TextStyleSpec textStyle(TextStyle style);

}  // namespace mosaro::kit
