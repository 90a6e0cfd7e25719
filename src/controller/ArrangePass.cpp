// The arrange pass: a preset active on a screen becomes one batch of window moves.
#include <algorithm>
#include <cmath>
#include <set>

#include "controller/MosaroController.h"
#include "model/Geometry.h"
#include "model/LiveLayout.h"
#include "model/SeamDragSession.h"

namespace mosaro {
namespace {

// Turns a preset into window moves. Activation records which preset a screen holds; _arrange then
// fits the zones to application size steps, gathers the windows that belong there, solves the
// layout into frames and collects the moves still needed, which its callers hand to the engine as
// one batch. Activation comes before arranging, because _windowsFor reads the active presets of
// the other screens. The passes share maps keyed by window: originalFrames for putting windows
// back, arrangedFrames for where they were last placed, and placedReports for what they took.
constexpr double kInPlace = 1.0;       // a window this close to its target is not moved
// Tolerance when the distance between two zones is compared with the layout's gap: with a gap of
// 8, zones 6.5 to 9.5 apart count as neighbours.
constexpr double kNeighbourSlack = 1.5;

// One NaN or infinite field fails the whole rectangle; _arrange then returns an empty result
// instead of solving against it.
bool finite(const Bounds& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

}  // namespace

// Merges by window key, with moves and settle kept apart. The first entry for a window wins: if
// two presets both place window A, the frame from the preset arranged earlier stays and the later
// one adds no second target. `from` is taken by value because its entries are moved out.
void addMoves(ArrangeResult& into, ArrangeResult from) {
  std::set<std::string> moved;
  std::set<std::string> settled;
  for (const WindowTarget& move : into.moves) moved.insert(move.window.key());
  for (const WindowInfo& window : into.settle) settled.insert(window.key());
  for (WindowTarget& move : from.moves) {
    if (moved.insert(move.window.key()).second) into.moves.push_back(std::move(move));
  }
  for (WindowInfo& window : from.settle) {
    if (settled.insert(window.key()).second) into.settle.push_back(std::move(window));
  }
}

// The settle list may name windows that have no move, since _arrange adds a window to it even when
// it already sits on its target.
MoveOptions settling(std::vector<WindowInfo> settle, bool animate) {
  MoveOptions options;
  options.animate = animate;
  options.settle = std::move(settle);
  return options;
}

// --- where windows belong ---

std::optional<DesktopInfo> MosaroController::_currentDesktopOf(const ScreenInfo& screen) const {
  // The current desktop of this very display is preferred. When no current desktop names the
  // display, the second loop takes the first current one whatever its display, and with none at
  // all the result is empty.
  for (const DesktopInfo& desktop : desktops) {
    if (desktop.current && desktop.display == screen.uuid) return desktop;
  }
  for (const DesktopInfo& desktop : desktops) {
    if (desktop.current) return desktop;
  }
  return std::nullopt;
}

std::optional<std::string> MosaroController::_currentDesktop(const ScreenInfo& screen) const {
  const auto desktop = _currentDesktopOf(screen);
  if (!desktop) return std::nullopt;
  return desktop->key;
}

// Starts from the given windows, or from a fresh list of the engine, and drops those that another
// screen's preset claims. A window is claimed when it lies on another screen whose active preset
// is a different one and names its application. Windows on a screen without a preset, or of an
// application that preset does not hold, stay available and can be pulled over from there.
std::vector<WindowInfo> MosaroController::_windowsFor(const Layout& layout, const ScreenInfo& screen,
                                                      const std::optional<std::vector<WindowInfo>>& windows) {
  std::vector<WindowInfo> all = windows ? *windows : engine.windows();
  std::vector<WindowInfo> out;
  for (WindowInfo& window : all) {
    // While screens change, the window manager pushes windows off a monitor that went for a moment: such
    // a window still belongs to the screen it was put on, unless the user moved it meanwhile.
    const auto arranged = screensUnsettled && !handMovedWhileUnsettled.contains(window.key())
                              ? arrangedFrames.find(window.key())
                              : arrangedFrames.end();
    // Outside a screen change `arranged` is end() and the window's reported frame decides; a
    // window with no remembered frame falls back to it as well.
    const auto lies = screenFor(arranged != arrangedFrames.end() ? arranged->second.now(screens) : window.frame, screens);
    bool claimed = false;
    if (lies && lies->uuid != screen.uuid) {
      // A preset does not claim windows against itself, and an id that no longer resolves to a
      // preset claims nothing.
      if (const std::string* other = activeLayouts.find(lies->uuid); other && *other != layout.id) {
        if (const Layout* preset = layoutById(*other)) {
          const auto bundles = preset->bundles();
          claimed = std::find(bundles.begin(), bundles.end(), window.bundle) != bundles.end();
        }
      }
    }
    // `all` is a local copy, so moving out of it leaves the caller's list intact.
    if (!claimed) out.push_back(std::move(window));
  }
  return out;
}

// Null also when the screen's preset was activated on a desktop other than the current one. If
// either desktop is unknown the check is skipped: recorded A with current B gives null, recorded A
// with no current desktop gives the preset.
const Layout* MosaroController::_activeOn(const ScreenInfo& screen) const {
  const std::string* id = activeLayouts.find(screen.uuid);
  if (!id) return nullptr;
  const Layout* layout = layoutById(*id);
  if (!layout) return nullptr;
  // The pointer tells whether the preset has an entry, the optional inside it whether that entry
  // knows a desktop, hence the double dereference below.
  const std::optional<std::string>* recorded = activeDesktops.find(*id);
  const auto current = _currentDesktop(screen);
  if (recorded && *recorded && current && **recorded != *current) return nullptr;
  return layout;
}

// --- the pass ---

void MosaroController::_activate(const std::string& layoutId, const ScreenInfo& screen) {
  Layout* layout = layoutById(layoutId);
  if (!layout) return;
  layout->unusedSince.reset();
  // The preset leaves whichever screens held it before, so it is active on one screen at most. The
  // keys are gathered first because erasing inside the loop would change the map being iterated.
  std::vector<std::string> others;
  for (const auto& [uuid, id] : activeLayouts) {
    if (id == layoutId) others.push_back(uuid);
  }
  for (const std::string& uuid : others) activeLayouts.erase(uuid);
  activeLayouts.set(screen.uuid, layoutId);
  // Read again so that the key recorded below is the desktop current at activation; _activeOn and
  // _reapplyPending compare with it later. With no current desktop to read, the preset's own
  // desktop is recorded instead.
  desktops = engine.desktops();
  const auto current = _currentDesktop(screen);
  activeDesktops.set(layoutId, current ? current : layoutById(layoutId)->desktop);
  // _applyByDisplay reads this entry to bring the preset back on the same screen.
  lastActive.set(screen.uuid, layoutId);
  _saveState();
}

// Builds the batch for one preset without moving a window; the callers pass the result to the
// engine, alone or merged by addMoves. An unknown preset or a screen with a non-finite area gives
// an empty result. For a known preset it does change state: zone sizes may be refitted and saved,
// and original and arranged frames are recorded.
ArrangeResult MosaroController::_arrange(const std::string& layoutId, const ScreenInfo& screen) {
  ArrangeResult result;
  Layout* layout = layoutById(layoutId);
  if (!layout || !finite(screen.visible)) return result;
  // Has to run before solveLayout, which turns the zone sizes changed here into frames.
  _fitSteps(*layout, screen);
  const std::vector<WindowInfo> windows = _windowsFor(*layout, screen);
  for (const Placement& placement : solveLayout(*layout, screen.visible, windows, appMinimumFn())) {
    if (_record(placement.window, placement.frame)) result.moves.push_back({placement.window, placement.frame});
    // Placements that need no move are noted here and in arrangedFrames too: the window belongs at
    // that frame either way, and _windowsFor relies on the remembered frame while screens change.
    result.settle.push_back(placement.window);
    arrangedFrames.insert_or_assign(placement.window.key(), RememberedFrame::of(placement.frame, screens));
  }
  return result;
}

// Decides whether a window needs a move to `target` and, as a side effect, keeps the frame it had
// before its first move. False means that it is left where it is.
bool MosaroController::_record(const WindowInfo& window, const Bounds& target) {
  if (window.frame.closeTo(target, kInPlace)) return false;
  const std::string key = window.key();
  // The window refused this very target for good and has not moved since: asking again changes nothing.
  if (const auto report = placedReports.find(key); report != placedReports.end() && report->second.lasting &&
                                                    report->second.target.closeTo(target, kInPlace) &&
                                                    report->second.frame.closeTo(window.frame, kInPlace)) {
    return false;
  }
  // An entry already there is not overwritten, so after several presets in a row clearLayouts puts
  // the window back where it was before the first of them, not where the previous one had it.
  if (!originalFrames.contains(key)) {
    originalFrames.set(key, window.frame);
    // Among the screens this pass read with the window: a change whose event is still to come must not
    // move the frame a second time.
    keptFrames.insert_or_assign(key, KeptFrame{RememberedFrame::of(window.frame, screens), window.frame});
  }
  return true;
}

// True when each move of a non-empty batch repeats a target whose last report shows the window
// elsewhere. One fresh move is enough for false, and then the whole batch is animated. The empty
// check is needed because all_of is true for an empty range.
bool MosaroController::_onlyAsksAgain(const std::vector<WindowTarget>& moves) const {
  if (moves.empty()) return false;
  return std::all_of(moves.begin(), moves.end(), [this](const WindowTarget& move) {
    const auto report = placedReports.find(move.window.key());
    return report != placedReports.end() && report->second.target.closeTo(move.frame, kInPlace) &&
           !report->second.frame.closeTo(report->second.target, kInPlace);
  });
}

// --- step fitting ---

std::optional<SizeStep> MosaroController::stepAlong(const std::string& bundle, SplitAxis axis) const {
  const WindowSteps* steps = config.steps.find(bundle);
  if (!steps) return std::nullopt;
  // A row split shares out width and a column split height, so the axis picks which of the two
  // steps applies.
  return axis == SplitAxis::row ? steps->w() : steps->h();
}

// Builds a lookup from zone and axis to the step of the window in that zone. The windows are
// grouped by zone once and the grouping is captured, so the function answers for the list given
// here and not for later changes. It captures `this` too and must not outlive the controller.
ZoneStepFn MosaroController::_desktopStep(const Layout& layout, const std::vector<WindowInfo>& windows) const {
  return [this, byZone = windowsByZone(layout, windows)](const ZoneNode& zone, SplitAxis axis) -> std::optional<SizeStep> {
    const std::vector<WindowInfo>* held = byZone.find(zone.id);
    // A zone with no window, or with several, has no single step to fit; _fitSteps then treats it
    // as free to take other sizes.
    if (!held || held->size() != 1) return std::nullopt;
    const WindowInfo& window = held->front();
    if (zone.places.contains(window.bundle)) return std::nullopt;
    return stepAlong(window.bundle, axis);
  };
}

// Finds the zones next to `zone` across one edge: the distance over that edge must match the gap
// within kNeighbourSlack, and the two must overlap along it. With a gap of 10, a zone ending at x
// 500 has a right neighbour starting at x 510, provided their vertical ranges cross. Zones without
// a rectangle in `rects` are skipped.
std::vector<ZonePtr> MosaroController::_beside(const Layout& live, const OrderedMap<Bounds>& rects, const Bounds& zone,
                                               ZoneEdge edge) const {
  const double gap = live.gap;
  std::vector<ZonePtr> out;
  for (const ZonePtr& other : live.zones()) {
    const Bounds* r = rects.find(other->id);
    if (!r) continue;
    // The comparisons are strict, so zones that merely meet do not overlap: the ranges 0 to 300
    // and 300 to 600 give false.
    const bool acrossRows = r->y < zone.y + zone.h && r->y + r->h > zone.y;
    const bool acrossColumns = r->x < zone.x + zone.w && r->x + r->w > zone.x;
    bool beside = false;
    switch (edge) {
      case ZoneEdge::right:
        beside = std::abs(r->x - (zone.x + zone.w) - gap) <= kNeighbourSlack && acrossRows;
        break;
      case ZoneEdge::left:
        beside = std::abs(zone.x - (r->x + r->w) - gap) <= kNeighbourSlack && acrossRows;
        break;
      case ZoneEdge::bottom:
        beside = std::abs(r->y - (zone.y + zone.h) - gap) <= kNeighbourSlack && acrossColumns;
        break;
      case ZoneEdge::top:
        beside = std::abs(zone.y - (r->y + r->h) - gap) <= kNeighbourSlack && acrossColumns;
        break;
    }
    if (beside) out.push_back(other);
  }
  return out;
}

// Sizes zones so that a lone window with a configured step fills its zone. It goes zone by zone
// and axis by axis through a LiveLayout, moving at most one edge for each pair, and the preset
// takes the result in writeBack. Without configured steps it returns before the engine is asked
// for windows.
void MosaroController::_fitSteps(Layout& layout, const ScreenInfo& screen) {
  if (config.steps.empty()) return;
  const std::vector<WindowInfo> windows = _windowsFor(layout, screen);
  const ZoneStepFn stepOf = _desktopStep(layout, windows);
  LiveLayout live(layout, shownZones(layout, windows));
  bool moved = false;
  for (const ZonePtr& zone : live.layout().zones()) {
    for (const SplitAxis axis : {SplitAxis::row, SplitAxis::column}) {
      const auto step = stepOf(*zone, axis);
      if (!step) continue;
      // Computed anew for each zone and axis, because an edge moved earlier in the loops shifts
      // the rectangles of other zones.
      const OrderedMap<Bounds> rects = nodeRects(*live.layout().root, screen.visible, live.layout().gap);
      const Bounds* rect = rects.find(zone->id);
      if (!rect) continue;
      const double size = axis == SplitAxis::row ? rect->w : rect->h;
      // With base 20, step 8 and size 505, cells is 60.625, so k becomes 61 and the target 508. At
      // size 504 cells is exactly 60.5, k stays 60 and the target is 500.
      const double cells = (size - step->base) / step->step;
      double k = std::floor(cells);
      if (cells - k > 0.5) k += 1;  // the nearest size, halves down
      const double target = step->base + k * step->step;
      // The finite check also catches a step of zero, which makes the target NaN. A size within
      // half a unit of its step is left alone, so repeated passes do not keep nudging the edge and
      // saving.
      if (!std::isfinite(target) || std::abs(target - size) <= 0.5) continue;

      const ZoneEdge candidates[2] = {axis == SplitAxis::row ? ZoneEdge::right : ZoneEdge::bottom,
                                      axis == SplitAxis::row ? ZoneEdge::left : ZoneEdge::top};
      // An edge is chosen outright when it has neighbours and none of them has a step. Failing
      // that, the first edge whose stepping neighbours are all off their step is used, and with
      // neither the zone keeps its size. With a stepping neighbour that fits on the right and a
      // stepless one on the left, the left edge moves.
      std::optional<ZoneEdge> chosen;
      std::optional<ZoneEdge> firstWithNeighbours;
      for (const ZoneEdge edge : candidates) {
        const auto neighbours = _beside(live.layout(), rects, *rect, edge);
        if (neighbours.empty()) continue;
        bool stepped = false;
        bool onItsStep = false;
        for (const ZonePtr& neighbour : neighbours) {
          const auto theirs = stepOf(*neighbour, axis);
          if (!theirs) continue;
          stepped = true;
          const Bounds* r = rects.find(neighbour->id);
          // A single neighbour already on its step rules the edge out as second choice.
          onItsStep = onItsStep || (r && theirs->fits(axis == SplitAxis::row ? r->w : r->h));
        }
        if (!stepped) {
          chosen = edge;
          break;
        }
        // A neighbour that fits its own step would lose it: its window drops a whole step, the zone
        // shrinks to that, and the next fit takes from it again, a step at every arrange.
        if (!firstWithNeighbours && !onItsStep) firstWithNeighbours = edge;
      }
      if (!chosen) chosen = firstWithNeighbours;
      if (!chosen) continue;
      // Where the edge must go for the zone to measure `target` while the opposite edge stays put.
      // For the left edge of a zone at x 300 with width 205 and target 208, that is 300 + 205 -
      // 208 = 297.
      double coordinate = 0;
      switch (*chosen) {
        case ZoneEdge::right:
          coordinate = rect->x + target;
          break;
        case ZoneEdge::left:
          coordinate = rect->x + rect->w - target;
          break;
        case ZoneEdge::bottom:
          coordinate = rect->y + target;
          break;
        case ZoneEdge::top:
          coordinate = rect->y + rect->h - target;
          break;
      }
      if (moveZoneEdge(live.layout(), screen.visible, zone->id, *chosen, false, zoneMinimumFn(), coordinate)) {
        moved = true;
      }
    }
  }
  // Skipped when no edge moved, so a pass over a layout that already fits neither rewrites the
  // preset nor saves.
  if (moved) {
    live.writeBack();
    _save();
  }
}

// --- passes started by the user and by events ---

void MosaroController::_turnOn(const std::string& layoutId, const ScreenInfo& screen) {
  auto held = batch();
  _activate(layoutId, screen);
  const ArrangeResult result = _arrange(layoutId, screen);
  engine.applyMoves(result.moves, settling(result.settle));
  _syncTrayMenu();
  _refreshOverlays();
  notify();
}

// Finds the screen the preset targets, ties the current desktop to the preset and turns it on. An
// unknown id or a preset without a matching screen ends the call with nothing activated or moved,
// though a call from the panel has hidden the panel by then.
void MosaroController::applyLayout(const std::string& layoutId, bool fromPanel) {
  auto held = batch();
  if (fromPanel) {
    hide();
    engine.activateLastApp();
  }
  screens = engine.screens();
  const Layout* layout = layoutById(layoutId);
  if (!layout) return;
  const auto screen = screenForLayout(*layout);
  if (!screen) return;
  desktops = engine.desktops();
  // An unknown or fullscreen desktop gets no binding, yet the preset is turned on regardless. For
  // an ordinary desktop the pending question is dropped, since this choice answers it.
  if (const auto desktop = _currentDesktopOf(*screen); desktop && !desktop->fullscreen) {
    _dropDesktopQuestion(desktop->key);
    bindDesktop(*desktop, layoutId);
  }
  _turnOn(layoutId, *screen);
}

// Chooses presets in two rounds: first the one last active on a screen, if it still targets that
// screen, then those whose auto-apply rule matches the connected monitors. `done` holds the
// screens already served, so a remembered preset beats a rule, and among rules the earlier one in
// config.layouts wins. The moves go out as one batch.
void MosaroController::_applyByDisplay() {
  auto held = batch();
  const bool external = std::any_of(screens.begin(), screens.end(), [](const ScreenInfo& s) { return !s.builtin; });
  std::set<std::string> done;
  // All presets are active before any is arranged, so that none takes the windows of another's screen.
  std::vector<std::pair<std::string, ScreenInfo>> toArrange;
  // Loops over a copy, so a call in the body that replaces `screens` cannot invalidate the
  // iteration.
  for (const ScreenInfo& screen : std::vector<ScreenInfo>(screens)) {
    const std::string* last = lastActive.find(screen.uuid);
    const Layout* layout = last ? layoutById(*last) : nullptr;
    if (!layout) continue;
    const auto target = screenForLayout(*layout);
    if (!target || target->uuid != screen.uuid) continue;
    const std::string id = layout->id;
    done.insert(screen.uuid);
    _activate(id, screen);
    toArrange.emplace_back(id, screen);
  }
  // Ids rather than pointers, so each preset is looked up afresh after the activations before it.
  std::vector<std::string> ids;
  for (const Layout& layout : config.layouts) {
    const bool holds = (layout.autoApply == AutoApply::externalConnected && external) ||
                       (layout.autoApply == AutoApply::builtinOnly && !external);
    if (holds) ids.push_back(layout.id);
  }
  for (const std::string& id : ids) {
    const Layout* layout = layoutById(id);
    if (!layout) continue;
    const auto screen = screenForLayout(*layout);
    // insert() both tests and takes the screen: a second preset for the same screen gets false and
    // is skipped.
    if (!screen || !done.insert(screen->uuid).second) continue;
    _activate(id, *screen);
    toArrange.emplace_back(id, *screen);
  }
  ArrangeResult all;
  for (const auto& [id, screen] : toArrange) addMoves(all, _arrange(id, screen));
  engine.applyMoves(all.moves, settling(all.settle));
  _syncTrayMenu();
  _refreshOverlays();
  notify();
}

// Takes the active presets off and moves windows that are still open back to their original
// frames. The desktops are unbound first, while activeLayouts still tells which screens held a
// preset.
void MosaroController::clearLayouts() {
  auto held = batch();
  desktops = engine.desktops();
  for (const ScreenInfo& screen : std::vector<ScreenInfo>(screens)) {
    const auto desktop = _currentDesktopOf(screen);
    if (desktop && !desktop->fullscreen && activeLayouts.contains(screen.uuid)) bindDesktop(*desktop, std::nullopt);
  }
  if (!started) clearedBeforeRestore = true;
  // Rebuilt from scratch, each id once, so restoreLayouts brings back what this call took off.
  clearedLayouts.clear();
  for (const auto& [uuid, id] : activeLayouts) {
    if (std::find(clearedLayouts.begin(), clearedLayouts.end(), id) == clearedLayouts.end()) clearedLayouts.push_back(id);
  }
  activeLayouts.clear();
  activeDesktops.clear();
  lastActive.clear();
  _saveState();
  // The moves use freshly read windows with the remembered frames as targets; a window closed
  // since has no match and is skipped.
  std::vector<WindowTarget> back;
  const std::vector<WindowInfo> now = engine.windows();
  for (const auto& [key, frame] : originalFrames) {
    const std::string& wanted = key;
    const auto window = std::find_if(now.begin(), now.end(), [&](const WindowInfo& w) { return w.key() == wanted; });
    if (window != now.end()) back.push_back({*window, frame});
  }
  engine.applyMoves(back);
  // _record writes an original frame just when none is there, so the map must be emptied for the
  // next arrange to note where windows are then.
  originalFrames.clear();
  _syncTrayMenu();
  _refreshOverlays();
  notify();
}

// The list is taken out before the first preset goes on, so an immediate second call finds nothing
// to do. Presets deleted meanwhile are skipped.
void MosaroController::restoreLayouts() {
  auto held = batch();
  const std::vector<std::string> ids = std::exchange(clearedLayouts, {});
  for (const std::string& id : ids) {
    if (layoutById(id)) applyLayout(id);
  }
}

// One surviving preset is enough, in line with restoreLayouts skipping the others.
bool MosaroController::canRestoreLayouts() const {
  return std::any_of(clearedLayouts.begin(), clearedLayouts.end(), [&](const std::string& id) { return layoutById(id); });
}

// --- arranging again after windows changed ---

namespace {

// The ids of the active presets that hold any of the applications, each once, in the order of `active`.
std::vector<std::string> presetsHolding(const MosaroController& c, const OrderedMap<std::string>& active,
                                        const std::set<std::string>& apps) {
  std::vector<std::string> ids;
  for (const auto& [uuid, id] : active) {
    const Layout* layout = c.layoutById(id);
    if (!layout || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    const auto bundles = layout->bundles();
    if (std::any_of(bundles.begin(), bundles.end(), [&](const std::string& b) { return apps.contains(b); })) {
      ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace

// Drops what is remembered about the windows of one process. Window keys start with the process id
// and a colon, and the colon matters: the prefix "12:" does not hit the key "123:7".
void MosaroController::_forgetWindowsOf(std::int64_t pid) {
  if (pid <= 0) return;
  // Its own window-list change may never come once the main program stops watching it.
  std::erase_if(windows, [&](const WindowInfo& window) { return window.pid == pid; });
  const std::string prefix = std::to_string(pid) + ":";
  const auto ofPid = [&](const std::string& key) { return key.starts_with(prefix); };
  std::vector<std::string> gone;
  for (const auto& [key, frame] : originalFrames) {
    if (ofPid(key)) gone.push_back(key);
  }
  for (const std::string& key : gone) originalFrames.erase(key);
  std::erase_if(keptFrames, [&](const auto& entry) { return ofPid(entry.first); });
  std::erase_if(arrangedFrames, [&](const auto& entry) { return ofPid(entry.first); });
  std::erase_if(placedReports, [&](const auto& entry) { return ofPid(entry.first); });
  engine.forgetTargetsOf(pid);
  // The menu's "clear" item is enabled by the first frames.
  if (!gone.empty() && originalFrames.empty()) _syncTrayMenu();
}

// Queues the active presets that hold this application. Nothing is queued with automatic mode off,
// for an empty bundle, while screens change, or when no active preset holds it.
void MosaroController::_scheduleReapply(const std::string& bundle, bool launched) {
  if (!config.autoMode || bundle.empty()) return;
  // Windows the window manager pushes about while screens change are no change of the user's, and a
  // monitor gone for a moment would lend its windows to another screen's preset: the screen passes
  // arrange every preset once the screens have settled.
  if (screensUnsettled || _screensInFlux()) return;
  const std::vector<std::string> ids = presetsHolding(*this, activeLayouts, {bundle});
  if (ids.empty()) return;
  _queueReapply(ids, kReapplyDelay);
  // Applications often show their windows only a while after they launched.
  if (launched) _after(kLaunchPass, [this, ids] { _queueReapply(ids, Duration::zero()); });
}

// Takes several applications at once and skips the checks of _scheduleReapply, the one for
// changing screens included.
void MosaroController::_retryMissed(const std::set<std::string>& bundles, Duration delay) {
  // Part of finishing a pass already asked for, so it runs whether or not windows are arranged as they
  // change.
  const std::vector<std::string> ids = presetsHolding(*this, activeLayouts, bundles);
  if (!ids.empty()) _queueReapply(ids, delay);
}

// Ids gather in a set behind one timer that restarts with each call, so a burst of window changes
// ends in a single pass. The latest delay wins: a call with zero also brings forward ids queued
// earlier with a longer delay.
void MosaroController::_queueReapply(const std::vector<std::string>& ids, Duration delay) {
  for (const std::string& id : ids) reapplyIds.insert(id);
  reapplyTimer_.cancel();
  reapplyTimer_ = _after(delay, [this] { _reapplyPending(); });
}

// Screens and desktops are read again because both may have changed during the delay. The pending
// set is swapped out before any arranging, so ids queued while this runs wait for the next pass
// instead of being lost.
void MosaroController::_reapplyPending() {
  screens = engine.screens();
  const OrderedSet<std::string> pending = std::exchange(reapplyIds, {});
  desktops = engine.desktops();
  const OrderedMap<std::string> entries = activeLayouts;
  for (const auto& [uuid, id] : entries) {
    if (!pending.contains(id) || !layoutById(id)) continue;
    const std::string& on = uuid;
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == on; });
    // A screen that is not connected now is passed over, and its preset stays listed as active.
    if (screen == screens.end()) continue;
    // Never onto a desktop the preset was not activated on.
    const std::optional<std::string>* recorded = activeDesktops.find(id);
    const auto current = _currentDesktop(*screen);
    if (recorded && *recorded && current && **recorded != *current) continue;
    const ArrangeResult result = _arrange(id, *screen);
    if (!result.moves.empty() || !result.settle.empty()) {
      // A window asked again for a target it missed (refused, or not come to yet by a busy window
      // manager) most often stays where it is: a glide would show its picture go there and come back.
      engine.applyMoves(result.moves, settling(result.settle, !_onlyAsksAgain(result.moves)));
    }
  }
  _refreshOverlays();
}

}  // namespace mosaro
