/*
 * Turns a pointer movement, or a wanted zone edge or size, into new seam positions in a layout
 * tree. A session plans its drags once, recording origin, axis, range and snap targets. Each
 * update then measures the tree afresh, finds the recorded seams in it and takes the wanted
 * position through snapping, clamping and size steps before moveSeam gets it. Positions are
 * reckoned from the recorded origin, so earlier updates do not add up. moveZoneEdge and resizeZone
 * use the same path with a session that lives for a single update.
 */
#include "model/SeamDragSession.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "model/LayoutSolver.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A step position may stray this far past the limits and still be taken.
constexpr double kStepSlack = 0.01;
// How far a seam may lie from the edge a zone edge move looks for.
constexpr double kEdgeSeamDistance = 1;
// How far a zone's edge may lie from the seam's side of the gap and still count as beside it.
constexpr double kStepEdgeDistance = 1;

// Whole cells of `cells`, to the nearest; exactly one half rounds down.
double roundCells(double cells) {
  double k = std::floor(cells);
  if (cells - k > 0.5) k += 1;
  return k;
}

// Where the seams may go. A seam never moves towards a side already below its minimum, but always back
// to `origin`: when the minimums cannot all be met (a wide gap, deep nesting), clamping to them alone
// would throw the seam to the far end of the range, against the pointer.
std::pair<double, double> rangeOf(const std::vector<const Seam*>& seams, const OrderedMap<Bounds>& rects,
                                  const ZoneMinimumFn& zoneMinimum, double gap, double origin) {
  double low = -kInfinity;
  double high = kInfinity;
  for (const Seam* seam : seams) {
    const auto [l, h] = seamLimits(*seam, rects, zoneMinimum, gap);
    low = std::max(low, l);
    high = std::min(high, h);
  }
  // Taking in `origin` also keeps low <= high, which std::clamp in update() requires. Limits that
  // cross, say low 500 and high 400 with origin 450, become 450 to 450 and the seam stays put;
  // with origin 600 they become 500 to 600.
  return {std::min(low, origin), std::max(high, origin)};
}

}  // namespace

SeamDragSession::SeamDragSession(Layout& layout, const Bounds& visible, ZoneMinimumFn zoneMinimum,
                                 ZoneStepFn zoneStep)
    : layout_(&layout), visible_(visible), zoneMinimum_(std::move(zoneMinimum)), zoneStep_(std::move(zoneStep)) {}

double SeamDragSession::gap() const { return std::isfinite(layout_->gap) ? layout_->gap : 0.0; }

SeamDrag SeamDragSession::plan(const std::vector<Seam>& list, bool snapping, bool deadZone) const {
  SeamDrag drag;
  drag.deadZone = deadZone;
  // A drag without seams is a valid result: update() skips it.
  if (list.empty() || !layout_->root) return drag;
  const OrderedMap<Bounds> rects = nodeRects(*layout_->root, visible_, gap());
  std::vector<const Seam*> pointers;
  for (const Seam& seam : list) pointers.push_back(&seam);
  // The first seam speaks for the whole list: its position is the origin, its axis is the drag's,
  // and update() sends every seam it finds to one common position.
  drag.origin = list.front().position;
  std::tie(drag.min, drag.max) = rangeOf(pointers, rects, zoneMinimum_, gap(), drag.origin);
  for (const Seam& seam : list) drag.seams.emplace_back(seam.split, seam.index);
  drag.axis = list.front().axis();
  if (snapping) drag.targets = snapTargets(list.front(), seams(layout_->root, visible_, gap()), gap());
  return drag;
}

SeamDragSession SeamDragSession::piece(Layout& layout, const Bounds& visible, const SeamPiece& piece,
                                       ZoneMinimumFn zoneMinimum, SeamPieceOptions options) {
  SeamDragSession session(layout, visible, std::move(zoneMinimum), std::move(options.zoneStep));
  if (!piece.seam.split) return session;
  Seam seam = piece.seam;
  if (piece.transposable && options.allowTranspose) {
    const SplitPtr turned = transpose(layout, seam.split);
    // Transposing changes the splits, so the grabbed seam is looked up again by geometry: same
    // axis, same position within the tolerance, and a span that covers the middle of the grabbed
    // piece.
    const double middle = (piece.start + piece.end) / 2;
    std::optional<Seam> found;
    if (turned) {
      for (Seam& candidate : seams(layout.root, visible, session.gap())) {
        if (candidate.axis() == seam.axis() && std::fabs(candidate.position - seam.position) <= kSeamTolerance &&
            candidate.start <= middle && middle <= candidate.end) {
          found = std::move(candidate);
          break;
        }
      }
    }
    if (!found) return session;  // nothing to drag: every update answers false
    seam = std::move(*found);
  }
  // Planned only after any transposing, so that the range, the snap targets and the split recorded
  // belong to the tree as it now stands.
  session.drags_.push_back(session.plan({seam}, true, false));
  return session;
}

