#pragma once

#include <QPainterPath>

#include <stdexcept>
#include <string>
#include <string_view>

namespace mosaro::kit {

// A path text the reader cannot take; what() names the fault, source() is the whole text.
class PathFormatError : public std::runtime_error {
 public:
  PathFormatError(const std::string& message, std::string source)
      : std::runtime_error(message), source_(std::move(source)) {}
  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

// A path from the subset of SVG path data the glyphs use: M, L, H, V, C, S, A and Z, absolute (upper
// case) or relative (lower case); pairs after a move are lines; anything that is neither a command letter
// nor a number separates tokens. Numbers after Z without a new command, and a command short of its
// numbers, throw PathFormatError. Never reads past the last token.
QPainterPath parseSvgPath(std::string_view text);

// The dashed form of `path`: for each contour, from its start, the pieces from every multiple of
// dash + gap to `dash` beyond it, cut from the flattened contour. `tolerance` is the largest distance of
// the flattened line from the curve, in the path's units.
QPainterPath dashedPath(const QPainterPath& path, double dash, double gap, double tolerance = 0.01);

}  // namespace mosaro::kit
