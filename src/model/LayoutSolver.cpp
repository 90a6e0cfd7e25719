#include "model/LayoutSolver.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "model/StackGeometry.h"
#include "model/UnicodeText.h"

namespace mosaro {
namespace {

bool finite(const Bounds& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

// A gap that is not a number would spread NaN into every frame; such a gap counts as none.
double usableGap(double gap) { return std::isfinite(gap) ? gap : 0.0; }

// A minimum that is not a positive number asks for nothing.
MinSize usableMinimum(const std::optional<MinSize>& minimum) {
  if (!minimum) return MinSize();
  const auto part = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
  return MinSize(part(minimum->w), part(minimum->h));
}

// The zone's title piece for `bundle`, or null when it has none (absent or empty).
const std::string* titlePiece(const ZoneNode& zone, const std::string& bundle) {
  const std::string* piece = zone.titles.find(bundle);
  return piece && !piece->empty() ? piece : nullptr;
}

// The window-to-zone assignment by zone position, so that zones sharing an id stay apart.
struct Assignment {
  std::vector<ZonePtr> zones;                           // zone order
  std::unordered_map<const LayoutNode*, std::size_t> index;  // zone -> its position in `zones`
  std::vector<std::vector<const WindowInfo*>> lists;    // per zone position
  std::vector<std::size_t> order;                       // zone positions in the order of their first window

  void append(std::size_t zone, const WindowInfo* window) {
    if (lists[zone].empty()) order.push_back(zone);
    lists[zone].push_back(window);
  }
  bool holdsWindows(const LayoutNode& zone) const {
    const auto found = index.find(&zone);
    return found != index.end() && !lists[found->second].empty();
  }
};

struct AppWindows {
  std::vector<std::size_t> zones;  // every zone naming the application, once per mention, zone order
  std::vector<const WindowInfo*> windows;
};

void placeByPinsAndTitles(const Layout& layout, Assignment& out, const std::string& bundle, AppWindows& app) {
  std::stable_sort(app.windows.begin(), app.windows.end(),
                   [](const WindowInfo* a, const WindowInfo* b) { return a->wid < b->wid; });
  std::vector<std::size_t> plain;
  for (const std::size_t z : app.zones) {
    if (!titlePiece(*out.zones[z], bundle)) plain.push_back(z);
  }
  std::vector<bool> holdsThisApp(out.zones.size(), false);
  std::vector<const WindowInfo*> unplaced;
  for (const WindowInfo* window : app.windows) {
    std::optional<std::size_t> target;
    if (!layout.pins.empty()) {
      const auto pin = layout.pins.find(window->key());
      if (pin != layout.pins.end()) {
        for (const std::size_t z : app.zones) {
          if (out.zones[z]->id != pin->second) continue;
          const std::string* piece = titlePiece(*out.zones[z], bundle);
          if (!piece || unicode::containsIgnoringCase(window->title, *piece)) {
            target = z;
            break;
          }
        }
      }
    }
    if (!target) {
      for (const std::size_t z : app.zones) {
        const std::string* piece = titlePiece(*out.zones[z], bundle);
        if (piece && unicode::containsIgnoringCase(window->title, *piece)) {
          target = z;
          break;
        }
      }
    }
    if (target) {
      out.append(*target, window);
      holdsThisApp[*target] = true;
    } else {
      unplaced.push_back(window);
    }
  }
  if (plain.empty()) return;  // nowhere for the rest to go
  std::vector<std::size_t> freeZones;
  for (const std::size_t z : plain) {
    if (!holdsThisApp[z]) freeZones.push_back(z);
  }
  for (std::size_t i = 0; i < unplaced.size(); ++i) {
    out.append(i < freeZones.size() ? freeZones[i] : plain.back(), unplaced[i]);
  }
}

// Windows of one application side by side, by the application's first place in the zone's list, then
// by window number.
void orderZoneWindows(const ZoneNode& zone, std::vector<const WindowInfo*>& list) {
  if (list.size() < 2) return;
  struct Keyed {
    std::size_t appPosition;
    const WindowInfo* window;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (const WindowInfo* window : list) {
    const auto found = std::find(zone.apps.begin(), zone.apps.end(), window->bundle);
    keyed.push_back({static_cast<std::size_t>(found - zone.apps.begin()), window});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.appPosition != b.appPosition) return a.appPosition < b.appPosition;
    return a.window->wid < b.window->wid;
  });
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].window;
}

Assignment assign(const Layout& layout, const std::vector<WindowInfo>& windows) {
  Assignment out;
  out.zones = layout.zones();
  out.lists.resize(out.zones.size());
  out.index.reserve(out.zones.size());
  for (std::size_t z = 0; z < out.zones.size(); ++z) out.index.emplace(out.zones[z].get(), z);

  std::unordered_map<std::string_view, AppWindows> apps;
  for (std::size_t z = 0; z < out.zones.size(); ++z) {
    for (const std::string& bundle : out.zones[z]->apps) apps[bundle].zones.push_back(z);
  }
  std::vector<std::pair<const std::string*, AppWindows*>> appOrder;
  for (const WindowInfo& window : windows) {
    if (window.minimized || window.fullscreen) continue;
    const auto found = apps.find(window.bundle);
    if (found == apps.end()) continue;
    if (found->second.windows.empty()) appOrder.emplace_back(&window.bundle, &found->second);
    found->second.windows.push_back(&window);
  }

  for (auto& [bundle, app] : appOrder) {
    if (app->zones.size() == 1 && !titlePiece(*out.zones[app->zones.front()], *bundle)) {
      for (const WindowInfo* window : app->windows) out.append(app->zones.front(), window);
    } else {
      placeByPinsAndTitles(layout, out, *bundle, *app);
    }
  }
  for (std::size_t z = 0; z < out.zones.size(); ++z) orderZoneWindows(*out.zones[z], out.lists[z]);
  return out;
}

// The placing walk: visits `node` with `rect`, then shares a split's rectangle among its children that
// take part. Nothing is rounded here.
template <class TakesPart, class Visit>
void placeNode(const LayoutNode& node, const Bounds& rect, double gap, const TakesPart& takesPart, const Visit& visit) {
  visit(node, rect);
  const SplitNode* split = node.asSplit();
  if (!split) return;
  std::vector<const LayoutNode*> parts;
  parts.reserve(split->children.size());
  for (const NodePtr& child : split->children) {
    if (child && takesPart(*child)) parts.push_back(child.get());
  }
  if (parts.empty()) return;
  if (parts.size() == 1) {
    placeNode(*parts.front(), rect, gap, takesPart, visit);
    return;
  }
  const bool row = split->axis == SplitAxis::row;
  const double length = row ? rect.w : rect.h;
  std::vector<double> weights;
  weights.reserve(parts.size());
  for (const LayoutNode* part : parts) weights.push_back(part->weight);
  const std::vector<double> shares = shareLength(weights, length - static_cast<double>(parts.size() - 1) * gap);
  double start = row ? rect.x : rect.y;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Bounds childRect = row ? Bounds(start, rect.y, shares[i], rect.h) : Bounds(rect.x, start, rect.w, shares[i]);
    placeNode(*parts[i], childRect, gap, takesPart, visit);
    start += shares[i] + gap;
  }
}

