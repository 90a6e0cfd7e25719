#pragma once

#include <QLineF>
#include <QPointF>
#include <Qt>

#include <optional>
#include <vector>

#include "model/Bounds.h"
#include "model/Seam.h"

namespace mosaro {
class Layout;
class SeamDragSession;
}  // namespace mosaro

namespace mosaro::ui {

// The canvas's picture of a screen area in the room it is given: `width` x `height` pixels inside a
// 10-pixel bezel, `scale` pixels per screen point. Not drawable when either side is not positive.
struct CanvasFit {
  double width = 0;
  double height = 0;
  double scale = 0;
  bool drawable() const { return width > 0 && height > 0 && scale > 0; }
};

inline constexpr double kBezel = 10;

// Fills the room less the bezel by width, or by height when the width would make it too tall.
CanvasFit fitCanvas(double roomWidth, double roomHeight, const Bounds& area);

// What the pointer can take hold of on the canvas: one piece of a seam, or a junction of seams.
struct Grip {
  enum class Kind { piece, junction };
  Kind kind = Kind::piece;
  SeamPiece piece;
  Junction junction;
};

// Pieces of the same seam that start at the same place, or junctions at the same point.
bool sameGrip(const std::optional<Grip>& a, const std::optional<Grip>& b);

inline constexpr double kJunctionReach = 11;  // pixels
inline constexpr double kPieceReach = 7;      // pixels

// The grip under `point` (canvas pixels from the picture's corner), computed afresh from the preset:
// a junction within 11 pixels first, then a seam piece within 7 pixels across and inside its length.
std::optional<Grip> gripAt(const Layout& preset, const Bounds& area, QPointF point, double scale);

// The pointer over the canvas: the running drag's, else the grip's; none leaves it to what lies below.
std::optional<Qt::CursorShape> canvasCursor(const SeamDragSession* drag, const std::optional<Grip>& hover);

// A seam line from `start` to `end` at `position`, in canvas pixels: vertical for seams of a row split.
// Its ends are drawn a quarter of its length short, at most 4 pixels.
QLineF seamLine(SplitAxis axis, double position, double start, double end, double scale);

// The lines the seam painter draws, in screen points before the scale: the hovered piece (only without
// a drag), every current seam a drag moves, and while snapped the seams its first seam is aligned with.
struct SeamMark {
  SplitAxis axis;
  double position;
  double start;
  double end;
};
std::vector<SeamMark> seamMarks(const std::vector<Seam>& current, const std::optional<Grip>& hover,
                                const SeamDragSession* drag, bool snapped);

}  // namespace mosaro::ui
