/*
 * Switches the built-in display off and on and records the outcome in shared preferences, which
 * later decisions read back. Commands and system notices mostly update a few flags and schedule
 * evaluate() on a single timer, so a burst of them ends in one decision. evaluate() lights the
 * display when none of its anchors is online, and otherwise may darken it for a chosen monitor.
 * The switches all go through setBuiltin(). Until the user has confirmed once, a switch-off runs
 * through switchOffAndConfirm(), askToKeep() and answered(). After restoreBeforeQuit() nothing
 * more is scheduled for evaluation.
 */
#include "Displays/DisplayManager.h"

#include <algorithm>
#include <stdexcept>

#include "Displays/DisplaySafety.h"
#include "Engine/NativeLog.h"
#include "common/Concat.h"

namespace mosaro::displays {
namespace {

using namespace std::chrono_literals;
using platform::WorkspaceEvent;

constexpr Duration kOffRetry = 500ms;
constexpr Duration kOnRetry = 1000ms;
constexpr int kOffRetries = 3;
constexpr Duration kSettle = 300ms;
constexpr Duration kAfterReconfiguration = 50ms;
constexpr Duration kWakeGrace = 4000ms;
constexpr Duration kAskAfter = 1500ms;
constexpr Duration kAlertTimeout = 15000ms;

// The anchors for the log: the first eight characters of each, sorted, as ["AAAAAAAA", "BBBBBBBB"].
std::string anchorList(const std::set<std::string>& anchors) {
  std::string out = "[";
  for (const std::string& a : anchors) {
    if (out.size() > 1) out += ", ";
    out += text::concat("\"", std::string_view(a).substr(0, 8), "\"");
  }
  return out + "]";
}

// A callback that reaches the manager only while it exists.
template <class F>
auto whileAlive(const std::shared_ptr<bool>& alive, F f) {
  // Only the existence of the shared bool counts, not its value. The callback holds it weakly, so
  // a timer or observer that fires late finds nothing to lock and does nothing.
  return [alive = std::weak_ptr<bool>(alive), f = std::move(f)](auto&&... args) {
    if (alive.lock()) f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

DisplayManager::DisplayManager(platform::Platform& platform, std::unique_ptr<KeepAlert> alert)
    : platform_(platform), displays_(platform.displays()), alert_(std::move(alert)), domain_(DisplaySafety::defaultsSuite()) {}

DisplayManager::~DisplayManager() {
  *alive_ = false;
  evaluateWork_.cancel();
  askWork_.cancel();
  alertTimeout_.cancel();
  observers_.clear();
  if (alertShown_ && alert_) alert_->close();
}

// --- The shared keys

bool DisplayManager::flag() {
  // A missing value, or one of another type, reads as false: the display is not recorded as
  // switched off.
  const auto value = platform_.preferences().value(domain_, DisplaySafety::Key::disabled);
  const bool* on = value ? std::get_if<bool>(&*value) : nullptr;
  return on && *on;
}

void DisplayManager::setFlag(bool on) { store(DisplaySafety::Key::disabled, on); }

std::set<std::string> DisplayManager::anchors() {
  const auto value = platform_.preferences().value(domain_, DisplaySafety::Key::anchors);
  const auto* list = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr;
  return list ? std::set<std::string>(list->begin(), list->end()) : std::set<std::string>();
}

void DisplayManager::setAnchors(const std::set<std::string>& anchors) {
  store(DisplaySafety::Key::anchors, std::vector<std::string>(anchors.begin(), anchors.end()));
}

bool DisplayManager::confirmed() {
  const auto value = platform_.preferences().value(domain_, DisplaySafety::Key::confirmed);
  const bool* on = value ? std::get_if<bool>(&*value) : nullptr;
  return on && *on;
}

void DisplayManager::setConfirmed() { store(DisplaySafety::Key::confirmed, true); }

std::uint32_t DisplayManager::builtinId() {
  const auto value = platform_.preferences().value(domain_, DisplaySafety::Key::builtinId);
  const auto* number = value ? std::get_if<std::int64_t>(&*value) : nullptr;
  return DisplaySafety::displayIdFrom(number ? std::optional<std::int64_t>(*number) : std::nullopt);
}

void DisplayManager::store(const char* key, const platform::PreferenceValue& value) {
  // A failed write is logged and goes no further, so flag() and anchors() can go on returning what
  // was stored before.
  try {
    platform_.preferences().setValue(domain_, key, value);
  } catch (const std::exception& error) {
    host::debugLog(std::string("displays: could not store ") + key + ": " + error.what());
  }
}

// --- What is online

bool DisplayManager::noAnchorOnline() { return !DisplaySafety::anchoredMonitorOnline(displays_, anchors()); }

bool DisplayManager::builtinOnline() {
  const auto online = displays_.onlineDisplays();
  return std::any_of(online.begin(), online.end(), [](const auto& d) { return d.builtin; });
}

bool DisplayManager::externalOnline() {
  const auto online = displays_.onlineDisplays();
  return std::any_of(online.begin(), online.end(), [](const auto& d) { return !d.builtin; });
}

std::set<std::string> DisplayManager::chosenOnline() {
  std::set<std::string> out;
  for (const std::string& uuid : DisplaySafety::externalUUIDs(displays_)) {
    if (offFor_.contains(uuid)) out.insert(uuid);
  }
  return out;
}

// Without a wake seen yet there is no grace. 1500 ms after a wake, `left` becomes 2500 ms; at
// exactly 4000 ms the grace is over. `left` is written only when the result is true.
bool DisplayManager::inWakeGrace(Duration* left) const {
  if (!wokeAt_) return false;
  const auto since = std::chrono::duration_cast<Duration>(platform_.mainLoop().now() - *wokeAt_);
  if (since >= kWakeGrace) return false;
  if (left) *left = kWakeGrace - since;
  return true;
}

void DisplayManager::changed() {
  if (onChange) onChange();
}

void DisplayManager::logDescription() {
  if (!reasonLogged_) {
    // Said once: the displays' lines then show no modes, and the laptop screen stays as it is.
    reasonLogged_ = true;
    if (const std::string why = displays_.unswitchableReason(); !why.empty())
      host::debugLog("displays: no modes and no switching: " + why);
  }
  std::string description = DisplaySafety::describe(displays_);
  if (description == lastLogged_) return;
  lastLogged_ = std::move(description);
  host::debugLog(lastLogged_);
}

// --- Switching

bool DisplayManager::setBuiltin(bool enabled, const std::optional<std::set<std::string>>& anchors) {
  const std::string way = enabled ? "on" : "off";
  // The preferences change only after the switch has succeeded, so a failure leaves the flag and
  // the anchors describing the display as it still is.
  if (const auto error = DisplaySafety::setEnabled(displays_, builtinId(), enabled)) {
    lastError_ = *error;
    host::debugLog("laptop screen " + way + " failed: " + *error);
    if (!enabled) {
      // The first three failures each schedule another look 500 ms later; the fourth schedules
      // none. The count returns to 0 only when a display is added, not on success.
      if (offTries_ < kOffRetries) {
        ++offTries_;
        scheduleEvaluate(kOffRetry);
      }
    } else if (flag()) {
      // Switching on has no limit of tries: each failure with the flag still set schedules
      // evaluate() again after a second.
      scheduleEvaluate(kOnRetry);
    }
    changed();
    return false;
  }
  setFlag(!enabled);
  if (!enabled) {
    // Without a list from the caller, each external monitor online now becomes an anchor.
    setAnchors(anchors ? *anchors : DisplaySafety::externalUUIDs(displays_));
    host::debugLog("laptop screen off while one of these stays: " + anchorList(this->anchors()));
  } else {
    setAnchors({});
  }
  lastError_.reset();
  changed();
  return true;
}

void DisplayManager::scheduleEvaluate(Duration delay) {
  // At most one evaluation is pending. A new request replaces the old one whatever its delay: 50
  // ms after a reconfiguration overrides a 300 ms wait already running.
  evaluateWork_.cancel();
  if (quitting_) return;
  evaluateWork_ = platform_.mainLoop().after(delay, whileAlive(alive_, [this] { evaluate(); }));
}

void DisplayManager::evaluate() {
  if (asleep_ || quitting_) return;
  logDescription();
  // This comes before the policy check, so a display switched off by hand is also lit again when
  // its monitors go, even under Policy::none.
  if (flag() && noAnchorOnline()) {
    // Monitors may be missing for a moment after a wake. An evaluation 300 ms after waking
    // therefore does not light the display but looks again 3700 ms later, when the grace has run
    // out.
    if (Duration left{}; inWakeGrace(&left)) {
      scheduleEvaluate(left);
      return;
    }
    manualOverride_ = false;
    host::debugLog("laptop screen on: its monitor is gone");
    setBuiltin(true, std::nullopt);
  } else if (policy_ == Policy::builtinOffWithExternal && !manualOverride_ && !confirming_) {
    const std::set<std::string> chosen = chosenOnline();
    if (!chosen.empty() && builtinOnline()) {
      if (confirmed()) {
        // Only the chosen monitors become anchors, so another external monitor that stays
        // connected does not keep the display off.
        setBuiltin(false, chosen);
      } else {
        switchOffAndConfirm(chosen);
      }
    }
  }
  changed();
}

bool DisplayManager::switchOffAndConfirm(const std::optional<std::set<std::string>>& anchors) {
  // Set before switching because setBuiltin() calls onChange, whose listener then already sees the
  // question pending. A failure must reset it, or the retry that setBuiltin() scheduled would be
  // turned away by evaluate().
  confirming_ = true;
  if (!setBuiltin(false, anchors)) {
    confirming_ = false;
    return false;
  }
  askWork_.cancel();
  askWork_ = platform_.mainLoop().after(kAskAfter, whileAlive(alive_, [this] { askToKeep(); }));
  return true;
}

void DisplayManager::askToKeep() {
  if (alertShown_ || quitting_) return;
  // Lit again meanwhile (its monitor went, say): there is nothing left to keep.
  if (!flag()) {
    confirming_ = false;
    changed();
    return;
  }
  alertShown_ = true;
  // The time-out takes down this alert only; whatever else runs a modal loop is left alone.
  alertTimeout_ = platform_.mainLoop().after(kAlertTimeout, whileAlive(alive_, [this] {
    if (alertShown_) alert_->close();
  }));
  alert_->show(whileAlive(alive_, [this](KeepAlert::Answer answer) { answered(answer); }));
}

void DisplayManager::answered(KeepAlert::Answer answer) {
  alertTimeout_.cancel();
  alertShown_ = false;
  confirming_ = false;
  if (answer == KeepAlert::Answer::leaveItSo) {
    setConfirmed();
  } else {
    // The chosen monitor is usually still connected here. Without the override the next evaluate()
    // would switch the display off again and repeat the question.
    manualOverride_ = true;
    setBuiltin(true, std::nullopt);
  }
  changed();
}

// --- The library's commands

void DisplayManager::setPolicy(int raw) {
  const Policy policy = raw == 1 ? Policy::builtinOffWithExternal : Policy::none;
  if (policy == policy_) return;
  policy_ = policy;
  // evaluate() does not light the display while an anchor is online, so leaving the policy has to
  // switch it on here.
  if (policy == Policy::none && flag()) {
    setBuiltin(true, std::nullopt);
    return;
  }
  manualOverride_ = false;
  scheduleEvaluate(kSettle);
}

void DisplayManager::setOffFor(std::set<std::string> monitors) {
  if (monitors == offFor_) return;
  const std::set<std::string> old = std::exchange(offFor_, std::move(monitors));
  manualOverride_ = false;
  const std::set<std::string> stored = anchors();
  // The display is lit only if its anchors came from the old choice and none is in the new one.
  // With anchors {A}, going from {A, B} to {B} lights it. Anchors {A, C} from a switch by hand,
  // with C never chosen, leave it off. Both tests hold for an empty set, hence the separate check
  // below.
  const bool allWereChosen = std::all_of(stored.begin(), stored.end(), [&](const auto& a) { return old.contains(a); });
  const bool noneIsChosen = std::none_of(stored.begin(), stored.end(), [&](const auto& a) { return offFor_.contains(a); });
  if (flag() && !stored.empty() && allWereChosen && noneIsChosen) {
    host::debugLog("laptop screen on: its monitor is no longer chosen");
    setBuiltin(true, std::nullopt);
    return;
  }
  scheduleEvaluate(kSettle);
}

bool DisplayManager::toggleBuiltin() {
  if (flag()) {
    // Lighting by hand has to hold against evaluate() while a monitor is connected. With no
    // external monitor there is nothing to override, and the next one may switch the display off
    // again.
    manualOverride_ = externalOnline();
    return setBuiltin(true, std::nullopt);
  }
  if (externalOnline()) {
    manualOverride_ = false;
    if (confirmed()) return setBuiltin(false, std::nullopt);
    // A switch-off that fails says so; one already waiting for its answer stands.
    return confirming_ || switchOffAndConfirm(std::nullopt);
  }
  lastError_ = "noExternal";
  changed();
  return false;
}

host::DisplayStatus DisplayManager::status() {
  host::DisplayStatus s;
  s.available = DisplaySafety::available(displays_);
  s.builtinDisabled = flag();
  for (const auto& d : displays_.onlineDisplays()) (d.builtin ? s.builtinOnline : s.externalOnline) = true;
  s.policy = static_cast<int>(policy_);
  s.error = lastError_;
  const std::set<std::string> stored = anchors();
  s.anchors.assign(stored.begin(), stored.end());
  return s;
}

void DisplayManager::restoreBeforeQuit() {
  evaluateWork_.cancel();
  askWork_.cancel();
  // Set before the alert closes and the display is lit, so that a failure in setBuiltin() cannot
  // start another timer.
  quitting_ = true;
  // An open question ends as its time-out would: the display comes back on.
  if (alertShown_) alert_->close();
  if (flag()) {
    host::debugLog("laptop screen on: Mosaro quits");
    setBuiltin(true, std::nullopt);
  }
}

// --- The system's notices

void DisplayManager::start() {
  // Comes before any switch below, because setBuiltin() takes the display's id from the
  // preferences.
  rememberBuiltin();
  observers_.push_back(displays_.onReconfigured(
      whileAlive(alive_, [this](const platform::DisplayChange& change) { reconfigured(change); })));
  for (const auto& entry : {std::pair{WorkspaceEvent::willSleep, true}, std::pair{WorkspaceEvent::screensDidSleep, true},
                            std::pair{WorkspaceEvent::didWake, false}, std::pair{WorkspaceEvent::screensDidWake, false}}) {
    const bool asleep = entry.second;
    observers_.push_back(platform_.workspace().addObserver(
        entry.first, whileAlive(alive_, [this, asleep](const platform::WorkspaceNotification&) { sleepChanged(asleep); })));
  }
  // Started while the screens sleep (the watchdog brings the program back whenever it ended): their
  // sleep was told before anyone listened, and only their wake will be.
  if (DisplaySafety::anyDisplayAsleep(displays_)) sleepChanged(true);
  if (flag()) {
    const auto stored = platform_.preferences().value(domain_, DisplaySafety::Key::anchors);
    if (!stored || !std::holds_alternative<std::vector<std::string>>(*stored)) {
      // A flag without a readable list of anchors would count as having no monitor online and
      // light the display at once. The monitors connected now are adopted instead; a stored empty
      // list is left alone.
      setAnchors(DisplaySafety::externalUUIDs(displays_));
    }
  }
  logDescription();
  if (flag() && noAnchorOnline()) {
    host::debugLog("laptop screen on: left off by a previous run, its monitor is gone");
    setBuiltin(true, std::nullopt);
  }
}

void DisplayManager::sleepChanged(bool asleep) {
  // The system and its screens report sleep and wake separately. Only the first of each pair acts,
  // so the second wake notice does not restart the grace.
  if (asleep == asleep_) return;
  asleep_ = asleep;
  if (asleep) {
    evaluateWork_.cancel();
    host::debugLog("displays: asleep, the laptop screen stays as it is");
  } else {
    wokeAt_ = platform_.mainLoop().now();
    host::debugLog("displays: awake");
    scheduleEvaluate(kSettle);
  }
}

void DisplayManager::reconfigured(const platform::DisplayChange& change) {
  if (asleep_ || quitting_) return;
  // Outside the grace a lost monitor lights the display at once, without waiting for the timer.
  // Within it, the decision is left to evaluate().
  if (flag() && noAnchorOnline() && !inWakeGrace()) {
    manualOverride_ = false;
    host::debugLog("laptop screen on: its monitor is gone");
    setBuiltin(true, std::nullopt);
    return;
  }
  // An override by hand lasts only until the last external monitor goes; the next one connected
  // may switch the display off again.
  if (change.removed && !externalOnline()) manualOverride_ = false;
  rememberBuiltin();
  if (change.added) offTries_ = 0;
  scheduleEvaluate(kAfterReconfiguration);
}

void DisplayManager::rememberBuiltin() {
  // With no built-in display online the stored id stays as it is, and setBuiltin() needs it to
  // light a dark display again.
  for (const auto& d : displays_.onlineDisplays()) {
    if (!d.builtin) continue;
    if (builtinId() != d.id) store(DisplaySafety::Key::builtinId, static_cast<std::int64_t>(d.id));
    return;
  }
}

}  // namespace mosaro::displays
