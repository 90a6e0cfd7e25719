#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

#include <string_view>
#include <vector>

class QPainter;

namespace mosaro::kit {

// The interface's icons: line drawings from short shape strings, drawn at any size and colour.
enum class Glyph {
  presets,
  desktops,
  displays,
  settings,
  power,
  trash,
  laptop,
  imac,
  monitor,
  builtIn,
  splitColumns,
  splitRows,
  templateGlyph,  // "template" is a C++ keyword
  chevronDown,
  chevronRight,
  check,
  plus,
  close,
  info,
  shield,
  clock,
  globe,
  smartPreset,
  leftHalf,
  rightHalf,
  maximize,
  center,
  otherScreen,
  restore,
};

inline constexpr int kGlyphCount = static_cast<int>(Glyph::restore) + 1;

// A glyph's view box, stroke width (in glyph units) and shape strings, drawn in order.
struct GlyphSpec {
  double width;
  double height;
  double stroke;
  std::vector<std::string_view> shapes;
};

const GlyphSpec& glyphSpec(Glyph glyph);

// One shape, ready to draw.
struct PreparedShape {
  QPainterPath path;
  bool filled = false;
  bool dashed = false;
};

// Reads one shape string: an optional "fill " (filled, never dashed) or "dashed " prefix, then
// "rect x y w h r", "circle cx cy r" or SVG path data. Throws PathFormatError for a number that does not
// parse or a rect or circle with the wrong count of numbers.
PreparedShape prepareShape(std::string_view shape);

// The prepared shapes of a glyph, read once on first use and kept for the life of the program.
const std::vector<PreparedShape>& glyphShapes(Glyph glyph);

// Width of the glyph drawn `size` high: its view box scaled so that its height fills `size`.
double glyphWidth(Glyph glyph, double size);

// Draws the glyph `size` high with its top-left corner at `topLeft`: strokes with round caps and joins
// at the glyph's stroke width, fills the filled shapes, and cuts dashed shapes into dashes 2 long with
// gaps of 1.5 (glyph units), per contour.
void paintGlyph(QPainter& painter, Glyph glyph, QPointF topLeft, double size, const QColor& color);

}  // namespace mosaro::kit
