// Display modes: the mode each display shows, the one the user picked for it, and switching back to it
// when a display comes back in another mode.
#include <algorithm>
#include <cmath>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Empty when the list is empty or no mode is marked current, which callers must take as "not
// known".
std::optional<DisplayMode> currentOf(const std::vector<DisplayMode>& modes) {
  for (const DisplayMode& mode : modes) {
    if (mode.current) return mode;
  }
  return std::nullopt;
}

// Showing and hiding must use the same id, one per display, or a toast could not be taken away
// again.
std::string modeToastId(const std::string& uuid) { return "mode-" + uuid; }

}  // namespace

// The new map is built aside and then replaces the old one whole, so displays no longer in
// `screens` drop out.
void MosaroController::refreshDisplayModes() {
  std::map<std::int64_t, std::vector<DisplayMode>> modes;
  for (const ScreenInfo& screen : screens) {
    try {
      modes[screen.id] = engine.displayModes(screen.id);
    } catch (const std::exception& error) {
      // That display offers no modes this time; the others still count.
      modes[screen.id] = {};
      _log("Mosaro: could not read the modes of display " + screen.name + ": " + error.what());
    }
  }
  displayModes = std::move(modes);
}

// Reads the modes stored by `refreshDisplayModes`, not the engine, so it is only as fresh as the
// last refresh.
std::optional<DisplayMode> MosaroController::currentMode(const ScreenInfo& screen) const {
  const auto found = displayModes.find(screen.id);
  if (found == displayModes.end()) return std::nullopt;
  return currentOf(found->second);
}

// Sorts by area, then by rate, then with modes whose `pw` is above `w` first, and keeps the first
// mode of each choice key. The order therefore decides which of several modes with one key is
// offered.
std::vector<DisplayMode> MosaroController::modeChoices(const ScreenInfo& screen) const {
  const auto found = displayModes.find(screen.id);
  if (found == displayModes.end()) return {};
  std::vector<DisplayMode> sorted = found->second;
  // Multiplied as doubles, so large sizes cannot overflow an integer.
  const auto area = [](const DisplayMode& mode) { return static_cast<double>(mode.w) * static_cast<double>(mode.h); };
  // A NaN would break the consistent order `std::stable_sort` requires; counted as 0 it goes after
  // the real rates of the same area.
  const auto rate = [](const DisplayMode& mode) { return std::isfinite(mode.hz) ? mode.hz : 0.0; };
  std::stable_sort(sorted.begin(), sorted.end(), [&](const DisplayMode& a, const DisplayMode& b) {
    if (area(a) != area(b)) return area(a) > area(b);
    if (rate(a) != rate(b)) return rate(a) > rate(b);
    return (a.pw > a.w) && !(b.pw > b.w);
  });
  std::vector<DisplayMode> out;
  std::set<std::string> keys;
  for (DisplayMode& mode : sorted) {
    if (keys.insert(mode.choiceKey()).second) out.push_back(std::move(mode));
  }
  return out;
}

void MosaroController::setDisplayMode(const ScreenInfo& screen, const DisplayMode& mode) {
  // Must stay alive to the end of the method, so that the save and the notification fall within
  // the batch.
  auto held = batch();
  engine.setDisplayMode(screen.id, mode.id);
  refreshDisplayModes();
  // The `screens` event this switch causes must not learn the mode a second time.
  lastModes[screen.uuid] = mode.choiceKey();
  if (_rememberMode(screen, mode)) _save();
  notify();
}

// `lastModes` is brought up to date even when `note` is false, so a change seen then is not taken
// for a new choice on the next call.
void MosaroController::_noteModes(bool note) {
  bool changed = false;
  for (const ScreenInfo& screen : screens) {
    const auto mode = currentMode(screen);
    if (!mode) continue;
    const std::string key = mode->choiceKey();
    const auto before = lastModes.find(screen.uuid);
    // A display seen for the first time has nothing to differ from: its mode is only recorded, not
    // remembered as the one to keep.
    const bool differs = before != lastModes.end() && before->second != key;
    lastModes[screen.uuid] = key;
    if (note && differs && _rememberMode(screen, *mode)) changed = true;
  }
  if (changed) _save();
}

