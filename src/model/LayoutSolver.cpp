#include "model/LayoutSolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "model/StackGeometry.h"
#include "model/UnicodeText.h"

namespace mosaro {
namespace {

// A solve's scratch lives in one arena on the stack, so that a desktop-sized solve asks the heap only
// for what it returns; a larger one takes further blocks from the heap. Nothing is freed before the
// arena ends.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (void* block : blocks_) ::operator delete(block);
  }

  void* take(std::size_t bytes, std::size_t alignment) {
    const std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
    if (at + bytes <= sizeof buffer_) {
      used_ = at + bytes;
      return buffer_ + at;
    }
    blocks_.push_back(::operator new(bytes));
    return blocks_.back();
  }

 private:
  alignas(std::max_align_t) std::byte buffer_[8 * 1024];
  std::size_t used_ = 0;
  std::vector<void*> blocks_;
};

template <class T>
struct ArenaAllocator {
  using value_type = T;
  explicit ArenaAllocator(Arena& arena) : arena(&arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}  // NOLINT: rebinding
  T* allocate(std::size_t n) { return static_cast<T*>(arena->take(n * sizeof(T), alignof(T))); }
  void deallocate(T*, std::size_t) noexcept {}
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena == other.arena;
  }
  Arena* arena;
};

template <class T>
using Scratch = std::vector<T, ArenaAllocator<T>>;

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
  if (zone.titles.empty()) return nullptr;
  const std::string* piece = zone.titles.find(bundle);
  return piece && !piece->empty() ? piece : nullptr;
}

void collectZones(const LayoutNode& node, Scratch<const ZoneNode*>& out) {
  if (const ZoneNode* zone = node.asZone()) {
    out.push_back(zone);
    return;
  }
  for (const NodePtr& child : node.asSplit()->children) {
    if (child) collectZones(*child, out);
  }
}

// The window-to-zone assignment by zone position, so that zones sharing an id stay apart. The lists of
// all zones lie in one array, each zone's at its own start with room for every window it can receive.
struct Assignment {
  explicit Assignment(Arena& arena)
      : zones(ArenaAllocator<const ZoneNode*>(arena)),
        index(ArenaAllocator<std::pair<const LayoutNode*, std::size_t>>(arena)),
        listStart(ArenaAllocator<std::size_t>(arena)),
        listSize(ArenaAllocator<std::size_t>(arena)),
        listed(ArenaAllocator<const WindowInfo*>(arena)),
        order(ArenaAllocator<std::size_t>(arena)) {}

  Scratch<const ZoneNode*> zones;                            // zone order
  Scratch<std::pair<const LayoutNode*, std::size_t>> index;  // zone -> its first position, by address
  Scratch<std::size_t> listStart;                            // per zone position
  Scratch<std::size_t> listSize;                             // per zone position
  Scratch<const WindowInfo*> listed;
  Scratch<std::size_t> order;  // zone positions in the order of their first window

  void append(std::size_t zone, const WindowInfo* window) {
    if (listSize[zone] == 0) order.push_back(zone);
    listed[listStart[zone] + listSize[zone]++] = window;
  }
  std::span<const WindowInfo*> list(std::size_t zone) { return {listed.data() + listStart[zone], listSize[zone]}; }
  std::span<const WindowInfo* const> list(std::size_t zone) const {
    return {listed.data() + listStart[zone], listSize[zone]};
  }
  // The position of `zone`, or nothing when it is not one of the tree's zones.
  std::optional<std::size_t> positionOf(const LayoutNode& zone) const {
    const auto found = std::lower_bound(index.begin(), index.end(), &zone, [](const auto& entry, const LayoutNode* key) {
      return std::less<const LayoutNode*>()(entry.first, key);
    });
    if (found == index.end() || found->first != &zone) return std::nullopt;
    return found->second;
  }
  bool holdsWindows(const LayoutNode& zone) const {
    const auto position = positionOf(zone);
    return position && listSize[*position] > 0;
  }
};

// Windows in the order of their numbers; windows with one number keep their order in the host's list,
// which is the order of their addresses there.
bool byNumber(const WindowInfo* a, const WindowInfo* b) {
  if (a->wid != b->wid) return a->wid < b->wid;
  return std::less<const WindowInfo*>()(a, b);
}

