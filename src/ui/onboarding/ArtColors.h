#pragma once

#include <QColor>

namespace mosaro::ui {

// The fills of the windows and tiles in the onboarding pictures, one opaque set per brightness.
struct ArtColors {
  QColor code;      // tiles and windows, first window of the presets
  QColor teal;      // one tile of the welcome picture
  QColor chat;      // the big tiles
  QColor browser;   // the moving window
  QColor terminal;  // the shrinking tile, fourth preset window
  QColor menuBar;   // the menu bar strip
  QColor desk;      // the desktop behind the preset windows

  static const ArtColors& light();
  static const ArtColors& dark();
  static const ArtColors& of(bool dark) { return dark ? ArtColors::dark() : light(); }
  // The set of the theme in force, as Palette::current().
  static const ArtColors& from();
};

}  // namespace mosaro::ui
