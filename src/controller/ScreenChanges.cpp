// Screens that come, go or wake: remembered displays, and the two passes that arrange once the screens
// have settled.
#include <set>
#include <utility>

#include "controller/MosaroController.h"

namespace mosaro {
namespace {

std::set<std::string> uuidsOf(const std::vector<ScreenInfo>& screens) {
  std::set<std::string> out;
  for (const ScreenInfo& screen : screens) out.insert(screen.uuid);
  return out;
}

// The first `count` characters of a UTF-8 text.
std::string head(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts && seen++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace

bool MosaroController::_screensMoved() { return uuidsOf(engine.screens()) != uuidsOf(screensSeen); }

bool MosaroController::_screensInFlux() { return inFlux || _screensMoved(); }

void MosaroController::_onScreensChanged(bool woke) {
  auto held = batch();
  // Against what the last event saw: a pass since may have read the new screens already.
  const std::set<std::string> before = uuidsOf(screensSeen);
  const std::vector<ScreenInfo> was = std::exchange(screensSeen, engine.screens());
  screens = screensSeen;
  _keepFramesOnTheirDisplays(was);
  _rememberDisplays();
  refreshDisplayModes();
  const std::set<std::string> after = uuidsOf(screens);

  std::vector<std::string> gone;
  for (const auto& [uuid, id] : activeLayouts) {
    if (!after.contains(uuid)) gone.push_back(uuid);
  }
  for (const std::string& uuid : gone) activeLayouts.erase(uuid);
  _syncTrayMenu();
  notify();

  const bool changed = before != after;
  for (auto it = modeToasts.begin(); it != modeToasts.end();) {
    if (after.contains(*it)) {
      ++it;
      continue;
    }
    engine.hideToast("mode-" + *it);
    it = modeToasts.erase(it);
  }
  // A mode changed in the system's settings is the user's choice; one that came with plugging in or
  // waking is not.
  const bool byUser = !changed && !woke && !screensUnsettled;
  // Even with the same displays listed (a monitor gone and back between two reads, the order changed) the
  // window manager may have pushed windows about: until the passes, a window belongs where it was put.
  screensUnsettled = true;
  if (changed || woke) {
    if (changed) {
      screenSetChanged = true;
      inFlux = true;
    }
    for (const std::string& uuid : after) {
      if (woke || !before.contains(uuid)) newScreens.insert(uuid);
    }
  }
  _noteModes(byUser);

  firstPassTimer_.cancel();
  secondPassTimer_.cancel();
  firstPassTimer_ = _after(kFirstScreenPass, [this] { _firstScreenPass(); });
  secondPassTimer_ = _after(kSecondScreenPass, [this] { _secondScreenPass(); });
}

void MosaroController::_keepFramesOnTheirDisplays(const std::vector<ScreenInfo>& was) {
  std::erase_if(keptFrames, [&](const auto& entry) { return !originalFrames.contains(entry.first); });
  std::vector<std::string> keys;
  for (const auto& entry : originalFrames) keys.push_back(entry.first);
  for (const std::string& key : keys) {
    Bounds* frame = originalFrames.find(key);
    auto kept = keptFrames.find(key);
    // A frame taken since the last change counts among the screens that change left behind.
    if (kept == keptFrames.end() || kept->second.placed != *frame) {
      kept = keptFrames.insert_or_assign(key, KeptFrame{RememberedFrame::of(*frame, was), *frame}).first;
    }
    *frame = kept->second.kept.now(screens);
    kept->second.placed = *frame;
  }
}

void MosaroController::_arrangeAfterScreens() {
  if (screenSetChanged) {
    _autoApplyForScreens();
  } else if (!engine.desktops().empty()) {
    _syncDesktopSets();
  } else {
    std::vector<std::string> ids;
    for (const auto& [uuid, id] : activeLayouts) ids.push_back(id);
    _queueReapply(ids, Duration::zero());
  }
}

void MosaroController::_firstScreenPass() {
  if (!config.autoMode) return;
  // A switch back to the picked mode changes the screens again, which starts the passes anew.
  if (config.restoreWorkspace && _restoreModes()) return;
  _arrangeAfterScreens();
  _restoreFreeWindows();
}

void MosaroController::_secondScreenPass() {
  inFlux = false;
  if (config.autoMode) {
    _arrangeAfterScreens();
    _restoreFreeWindows();
    _restoreVisited();
    _tellModeMissing();
  }
  screenSetChanged = false;
  _markVisitPending();
  newScreens.clear();
  handMovedWhileUnsettled.clear();
  modeTries.clear();
  modesMissing.clear();
  screensUnsettled = false;
  freeNoteTimer_.cancel();
  freeNoteTimer_ = _after(kFreeNoteDelay, [this] { _noteFreeWindows(); });
}

void MosaroController::_autoApplyForScreens() {
  if (!trusted || !config.autoMode) return;
  screens = engine.screens();
  std::string line;
  for (const DesktopInfo& desktop : engine.desktops()) {
    if (!line.empty()) line += "; ";
    line += head(desktop.display, 8) + " #" + std::to_string(desktop.index) + " " +
            head(desktop.key, 8);
    if (desktop.current) line += " (shown)";
  }
  _log("desktops: " + line);
  _syncDesktopSets();
}

void MosaroController::_rememberDisplays() {
  bool stored = false;
  for (const ScreenInfo& screen : screens) {
    KnownDisplay display;
    display.name = screen.name;
    display.builtin = screen.builtin;
    display.w = screen.frame.w;
    display.h = screen.frame.h;
    const KnownDisplay* known = config.knownDisplays.find(screen.uuid);
    if (known) {
      if (known->name == display.name && known->builtin == display.builtin && known->w == display.w &&
          known->h == display.h) {
        continue;
      }
      display.mode = known->mode;
      display.laptopOff = known->laptopOff;
    }
    config.knownDisplays.set(screen.uuid, display);
    stored = true;
  }
  if (stored) _save();
  _askAboutMonitors();
}

}  // namespace mosaro
