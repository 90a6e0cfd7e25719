/*
 * Finds the gaps between neighbouring tiles of a split tree as lines, and turns a drag of such a
 * line back into child weights. The seams are taken from solved rectangles; lines, junctions,
 * handle pieces and snap targets are then derived from that list. Moving, evening out and
 * transposing change the tree itself. Rectangles and seam positions are snapshots, so both must be
 * computed again after such a change. Rectangles are looked up by node id, while seams hold on to
 * their split object.
 */
#include "model/Seam.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/LayoutSolver.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

// The solver lays a gap that is not a number out as none; seams must agree with it.
double usableGap(double gap) { return std::isfinite(gap) ? gap : 0.0; }

// A NaN, infinite or negative minimum becomes 0, so it cannot spoil the sums in minExtent().
double usableMinimum(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }

// Along a row the near edge is the left one, along a column the top one. These helpers let the
// same arithmetic serve both directions.
double nearEdge(const Bounds& r, SplitAxis axis) { return axis == SplitAxis::row ? r.x : r.y; }
double farEdge(const Bounds& r, SplitAxis axis) { return axis == SplitAxis::row ? r.right() : r.bottom(); }
double length(const Bounds& r, SplitAxis axis) { return axis == SplitAxis::row ? r.w : r.h; }

// Anything that is not a split ends the recursion. A split without a rectangle adds no seams of
// its own, but its children are still visited.
void collectSeams(const NodePtr& node, const OrderedMap<Bounds>& rects, std::vector<Seam>& out) {
  const SplitPtr split = sharedSplit(node);
  if (!split) return;
  const Bounds* rect = rects.find(split->id);
  if (rect) {
    const bool row = split->axis == SplitAxis::row;
    for (std::size_t i = 0; i + 1 < split->children.size(); ++i) {
      const Bounds* a = rects.find(split->children[i]->id);
      const Bounds* b = rects.find(split->children[i + 1]->id);
      // Skipping a pair does not shift the numbering: the index stored in a seam is the position
      // of the child before it.
      if (!a || !b) continue;
      // The middle of the gap: children ending at 490 and starting at 500 give 495. The seam's
      // extent comes from the split's rectangle, so it spans the full cross length.
      const double position = row ? (a->right() + b->x) / 2 : (a->bottom() + b->y) / 2;
      out.push_back(Seam{split, static_cast<int>(i), position, row ? rect->y : rect->x,
                         row ? rect->bottom() : rect->right()});
    }
  }
  for (const NodePtr& child : split->children) collectSeams(child, rects, out);
}

// Orders seams along their direction; positions within the tolerance count as equal and are ordered
// by start. The tolerance makes this no strict weak order (a ~ b and b ~ c need not give a ~ c), which
// std::sort must not be given; a stable insertion sort with this very comparison is well defined, and
// the lists are short.
bool alignedBefore(const Seam& a, const Seam& b) {
  // For example, positions 100.0 and 100.4 count as equal, so a seam starting at 0 goes before one
  // starting at 500 whichever position it has.
  if (std::fabs(a.position - b.position) <= kSeamTolerance) return a.start < b.start;
  return a.position < b.position;
}

void insertionSort(std::vector<Seam>& list) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    Seam item = std::move(list[i]);
    std::size_t j = i;
    // Shifting stops at the first element the item does not precede, so seams that compare equal
    // keep their input order.
    while (j > 0 && alignedBefore(item, list[j - 1])) {
      list[j] = std::move(list[j - 1]);
      --j;
    }
    list[j] = std::move(item);
  }
}

// The two children beside a seam, or nulls when the seam names no pair of children.
struct Neighbours {
  // Borrowed from the split, so valid while it keeps these children. Both are set together, which
  // is why callers test `a` alone.
  LayoutNode* a = nullptr;
  LayoutNode* b = nullptr;
};

Neighbours neighboursOf(const Seam& seam) {
  if (!seam.split || seam.index < 0) return {};
  const auto i = static_cast<std::size_t>(seam.index);
  // The tree may have changed since the seam was made, so the index is checked against the present
  // children. With three children, 0 and 1 are valid.
  if (i + 1 >= seam.split->children.size()) return {};
  return {seam.split->children[i].get(), seam.split->children[i + 1].get()};
}

