/*
 * Turns the rows of a glyph table into painted icons. A row gives a view box, a stroke width and
 * shape strings; prepareShape() parses one string into a path with its fill or dash flag,
 * glyphShapes() keeps the parsed paths per glyph, and paintGlyph() scales the painter so that they
 * can be drawn in glyph units. Sizes are heights throughout, and the width follows from the view
 * box. The path cache fills on demand without a lock, so glyphs need to be drawn from one thread.
 */
#include "ui/kit/Glyph.h"

#include <QPainter>

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "ui/kit/SvgPath.h"

namespace mosaro::kit {
namespace {

// Eight teeth around (8, 8), as one closed outline.
constexpr std::string_view kGear =
    "M6.63 2.88L6.78 1.11L9.22 1.11L9.37 2.88L10.65 3.41L12.02 2.27L13.73 3.98L12.59 5.35L13.12 6.63"
    "L14.89 6.78L14.89 9.22L13.12 9.37L12.59 10.65L13.73 12.02L12.02 13.73L10.65 12.59L9.37 13.12"
    "L9.22 14.89L6.78 14.89L6.63 13.12L5.35 12.59L3.98 13.73L2.27 12.02L3.41 10.65L2.88 9.37"
    "L1.11 9.22L1.11 6.78L2.88 6.63L3.41 5.35L2.27 3.98L3.98 2.27L5.35 3.41z";

// Rows are found by position, so they must keep the order of the Glyph enumerators: a new
// enumerator needs its row at the same place. A surplus row does not compile, but a missing one
// leaves a zeroed last entry, whose height of 0 would then be divided by. The shape views point at
// string literals and stay valid.
const std::array<GlyphSpec, kGlyphCount>& specs() {
  static const std::array<GlyphSpec, kGlyphCount> table = {{
      {18, 18, 1.5, {"rect 2 3 14 12 2", "M7 3v12M7 9h9"}},
      {18, 18, 1.5, {"rect 2 4 10 8 1.5", "M6 14h9a1 1 0 0 0 1-1V7"}},
      {18, 18, 1.5, {"rect 2 3 14 9.5 1.5", "M7 15.5h4M9 12.5v3"}},
      {16, 16, 1.2, {kGear, "circle 8 8 2.3"}},
      {16, 16, 1.3, {"M10.75 3.74a5.5 5.5 0 1 1 -5.5 0", "M8 1.8v6"}},
      {16, 16, 1.3, {"M3 4.5h10M6 4.5V3h4v1.5M4.5 4.5l.7 9h5.6l.7-9"}},
      {16, 14, 1.3, {"rect 2.5 1.5 11 8 1.2", "M1 12h14"}},
      {16, 16, 1.3, {"rect 1.5 2.5 13 8.5 1.5", "M6 14h4M8 11v3"}},
      {18, 12, 1.2, {"rect 0.6 0.6 16.8 7.8 1.5", "M7 11h4"}},
      {14, 12, 1.2, {"rect 1.6 0.6 10.8 7.8 1.2", "M0.5 10.5h13"}},
      {14, 12, 1.2, {"rect 1 1 12 10 1.5", "M7 1v10"}},
      {14, 12, 1.2, {"rect 1 1 12 10 1.5", "M1 6h12"}},
      {16, 14, 1.2, {"rect 1.5 1.5 13 11 2", "dashed rect 4 4 8 6 1"}},
      {10, 10, 1.5, {"M2.5 4 5 6.5 7.5 4"}},
      {10, 10, 1.5, {"M3.5 2.5 6 5 3.5 7.5"}},
      {16, 16, 1.6, {"M3 8.5 6.5 12 13 4.5"}},
      {12, 12, 1.4, {"M6 2v8M2 6h8"}},
      {12, 12, 1.4, {"M3 3l6 6M9 3l-6 6"}},
      {16, 16, 1.3, {"circle 8 8 6.5", "M8 7v4M8 4.8v.2"}},
      {16, 16, 1.3, {"M8 1.5 13.5 4v4c0 3.2-2.4 5.6-5.5 6.5C4.9 13.6 2.5 11.2 2.5 8V4z"}},
      {18, 18, 1.5, {"circle 9 9 7", "M9 5v4l2.5 2"}},
      {16, 16, 1.2,
       {"circle 8 8 6.5",
        "M1.5 8h13M8 1.5c2 2 2.8 4.2 2.8 6.5S10 12.5 8 14.5M8 1.5C6 3.5 5.2 5.7 5.2 8S6 12.5 8 14.5"}},
      {16, 16, 1.3, {"M8 1.5 9.4 6.6 14.5 8 9.4 9.4 8 14.5 6.6 9.4 1.5 8 6.6 6.6z"}},
      {26, 17, 1.2, {"rect 0.6 0.6 24.8 15.8 3", "fill rect 2.5 2.5 10 12 1.5"}},
      {26, 17, 1.2, {"rect 0.6 0.6 24.8 15.8 3", "fill rect 13.5 2.5 10 12 1.5"}},
      {26, 17, 1.2, {"rect 0.6 0.6 24.8 15.8 3", "fill rect 2.5 2.5 21 12 1.5"}},
      {26, 17, 1.2, {"rect 0.6 0.6 24.8 15.8 3", "fill rect 7 3.5 12 10 1.5"}},
      {26, 17, 1.2, {"rect 0.6 3.6 11 9 2", "rect 14.4 0.6 11 15 2", "M9 8h8M14.5 5.5 17 8l-2.5 2.5"}},
      {26, 17, 1.2, {"M8 5 4.5 8.5 8 12", "M5 8.5h10a5 5 0 0 1 0 6h-2"}},
  }};
  return table;
}

// Returns a view into the same characters; text of blanks alone comes back empty.
std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Advances `text` past the prefix only on a match, so a failed try leaves it ready for the next
// one.
bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The numbers after the keyword: the text split on single spaces, every part after the first read as a
// decimal number.
std::vector<double> numbersAfterKeyword(std::string_view shape) {
  std::vector<double> numbers;
  std::size_t start = shape.find(' ');
  while (start != std::string_view::npos) {
    const std::size_t end = shape.find(' ', start + 1);
    // The last part has no space after it; a count of npos then takes the rest of the text.
    const std::string_view part = shape.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    double value = 0;
    const auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Two spaces in a row give an empty part and are refused. The check on `stop` refuses trailing
    // characters, as in "8px", and the finite check refuses "inf" and "nan", which from_chars
    // accepts.
    if (part.empty() || error != std::errc() || stop != part.data() + part.size() || !std::isfinite(value)) {
      throw PathFormatError("Unreadable number in glyph shape: \"" + std::string(part) + "\"", std::string(shape));
    }
    numbers.push_back(value);
    start = end;
  }
  return numbers;
}

}  // namespace

// The index is not range-checked: `glyph` must be a declared enumerator.
const GlyphSpec& glyphSpec(Glyph glyph) { return specs()[static_cast<std::size_t>(glyph)]; }

PreparedShape prepareShape(std::string_view shape) {
  std::string_view text = trim(shape);
  PreparedShape prepared;
  // At most one prefix is taken, so a shape is never both filled and dashed. The text is not
  // trimmed again, so exactly one space must follow the prefix.
  if (takePrefix(text, "fill ")) {
    prepared.filled = true;
  } else if (takePrefix(text, "dashed ")) {
    prepared.dashed = true;
  }
  if (text.starts_with("rect ")) {
    const std::vector<double> n = numbersAfterKeyword(text);
    if (n.size() != 5) throw PathFormatError("A rect takes 5 numbers", std::string(shape));
    prepared.path.addRoundedRect(QRectF(n[0], n[1], n[2], n[3]), n[4], n[4]);
  } else if (text.starts_with("circle ")) {
    const std::vector<double> n = numbersAfterKeyword(text);
    if (n.size() != 3) throw PathFormatError("A circle takes 3 numbers", std::string(shape));
    prepared.path.addEllipse(QPointF(n[0], n[1]), n[2], n[2]);
  } else {
    // Everything without a known keyword lands here, a misspelt keyword included.
    prepared.path = parseSvgPath(text);
  }
  return prepared;
}

const std::vector<PreparedShape>& glyphShapes(Glyph glyph) {
  // An empty optional means not read yet. Entries are never reset and the array never moves, so
  // returned references stay valid.
  static std::array<std::optional<std::vector<PreparedShape>>, kGlyphCount> cache;
  auto& entry = cache[static_cast<std::size_t>(glyph)];
  if (!entry) {
    std::vector<PreparedShape> shapes;
    for (const std::string_view shape : glyphSpec(glyph).shapes) shapes.push_back(prepareShape(shape));
    // Stored only once every shape has parsed: if one throws, the entry stays empty and the next
    // call reads the glyph again.
    entry = std::move(shapes);
  }
  return *entry;
}

double glyphWidth(Glyph glyph, double size) {
  const GlyphSpec& spec = glyphSpec(glyph);
  // An 18 by 12 view box drawn 16 high is 18 * 16 / 12 = 24 wide.
  return spec.width * size / spec.height;
}

void paintGlyph(QPainter& painter, Glyph glyph, QPointF topLeft, double size, const QColor& color) {
  const GlyphSpec& spec = glyphSpec(glyph);
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(size > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(topLeft);
  const double scale = size / spec.height;
  painter.scale(scale, scale);
  const QPen stroke(color, spec.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  for (const PreparedShape& shape : glyphShapes(glyph)) {
    if (shape.filled) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawPath(shape.path);
    } else {
      painter.setPen(stroke);
      painter.setBrush(Qt::NoBrush);
      // The path itself is cut because a pen's dash pattern counts in pen widths, which would tie
      // the dash length to the stroke.
      painter.drawPath(shape.dashed ? dashedPath(shape.path, 2, 1.5) : shape.path);
    }
  }
  painter.restore();
}

}  // namespace mosaro::kit
