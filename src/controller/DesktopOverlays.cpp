// The handles laid over the desktop (dividers on seams, knobs on junctions, switchers on stacks), the
// rings around an application's windows and the gesture hints.
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>

#include "controller/MosaroController.h"
#include "model/LiveLayout.h"
#include "model/Seam.h"
#include "model/StackGeometry.h"
#include "model/WindowTitle.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// The knob is a square centred on its junction, half the size to each side: a junction at (500,
// 300) gives a frame from (488, 288), 24 wide and 24 high.
constexpr double kKnobSize = 24;
// A preset with no gap or a narrow one still gets a strip wide enough to grab.
constexpr double kThinnestDivider = 6;
constexpr auto kSlowListing = std::chrono::milliseconds(150);
// Applies to the hint shown last, so a different hint is not held back by it.
constexpr Duration kHintRepeat = std::chrono::seconds(8);

// The group key an overlay id belongs to: the id less its running number.
std::optional<std::string> groupOf(const std::string& overlayId) {
  // The last colon is the one put before the running number, so a colon inside the group key does
  // no harm: "a:b@c:3" gives "a:b@c".
  const auto colon = overlayId.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  return overlayId.substr(0, colon);
}

}  // namespace

// --- sending the handles ---

void MosaroController::_refreshOverlays() {
  overlayTimer_.schedule(_guard([this] { _sendOverlays(); }));
}

// Runs in two halves: the first sends a list, perhaps an empty one, for each active preset on its
// connected screen; the second goes through the groups in `overlayGroups` that were not sent and
// clears the ones that no longer belong to a desktop.
void MosaroController::_sendOverlays() {
  // The handles stay where they are until a divider drag ends; its finish sends them again.
  if (drag) return;
  desktops = engine.desktops();
  std::vector<WindowInfo> listed;
  if (trusted) {
    const auto began = std::chrono::steady_clock::now();
    listed = engine.windows();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    if (took > kSlowListing) _log("overlays: windows listed in " + std::to_string(took.count()) + " ms");
  }
  // With handles switched off the loop still runs and sends empty lists, which is what takes the
  // old handles off the screen.
  const bool shown = config.dividers && trusted;

  std::set<std::string> sent;
  // The loop runs over a copy, so a change to `activeLayouts` during the pass cannot disturb it.
  const OrderedMap<std::string> entries = activeLayouts;
  for (const auto& [uuid, id] : entries) {
    Layout* preset = layoutById(id);
    // A plain reference for the lambda to capture, since not every compiler accepts capturing a
    // structured binding.
    const std::string& on = uuid;
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == on; });
    if (!preset || screen == screens.end()) continue;
    // A preset active on another desktop of this screen shows nothing here.
    const std::optional<std::string>* recorded = activeDesktops.find(id);
    const auto current = _currentDesktop(*screen);
    // Skips only when both desktops are known and differ; with either unknown the preset is shown.
    // A skipped group is not in `sent`, so the second half decides whether it stays.
    if (recorded && *recorded && current && **recorded != *current) continue;
    // Preset "p1" on desktop "d2" gives the group "p1@d2", and its handles get the ids "p1@d2:0",
    // "p1@d2:1" and so on. The preset id is read back as the part before the first "@", so it must
    // not contain one.
    const std::string group = current ? id + "@" + *current : id;
    std::vector<DesktopOverlay> handles;
    if (shown) {
      handles = _overlaysFor(*preset, *screen, listed, group);
    } else {
      grips.erase(group);
    }
    engine.setOverlays(group, handles);
    overlayGroups.insert(group);
    sent.insert(group);
  }

  // Groups not sent now: a group of a desktop not shown stays with the host while that desktop exists and
  // is still bound to the group's preset; every other one is cleared.
  std::set<std::string> currentKeys;
  for (const DesktopInfo& desktop : desktops) {
    if (desktop.current) currentKeys.insert(desktop.key);
  }
  // Copied because the loop erases from `overlayGroups`.
  const std::vector<std::string> groups(overlayGroups.begin(), overlayGroups.end());
  for (const std::string& group : groups) {
    if (sent.contains(group)) continue;
    const auto at = group.find('@');
    // Without an "@" the position is npos and the whole key is the preset id; such a group is
    // never kept below.
    const std::string presetId = group.substr(0, at);
    bool keep = false;
    if (at != std::string::npos && shown) {
      const std::string desktopKey = group.substr(at + 1);
      const auto desktop = std::find_if(desktops.begin(), desktops.end(),
                                        [&](const DesktopInfo& d) { return d.key == desktopKey; });
      // A group of a desktop now on show that was not sent is stale, for example because another
      // preset became active there, so it is not kept.
      if (!currentKeys.contains(desktopKey) && desktop != desktops.end()) {
        const DesktopBinding* binding = bindingOf(*desktop);
        // The group "p1@d2" is cleared once "d2" is bound to another preset or "p1" is gone from
        // the presets.
        keep = binding && binding->set == presetId && layoutById(presetId);
      }
    }
    if (keep) continue;
    // The engine's handles, the group record and the grips go together; a grip left behind would
    // still be found by `_gripOf`.
    engine.setOverlays(group, {});
    overlayGroups.erase(group);
    grips.erase(group);
  }
}