// The split's parent slot holding `target`, found by object: the slot itself, or null.
NodePtr* slotOf(NodePtr& node, const LayoutNode* target) {
  // Testing the slot itself first covers the root. The caller can assign through the result to
  // replace the node in its parent.
  if (node.get() == target) return &node;
  if (SplitNode* split = node->asSplit()) {
    for (NodePtr& child : split->children) {
      if (NodePtr* found = slotOf(child, target)) return found;
    }
  }
  return nullptr;
}

// A weight the solver lays out: finite and above 0, else 0.
double usableWeight(double w) { return std::isfinite(w) && w > 0 ? w : 0.0; }

}  // namespace

std::vector<Seam> seams(const NodePtr& root, const Bounds& area, double gap) {
  std::vector<Seam> out;
  if (!root) return out;
  collectSeams(root, nodeRects(*root, area, usableGap(gap)), out);
  return out;
}

std::vector<std::vector<Seam>> alignedLines(const std::vector<Seam>& seams, double gap) {
  gap = usableGap(gap);
  std::vector<std::vector<Seam>> lines;
  for (const SplitAxis axis : {SplitAxis::row, SplitAxis::column}) {
    std::vector<Seam> sorted;
    for (const Seam& seam : seams) {
      // Seams without a split are dropped here, because axis() reads through the split pointer.
      if (seam.split && seam.axis() == axis) sorted.push_back(seam);
    }
    insertionSort(sorted);
    for (Seam& seam : sorted) {
      if (!lines.empty()) {
        const Seam& last = lines.back().back();
        // Compared with the line's last seam, not its first, so positions 100, 100.4 and 100.8 can
        // form one line. With a gap of 8, a seam ending at 300 is continued by one starting at
        // 308.
        if (last.axis() == axis && std::fabs(last.position - seam.position) <= kSeamTolerance &&
            seam.start - last.end <= gap + kSeamTolerance) {
          lines.back().push_back(std::move(seam));
          continue;
        }
      }
      lines.push_back({std::move(seam)});
    }
  }
  return lines;
}

std::vector<Junction> junctions(const std::vector<Seam>& seams, double gap) {
  gap = usableGap(gap);
  std::vector<Junction> out;
  for (const std::vector<Seam>& line : alignedLines(seams, gap)) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const Seam& s = line[i];
      const Seam& t = line[i + 1];
      const double along = (s.end + t.start) / 2;
      std::optional<Seam> crossing;
      for (const Seam& other : seams) {
        if (!other.split || other.axis() == s.axis()) continue;
        // The crossing seam must run within half a gap of the meeting point, and its extent must
        // reach the line's position. The first match in list order is taken.
        if (std::fabs(other.position - along) > gap / 2 + kSeamTolerance) continue;
        if (s.position < other.start - kSeamTolerance || s.position > other.end + kSeamTolerance) continue;
        crossing = other;
        break;
      }
      const bool row = s.axis() == SplitAxis::row;
      out.push_back(Junction{row ? s.position : along, row ? along : s.position, line, crossing});
    }
  }
  return out;
}

bool canTranspose(const SplitNode& split, const OrderedMap<Bounds>& rects) {
  if (split.children.size() < 2) return false;
  std::vector<const SplitNode*> rows;
  for (const NodePtr& child : split.children) {
    const SplitNode* inner = child->asSplit();
    if (!inner || inner->axis == split.axis) return false;
    rows.push_back(inner);
  }
  // `rows` cannot be empty here, since the split has at least two children and each was added.
  const std::size_t m = rows.front()->children.size();
  if (m < 2) return false;
  for (const SplitNode* inner : rows) {
    if (inner->children.size() != m) return false;
  }
  const SplitAxis innerAxis = rows.front()->axis;
  // The last column is left out: its far edge is no inner boundary.
  for (std::size_t k = 0; k + 1 < m; ++k) {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const SplitNode* inner : rows) {
      const Bounds* r = rects.find(inner->children[k]->id);
      if (!r) return false;
      const double edge = farEdge(*r, innerAxis);
      lowest = std::min(lowest, edge);
      highest = std::max(highest, edge);
    }
    // Far edges of 300, 300.2 and 300.4 spread by 0.4 and pass; 300 and 301 do not.
    if (!(highest - lowest <= kSeamTolerance)) return false;
  }
  return true;
}