// Returns whether the config changed and leaves saving to the caller, so `_noteModes` can save
// once for several displays. A display not in `knownDisplays`, or one whose kept mode already
// matches, changes nothing.
bool MosaroController::_rememberMode(const ScreenInfo& screen, const DisplayMode& mode) {
  const KnownDisplay* known = config.knownDisplays.find(screen.uuid);
  if (!known || (known->mode && known->mode->matches(mode))) return false;
  const PreferredMode preferred = PreferredMode::of(mode);
  // `known` points into the map being set here, so it must not be used after this line.
  config.knownDisplays.set(screen.uuid, known->withMode(preferred));
  _log("display " + screen.name + ": " + preferred.label() + " is the mode to keep");
  return true;
}

// Asks the engine for the modes afresh instead of using the stored ones, and refreshes the stored
// ones only if a switch succeeded. The return value tells the caller whether that happened.
bool MosaroController::_restoreModes() {
  bool switched = false;
  // Goes over a copy, so a change to `screens` during a switch cannot disturb the loop.
  for (const ScreenInfo& screen : std::vector<ScreenInfo>(screens)) {
    const KnownDisplay* known = config.knownDisplays.find(screen.uuid);
    if (!known || !known->mode) continue;
    const PreferredMode preferred = *known->mode;
    const std::vector<DisplayMode> modes = engine.displayModes(screen.id);
    const auto current = currentOf(modes);
    // When the current mode is not known nothing is switched, just as when it already matches.
    if (!current || preferred.matches(*current)) continue;
    const auto match = std::find_if(modes.begin(), modes.end(), [&](const DisplayMode& m) { return preferred.matches(m); });
    if (match == modes.end()) {
      // The insert succeeds only while the display is not yet in the set, which keeps repeated
      // calls from filling the log.
      if (modesMissing.insert(screen.uuid).second) {
        _log("display " + screen.name + ": " + preferred.label() + " is not offered now, staying at " + current->label());
      }
      continue;
    }
    // A display that does not keep the mode is not switched again and again.
    int& tries = modeTries[screen.uuid];
    if (tries >= kModeTries) continue;
    // Counted before the attempt, so a switch the engine refuses uses up a try as well.
    ++tries;
    _log("display " + screen.name + ": " + current->label() + " → " + preferred.label() + ", the mode picked for it");
    if (engine.setDisplayMode(screen.id, match->id)) switched = true;
  }
  if (switched) refreshDisplayModes();
  return switched;
}

// Keeps one toast per display while its kept mode is not offered, and takes it away once the mode
// is shown, is offered again or is no longer set.
void MosaroController::_tellModeMissing() {
  if (!config.restoreWorkspace) return;
  for (const ScreenInfo& screen : screens) {
    const KnownDisplay* known = config.knownDisplays.find(screen.uuid);
    const std::optional<PreferredMode> preferred = known ? known->mode : std::nullopt;
    const std::vector<DisplayMode> modes = engine.displayModes(screen.id);
    const auto current = currentOf(modes);
    // The tests on `preferred` and `current` must come first, since the rest reads both. A mode
    // that is offered but not shown does not count as missing.
    const bool missing = preferred && current && !preferred->matches(*current) &&
                         std::none_of(modes.begin(), modes.end(), [&](const DisplayMode& m) { return preferred->matches(m); });
    if (!missing) {
      // The erase tells whether a toast was recorded for this display, so hiding is asked for only
      // then.
      if (modeToasts.erase(screen.uuid)) engine.hideToast(modeToastId(screen.uuid));
      continue;
    }
    // The entry stays after the toast is closed or times out, so the same gap is told once and not
    // on every call.
    if (!modeToasts.insert(screen.uuid).second) continue;
    Toast toast;
    toast.id = modeToastId(screen.uuid);
    toast.title = texts().otherModeTitle(known ? known->title() : screen.name);
    toast.text = texts().otherModeNote(preferred->label(), current->label());
    toast.icon = "display";
    toast.buttons = {{"ok", texts().ok()}};
    toast.closable = true;
    toast.timeout = 30;
    showToast(toast);
  }
}

}  // namespace mosaro
