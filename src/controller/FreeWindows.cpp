// Windows outside the tiles: snapshots per screen and desktop, put back when a display returns and on
// the first visit of its other desktops.
#include <algorithm>
#include <set>

#include "controller/MosaroController.h"

namespace mosaro {
namespace {

// Takes the list by value so that each window can be moved out of it; callers hand theirs over
// with std::move and must not read it afterwards.
std::vector<WindowTarget> targetsOf(std::vector<FreeWindowMove> moves) {
  std::vector<WindowTarget> out;
  out.reserve(moves.size());
  for (FreeWindowMove& move : moves) out.push_back({std::move(move.window), move.target});
  return out;
}

MoveOptions withoutGlide() {
  MoveOptions options;
  options.animate = false;
  return options;
}

}  // namespace

// Screen "A" with desktop "7" gives "A@7"; without a desktop the key is "A" alone, the one
// _shownNoteKey() falls back to.
std::string MosaroController::_noteKey(const std::string& uuid, const std::optional<std::string>& desktopKey) {
  return desktopKey ? uuid + "@" + *desktopKey : uuid;
}

// Answers a key only when freeWindows holds it, so callers can tell "no snapshot" from a snapshot
// that is empty.
std::optional<std::string> MosaroController::_shownNoteKey(const ScreenInfo& screen) const {
  if (const auto desktop = _currentDesktop(screen)) {
    const std::string key = _noteKey(screen.uuid, desktop);
    if (freeWindows.contains(key)) return key;
  }
  if (freeWindows.contains(screen.uuid)) return screen.uuid;
  return std::nullopt;
}

// Empty when no preset is active on the screen or the active id is no longer listed; every window
// there then counts as outside the tiles.
std::set<std::string> MosaroController::_arrangedOn(const ScreenInfo& screen, const std::vector<WindowInfo>& windows) {
  const std::string* id = activeLayouts.find(screen.uuid);
  const Layout* layout = id ? layoutById(*id) : nullptr;
  if (!layout) return {};
  std::set<std::string> keys;
  for (const auto& [zone, held] : windowsByZone(*layout, _windowsFor(*layout, screen, windows))) {
    for (const WindowInfo& window : held) keys.insert(window.key());
  }
  return keys;
}

void MosaroController::_noteFreeWindows(const std::optional<std::vector<WindowInfo>>& given) {
  if (!config.restoreWorkspace || screensUnsettled) return;
  // While screens change the system moves windows about: the passes after the change note again.
  if (_screensMoved()) return;
  const std::vector<WindowInfo> all = given ? *given : engine.windows();
  std::set<std::string> arranged;
  // Gathered over all screens before the first snapshot, so that a window tiled on one screen is
  // known as tiled when the others are noted.
  for (const ScreenInfo& screen : screens) arranged.merge(_arrangedOn(screen, all));
  desktops = engine.desktops();
  const MonoTime now = loop.now();
  // A desktop waiting for its first visit keeps the snapshot taken before its screen went away.
  const auto store = [&](const std::string& key, std::vector<FreeWindow> list) {
    if (pendingVisits.contains(key)) return;
    freeWindows.set(key, std::move(list));
    // One time for the whole pass: lists noted together tie in _restoreFreeWindows(), where the
    // stable sort then keeps the order of `screens`.
    noteTimes[key] = now;
  };
  for (const ScreenInfo& screen : screens) {
    const auto desktop = _currentDesktop(screen);
    store(_noteKey(screen.uuid, desktop), snapshotFree(screen, screens, all, arranged));
    // Once the desktop is known its own key holds the list. A leftover screen-wide list would
    // otherwise be picked by _shownNoteKey() for a desktop that has none.
    if (desktop && freeWindows.erase(screen.uuid)) noteTimes.erase(screen.uuid);
  }
  std::map<std::string, std::vector<WindowInfo>> elsewhere;
  for (auto& [desktopKey, window] : engine.windowsElsewhere()) elsewhere[desktopKey].push_back(std::move(window));
  for (const DesktopInfo& desktop : desktops) {
    // Current desktops were noted in the loop above; storing them again here would overwrite those
    // lists.
    if (desktop.current || desktop.fullscreen) continue;
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == desktop.display; });
    // A desktop whose display is not connected keeps the snapshot it has.
    if (screen == screens.end()) continue;
    const auto held = elsewhere.find(desktop.key);
    // A desktop missing from `elsewhere` is still stored, from an empty window list, so that an
    // older snapshot does not outlive the windows it names.
    store(_noteKey(screen->uuid, desktop.key),
          snapshotFree(*screen, screens, held == elsewhere.end() ? std::vector<WindowInfo>{} : held->second, {}));
  }
  _saveState();
}

