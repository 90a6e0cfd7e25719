/*
 * Turns a pointer position into a drop target and carries the drop out on the layout. dropTarget
 * tests the screen edges first, then the seams, then the zones, and changes nothing. applyDrop
 * hands the target to a Drop, which finds the window's present zone, makes room if the target
 * needs a new zone, moves the application entry, pin and title piece, and removes the old zone
 * last if no application is left in it. dropPreview gives the rectangles of the zones shown for a
 * set of windows.
 */
#include "model/WindowDrop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/LiveLayout.h"
#include "model/Seam.h"
#include "model/UnicodeText.h"
#include "model/ZoneNode.h"

namespace mosaro {
namespace {

double usableGap(double gap) { return std::isfinite(gap) ? gap : 0.0; }
// A weight that is zero, negative or not finite counts as 0, so that one such value cannot spoil a
// sum.
double usableWeight(double w) { return std::isfinite(w) && w > 0 ? w : 0.0; }

// All four borders count as inside, so a point on a shared border lies in both rectangles and the
// one tested first gets it.
bool contains(const Bounds& r, double x, double y) { return x >= r.x && x <= r.right() && y >= r.y && y <= r.bottom(); }

SplitAxis axisOf(ZoneEdge edge) {
  return edge == ZoneEdge::left || edge == ZoneEdge::right ? SplitAxis::row : SplitAxis::column;
}
bool leadingEdge(ZoneEdge edge) { return edge == ZoneEdge::left || edge == ZoneEdge::top; }

// Walks depth first in child order, so the zones come out in the order of the tree.
void collectZones(const NodePtr& node, std::vector<ZonePtr>& out) {
  if (ZonePtr zone = sharedZone(node)) {
    out.push_back(std::move(zone));
  } else if (const SplitNode* split = node->asSplit()) {
    for (const NodePtr& child : split->children) collectZones(child, out);
  }
}

// A new empty zone split off beside the zone, before it for left and top.
ZonePtr insertBeside(Layout& layout, const std::string& zoneId, ZoneEdge edge) {
  ZonePtr added = layout.splitZone(zoneId, axisOf(edge));
  if (!added || !leadingEdge(edge)) return added;
  const SplitPtr parent = layout.parentOf(added->id);
  if (!parent) return added;
  const auto at = std::find(parent->children.begin(), parent->children.end(), added);
  // Swaps the new zone with the sibling in front of it, relying on splitZone having put it right
  // after the zone it split. Each node takes its weight along.
  if (at != parent->children.end() && at != parent->children.begin()) std::iter_swap(at - 1, at);
  return added;
}

// A new empty zone along an edge of the whole tree. Beside a root of another axis it takes a third.
ZonePtr insertAtEdge(Layout& layout, ZoneEdge edge) {
  const SplitAxis axis = axisOf(edge);
  ZonePtr added = ZoneNode::make();
  const SplitPtr root = sharedSplit(layout.root);
  if (root && root->axis == axis) {
    double total = 0;
    // The mean weight of the children: beside 1, 2 and 3 the new zone gets 2, a quarter of the new
    // total of 8. Each term is divided before it is added, which keeps large weights from
    // overflowing the sum.
    for (const NodePtr& child : root->children) total += usableWeight(child->weight) / static_cast<double>(root->children.size());
    added->weight = root->children.empty() ? 1.0 : total;
    if (leadingEdge(edge)) {
      root->children.insert(root->children.begin(), added);
    } else {
      root->children.push_back(added);
    }
    return added;
  }
  NodePtr old = layout.root ? layout.root : NodePtr(ZoneNode::make());
  // The whole old tree becomes one child with two parts of three, and the new zone gets the third.
  old->weight = 2;
  added->weight = 1;
  std::vector<NodePtr> children = leadingEdge(edge) ? std::vector<NodePtr>{added, old} : std::vector<NodePtr>{old, added};
  layout.root = SplitNode::make(axis, std::move(children), std::nullopt, 1.0);
  return added;
}

// The edits of one drop: detaching the window from where it was and attaching it where it goes, keeping
// the title pieces that tell the application's windows apart.
class Drop {
 public:
  Drop(Layout& layout, const WindowInfo& window, const WindowsByZone& assignment, const TitlePieceFn& titlePiece)
      : layout_(layout), window_(window), assignment_(assignment), titlePiece_(titlePiece) {
    // The pool points into the caller's assignment, which must stay unchanged while the drop runs.
    for (const auto& [zoneId, list] : assignment_) {
      for (const WindowInfo& w : list) pool_.push_back(&w);
    }
  }