// Builds the handles in the order dividers, knobs, switchers, and stores under `grips[group]` what
// each one acts on. The caller sends the returned list under the same group key, so an id coming
// back from the screen leads to its grip.
std::vector<DesktopOverlay> MosaroController::_overlaysFor(Layout& layout, const ScreenInfo& screen,
                                                           const std::vector<WindowInfo>& windows,
                                                           const std::string& group) {
  const std::vector<WindowInfo> tiled = _windowsFor(layout, screen, windows);
  const Bounds& visible = screen.visible;
  const double gap = layout.gap;
  const std::vector<Placement> placements = solveLayout(layout, visible, tiled, appMinimumFn());
  // Where the window manager keeps the windows in places of its own, the preset's seams divide nothing on
  // the screen and dragging them moves nothing.
  if (_heldElsewhere(placements)) {
    grips.erase(group);
    return {};
  }
  // Seams and rectangles are taken from the tree as shown, not from the whole preset, so the
  // handles lie where zones meet on the screen.
  LiveLayout live(layout, shownZones(layout, tiled));
  const Layout& shown = live.layout();
  const std::vector<Seam> seamList = seams(shown.root, visible, gap);
  const OrderedMap<Bounds> rects = nodeRects(*shown.root, visible, gap);
  const double width = std::max(gap, kThinnestDivider);

  // The windows a handle belongs to: those whose placed frame, grown by half the gap and a little more,
  // overlaps the handle.
  const double reach = gap / 2 + 3;
  // With a gap of 10 the reach is 8: a window ending at 495 grows to 503 and so overlaps the
  // divider from 495 to 505 on the seam at 500. With no gap the reach of 3 still brings in the
  // windows on both sides.
  const auto near = [&](const Bounds& frame) {
    std::vector<std::int64_t> out;
    for (const Placement& placement : placements) {
      const Bounds& f = placement.frame;
      if (Bounds(f.x - reach, f.y - reach, f.w + 2 * reach, f.h + 2 * reach).overlap(frame) > 0) {
        out.push_back(placement.window.wid);
      }
    }
    return out;
  };

  std::map<std::string, OverlayGrip> made;
  std::vector<DesktopOverlay> out;
  const auto add = [&](DesktopOverlay overlay, OverlayGrip grip) {
    // The number is the list's size before the overlay is added, so it runs on across all three
    // kinds. The grip is stored under that same id, and both must come from one pass.
    overlay.id = group + ":" + std::to_string(out.size());
    made[overlay.id] = std::move(grip);
    out.push_back(std::move(overlay));
  };

  for (const SeamPiece& piece : seamPieces(seamList, rects, gap)) {
    const double c = piece.seam.position;
    const bool row = piece.seam.axis() == SplitAxis::row;
    DesktopOverlay overlay;
    overlay.kind = "divider";
    // A seam at 500 in a row, with width 10 and a piece from 0 to 800, gives a strip at (495, 0),
    // 10 wide and 800 high, that is dragged along x. On the other axis the two directions swap.
    overlay.frame = row ? Bounds(c - width / 2, piece.start, width, piece.end - piece.start)
                        : Bounds(piece.start, c - width / 2, piece.end - piece.start, width);
    overlay.axis = row ? "x" : "y";
    overlay.windows = near(overlay.frame);
    // `along` is the middle of the piece, 400 for a piece from 0 to 800, so together with
    // `position` it gives a point on this very piece of the seam.
    add(std::move(overlay), OverlayGrip{.axis = piece.seam.axis(), .position = c, .along = (piece.start + piece.end) / 2});
  }

  for (const Junction& junction : junctions(seamList, gap)) {
    DesktopOverlay overlay;
    overlay.kind = "knob";
    overlay.frame = Bounds(junction.x - kKnobSize / 2, junction.y - kKnobSize / 2, kKnobSize, kKnobSize);
    overlay.windows = near(overlay.frame);
    add(std::move(overlay), OverlayGrip{.junction = true, .x = junction.x, .y = junction.y});
  }

  const WindowsByZone byZone = windowsByZone(layout, tiled);
  for (const ZonePtr& zone : shown.zones()) {
    const std::vector<WindowInfo>* held = byZone.find(zone->id);
    const Bounds* rect = rects.find(zone->id);
    // A zone gets a switcher only when it is a stack, holds at least two windows and has a
    // rectangle in the tree shown.
    if (!zone->stack || !held || held->size() < 2 || !rect) continue;
    const std::vector<WindowInfo>& inZone = *held;

    std::optional<std::string> frontKey;
    // The front picked for the zone wins, then the focused window, then the first one in the zone.
    if (const auto picked = stackFronts.find(zone->id); picked != stackFronts.end()) {
      frontKey = picked->second;
    } else {
      const auto focused = std::find_if(inZone.begin(), inZone.end(), [](const WindowInfo& w) { return w.focused; });
      frontKey = (focused != inZone.end() ? *focused : inZone.front()).key();
    }
    // A picked key may name a window that is not in the zone now; then the first window's
    // application counts as the front one.
    const auto front = std::find_if(inZone.begin(), inZone.end(), [&](const WindowInfo& w) { return w.key() == *frontKey; });
    const std::string frontBundle = (front != inZone.end() ? *front : inZone.front()).bundle;

    DesktopOverlay overlay;
    overlay.kind = "stack";
    // One entry per application with windows, in the zone's own order: applications A, B, C with
    // two windows of A and one of B give A with 2 and B with 1, and nothing for C.
    for (const std::string& bundle : zone->apps) {
      const auto count = std::count_if(inZone.begin(), inZone.end(), [&](const WindowInfo& w) { return w.bundle == bundle; });
      if (count > 0) overlay.apps.push_back(OverlayApp{bundle, count, bundle == frontBundle});
    }
    const StackSide side = resolveStackSide(zone->stackSide, *rect, visible);
    const Bounds bar = stackBar(*rect, visible, zone->stackSide, zone->stackInside);
    // The length depends on the number of entries, so the applications must be gathered before
    // this.
    overlay.frame = stackSwitcher(bar, side, static_cast<int>(overlay.apps.size()), zone->stackPosition);
    overlay.axis = side == StackSide::top || side == StackSide::bottom ? "x" : "y";
    for (const WindowInfo& window : inZone) {
      overlay.windows.push_back(window.wid);
      overlay.windowApps.emplace_back(window.wid, window.bundle);
    }
    overlay.inside = zone->stackInside;
    add(std::move(overlay), OverlayGrip{.stackZone = zone->id});
  }

  // Replaces all the group's grips at once. Numbers start again at 0 on each pass, so an id kept
  // from an earlier pass may now mean another handle.
  grips[group] = std::move(made);
  return out;
}