// `zones`: every zone naming the application, once per mention, in zone order.
void placeByPinsAndTitles(const Layout& layout, Assignment& out, const std::string& bundle,
                          std::span<const std::size_t> zones, std::span<const WindowInfo*> windows, Arena& arena) {
  std::sort(windows.begin(), windows.end(), byNumber);
  Scratch<std::size_t> plain{ArenaAllocator<std::size_t>(arena)};
  for (const std::size_t z : zones) {
    if (!titlePiece(*out.zones[z], bundle)) plain.push_back(z);
  }
  Scratch<char> holdsThisApp(out.zones.size(), 0, ArenaAllocator<char>(arena));
  Scratch<const WindowInfo*> unplaced{ArenaAllocator<const WindowInfo*>(arena)};
  for (const WindowInfo* window : windows) {
    std::optional<std::size_t> target;
    if (!layout.pins.empty()) {
      const auto pin = layout.pins.find(window->key());
      if (pin != layout.pins.end()) {
        for (const std::size_t z : zones) {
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
      for (const std::size_t z : zones) {
        const std::string* piece = titlePiece(*out.zones[z], bundle);
        if (piece && unicode::containsIgnoringCase(window->title, *piece)) {
          target = z;
          break;
        }
      }
    }
    if (target) {
      out.append(*target, window);
      holdsThisApp[*target] = 1;
    } else {
      unplaced.push_back(window);
    }
  }
  if (plain.empty()) return;  // nowhere for the rest to go
  Scratch<std::size_t> freeZones{ArenaAllocator<std::size_t>(arena)};
  for (const std::size_t z : plain) {
    if (!holdsThisApp[z]) freeZones.push_back(z);
  }
  for (std::size_t i = 0; i < unplaced.size(); ++i) {
    out.append(i < freeZones.size() ? freeZones[i] : plain.back(), unplaced[i]);
  }
}

// Windows of one application side by side, by the application's first place in the zone's list, then
// by window number; otherwise as they came.
void orderZoneWindows(const ZoneNode& zone, std::span<const WindowInfo*> list, Arena& arena) {
  if (list.size() < 2) return;
  struct Keyed {
    std::size_t appPosition;
    std::int64_t wid;
    std::size_t arrival;
    const WindowInfo* window;
  };
  Scratch<Keyed> keyed{ArenaAllocator<Keyed>(arena)};
  keyed.reserve(list.size());
  for (const WindowInfo* window : list) {
    const auto found = std::find(zone.apps.begin(), zone.apps.end(), window->bundle);
    keyed.push_back({static_cast<std::size_t>(found - zone.apps.begin()), window->wid, keyed.size(), window});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.appPosition != b.appPosition) return a.appPosition < b.appPosition;
    if (a.wid != b.wid) return a.wid < b.wid;
    return a.arrival < b.arrival;
  });
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].window;
}