// Whether a node takes part in the solve: a zone when empty zones stay or it holds windows, a split
// when one of its children does.
class LiveTest {
 public:
  LiveTest(const Layout& layout, const Assignment& assignment) : layout_(layout), assignment_(assignment) {}

  bool operator()(const LayoutNode& node) const {
    if (node.isZone()) return !layout_.collapseEmpty || assignment_.holdsWindows(node);
    for (const NodePtr& child : node.asSplit()->children) {
      if (child && (*this)(*child)) return true;
    }
    return false;
  }

 private:
  const Layout& layout_;
  const Assignment& assignment_;
};

// The frame grown to `minimum` inside `area`: it keeps its top-left corner unless that would push it
// past the area's right or bottom edge, and never starts left of or above the area.
Bounds grow(const Bounds& frame, const MinSize& minimum, const Bounds& area) {
  if (frame.w >= minimum.w && frame.h >= minimum.h) return frame;
  const double w = std::max(frame.w, minimum.w);
  const double h = std::max(frame.h, minimum.h);
  const double x = std::max(area.x, std::min(frame.x, area.x + area.w - w));
  const double y = std::max(area.y, std::min(frame.y, area.y + area.h - h));
  return Bounds(x, y, w, h);
}

void placeZone(const ZoneNode& zone, const Bounds& rect, const Bounds& outer, double gap,
               const std::vector<const WindowInfo*>& list, const AppMinimumFn& appMinimum,
               std::vector<Placement>& out) {
  const std::size_t n = list.size();
  if (n == 0) return;
  std::vector<MinSize> minimums;
  minimums.reserve(n);
  for (const WindowInfo* window : list) {
    minimums.push_back(usableMinimum(appMinimum ? appMinimum(window->bundle) : std::nullopt));
  }
  const bool stacks = zone.stack && n >= 2;
  const std::vector<Bounds> slots =
      stacks ? std::vector<Bounds>(n, stackWindows(rect, outer, zone.stackSide, zone.stackInside))
             : divide(rect, static_cast<int>(n), minimums, gap);
  // The windows of one application lie next to each other in the list: `runEnd` ends the current run.
  std::size_t runEnd = 0;
  bool aloneInZone = false;
  for (std::size_t i = 0; i < n; ++i) {
    const WindowInfo& window = *list[i];
    if (i >= runEnd) {
      runEnd = i + 1;
      while (runEnd < n && list[runEnd]->bundle == window.bundle) ++runEnd;
      aloneInZone = runEnd - i == 1;
    }
    const Bounds& slot = slots[i];
    Bounds frame = slot;
    if (const WindowPlace* place = zone.places.find(window.bundle); place && (stacks || aloneInZone)) {
      const Bounds placed = place->applyTo(slot);
      if (finite(placed)) frame = placed;
    }
    out.push_back(Placement{window, grow(frame, minimums[i], outer).rounded(), slot});
  }
}

}  // namespace