// True only when at least one window is reported held elsewhere and none is reported at its place.
// Windows without a report do not count, so with no reports at all the answer is false and the
// handles are shown.
bool MosaroController::_heldElsewhere(const std::vector<Placement>& placements) const {
  bool held = false;
  for (const Placement& placement : placements) {
    const auto report = placedReports.find(placement.window.key());
    if (report == placedReports.end()) continue;
    if (report->second.atPlace) return false;
    held = held || report->second.heldElsewhere();
  }
  return held;
}

// The pointer leads into `grips` and is good only until the group is rebuilt or erased, so it must
// not be kept across a sending of the handles. Null means an id without a colon, or an unknown
// group or handle.
const OverlayGrip* MosaroController::_gripOf(const std::string& id) const {
  const auto group = groupOf(id);
  if (!group) return nullptr;
  const auto found = grips.find(*group);
  if (found == grips.end()) return nullptr;
  const auto grip = found->second.find(id);
  return grip == found->second.end() ? nullptr : &grip->second;
}

// Goes from "p1@d2:4" to the group "p1@d2" to the preset "p1", then to the screen it is active on.
// The result holds a reference by id and a copy of the screen, not pointers into the lists.
std::optional<std::pair<PresetRef, ScreenInfo>> MosaroController::_ownerOf(const std::string& id) const {
  const auto group = groupOf(id);
  if (!group) return std::nullopt;
  const std::string presetId = group->substr(0, group->find('@'));
  const Layout* layout = layoutById(presetId);
  if (!layout) return std::nullopt;
  for (const auto& [uuid, active] : activeLayouts) {
    if (active != presetId) continue;
    const std::string& on = uuid;
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == on; });
    if (screen == screens.end()) return std::nullopt;
    return std::make_pair(_refOf(*layout), *screen);
  }
  return std::nullopt;
}