void assign(const Layout& layout, const std::vector<WindowInfo>& windows, Assignment& out, Arena& arena) {
  if (layout.root) collectZones(*layout.root, out.zones);
  const std::size_t zoneCount = out.zones.size();
  out.index.reserve(zoneCount);
  for (std::size_t z = 0; z < zoneCount; ++z) out.index.emplace_back(out.zones[z], z);
  std::sort(out.index.begin(), out.index.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return std::less<const LayoutNode*>()(a.first, b.first);
    return a.second < b.second;
  });

  // The applications the zones name, numbered in the order they are first named, and each mention of
  // one by a zone.
  std::size_t mentionCount = 0;
  for (const ZoneNode* zone : out.zones) mentionCount += zone->apps.size();
  using AppIndex = std::unordered_map<std::string_view, std::size_t, std::hash<std::string_view>,
                                      std::equal_to<std::string_view>,
                                      ArenaAllocator<std::pair<const std::string_view, std::size_t>>>;
  AppIndex appIndex(mentionCount, std::hash<std::string_view>(), std::equal_to<std::string_view>(),
                    ArenaAllocator<std::pair<const std::string_view, std::size_t>>(arena));
  Scratch<std::pair<std::size_t, std::size_t>> mentions{ArenaAllocator<std::pair<std::size_t, std::size_t>>(arena)};
  mentions.reserve(mentionCount);
  for (std::size_t z = 0; z < zoneCount; ++z) {
    for (const std::string& bundle : out.zones[z]->apps) {
      const auto at = appIndex.try_emplace(bundle, appIndex.size()).first;
      mentions.emplace_back(at->second, z);
    }
  }
  const std::size_t appCount = appIndex.size();
  // Each application's zones in zone order, one after another.
  Scratch<std::size_t> zoneStart(appCount + 1, 0, ArenaAllocator<std::size_t>(arena));
  for (const auto& mention : mentions) ++zoneStart[mention.first + 1];
  for (std::size_t a = 0; a < appCount; ++a) zoneStart[a + 1] += zoneStart[a];
  Scratch<std::size_t> appZones(mentionCount, 0, ArenaAllocator<std::size_t>(arena));
  {
    Scratch<std::size_t> filled(zoneStart.begin(), zoneStart.end() - 1, ArenaAllocator<std::size_t>(arena));
    for (const auto& mention : mentions) appZones[filled[mention.first]++] = mention.second;
  }

  // Each application's windows in the host's order, one after another.
  constexpr std::size_t kNoApp = SIZE_MAX;
  Scratch<std::size_t> windowApp(windows.size(), kNoApp, ArenaAllocator<std::size_t>(arena));
  Scratch<std::size_t> windowStart(appCount + 1, 0, ArenaAllocator<std::size_t>(arena));
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (windows[w].minimized || windows[w].fullscreen) continue;
    const auto found = appIndex.find(windows[w].bundle);
    if (found == appIndex.end()) continue;
    windowApp[w] = found->second;
    ++windowStart[found->second + 1];
  }
  for (std::size_t a = 0; a < appCount; ++a) windowStart[a + 1] += windowStart[a];
  Scratch<const WindowInfo*> appWindows(windowStart[appCount], nullptr, ArenaAllocator<const WindowInfo*>(arena));
  Scratch<std::size_t> appOrder{ArenaAllocator<std::size_t>(arena)};  // applications by their first window
  {
    Scratch<std::size_t> filled(windowStart.begin(), windowStart.end() - 1, ArenaAllocator<std::size_t>(arena));
    for (std::size_t w = 0; w < windows.size(); ++w) {
      const std::size_t a = windowApp[w];
      if (a == kNoApp) continue;
      if (filled[a] == windowStart[a]) appOrder.push_back(a);
      appWindows[filled[a]++] = &windows[w];
    }
  }

  // Room in each zone's list for every window of the applications naming it.
  out.listStart.assign(zoneCount + 1, 0);
  for (const auto& mention : mentions) {
    out.listStart[mention.second + 1] += windowStart[mention.first + 1] - windowStart[mention.first];
  }
  for (std::size_t z = 0; z < zoneCount; ++z) out.listStart[z + 1] += out.listStart[z];
  out.listSize.assign(zoneCount, 0);
  out.listed.assign(out.listStart[zoneCount], nullptr);

  for (const std::size_t a : appOrder) {
    const std::span<const std::size_t> zones(appZones.data() + zoneStart[a], zoneStart[a + 1] - zoneStart[a]);
    const std::span<const WindowInfo*> appList(appWindows.data() + windowStart[a], windowStart[a + 1] - windowStart[a]);
    const std::string& bundle = appList.front()->bundle;
    if (zones.size() == 1 && !titlePiece(*out.zones[zones.front()], bundle)) {
      for (const WindowInfo* window : appList) out.append(zones.front(), window);
    } else {
      placeByPinsAndTitles(layout, out, bundle, zones, appList, arena);
    }
  }
  for (std::size_t z = 0; z < zoneCount; ++z) orderZoneWindows(*out.zones[z], out.list(z), arena);
}