std::vector<double> shareLength(const std::vector<double>& weights, double length) {
  length = std::max(0.0, length);
  std::vector<double> shares(weights.size(), 0.0);
  if (weights.empty()) return shares;
  std::vector<double> usable(weights.size());
  double total = 0;
  double largest = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    usable[i] = std::isfinite(weights[i]) && weights[i] > 0 ? weights[i] : 0.0;
    total += usable[i];
    largest = std::max(largest, usable[i]);
  }
  if (total <= 0) {
    std::fill(shares.begin(), shares.end(), length / static_cast<double>(weights.size()));
    return shares;
  }
  if (!std::isfinite(total)) {
    // Huge weights overflow their sum; only their ratios matter, so share by the weights scaled down.
    total = 0;
    for (double& w : usable) total += (w /= largest);
  }
  for (std::size_t i = 0; i < weights.size(); ++i) shares[i] = usable[i] * length / total;
  return shares;
}

std::vector<Bounds> divide(const Bounds& rect, int count, const std::vector<MinSize>& minimums, double gap) {
  if (count <= 1) return {rect};
  const auto n = static_cast<std::size_t>(count);
  const auto part = [&](bool across) {
    const double length = across ? rect.w : rect.h;
    return std::max(0.0, (length - static_cast<double>(count - 1) * gap) / static_cast<double>(count));
  };
  const auto needed = [&](std::size_t i, bool across) {
    if (i >= minimums.size()) return 0.0;
    return across ? minimums[i].w : minimums[i].h;
  };
  bool across = rect.w >= rect.h;
  bool anyTooBig = false;
  bool allFitOther = true;
  for (std::size_t i = 0; i < n; ++i) {
    anyTooBig = anyTooBig || needed(i, across) > part(across);
    allFitOther = allFitOther && needed(i, !across) <= part(!across);
  }
  if (anyTooBig && allFitOther) across = !across;
  const double length = part(across);
  std::vector<Bounds> slots;
  slots.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double offset = static_cast<double>(i) * (length + gap);
    slots.push_back(across ? Bounds(rect.x + offset, rect.y, length, rect.h)
                           : Bounds(rect.x, rect.y + offset, rect.w, length));
  }
  return slots;
}

WindowsByZone windowsByZone(const Layout& layout, const std::vector<WindowInfo>& windows) {
  const Assignment assignment = assign(layout, windows);
  WindowsByZone out;
  for (const std::size_t z : assignment.order) {
    const std::string& id = assignment.zones[z]->id;
    std::vector<WindowInfo>* list = out.find(id);
    if (!list) {
      out.set(id, {});
      list = out.find(id);
    }
    for (const WindowInfo* window : assignment.lists[z]) list->push_back(*window);
  }
  return out;
}

std::vector<Placement> solveLayout(const Layout& layout, const Bounds& area, const std::vector<WindowInfo>& windows,
                                   const AppMinimumFn& appMinimum) {
  std::vector<Placement> out;
  if (!layout.root) return out;
  const Assignment assignment = assign(layout, windows);
  const LiveTest live(layout, assignment);
  if (!live(*layout.root)) return out;
  const double gap = usableGap(layout.gap);
  const Bounds outer = area.deflate(gap);
  out.reserve(windows.size());
  placeNode(*layout.root, outer, gap, live, [&](const LayoutNode& node, const Bounds& rect) {
    const ZoneNode* zone = node.asZone();
    if (!zone) return;
    const auto found = assignment.index.find(zone);
    if (found == assignment.index.end()) return;
    placeZone(*zone, rect, outer, gap, assignment.lists[found->second], appMinimum, out);
  });
  return out;
}

OrderedMap<Bounds> nodeRects(const LayoutNode& root, const Bounds& area, double gap) {
  gap = usableGap(gap);
  OrderedMap<Bounds> out;
  placeNode(
      root, area.deflate(gap), gap, [](const LayoutNode&) { return true; },
      [&](const LayoutNode& node, const Bounds& rect) { out.set(node.id, rect); });
  return out;
}

std::vector<std::string> shownZones(const Layout& layout, const std::vector<WindowInfo>& windows) {
  std::vector<std::string> ids;
  const auto add = [&ids](const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  if (layout.collapseEmpty) {
    const Assignment assignment = assign(layout, windows);
    for (const std::size_t z : assignment.order) add(assignment.zones[z]->id);
  } else {
    for (const ZonePtr& zone : layout.zones()) add(zone->id);
  }
  return ids;
}

}  // namespace mosaro