// The id alone is not enough: a different instance under the same id gives null, so a reference
// kept from before does not reach a preset that took its place.
Layout* MosaroController::_resolve(const PresetRef& ref) {
  Layout* layout = layoutById(ref.id);
  return layout && layout->instance == ref.instance ? layout : nullptr;
}

// --- rings and hints ---

void MosaroController::highlightWindows(const std::optional<std::string>& bundle,
                                        const std::optional<std::string>& titlePiece) {
  // Without a bundle the list stays empty, and the same path below then clears the rings.
  std::vector<Bounds> rects;
  if (bundle) {
    for (const WindowInfo& window : engine.windows()) {
      if (window.bundle != *bundle || window.minimized) continue;
      if (titlePiece && windowTitlePiece(window.title, appName(*bundle)) != *titlePiece) continue;
      rects.push_back(window.frame);
    }
  }
  // Clearing rings that are not there sends nothing.
  if (rects.empty() && !highlighted) return;
  highlighted = !rects.empty();
  engine.highlightWindows(rects);
}

void MosaroController::_hint(GestureHint hint, double x, double y) {
  if (!config.gestureHints || config.hintsDone.contains(hint)) return;
  const MonoTime now = loop.now();
  // Only the last hint is remembered: a drag hint asked for again after 5 seconds is dropped, but
  // a divider hint in between takes the record and lets the drag hint show again at once.
  if (lastHint && lastHint->hint == hint && now - lastHint->at < kHintRepeat) return;
  lastHint = ShownHint{hint, now};
  const Texts& t = texts();
  std::string text;
  // The hint's place in the series, shown as 1, 2 or 3 of the fixed total of 3 passed to
  // `hintCounter`; a new hint needs both changed.
  int n = 1;
  switch (hint) {
    case GestureHint::drag:
      text = t.hintDrag();
      n = 1;
      break;
    case GestureHint::divider:
      text = t.hintDivider();
      n = 2;
      break;
    case GestureHint::stack:
      text = t.hintStack();
      n = 3;
      break;
  }
  json::Json shown = json::Json::object();
  shown["id"] = std::string(name(hint));
  shown["text"] = text;
  shown["key"] = hint == GestureHint::drag ? json::Json("Alt") : json::Json(nullptr);
  shown["counter"] = t.hintCounter(n, 3);
  shown["button"] = t.ok();
  shown["x"] = x;
  shown["y"] = y;
  engine.showHint(shown);
}

// Once a gesture is in `hintsDone`, `_hint` no longer shows its hint. The hint is hidden only if
// it was the last one shown, and the config is saved only the first time, when the insert adds
// something.
void MosaroController::_gestureDone(GestureHint hint) {
  if (lastHint && lastHint->hint == hint) {
    lastHint.reset();
    engine.hideHint();
  }
  if (config.hintsDone.insert(hint).second) _save();
}

}  // namespace mosaro