  // Answers with the id of the zone the window ends up in, or nothing when it leaves the tiles or
  // the target cannot be used.
  std::optional<std::string> run(const DropTarget& target) {
    const std::string key = window_.key();
    for (const ZonePtr& zone : layout_.zones()) {
      const std::vector<WindowInfo>* list = assignment_.find(zone->id);
      if (list && std::any_of(list->begin(), list->end(), [&](const WindowInfo& w) { return w.key() == key; })) {
        source_ = zone;
        break;
      }
    }
    // Counted before any edit. A window that is its application's only one in the zone takes the
    // application entry along; otherwise the entry stays for the rest. Without a source this is
    // false and goes unused.
    const bool alone = source_ && countIn(source_->id, window_.bundle) < 2;
    // The application's other windows stay in their zones whatever happens to its entries below.
    for (const auto& [zoneId, list] : assignment_) {
      for (const WindowInfo& w : list) {
        // The dropped window is left out, because attach sets its pin and leaving the tiles erases
        // it.
        if (w.bundle == window_.bundle && w.key() != key) layout_.pins[w.key()] = zoneId;
      }
    }
    return std::visit([&](const auto& t) { return carryOut(t, alone); }, target);
  }

 private:
  std::optional<std::string> carryOut(const IntoZone& target, bool alone) {
    const ZonePtr destination = sharedZone(layout_.find(target.zoneId));
    if (!destination) return std::nullopt;
    // A drop on the window's own zone moves nothing; the pins set in run stay.
    if (destination == source_) return destination->id;
    const std::vector<WindowInfo>* held = assignment_.find(destination->id);
    const WindowInfo* front = held && !held->empty() ? &held->front() : nullptr;
    // A plain move when the window comes from outside the zones, when the destination holds no
    // window, or when shift asks for it. Otherwise the window trades places with the front one.
    if (!source_ || !front || target.shift) {
      if (source_) detach(*source_, window_, alone);
      attach(destination, window_);
      removeIfEmpty(source_);
      return destination->id;
    }
    // The two windows change places; an application entry moves only with the last window it had there.
    const WindowInfo frontWindow = *front;
    // Counted for the front window's own application, which may differ from the dropped window's.
    const bool frontAlone = countIn(destination->id, frontWindow.bundle) < 2;
    // Both windows are detached before either is attached. If they belong to one application and
    // each is alone in its zone, attaching first would find the entry already there, and the later
    // detach would erase it. Neither zone can end up empty, so none is removed.
    detach(*source_, window_, alone);
    detach(*destination, frontWindow, frontAlone);
    attach(destination, window_);
    attach(source_, frontWindow);
    return destination->id;
  }

  std::optional<std::string> carryOut(const BesideZone& target, bool alone) {
    if (!sharedZone(layout_.find(target.zoneId))) return std::nullopt;
    // The zone split may be the window's own. If its application was the only one there, the old
    // zone is emptied and removed, and the new one remains.
    return moveInto(insertBeside(layout_, target.zoneId, target.edge), alone);
  }

  std::optional<std::string> carryOut(const BetweenZones& target, bool alone) {
    const SplitPtr split = sharedSplit(layout_.find(target.splitId));
    if (!split) return std::nullopt;
    const int b = split->indexOf(target.nodeId);
    // The target names the node before the seam, so the last child does not qualify.
    if (b < 0 || static_cast<std::size_t>(b) + 1 >= split->children.size()) return std::nullopt;
    LayoutNode& before = *split->children[static_cast<std::size_t>(b)];
    LayoutNode& after = *split->children[static_cast<std::size_t>(b) + 1];
    const double wa = usableWeight(before.weight);
    const double wb = usableWeight(after.weight);
    // Each neighbour gives up a third: 3 and 6 become 2 and 4, and the new zone gets 1 + 2 = 3.
    // The total stays 9, so the split's other children keep their shares.
    ZonePtr added = ZoneNode::make({.weight = wa / 3 + wb / 3});
    before.weight = wa * 2 / 3;
    after.weight = wb * 2 / 3;
    split->children.insert(split->children.begin() + b + 1, added);
    return moveInto(added, alone);
  }

  std::optional<std::string> carryOut(const AtScreenEdge& target, bool alone) {
    return moveInto(insertAtEdge(layout_, target.edge), alone);
  }

  std::optional<std::string> carryOut(const OutOfTiles&, bool alone) {
    if (source_) {
      // No attach follows that would overwrite the old pin, so it is erased here.
      layout_.pins.erase(window_.key());
      detach(*source_, window_, alone);
      removeIfEmpty(source_);
    }
    return std::nullopt;
  }

