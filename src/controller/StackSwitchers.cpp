// Stack switchers on the desktop: dragging one to another side of its zone, and picking the window in
// front of a stack.
#include <cmath>
#include <set>

#include "controller/MosaroController.h"
#include "model/LiveLayout.h"
#include "model/StackGeometry.h"

namespace mosaro {
namespace {

// How far into its zone a switcher from outside must be dragged to go inside.
constexpr double kInsideDepth = 48;

// Top and bottom switchers run along x, left and right ones along y; this decides which pointer
// coordinate sets the position.
bool across(StackSide side) { return side == StackSide::top || side == StackSide::bottom; }

}  // namespace

// Handles one switcher drag as a run of calls. "down" takes a snapshot into switcherDrag, "move"
// changes only that snapshot and the overlay, "up" writes the result to the preset, and another
// phase drops it. Returns false when the call is not for a switcher: no stack grip or owner on
// "down", no drag under way later.
bool MosaroController::_moveSwitcher(const std::string& id, const std::string& phase, double x, double y) {
  if (phase == "down") {
    const OverlayGrip* grip = _gripOf(id);
    const auto owner = _ownerOf(id);
    if (!grip || !grip->stackZone || !owner) return false;
    Layout* preset = _resolve(owner->first);
    const ScreenInfo& screen = owner->second;
    const NodePtr node = preset->find(*grip->stackZone);
    const ZoneNode* zone = node ? node->asZone() : nullptr;
    // Here and below, true without a switcherDrag: the press was on a switcher, but its zone is
    // gone or has no rectangle on screen.
    if (!zone) return true;
    const std::vector<WindowInfo> windows = _windowsFor(*preset, screen);
    LiveLayout live(*preset, shownZones(*preset, windows));
    const OrderedMap<Bounds> rects = nodeRects(*live.layout().root, screen.visible, live.layout().gap);
    const Bounds* rect = rects.find(zone->id);
    if (!rect) return true;
    // A set, because the switcher is sized by applications, not windows: three windows of two
    // applications give a count of 2.
    std::set<std::string> bundles;
    const auto byZone = windowsByZone(*preset, windows);
    if (const std::vector<WindowInfo>* held = byZone.find(zone->id)) {
      for (const WindowInfo& window : *held) bundles.insert(window.bundle);
    }
    // Holds copies and a preset reference, no pointers into the layout, so the preset may change
    // or vanish before the release.
    switcherDrag = SwitcherDrag{.count = static_cast<int>(bundles.size()),
                                .id = id,
                                .inside = zone->stackInside,
                                .preset = owner->first,
                                .position = zone->stackPosition,
                                .rect = *rect,
                                .screen = screen,
                                .side = zone->stackSide,
                                .zone = zone->id};
    return true;
  }
  if (!switcherDrag) return false;

  if (phase == "move") {
    SwitcherDrag& s = *switcherDrag;
    const Bounds& r = s.rect;
    // Inside stays inside up to the zone's edges; outside comes in only well within them.
    const double depth = s.inside ? 0 : kInsideDepth;
    // The result feeds the next move, so the border has slack. In a zone from 0 to 1000 a switcher
    // from outside goes in at x 48 to 952, then stays in until x leaves 0 to 1000. A zone under 96
    // in either direction cannot be entered from outside.
    s.inside = x >= r.x + depth && x <= r.right() - depth && y >= r.y + depth && y <= r.bottom() - depth;
    const std::pair<StackSide, double> distances[] = {{StackSide::top, std::abs(y - r.y)},
                                                      {StackSide::bottom, std::abs(y - r.bottom())},
                                                      {StackSide::left, std::abs(x - r.x)},
                                                      {StackSide::right, std::abs(x - r.right())}};
    // The nearest edge wins, and a tie keeps the earlier entry. At (100, 30) in a 1000 by 600 zone
    // at the origin the distances are 30, 570, 100 and 900, so the side is top.
    auto nearest = distances[0];
    for (const auto& candidate : distances) {
      if (candidate.second < nearest.second) nearest = candidate;
    }
    s.side = nearest.first;
    // An empty stack is still laid out as one entry.
    const int n = std::max(s.count, 1);
    s.position = across(s.side) ? stackSwitcherPosition(n, x, r.x, r.right()) : stackSwitcherPosition(n, y, r.y, r.bottom());
    // Uses the side, inside flag and position just computed, so it must come after them.
    const Bounds bar = stackBar(r, s.screen.visible, s.side, s.inside);
    engine.moveOverlay(s.id, stackSwitcher(bar, s.side, n, s.position), across(s.side));
    return true;
  }

  if (phase == "up") {
    // Emptying switcherDrag first ends the drag whichever way the release goes.
    const SwitcherDrag s = *std::exchange(switcherDrag, std::nullopt);
    // Looked up again by reference; a preset or zone that went away since the press leaves zone
    // null, and nothing is written.
    Layout* preset = _resolve(s.preset);
    const NodePtr node = preset ? preset->find(s.zone) : nullptr;
    ZoneNode* zone = node ? node->asZone() : nullptr;
    // A release with side, position and inside flag as before is no edit, so nothing is announced
    // or reapplied.
    if (zone && (zone->stackSide != s.side || zone->stackPosition != s.position || zone->stackInside != s.inside)) {
      zone->stackSide = s.side;
      zone->stackPosition = s.position;
      zone->stackInside = s.inside;
      config.lastTabBarInside = s.inside;
      // A copy of the id, so that nothing after layoutsChanged has to read through the preset
      // pointer.
      const std::string presetId = preset->id;
      layoutsChanged({.edited = presetId});
      _queueReapply({presetId}, Duration::zero());
    } else {
      // The switcher snaps back.
      _refreshOverlays();
    }
    return true;
  }

  // Any other phase abandons the drag; the preset was never touched, so redrawing is enough.
  switcherDrag.reset();
  _refreshOverlays();
  return true;
}

// Brings a window of the chosen application to the front of its stack. The order lists window ids
// from front to back, and it decides both which window is nearest and whether this application
// already leads.
void MosaroController::_onStackPick(const std::string& id, const std::string& bundle,
                                    const std::vector<std::int64_t>& order) {
  const auto owner = _ownerOf(id);
  const OverlayGrip* grip = _gripOf(id);
  if (!owner || !grip || !grip->stackZone) return;
  Layout* preset = _resolve(owner->first);
  const std::string zoneId = *grip->stackZone;
  const WindowsByZone byZone = windowsByZone(*preset, _windowsFor(*preset, owner->second));
  const std::vector<WindowInfo>* held = byZone.find(zoneId);
  if (!held) return;

  const auto depth = [&](const WindowInfo& window) {
    const auto at = std::find(order.begin(), order.end(), window.wid);
    return static_cast<std::size_t>(at - order.begin());  // order.size() when missing: behind all
  };
  // Copies, so that sorting leaves the zone's own list as it is.
  std::vector<WindowInfo> candidates;
  for (const WindowInfo& window : *held) {
    if (window.bundle == bundle) candidates.push_back(window);
  }
  if (candidates.empty()) return;
  // Stable, so windows missing from the order, which all tie at its size, keep the zone's order.
  // With order 7, 8, 9, all of one application, a click picks 9; if the order then reads 9, 7, 8,
  // the next picks 8.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const WindowInfo& a, const WindowInfo& b) { return depth(a) < depth(b); });

  // Stays null when the frontmost window is not in this zone; the click then picks the
  // application's nearest window instead of cycling.
  const WindowInfo* front = nullptr;
  if (!order.empty()) {
    const auto found = std::find_if(held->begin(), held->end(), [&](const WindowInfo& w) { return w.wid == order.front(); });
    if (found != held->end()) front = &*found;
  }
  // Clicking the application already in front brings its deepest window forward: repeated clicks cycle.
  const WindowInfo& picked = front && front->bundle == bundle && candidates.size() >= 2 ? candidates.back() : candidates.front();
  // One entry per zone: a new pick replaces the last.
  stackFronts[zoneId] = picked.key();
  engine.focusWindow(picked);
  _refreshOverlays();
}

}  // namespace mosaro