SeamDragSession SeamDragSession::junction(Layout& layout, const Bounds& visible, const Junction& junction,
                                          ZoneMinimumFn zoneMinimum, ZoneStepFn zoneStep) {
  SeamDragSession session(layout, visible, std::move(zoneMinimum), std::move(zoneStep));
  // The line and the crossing become separate drags because a drag follows one axis only and has
  // its own origin and range.
  if (!junction.line.empty()) session.drags_.push_back(session.plan(junction.line, false, true));
  if (junction.crossing) session.drags_.push_back(session.plan({*junction.crossing}, false, true));
  return session;
}

bool SeamDragSession::update(double dx, double dy, SeamUpdateOptions options) {
  if (!layout_->root || drags_.empty()) return false;
  if (!std::isfinite(dx)) dx = 0;
  if (!std::isfinite(dy)) dy = 0;
  const double g = gap();
  // Measured once, before any drag is applied, so both drags of a junction work from the same
  // rects. `found` below holds pointers into `current`, which therefore has to stay unchanged
  // until the loop ends.
  const OrderedMap<Bounds> rects = nodeRects(*layout_->root, visible_, g);
  const std::vector<Seam> current = seams(layout_->root, visible_, g);
  bool snapped = false;
  for (const SeamDrag& drag : drags_) {
    if (drag.seams.empty()) continue;
    const double delta = drag.axis == SplitAxis::row ? dx : dy;
    double target = drag.origin;
    // The dead zone is tested per drag on its own axis. With 5, a delta of 4 puts the seam at its
    // origin, even if an earlier update had moved it, while a delta of 5 counts in full, with
    // nothing subtracted.
    if (!drag.deadZone || !(std::fabs(delta) < options.deadZone)) target = drag.origin + delta;
    const double snappedTarget = options.snapping ? snap(drag.targets, target, options.snapDistance) : target;

    std::vector<const Seam*> found;
    const Seam* first = nullptr;
    for (std::size_t i = 0; i < drag.seams.size(); ++i) {
      const SplitPtr& split = drag.seams[i].first;
      const int index = drag.seams[i].second;
      const auto at = std::find_if(current.begin(), current.end(),
                                   [&](const Seam& s) { return s.split == split && s.index == index; });
      if (at == current.end()) continue;
      found.push_back(&*at);
      // Size steps are worked out from the first recorded seam alone; if it is no longer in the
      // tree, the others still move, but without steps.
      if (i == 0) first = &*at;
    }
    double low = drag.min;
    double high = drag.max;
    if (!found.empty()) {
      // Limits are taken again from the current rects; the range stored at the start is used only
      // when none of the seams is found.
      std::tie(low, high) = rangeOf(found, rects, zoneMinimum_, g, drag.origin);
    }
    const double clamped = std::clamp(snappedTarget, low, high);
    // A snap counts only if it changed the target and survived the clamp. With target 396, snap
    // position 400 and high 398, the seam goes to 398 and this stays false.
    if (snappedTarget != target && clamped == snappedTarget) snapped = true;
    double position = clamped;
    if (first) {
      const double stepped = onSteps(*first, rects, clamped);
      // The range wins over the size step: with high 400, a step position of 403 is dropped and
      // the seam stays at the clamped 400, off the step.
      if (stepped >= low - kStepSlack && stepped <= high + kStepSlack) position = stepped;
    }
    for (const Seam* seam : found) moveSeam(*seam, rects, position, g);
  }
  return snapped;
}

double SeamDragSession::onSteps(const Seam& seam, const OrderedMap<Bounds>& rects, double value) const {
  if (!zoneStep_) return value;
  // A seam's position is the middle of the gap, so the zones beside it end or begin half a gap
  // away.
  const double h = gap() / 2;
  const bool row = seam.axis() == SplitAxis::row;
  std::optional<double> candidate;
  for (const ZonePtr& zone : layout_->zones()) {
    const std::optional<SizeStep> step = usableStep(zoneStep_(*zone, seam.axis()));
    if (!step) continue;
    const Bounds* rect = rects.find(zone->id);
    if (!rect) continue;
    const double alongStart = row ? rect->y : rect->x;
    const double alongEnd = row ? rect->bottom() : rect->right();
    // Zones that only touch the end of the seam's span do not lie alongside it and have no say.
    if (alongEnd <= seam.start || alongStart >= seam.end) continue;
    const double lo = row ? rect->x : rect->y;
    const double hi = row ? rect->right() : rect->bottom();
    // Zone before the seam, its edge compared with where the seam lies now, not with `value`. With
    // lo 0, step 7, base 2, h 5 and value 400, 393 / 7 is 56.14, so k is 56 and the seam goes to
    // 399, leaving the zone 394 long. Returning at once gives such a zone precedence.
    if (std::fabs(hi - (seam.position - h)) <= kStepEdgeDistance) {
      const double k = roundCells((value - h - lo - step->base) / step->step);
      const double position = lo + step->base + k * step->step + h;
      return std::isfinite(position) ? position : value;
    }
    // Zone after the seam, measured back from its far edge. With hi 1000 and the same step, 593 /
    // 7 is 84.71, so k is 85 and the seam goes to 398. The result is only kept as a candidate,
    // since a zone before the seam may still follow in the list.
    if (!candidate && std::fabs(lo - (seam.position + h)) <= kStepEdgeDistance) {
      const double k = roundCells((hi - (value + h) - step->base) / step->step);
      const double position = hi - (step->base + k * step->step) - h;
      if (std::isfinite(position)) candidate = position;
    }
  }
  return candidate.value_or(value);
}

