#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "model/Bounds.h"
#include "model/Layout.h"
#include "model/OrderedMap.h"
#include "model/SplitNode.h"
#include "model/TilingCallbacks.h"

namespace mosaro {

// Two positions closer than this count as one line; also the slack of every extent test on seams.
inline constexpr double kSeamTolerance = 0.5;

// The gap between children i and i + 1 of a split, as a line through the middle of the gap. A `row`
// split's seams are vertical (position is an x, start and end are y values), a `column` split's are
// horizontal. The split is named by its object, so a seam can be found again after the tree changed.
struct Seam {
  SplitPtr split;
  int index = 0;
  double position = 0;
  double start = 0;
  double end = 0;

  SplitAxis axis() const { return split->axis; }
  // True for the seam between the same two children of the same split object.
  bool sameAs(const Seam& other) const { return split == other.split && index == other.index; }
};

// The part of a seam a handle covers. A transposable piece belongs to a regular table of tiles: dragging
// it first turns the table around, so that only this part moves.
struct SeamPiece {
  Seam seam;
  double start = 0;
  double end = 0;
  bool transposable = false;
};

// Where an aligned line of seams meets itself across a gap, with the seam of the other direction that
// crosses there (if any). Dragging it moves the line and the crossing seam together.
struct Junction {
  double x = 0;
  double y = 0;
  std::vector<Seam> line;
  std::optional<Seam> crossing;
};

// Every seam of the tree laid out in `area` with `gap`: each split's own seams in child order, then those
// of its children, depth first.
std::vector<Seam> seams(const NodePtr& root, const Bounds& area, double gap);

// Seams of one direction that continue one another (positions within 0.5 pt, at most a gap apart along
// their length), as lines: those of `row` splits first, then those of `column` splits. A seam on its own
// is a line too.
std::vector<std::vector<Seam>> alignedLines(const std::vector<Seam>& seams, double gap);

// The points inside aligned lines where two consecutive seams meet; a line of one seam has none.
std::vector<Junction> junctions(const std::vector<Seam>& seams, double gap);

// True for a regular table: a split of at least two splits of the other axis, each with the same number
// (at least two) of children, whose inner boundaries line up within 0.5 pt. `rects` is nodeRects().
bool canTranspose(const SplitNode& split, const OrderedMap<Bounds>& rects);

// The pieces handles are drawn for: a seam of a transposable table is cut where the seams of the child
// before it cross it (gap / 2 short of each crossing); every other seam is one piece.
std::vector<SeamPiece> seamPieces(const std::vector<Seam>& seams, const OrderedMap<Bounds>& rects, double gap);

// Turns a regular table around (a column of rows becomes a row of columns and the other way round) and
// answers the new split that took `split`'s place. Zones keep their identity and their rectangles; only
// the splits are new. Null, with nothing changed, when `split` is not in the layout or not a table of
// splits of the other axis with equal child counts.
SplitPtr transpose(Layout& layout, const SplitPtr& split);

// Moves the seam to `position` by rewriting the weights of its two neighbours (each keeps at least 1 pt),
// so that every other child keeps its size. `rects` is the nodeRects() the seam was computed from.
// Nothing changes when the split has no room or a value is not finite.
void moveSeam(const Seam& seam, const OrderedMap<Bounds>& rects, double position, double gap);

// The smallest length a node can be given along `axis` from the minimums of its zones. Minimums that are
// not finite positive numbers ask for nothing.
double minExtent(const LayoutNode& node, SplitAxis axis, const ZoneMinimumFn& zoneMinimum, double gap);

// Where the seam stands when the child before it is at its minimum (first) and when the child after it
// is (second); the first lies past the second when the two minimums do not both fit.
std::pair<double, double> seamLimits(const Seam& seam, const OrderedMap<Bounds>& rects,
                                     const ZoneMinimumFn& zoneMinimum, double gap);

// How far the seam can move before a neighbour falls below its minimum, as (low, high) in ascending
// order: when the two minimums do not both fit, the bounds come back swapped.
std::pair<double, double> seamRange(const Seam& seam, const OrderedMap<Bounds>& rects,
                                    const ZoneMinimumFn& zoneMinimum, double gap);

// The target nearest to `value` within `distance` (inclusive; the earlier of two equally near), else
// `value` itself.
double snap(const std::vector<double>& targets, double value, double distance);

// Positions of the seams of other splits of the same direction that continue this seam end to end (no
// more than 0.5 pt overlap, at most a gap apart), in list order.
std::vector<double> snapTargets(const Seam& seam, const std::vector<Seam>& seams, double gap);

// The two children beside the seam share their joint length equally.
void evenOut(const Seam& seam);

}  // namespace mosaro