  std::optional<std::string> moveInto(const ZonePtr& zone, bool alone) {
    // Without a new zone the drop ends before the window is detached, which leaves it where it
    // was.
    if (!zone) return std::nullopt;
    if (source_) detach(*source_, window_, alone);
    attach(zone, window_);
    // Comes last, so that the window already has its new place when the tree loses a zone.
    removeIfEmpty(source_);
    return zone->id;
  }

  // Windows of `bundle` assigned to the zone.
  std::size_t countIn(const std::string& zoneId, const std::string& bundle) const {
    const std::vector<WindowInfo>* list = assignment_.find(zoneId);
    if (!list) return 0;
    return static_cast<std::size_t>(
        std::count_if(list->begin(), list->end(), [&](const WindowInfo& w) { return w.bundle == bundle; }));
  }

  // The window's title piece when it tells the window apart from the application's other windows.
  std::optional<std::string> telling(const WindowInfo& w) const {
    if (!titlePiece_) return std::nullopt;
    const std::string piece = titlePiece_(w);
    // An empty piece occurs in every title and so tells nothing apart.
    if (unicode::lower(piece).empty()) return std::nullopt;
    const std::string key = w.key();
    for (const WindowInfo* other : pool_) {
      // A piece such as "notes" is refused as soon as another window of the same application has
      // it in its title, in upper or lower case.
      if (other->bundle == w.bundle && other->key() != key && unicode::containsIgnoringCase(other->title, piece)) {
        return std::nullopt;
      }
    }
    return piece;
  }

  // Gives up the window's claim on the zone: the application's entry, title and place when it is
  // alone there, otherwise at most the title piece.
  void detach(ZoneNode& zone, const WindowInfo& w, bool alone) {
    if (alone) {
      const auto at = std::find(zone.apps.begin(), zone.apps.end(), w.bundle);
      if (at != zone.apps.end()) zone.apps.erase(at);
      zone.titles.erase(w.bundle);
      zone.places.erase(w.bundle);
      return;
    }
    const std::string piece = zone.titleFor(w.bundle);
    // The application stays for its other windows. A piece found in the leaving window's title
    // goes with it; one that does not match it is kept.
    if (!piece.empty() && unicode::containsIgnoringCase(w.title, piece)) zone.titles.erase(w.bundle);
  }

  void attach(const ZonePtr& zone, const WindowInfo& w) {
    // An application is listed once per zone; detach counts on that when it erases a single entry.
    if (std::find(zone->apps.begin(), zone->apps.end(), w.bundle) == zone->apps.end()) zone->apps.push_back(w.bundle);
    layout_.pins[w.key()] = zone->id;
    bool elsewhere = false;
    // A title piece matters only when another zone lists the application too. Since detach ran
    // before, the zone just left no longer counts if the window was alone there.
    for (const ZonePtr& other : layout_.zones()) {
      if (other != zone && std::find(other->apps.begin(), other->apps.end(), w.bundle) != other->apps.end()) {
        elsewhere = true;
        break;
      }
    }
    if (!elsewhere) return;
    if (std::optional<std::string> piece = telling(w)) {
      zone->titles.set(w.bundle, std::move(*piece));
    } else {
      // A piece kept from before could speak for another window, so it goes when this window has
      // none of its own.
      zone->titles.erase(w.bundle);
    }
  }

  void removeIfEmpty(const ZonePtr& zone) {
    // Judged by the applications listed, not by the windows present, so a zone whose applications
    // have no window stays. A window from outside has no source, hence the null test.
    if (zone && zone->apps.empty()) layout_.removeZone(zone->id);
  }