// Handles only the desktops now shown on the screens in newScreens, which it reads but does not
// clear; hidden desktops are left to _markVisitPending() and _restoreVisited().
void MosaroController::_restoreFreeWindows() {
  if (!config.restoreWorkspace || newScreens.empty()) return;
  const std::vector<WindowInfo> all = engine.windows();
  desktops = engine.desktops();
  std::vector<std::pair<ScreenInfo, std::string>> returning;
  for (const ScreenInfo& screen : screens) {
    if (!newScreens.contains(screen.uuid)) continue;
    if (const auto key = _shownNoteKey(screen)) returning.emplace_back(screen, *key);
  }
  // A window remembered on two returning screens goes back to the newer snapshot.
  const auto timeOf = [&](const std::string& key) {
    const auto found = noteTimes.find(key);
    // A snapshot without a noted time counts as the oldest. With times of 10 s, 40 s and none, the
    // order becomes 40 s, 10 s, none.
    return found == noteTimes.end() ? MonoTime::min() : found->second;
  };
  std::stable_sort(returning.begin(), returning.end(),
                   [&](const auto& a, const auto& b) { return timeOf(a.second) > timeOf(b.second); });
  // A window the user moved since the change is where the user wants it, not where it was before.
  std::set<std::string> used = handMovedWhileUnsettled;
  std::vector<FreeWindowMove> moves;
  for (const auto& [screen, key] : returning) {
    // This desktop is dealt with now. Left pending, it would be put back a second time by
    // _restoreVisited(), and _noteFreeWindows() would go on refusing to update its list.
    pendingVisits.erase(key);
    const std::vector<FreeWindow>* saved = freeWindows.find(key);
    if (!saved) continue;
    for (FreeWindowMove& move : restoreFree(screen, *saved, all, _arrangedOn(screen, all), used)) {
      moves.push_back(std::move(move));
    }
  }
  if (moves.empty()) return;
  _log("workspace: " + std::to_string(moves.size()) + " window(s) outside the tiles put back");
  engine.applyMoves(targetsOf(std::move(moves)), withoutGlide());
}

// From here until the key is erased, _noteFreeWindows() leaves the snapshot alone. A desktop
// without a snapshot is marked too; its visit then just uses up the mark.
void MosaroController::_markVisitPending() {
  if (!config.restoreWorkspace) return;
  for (const DesktopInfo& desktop : engine.desktops()) {
    if (desktop.current || desktop.fullscreen || !newScreens.contains(desktop.display)) continue;
    pendingVisits.insert(_noteKey(desktop.display, desktop.key));
  }
}

void MosaroController::_restoreVisited() {
  // Returning while screens change erases no mark, so the visit is still owed at the next call.
  if (!config.restoreWorkspace || pendingVisits.empty() || _screensInFlux()) return;
  const std::vector<WindowInfo> all = engine.windows();
  desktops = engine.desktops();
  std::set<std::string> used;
  std::vector<FreeWindowMove> moves;
  // Walks a copy, so the loop stays valid even if a call inside it replaces `screens`.
  for (const ScreenInfo& screen : std::vector<ScreenInfo>(screens)) {
    const auto desktop = _currentDesktopOf(screen);
    if (!desktop) continue;
    const std::string key = _noteKey(screen.uuid, desktop->key);
    // Erasing doubles as the test: a desktop that was not pending is skipped, and a pending one is
    // handled once even when it has no snapshot.
    if (!pendingVisits.erase(key)) continue;
    const std::vector<FreeWindow>* saved = freeWindows.find(key);
    if (!saved) continue;
    const std::set<std::string> arranged = _arrangedOn(screen, all);
    std::vector<FreeWindowMove> back = restoreFree(screen, *saved, all, arranged, used);
    std::size_t present = 0;
    for (const FreeWindow& window : *saved) {
      const bool exists =
          std::any_of(all.begin(), all.end(), [&](const WindowInfo& w) { return w.key() == window.key; });
      // Closed windows and those now in a tile are not counted, since neither is expected to be
      // put back.
      if (exists && !arranged.contains(window.key)) ++present;
    }
    // With 5 windows saved, 1 closed and 1 tiled, `present` is 3; if 2 need a move, 1 was already
    // in place. The comparison keeps the unsigned subtraction from wrapping.
    const std::size_t inPlace = present > back.size() ? present - back.size() : 0;
    _log("workspace: «" + desktopName(*desktop) + "» on " + screen.name + " shown first since: " +
         std::to_string(back.size()) + " window(s) put back, " + std::to_string(inPlace) + " already in place");
    for (FreeWindowMove& move : back) moves.push_back(std::move(move));
  }
  if (!moves.empty()) engine.applyMoves(targetsOf(std::move(moves)), withoutGlide());
}

}  // namespace mosaro
