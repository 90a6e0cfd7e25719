/*
 * Computes where the layout canvas sits in its room, what the pointer can grip on it, which cursor
 * to show and which seam lines to draw, in free functions that hold no state. gripAt divides pixel
 * positions by the scale to get screen points, the unit of the seams and junctions, and seamLine
 * multiplies on the way back. gripAt produces the Grip that sameGrip, canvasCursor and seamMarks
 * read. Where a drag moves a seam, it takes precedence over that grip.
 */
#include "ui/editor/CanvasGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/Layout.h"
#include "model/LayoutSolver.h"
#include "model/SeamDragSession.h"

namespace mosaro::ui {

CanvasFit fitCanvas(double roomWidth, double roomHeight, const Bounds& area) {
  // The negated comparisons also turn away NaN sides, which a plain <= 0 test would let through.
  if (!(area.w > 0) || !(area.h > 0) || !std::isfinite(roomWidth) || !std::isfinite(roomHeight)) return {};
  CanvasFit fit;
  fit.width = roomWidth - 2 * kBezel;
  fit.height = fit.width * area.h / area.w;
  // A 420 x 220 room and a 1600 x 900 area give 400 x 225 by width, which is over the 200
  // available, so the height becomes 200 and the width about 355.6, with a scale near 0.22.
  if (fit.height > roomHeight - 2 * kBezel) {
    fit.height = roomHeight - 2 * kBezel;
    fit.width = fit.height * area.w / area.h;
  }
  fit.scale = fit.width / area.w;
  if (!fit.drawable()) return {};
  return fit;
}

bool sameGrip(const std::optional<Grip>& a, const std::optional<Grip>& b) {
  if (!a || !b) return !a && !b;
  if (a->kind != b->kind) return false;
  if (a->kind == Grip::Kind::junction) return a->junction.x == b->junction.x && a->junction.y == b->junction.y;
  return a->piece.seam.sameAs(b->piece.seam) && a->piece.start == b->piece.start;
}

std::optional<Grip> gripAt(const Layout& preset, const Bounds& area, QPointF point, double scale) {
  if (!(scale > 0) || !preset.root) return std::nullopt;
  const double px = point.x() / scale;
  const double py = point.y() / scale;
  const std::vector<Seam> all = seams(preset.root, area, preset.gap);
  for (const Junction& junction : junctions(all, preset.gap)) {
    // The distance is measured in screen points and multiplied by the scale before the test, so
    // the reach stays the same in pixels at any scale. Junctions go first because a piece that
    // meets there can be within reach too and would win otherwise.
    if (std::hypot(px - junction.x, py - junction.y) * scale <= kJunctionReach) {
      return Grip{Grip::Kind::junction, {}, junction};
    }
  }
  const OrderedMap<Bounds> rects = nodeRects(*preset.root, area, preset.gap);
  for (const SeamPiece& piece : seamPieces(all, rects, preset.gap)) {
    const bool vertical = piece.seam.axis() == SplitAxis::row;
    const double across = std::abs((vertical ? px : py) - piece.seam.position);
    const double along = vertical ? py : px;
    if (across * scale <= kPieceReach && piece.start <= along && along <= piece.end) {
      return Grip{Grip::Kind::piece, piece, {}};
    }
  }
  return std::nullopt;
}

std::optional<Qt::CursorShape> canvasCursor(const SeamDragSession* drag, const std::optional<Grip>& hover) {
  const auto resize = [](SplitAxis axis) { return axis == SplitAxis::row ? Qt::SizeHorCursor : Qt::SizeVerCursor; };
  if (drag && drag->drags().size() >= 2) return Qt::SizeAllCursor;
  if (drag && drag->drags().size() == 1) return resize(drag->drags().front().axis);
  if (hover && hover->kind == Grip::Kind::piece) return resize(hover->piece.seam.axis());
  if (hover) return Qt::SizeAllCursor;
  return std::nullopt;
}

QLineF seamLine(SplitAxis axis, double position, double start, double end, double scale) {
  const double length = (end - start) * scale;
  const double inset = std::clamp(length / 4, 0.0, 4.0);
  const double a = position * scale;
  const double from = start * scale + inset;
  const double to = end * scale - inset;
  if (axis == SplitAxis::row) return QLineF(a, from, a, to);
  return QLineF(from, a, to, a);
}

std::vector<SeamMark> seamMarks(const std::vector<Seam>& current, const std::optional<Grip>& hover,
                                const SeamDragSession* drag, bool snapped) {
  std::vector<SeamMark> marks;
  const auto mark = [&](const Seam& seam) { marks.push_back({seam.axis(), seam.position, seam.start, seam.end}); };
  if (!drag && hover && hover->kind == Grip::Kind::piece) {
    const SeamPiece& piece = hover->piece;
    marks.push_back({piece.seam.axis(), piece.seam.position, piece.start, piece.end});
  }
  if (!drag) return marks;
  const auto moved = [](const SeamDrag& d, const Seam& seam) {
    return std::any_of(d.seams.begin(), d.seams.end(),
                       [&](const auto& named) { return named.first == seam.split && named.second == seam.index; });
  };
  for (const SeamDrag& d : drag->drags()) {
    for (const Seam& seam : current) {
      if (moved(d, seam)) mark(seam);
    }
    // Aligned seams are measured from the drag's first seam, so there must be one, and it is
    // looked up in the current list for its present position.
    if (!snapped || d.targets.empty() || d.seams.empty()) continue;
    const auto first = std::find_if(current.begin(), current.end(), [&](const Seam& seam) {
      return seam.split == d.seams.front().first && seam.index == d.seams.front().second;
    });
    if (first == current.end()) continue;
    for (const Seam& seam : current) {
      // The seams this drag moves were marked above, and leaving them out here keeps them from
      // being marked twice.
      if (seam.axis() == first->axis() && !seam.sameAs(*first) && !moved(d, seam) &&
          std::abs(seam.position - first->position) <= kSeamTolerance) {
        mark(seam);
      }
    }
  }
  return marks;
}

}  // namespace mosaro::ui