  Layout& layout_;
  const WindowInfo& window_;
  const WindowsByZone& assignment_;
  const TitlePieceFn& titlePiece_;
  std::vector<const WindowInfo*> pool_;
  ZonePtr source_;
};

}  // namespace

std::string describe(const DropTarget& target) {
  struct Describe {
    std::string operator()(const OutOfTiles&) const { return "OutOfTiles"; }
    std::string operator()(const AtScreenEdge& t) const { return "AtScreenEdge(" + std::string(name(t.edge)) + ")"; }
    std::string operator()(const BetweenZones& t) const { return "BetweenZones(" + t.splitId + ", " + t.nodeId + ")"; }
    std::string operator()(const BesideZone& t) const {
      return "BesideZone(" + t.zoneId + ", " + std::string(name(t.edge)) + ")";
    }
    std::string operator()(const IntoZone& t) const { return "IntoZone(" + t.zoneId + (t.shift ? ", shift)" : ")"); }
  };
  return std::visit(Describe{}, target);
}

std::optional<DropTarget> dropTarget(const Layout& layout, const Bounds& area, bool shift, bool inTiles, double x,
                                     double y) {
  if (!std::isfinite(x) || !std::isfinite(y) || !layout.root) return std::nullopt;
  if (x < area.x || x > area.right() || y < area.y || y > area.bottom()) return std::nullopt;
  // The order of these tests settles the corners: the top band wins over the sides, and the sides
  // win over the bottom.
  if (y < area.y + kDropTopBand) {
    if (inTiles) return OutOfTiles{};
    return AtScreenEdge{ZoneEdge::top};
  }
  if (x < area.x + kDropSideBand) return AtScreenEdge{ZoneEdge::left};
  if (x > area.right() - kDropSideBand) return AtScreenEdge{ZoneEdge::right};
  if (y > area.bottom() - kDropSideBand) return AtScreenEdge{ZoneEdge::bottom};

  const double gap = usableGap(layout.gap);
  // Seams are tried before zones, because the widened zone rectangles below cover the gaps as
  // well.
  for (const Seam& seam : seams(layout.root, area, gap)) {
    const bool row = seam.axis() == SplitAxis::row;
    const double across = row ? x : y;
    const double along = row ? y : x;
    // With a gap of 10 the seam catches the pointer up to 5 points plus kDropSeamCatch to either
    // side, but only along its own length.
    if (std::fabs(across - seam.position) <= gap / 2 + kDropSeamCatch && along >= seam.start && along <= seam.end) {
      return BetweenZones{seam.split->id, seam.split->children[static_cast<std::size_t>(seam.index)]->id};
    }
  }

  const OrderedMap<Bounds> rects = nodeRects(*layout.root, area, gap);
  for (const ZonePtr& zone : layout.zones()) {
    const Bounds* rect = rects.find(zone->id);
    if (!rect) continue;
    // Widened by half the gap so that neighbours meet in its middle: with a gap of 10, a zone from
    // 0 to 100 reaches from -5 to 105, where one starting at 110 takes over.
    const Bounds wide(rect->x - gap / 2, rect->y - gap / 2, rect->w + gap, rect->h + gap);
    if (!contains(wide, x, y)) continue;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    // Distances are fractions of the zone's own size, so the edge bands grow with it: 20 points
    // from the left of a rectangle 200 wide is 0.1. A side of zero length counts as infinitely far
    // instead of dividing by zero.
    const double fractions[] = {
        wide.w > 0 ? (x - wide.x) / wide.w : kNever,
        wide.w > 0 ? (wide.right() - x) / wide.w : kNever,
        wide.h > 0 ? (y - wide.y) / wide.h : kNever,
        wide.h > 0 ? (wide.bottom() - y) / wide.h : kNever,
    };
    constexpr ZoneEdge edges[] = {ZoneEdge::left, ZoneEdge::right, ZoneEdge::top, ZoneEdge::bottom};
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < 4; ++i) {
      // The strict comparison gives a tie to the earlier edge, in the order left, right, top,
      // bottom.
      if (fractions[i] < fractions[nearest]) nearest = i;
    }
    if (fractions[nearest] < kDropEdgeBand) return BesideZone{zone->id, edges[nearest]};
    return IntoZone{zone->id, shift};
  }
  return std::nullopt;
}

std::optional<std::string> applyDrop(Layout& layout, const DropTarget& target, const WindowInfo& window,
                                     const WindowsByZone& assignment, const TitlePieceFn& titlePiece) {
  if (!layout.root) return std::nullopt;
  return Drop(layout, window, assignment, titlePiece).run(target);
}

OrderedMap<Bounds> dropPreview(const Layout& layout, const Bounds& area, const std::vector<WindowInfo>& windows) {
  OrderedMap<Bounds> out;
  if (!layout.root) return out;
  // Measured on the tree as shown for these windows, so a zone absent from that tree gets no
  // rectangle.
  const NodePtr root = LiveLayout::shownRoot(layout, shownZones(layout, windows));
  const OrderedMap<Bounds> rects = nodeRects(*root, area, usableGap(layout.gap));
  std::vector<ZonePtr> zones;
  collectZones(root, zones);
  for (const ZonePtr& zone : zones) {
    if (const Bounds* rect = rects.find(zone->id)) out.set(zone->id, *rect);
  }
  return out;
}

}  // namespace mosaro
