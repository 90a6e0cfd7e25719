#pragma once

#include <utility>
#include <vector>

#include "model/Bounds.h"
#include "model/Layout.h"
#include "model/Seam.h"
#include "model/TilingCallbacks.h"

namespace mosaro {

// One direction of a drag: the seams it moves (named by split object and index, so that they are found
// again among seams computed after the tree changed) and what was known when the drag began.
struct SeamDrag {
  std::vector<std::pair<SplitPtr, int>> seams;
  SplitAxis axis = SplitAxis::row;  // `row` seams follow the pointer's x, `column` seams its y
  double origin = 0;                // the first seam's position at the start
  double min = 0;                   // the range the seams could move in at the start
  double max = 0;
  std::vector<double> targets;  // positions to snap to
  bool deadZone = false;        // small pointer movements are ignored
};

struct SeamPieceOptions {
  // A piece of a regular table turns the table around first, so that only the grabbed part moves.
  bool allowTranspose = true;
  // Lands zones on their window's size step when given.
  ZoneStepFn zoneStep{};
};

struct SeamUpdateOptions {
  double deadZone = 5;       // pointer movements shorter than this leave a junction drag in place
  double snapDistance = 10;  // how near a snap target must be
  bool snapping = true;
};

// A drag of a seam piece or a junction, followed pointer move by pointer move. It changes the weights of
// the tree it drags in place and holds a reference to that layout (a preset, or a live layout's layout),
// which must outlive it. Used on the library's event loop only.
class SeamDragSession {
 public:
  // A drag of one piece, snapping to the seams that continue it. When the piece is transposable (and
  // transposing is allowed) the table is turned around at once and stays so. A seam that cannot be found
  // again after that gives a session without drags, whose updates move nothing.
  static SeamDragSession piece(Layout& layout, const Bounds& visible, const SeamPiece& piece,
                               ZoneMinimumFn zoneMinimum, SeamPieceOptions options = {});
  // A drag of the junction's whole line and of its crossing seam together, both behind a dead zone and
  // without snapping.
  static SeamDragSession junction(Layout& layout, const Bounds& visible, const Junction& junction,
                                  ZoneMinimumFn zoneMinimum, ZoneStepFn zoneStep = {});

  // Puts the dragged seams where the pointer, moved by (dx, dy) since the drag began, takes them, within
  // the zones' minimums and on size steps where a zone has one. Absolute, not cumulative. True when a snap
  // target took effect. A movement that is not a finite number counts as none.
  bool update(double dx, double dy, SeamUpdateOptions options = {});

  const std::vector<SeamDrag>& drags() const { return drags_; }
  Layout& layout() const { return *layout_; }
  const Bounds& visible() const { return visible_; }

 private:
  SeamDragSession(Layout& layout, const Bounds& visible, ZoneMinimumFn zoneMinimum, ZoneStepFn zoneStep);

  SeamDrag plan(const std::vector<Seam>& seams, bool snapping, bool deadZone) const;
  // The position near `value` at which a zone alongside the seam lands on its size step; a zone before
  // the seam wins over one after it. `value` itself when no zone has a step.
  double onSteps(const Seam& seam, const OrderedMap<Bounds>& rects, double value) const;
  double gap() const;

  Layout* layout_;
  Bounds visible_;
  ZoneMinimumFn zoneMinimum_;
  ZoneStepFn zoneStep_;
  std::vector<SeamDrag> drags_;
};

// Moves one edge of a zone to `coordinate` (an x for left and right, a y for top and bottom) by dragging
// the seam there, as far as the seam's range allows. False when the zone or a seam at that edge is not
// found (an edge on the screen's border has none).
bool moveZoneEdge(Layout& layout, const Bounds& visible, const std::string& zoneId, ZoneEdge edge,
                  bool allowTranspose, const ZoneMinimumFn& zoneMinimum, double coordinate);

// Gives the zone `size` along `axis` (a width for `row`) by moving its right (bottom) edge, or its left
// (top) edge when it has no seam on the right (bottom). False when neither edge moves or the size is not
// a finite number.
bool resizeZone(Layout& layout, const Bounds& visible, const std::string& zoneId, SplitAxis axis, double size,
                const ZoneMinimumFn& zoneMinimum, bool allowTranspose = true);

}  // namespace mosaro
