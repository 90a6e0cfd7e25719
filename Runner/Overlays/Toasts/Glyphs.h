#pragma once

#include <QPainterPath>

#include <optional>
#include <string_view>

class QPainter;
class QColor;
class QRectF;

namespace mosaro::host {

// The small line drawings of the cards, in a 16 x 16 box with y downwards.
class Glyphs {
 public:
  Glyphs() = delete;
  // The glyph of that exact name ("check", "close", "clock", ...); none for any other name.
  static std::optional<QPainterPath> path(std::string_view name);
  // Strokes the glyph scaled into `square` (its side over 16) with round caps and joins; nothing for an
  // unknown name.
  static void stroke(QPainter& painter, std::string_view name, const QRectF& square, double width, const QColor& colour);
};

}  // namespace mosaro::host