bool moveZoneEdge(Layout& layout, const Bounds& visible, const std::string& zoneId, ZoneEdge edge,
                  bool allowTranspose, const ZoneMinimumFn& zoneMinimum, double coordinate) {
  if (!layout.root || !std::isfinite(coordinate)) return false;
  const double gap = std::isfinite(layout.gap) ? layout.gap : 0.0;
  const OrderedMap<Bounds> rects = nodeRects(*layout.root, visible, gap);
  const Bounds* found = rects.find(zoneId);
  if (!found) return false;
  const Bounds r = *found;
  double edgeAt = 0;
  double expected = 0;
  switch (edge) {
    case ZoneEdge::left:
      edgeAt = r.x;
      expected = r.x - gap / 2;
      break;
    case ZoneEdge::top:
      edgeAt = r.y;
      expected = r.y - gap / 2;
      break;
    case ZoneEdge::right:
      edgeAt = r.right();
      expected = r.right() + gap / 2;
      break;
    case ZoneEdge::bottom:
      edgeAt = r.bottom();
      expected = r.bottom() + gap / 2;
      break;
  }
  const bool vertical = edge == ZoneEdge::left || edge == ZoneEdge::right;
  const SplitAxis axis = vertical ? SplitAxis::row : SplitAxis::column;
  const double middle = vertical ? r.centerY() : r.centerX();
  for (const SeamPiece& piece : seamPieces(seams(layout.root, visible, gap), rects, gap)) {
    if (piece.seam.axis() != axis || std::fabs(piece.seam.position - expected) > kEdgeSeamDistance) continue;
    // Several pieces can lie on the same line; the one that spans the middle of the zone's edge is
    // taken.
    if (middle < piece.start || middle > piece.end) continue;
    SeamDragSession session =
        SeamDragSession::piece(layout, visible, piece, zoneMinimum, {.allowTranspose = allowTranspose});
    // The seam travels as far as the edge should. With gap 10, a right edge at 395 has its seam at
    // 400; coordinate 420 gives a distance of 25, so the seam aims for 425 and the edge for 420.
    const double distance = coordinate - edgeAt;
    // No dead zone and no snapping, because the coordinate is meant exactly. The result is true
    // once a seam was found, even if its range stops it short.
    session.update(vertical ? distance : 0, vertical ? 0 : distance, {.deadZone = 0, .snapping = false});
    return true;
  }
  return false;
}

bool resizeZone(Layout& layout, const Bounds& visible, const std::string& zoneId, SplitAxis axis, double size,
                const ZoneMinimumFn& zoneMinimum, bool allowTranspose) {
  if (!layout.root || !std::isfinite(size)) return false;
  const double gap = std::isfinite(layout.gap) ? layout.gap : 0.0;
  const OrderedMap<Bounds> rects = nodeRects(*layout.root, visible, gap);
  const Bounds* found = rects.find(zoneId);
  if (!found) return false;
  const Bounds r = *found;
  const bool row = axis == SplitAxis::row;
  const double d = size - (row ? r.w : r.h);
  // For a zone from 100 to 400 and size 340, d is 40: the right edge aims for 440, or failing that
  // the left edge for 60. The second call runs only when the first found no seam and so left the
  // layout untouched; a move cut short by the range is not made up on the other side.
  if (moveZoneEdge(layout, visible, zoneId, row ? ZoneEdge::right : ZoneEdge::bottom, allowTranspose, zoneMinimum,
                   row ? r.right() + d : r.bottom() + d)) {
    return true;
  }
  return moveZoneEdge(layout, visible, zoneId, row ? ZoneEdge::left : ZoneEdge::top, allowTranspose, zoneMinimum,
                      row ? r.x - d : r.y - d);
}

}  // namespace mosaro