std::vector<SeamPiece> seamPieces(const std::vector<Seam>& seams, const OrderedMap<Bounds>& rects, double gap) {
  gap = usableGap(gap);
  std::vector<SeamPiece> out;
  for (const Seam& seam : seams) {
    const Neighbours sides = neighboursOf(seam);
    // A neighbour that is set proves the split pointer is too, so the order of these tests
    // matters.
    if (!sides.a || !canTranspose(*seam.split, rects)) {
      out.push_back(SeamPiece{seam, seam.start, seam.end, false});
      continue;
    }
    std::vector<double> cuts;
    for (const Seam& other : seams) {
      // The seams of the child before are enough, because in a regular table the next child's
      // boundaries line up with them.
      if (other.split.get() == sides.a) cuts.push_back(other.position);
    }
    std::sort(cuts.begin(), cuts.end());
    double from = seam.start;
    for (const double cut : cuts) {
      // A seam from 0 to 1000 with one cut at 500 and a gap of 10 gives the pieces 0 to 495 and
      // 505 to 1000.
      out.push_back(SeamPiece{seam, from, cut - gap / 2, true});
      from = cut + gap / 2;
    }
    out.push_back(SeamPiece{seam, from, seam.end, true});
  }
  return out;
}

SplitPtr transpose(Layout& layout, const SplitPtr& split) {
  // Tests the table's shape but not whether its boundaries line up, which takes rectangles;
  // canTranspose() covers that. Each failing test returns before the first write, so the layout is
  // then unchanged.
  if (!split || split->children.size() < 2) return nullptr;
  std::vector<SplitPtr> rows;
  for (const NodePtr& child : split->children) {
    SplitPtr inner = sharedSplit(child);
    if (!inner || inner->axis == split->axis) return nullptr;
    rows.push_back(std::move(inner));
  }
  const std::size_t m = rows.front()->children.size();
  if (m < 2) return nullptr;
  for (const SplitPtr& inner : rows) {
    if (inner->children.size() != m) return nullptr;
  }
  NodePtr* slot = layout.root ? slotOf(layout.root, split.get()) : nullptr;
  if (!slot) return nullptr;

  // Saved before the loop, which overwrites the cells' weights before the new column is built. The
  // first row stands for the whole table.
  std::vector<double> columnWeights;
  columnWeights.reserve(m);
  for (const NodePtr& cell : rows.front()->children) columnWeights.push_back(cell->weight);
  std::vector<NodePtr> columns;
  columns.reserve(m);
  for (std::size_t j = 0; j < m; ++j) {
    std::vector<NodePtr> cells;
    cells.reserve(rows.size());
    for (const SplitPtr& inner : rows) {
      NodePtr cell = inner->children[j];
      // Weights trade places: rows weighing 1 and 3 with cells weighing 2 and 5 become columns
      // weighing 2 and 5, each with cells weighing 1 and 3.
      cell->weight = inner->weight;
      cells.push_back(std::move(cell));
    }
    columns.push_back(SplitNode::make(split->axis, std::move(cells), std::nullopt, columnWeights[j]));
  }
  // Taking over the old split's weight keeps its share within the parent.
  SplitPtr turned = SplitNode::make(rows.front()->axis, std::move(columns), std::nullopt, split->weight);
  *slot = turned;
  return turned;
}

void moveSeam(const Seam& seam, const OrderedMap<Bounds>& rects, double position, double gap) {
  gap = usableGap(gap);
  const Neighbours sides = neighboursOf(seam);
  if (!sides.a || !std::isfinite(position)) return;
  const SplitNode& split = *seam.split;
  const Bounds* splitRect = rects.find(split.id);
  const Bounds* a = rects.find(sides.a->id);
  const Bounds* b = rects.find(sides.b->id);
  if (!splitRect || !a || !b) return;
  const SplitAxis axis = split.axis;
  // The length left for children once the gaps are taken out. Weights divide this length, so
  // without any there is nothing to convert.
  const double free = length(*splitRect, axis) - static_cast<double>(split.children.size() - 1) * gap;
  if (!(free > 0) || !std::isfinite(free)) return;
  double total = 0;
  for (const NodePtr& child : split.children) total += usableWeight(child->weight);
  if (!std::isfinite(total)) return;
  if (total == 0) {
    // Children without usable weights share the split equally, as weights of 1 do.
    for (const NodePtr& child : split.children) child->weight = 1.0;
    total = static_cast<double>(split.children.size());
  }
  // Turns a length into a weight on the present scale. With 1000 free, a total of 2, a gap of 10
  // and the pair spanning 0 to 1010, position 305 gives lengths 300 and 700, so weights 0.6 and
  // 1.4, which still add up to 2.
  const double aWeight = std::max(1.0, position - gap / 2 - nearEdge(*a, axis)) / free * total;
  const double bWeight = std::max(1.0, farEdge(*b, axis) - (position + gap / 2)) / free * total;
  // Both results are tested before either is stored, so the two neighbours change together.
  if (!std::isfinite(aWeight) || !std::isfinite(bWeight)) return;
  sides.a->weight = aWeight;
  sides.b->weight = bWeight;
}