// Shares `length` among `count` weights into `shares`; see shareLength().
void shareInto(const double* weights, std::size_t count, double length, double* shares) {
  length = std::max(0.0, length);
  if (count == 0) return;
  double total = 0;
  double largest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    shares[i] = std::isfinite(weights[i]) && weights[i] > 0 ? weights[i] : 0.0;
    total += shares[i];
    largest = std::max(largest, shares[i]);
  }
  if (total <= 0) {
    std::fill(shares, shares + count, length / static_cast<double>(count));
    return;
  }
  if (!std::isfinite(total)) {
    // Huge weights overflow their sum; only their ratios matter, so share by the weights scaled down.
    total = 0;
    for (std::size_t i = 0; i < count; ++i) total += (shares[i] /= largest);
  }
  for (std::size_t i = 0; i < count; ++i) shares[i] = shares[i] * length / total;
}

// The placing walk: visits `node` with `rect`, then shares a split's rectangle among its children that
// take part. Nothing is rounded here.
template <class TakesPart, class Visit>
void placeNode(const LayoutNode& node, const Bounds& rect, double gap, const TakesPart& takesPart, const Visit& visit,
               Arena& arena) {
  visit(node, rect);
  const SplitNode* split = node.asSplit();
  if (!split) return;
  Scratch<const LayoutNode*> parts{ArenaAllocator<const LayoutNode*>(arena)};
  parts.reserve(split->children.size());
  for (const NodePtr& child : split->children) {
    if (child && takesPart(*child)) parts.push_back(child.get());
  }
  if (parts.empty()) return;
  if (parts.size() == 1) {
    placeNode(*parts.front(), rect, gap, takesPart, visit, arena);
    return;
  }
  const bool row = split->axis == SplitAxis::row;
  const double length = row ? rect.w : rect.h;
  // Weights first, then their shares in their place.
  Scratch<double> shares(parts.size(), 0.0, ArenaAllocator<double>(arena));
  for (std::size_t i = 0; i < parts.size(); ++i) shares[i] = parts[i]->weight;
  shareInto(shares.data(), parts.size(), length - static_cast<double>(parts.size() - 1) * gap, shares.data());
  double start = row ? rect.x : rect.y;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Bounds childRect = row ? Bounds(start, rect.y, shares[i], rect.h) : Bounds(rect.x, start, rect.w, shares[i]);
    placeNode(*parts[i], childRect, gap, takesPart, visit, arena);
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

// The slots of divide() into `slots`.
template <class Slots>
void divideInto(const Bounds& rect, std::size_t count, const MinSize* minimums, std::size_t minimumCount, double gap,
                Slots& slots) {
  if (count <= 1) {
    slots.push_back(rect);
    return;
  }
  const auto part = [&](bool across) {
    const double length = across ? rect.w : rect.h;
    return std::max(0.0, (length - static_cast<double>(count - 1) * gap) / static_cast<double>(count));
  };
  const auto needed = [&](std::size_t i, bool across) {
    if (i >= minimumCount) return 0.0;
    return across ? minimums[i].w : minimums[i].h;
  };
  bool across = rect.w >= rect.h;
  bool anyTooBig = false;
  bool allFitOther = true;
  for (std::size_t i = 0; i < count; ++i) {
    anyTooBig = anyTooBig || needed(i, across) > part(across);
    allFitOther = allFitOther && needed(i, !across) <= part(!across);
  }
  if (anyTooBig && allFitOther) across = !across;
  const double length = part(across);
  slots.reserve(slots.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    const double offset = static_cast<double>(i) * (length + gap);
    slots.push_back(across ? Bounds(rect.x + offset, rect.y, length, rect.h)
                           : Bounds(rect.x, rect.y + offset, rect.w, length));
  }
}

void placeZone(const ZoneNode& zone, const Bounds& rect, const Bounds& outer, double gap,
               std::span<const WindowInfo* const> list, const AppMinimumFn& appMinimum, std::vector<Placement>& out,
               Arena& arena) {
  const std::size_t n = list.size();
  if (n == 0) return;
  // The windows of one application lie next to each other in the list: `runOf[i]` is where the run
  // of window i's application starts, and its minimum is asked for once.
  Scratch<std::size_t> runOf(n, 0, ArenaAllocator<std::size_t>(arena));
  Scratch<MinSize> minimums(n, MinSize(), ArenaAllocator<MinSize>(arena));
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && list[i]->bundle == list[i - 1]->bundle) {
      runOf[i] = runOf[i - 1];
      minimums[i] = minimums[i - 1];
    } else {
      runOf[i] = i;
      minimums[i] = usableMinimum(appMinimum ? appMinimum(list[i]->bundle) : std::nullopt);
    }
  }
  const bool stacks = zone.stack && n >= 2;
  Scratch<Bounds> slots{ArenaAllocator<Bounds>(arena)};
  if (stacks) {
    slots.assign(n, stackWindows(rect, outer, zone.stackSide, zone.stackInside));
  } else {
    divideInto(rect, n, minimums.data(), minimums.size(), gap, slots);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const WindowInfo& window = *list[i];
    const Bounds& slot = slots[i];
    Bounds frame = slot;
    if (!zone.places.empty()) {
      // A stored place applies to a stacked window, or to the only window of its application here.
      const bool aloneInZone = runOf[i] == i && (i + 1 == n || runOf[i + 1] != i);
      if (stacks || aloneInZone) {
        if (const WindowPlace* place = zone.places.find(window.bundle)) {
          const Bounds placed = place->applyTo(slot);
          if (finite(placed)) frame = placed;
        }
      }
    }
    out.push_back(Placement{window, grow(frame, minimums[i], outer).rounded(), slot});
  }
}

}  // namespace

std::vector<double> shareLength(const std::vector<double>& weights, double length) {
  std::vector<double> shares(weights.size(), 0.0);
  shareInto(weights.data(), weights.size(), length, shares.data());
  return shares;
}

std::vector<Bounds> divide(const Bounds& rect, int count, const std::vector<MinSize>& minimums, double gap) {
  std::vector<Bounds> slots;
  divideInto(rect, count <= 1 ? 1 : static_cast<std::size_t>(count), minimums.data(), minimums.size(), gap, slots);
  return slots;
}

WindowsByZone windowsByZone(const Layout& layout, const std::vector<WindowInfo>& windows) {
  Arena arena;
  Assignment assignment(arena);
  assign(layout, windows, assignment, arena);
  WindowsByZone out;
  for (const std::size_t z : assignment.order) {
    const std::string& id = assignment.zones[z]->id;
    std::vector<WindowInfo>* list = out.find(id);
    if (!list) {
      out.set(id, {});
      list = out.find(id);
    }
    for (const WindowInfo* window : assignment.list(z)) list->push_back(*window);
  }
  return out;
}

std::vector<Placement> solveLayout(const Layout& layout, const Bounds& area, const std::vector<WindowInfo>& windows,
                                   const AppMinimumFn& appMinimum) {
  std::vector<Placement> out;
  if (!layout.root) return out;
  Arena arena;
  Assignment assignment(arena);
  assign(layout, windows, assignment, arena);
  const LiveTest live(layout, assignment);
  if (!live(*layout.root)) return out;
  const double gap = usableGap(layout.gap);
  const Bounds outer = area.deflate(gap);
  std::size_t assigned = 0;
  for (const std::size_t size : assignment.listSize) assigned += size;
  out.reserve(assigned);
  placeNode(
      *layout.root, outer, gap, live,
      [&](const LayoutNode& node, const Bounds& rect) {
        const ZoneNode* zone = node.asZone();
        if (!zone) return;
        const auto position = assignment.positionOf(*zone);
        if (!position) return;
        placeZone(*zone, rect, outer, gap, assignment.list(*position), appMinimum, out, arena);
      },
      arena);
  return out;
}

OrderedMap<Bounds> nodeRects(const LayoutNode& root, const Bounds& area, double gap) {
  gap = usableGap(gap);
  Arena arena;
  OrderedMap<Bounds> out;
  placeNode(
      root, area.deflate(gap), gap, [](const LayoutNode&) { return true; },
      [&](const LayoutNode& node, const Bounds& rect) { out.set(node.id, rect); }, arena);
  return out;
}

std::vector<std::string> shownZones(const Layout& layout, const std::vector<WindowInfo>& windows) {
  std::vector<std::string> ids;
  const auto add = [&ids](const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  if (layout.collapseEmpty) {
    Arena arena;
    Assignment assignment(arena);
    assign(layout, windows, assignment, arena);
    for (const std::size_t z : assignment.order) add(assignment.zones[z]->id);
  } else {
    for (const ZonePtr& zone : layout.zones()) add(zone->id);
  }
  return ids;
}

}  // namespace mosaro