double minExtent(const LayoutNode& node, SplitAxis axis, const ZoneMinimumFn& zoneMinimum, double gap) {
  gap = usableGap(gap);
  if (const ZoneNode* zone = node.asZone()) {
    if (!zoneMinimum) return 0;
    const MinSize minimum = zoneMinimum(*zone);
    return usableMinimum(axis == SplitAxis::row ? minimum.w : minimum.h);
  }
  const SplitNode& split = *node.asSplit();
  double result = 0;
  for (const NodePtr& child : split.children) {
    const double extent = minExtent(*child, axis, zoneMinimum, gap);
    // Children add up along the split's own axis and overlap across it. Zones needing 200 and 300
    // in a row with a gap of 10 need 510 in width, but in height just the larger of their
    // minimums.
    result = split.axis == axis ? result + extent : std::max(result, extent);
  }
  // The size test also keeps the unsigned subtraction from wrapping around for a split without
  // children.
  if (split.axis == axis && split.children.size() > 1) result += static_cast<double>(split.children.size() - 1) * gap;
  return result;
}

std::pair<double, double> seamLimits(const Seam& seam, const OrderedMap<Bounds>& rects,
                                     const ZoneMinimumFn& zoneMinimum, double gap) {
  gap = usableGap(gap);
  const Neighbours sides = neighboursOf(seam);
  // With no usable pair both limits are the seam's own position, which leaves it no room to move.
  if (!sides.a) return {seam.position, seam.position};
  const Bounds* a = rects.find(sides.a->id);
  const Bounds* b = rects.find(sides.b->id);
  if (!a || !b) return {seam.position, seam.position};
  const SplitAxis axis = seam.axis();
  // If `a` starts at 0 and needs 200, `b` ends at 1000 and needs 300, and the gap is 10, the
  // limits are 205 and 695.
  const double low = nearEdge(*a, axis) + minExtent(*sides.a, axis, zoneMinimum, gap) + gap / 2;
  const double high = farEdge(*b, axis) - minExtent(*sides.b, axis, zoneMinimum, gap) - gap / 2;
  return {low, high};
}

std::pair<double, double> seamRange(const Seam& seam, const OrderedMap<Bounds>& rects,
                                    const ZoneMinimumFn& zoneMinimum, double gap) {
  const auto [low, high] = seamLimits(seam, rects, zoneMinimum, gap);
  // Callers get ordered bounds even when the minimums do not fit: limits of 605 and 295 come back
  // as 295 and 605.
  return high < low ? std::pair(high, low) : std::pair(low, high);
}

double snap(const std::vector<double>& targets, double value, double distance) {
  double best = value;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const double target : targets) {
    const double d = std::fabs(target - value);
    // The strict comparison keeps the earlier of two equally near targets: 100 and 110 around 105
    // with distance 5 give 100.
    if (d <= distance && d < bestDistance) {
      best = target;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<double> snapTargets(const Seam& seam, const std::vector<Seam>& seams, double gap) {
  gap = usableGap(gap);
  std::vector<double> out;
  if (!seam.split) return out;
  for (const Seam& other : seams) {
    if (!other.split || other.split == seam.split || other.axis() != seam.axis()) continue;
    // The space between the two extents, negative when they overlap: 0 to 300 against 310 to 600
    // gives 10.
    const double d = std::max(other.start - seam.end, seam.start - other.end);
    if (d >= -kSeamTolerance && d <= gap + kSeamTolerance) out.push_back(other.position);
  }
  return out;
}

void evenOut(const Seam& seam) {
  const Neighbours sides = neighboursOf(seam);
  if (!sides.a) return;
  // Halved before adding, so that two huge weights do not overflow.
  const double mean = usableWeight(sides.a->weight) / 2 + usableWeight(sides.b->weight) / 2;
  // Usable weights keep their sum, so the other children keep their sizes: 1 and 3 become 2 and 2.
  sides.a->weight = mean;
  sides.b->weight = mean;
}

}  // namespace mosaro
