/*
 * Keeps windows where the program placed them when the system's own tiling moves them. record and
 * settle fill `placed`; windowChanged then starts a delayed guardPlacement, which compares the
 * window with its entry and writes the target back if the move looks like the system's. check and
 * clearIfStale press the application's own untile command where it is enabled, then write the
 * target again. start supplies the time of the last user input, by which the guard tells the
 * user's moves from the system's. Delayed work holds a weak pointer to `alive_` and does nothing
 * once this object is gone.
 */
#include "Engine/SystemTiling.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Engine/AXAttribute.h"
#include "Engine/MenuReading.h"
#include "Engine/LogText.h"
#include "Engine/NativeLog.h"
#include "Engine/SystemOptions.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using platform::Rect;

constexpr Duration kGuardDelay = 300ms;
constexpr Duration kCheckDelay = 300ms;
constexpr Duration kUntileDelay = 150ms;
// Input more recent than this makes a window found in a tile position count as moved by the user.
constexpr Duration kUserHand = 1s;
constexpr Duration kRestoreWindow = 3s;
constexpr const char* kUntile = "_zoomUntile:";
constexpr double kNear = 4;

// Whether a window went to its target's place along one axis: it starts where the target starts or,
// narrower, stands centred in it.
bool placedAlong(double start, double length, double targetStart, double targetLength) {
  // Only the start is compared, so a window that cannot shrink to its target still passes. For a
  // target from 0 to 1000, a window 600 long passes at 0 and, centred, at 200 (centre 500), but
  // not at 100 (centre 400).
  if (std::abs(start - targetStart) <= kNear) return true;
  return length < targetLength - kNear && std::abs(start + length / 2 - (targetStart + targetLength / 2)) <= kNear;
}

bool tookItsPlace(const Rect& target, const Rect& actual) {
  const Rect t = target.standardized();
  const Rect a = actual.standardized();
  return placedAlong(a.minX(), a.width(), t.minX(), t.width()) &&
         placedAlong(a.minY(), a.height(), t.minY(), t.height());
}

}  // namespace

SystemTiling::SystemTiling(platform::Platform& platform, AXWindows& windows)
    : platform_(platform), windows_(windows) {}

SystemTiling::~SystemTiling() {
  *alive_ = false;
  // Only the guard timers are stored and can be cancelled. The timers of check and clearIfStale
  // are not, and rely on their weak pointer.
  for (auto& [key, timer] : pendingChecks) timer.cancel();
}

// The colon closes the process number, so a search for "12:" does not find the windows of process
// 123. missed reads both numbers back out of this text.
std::string SystemTiling::key(std::int32_t pid, std::uint32_t wid) {
  return std::to_string(pid) + ":" + std::to_string(wid);
}

bool SystemTiling::close(const Rect& a, const Rect& b) {
  const Rect r = a.standardized();
  const Rect s = b.standardized();
  return std::abs(r.minX() - s.minX()) <= 4 && std::abs(r.minY() - s.minY()) <= 4 &&
         std::abs(r.width() - s.width()) <= 4 && std::abs(r.height() - s.height()) <= 4;
}

// 0 stands for no frontmost application.
std::int32_t SystemTiling::frontmostPid() {
  const auto front = platform_.workspace().frontmostApplication();
  return front ? front->processIdentifier : 0;
}

void SystemTiling::record(std::int32_t pid, std::uint32_t wid, const Rect& target, const Rect& actual,
                          const Rect& before) {
  auto [it, added] = placed.try_emplace(key(pid, wid));
  // `original` is set only by the first record of a window, so it stays the frame from before the
  // program first placed it, however often it is placed again.
  if (added) it->second.original = before;
  it->second.target = target;
  it->second.actual = actual;
}

void SystemTiling::settle(const std::vector<std::pair<std::int32_t, std::uint32_t>>& list) {
  for (const auto& [pid, wid] : list) {
    if (placed.contains(key(pid, wid))) continue;
    const auto element = windows_.window(pid, wid);
    if (!element) continue;
    const auto frame = windows_.frame(*element);
    if (!frame) continue;
    // A window not yet known is recorded as standing where it should. Its original equals its
    // actual frame, so guardPlacement can only recognise a system move of it by the tile
    // positions.
    placed[key(pid, wid)] = Placement{*frame, *frame, *frame, {}};
  }
  const std::int32_t front = frontmostPid();
  if (front != 0 && std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.first == front; })) {
    check(front);
  }
}

void SystemTiling::windowChanged(std::int32_t pid, std::uint32_t wid) {
  const std::string k = key(pid, wid);
  if (!placed.contains(k)) return;
  // Each change restarts the delay, so a window that reports many changes in a row is looked at
  // once, 300 ms after the last.
  if (auto pending = pendingChecks.find(k); pending != pendingChecks.end()) pending->second.cancel();
  pendingChecks[k] = platform_.mainLoop().after(kGuardDelay, [this, alive = std::weak_ptr<bool>(alive_), pid, wid] {
    if (alive.lock()) guardPlacement(pid, wid);
  });
}

void SystemTiling::guardPlacement(std::int32_t pid, std::uint32_t wid) {
  const std::string k = key(pid, wid);
  // This timer has fired, so its entry goes first; otherwise windowChanged would later find and
  // cancel a finished timer.
  pendingChecks.erase(k);
  auto it = placed.find(k);
  if (it == placed.end()) return;
  const auto element = windows_.window(pid, wid);
  if (!element) return;
  const auto frame = windows_.frame(*element);
  if (!frame) return;
  if (close(*frame, it->second.actual)) return;
  // A window that never went to its place is held by the window manager (a tiling one keeps it in a tile
  // of its own): asking for that place again only starts a fight the manager wins.
  if (!tookItsPlace(it->second.target, it->second.actual)) return;
  // Where this program just wrote it: its own move, whose answer may still be on its way.
  if (windows_.placedByProgram(pid, wid)) return;
  // With a button held the user may be dragging the window, so it is left alone until another
  // change starts a new check.
  if (platform_.input().pressedMouseButtons() != 0) return;

  const MonoTime now = platform_.mainLoop().now();
  const bool handsOff = !lastUserInput || now - *lastUserInput > kUserHand;
  // A return to the original frame counts as the system's move even right after user input. A tile
  // position counts only with no input during the last second, since the user can tile a window
  // too.
  bool systemMove = close(*frame, it->second.original);
  if (!systemMove && handsOff) {
    const std::vector<Rect> tiles = systemTileFrames();
    systemMove = std::any_of(tiles.begin(), tiles.end(), [&](const Rect& tile) { return close(*frame, tile); });
  }
  if (!systemMove) return;

  std::vector<MonoTime>& restores = it->second.restores;
  std::erase_if(restores, [&](MonoTime t) { return now - t >= kRestoreWindow; });
  // Two restores within three seconds are the limit. After restores at 0 s and 1 s, a move at 2 s
  // ends the guarding, while one at 3.5 s is put back, as the first restore has expired by then.
  if (restores.size() >= 2) {
    // This erases the entry that `it` and `restores` refer to, so neither may be used afterwards.
    forget(k);
    debugLog("gave up guarding window " + k);
    return;
  }
  restores.push_back(now);
  const Rect target = it->second.target;
  debugLog("the window manager moved window " + k + " to " + rectText(*frame) + "; putting it back");
  windows_.setFrame(pid, wid, target);
  if (frontmostPid() == pid) check(pid);
}

void SystemTiling::check(std::int32_t pid) {
  platform_.mainLoop().after(kCheckDelay, [this, alive = std::weak_ptr<bool>(alive_), pid] {
    // The user may have changed applications or windows during the delay, so both the frontmost
    // process and its main window are read now and not taken from the time of the call.
    if (!alive.lock() || frontmostPid() != pid) return;
    const auto wid = windows_.mainWindowId(pid);
    if (wid && placed.contains(key(pid, *wid))) clearIfStale(pid, *wid);
  });
}

void SystemTiling::clearIfStale(std::int32_t pid, std::uint32_t wid) {
  platform::Accessibility& ax = platform_.accessibility();
  const auto item = Inspector::menuItem(ax, pid, kUntile);
  if (!item) return;
  // An attribute that cannot be read counts as not enabled, and nothing is pressed.
  if (attribute<bool>(ax, *item, "AXEnabled") != true) return;
  const std::string k = key(pid, wid);
  auto it = placed.find(k);
  if (it == placed.end()) return;
  const auto element = windows_.window(pid, wid);
  if (!element) return;
  const auto frame = windows_.frame(*element);
  // A window that has left its recorded place is not touched here; that case belongs to
  // guardPlacement.
  if (!frame || !close(*frame, it->second.actual)) return;
  ax.performAction(*item, "AXPress");
  debugLog("cleared macOS tiling on window " + k);
  // Untiling can change the window's frame, so the target is written again after a short delay. It
  // is copied because the entry may be forgotten by then.
  const Rect target = it->second.target;
  platform_.mainLoop().after(kUntileDelay, [this, alive = std::weak_ptr<bool>(alive_), pid, wid, target] {
    if (alive.lock()) windows_.setFrame(pid, wid, target);
  });
}

void SystemTiling::start() {
  // A second call keeps the monitor already running.
  if (inputMonitor) return;
  using platform::InputEventType;
  const std::uint64_t mask = platform::eventMask(InputEventType::leftMouseDown) |
                             platform::eventMask(InputEventType::rightMouseDown) |
                             platform::eventMask(InputEventType::keyDown) |
                             platform::eventMask(InputEventType::otherMouseDown);
  inputMonitor = platform_.input().addGlobalMonitor(mask, [this, alive = std::weak_ptr<bool>(alive_)](
                                                              const platform::InputEvent&) {
    if (alive.lock()) lastUserInput = platform_.mainLoop().now();
  });
}

void SystemTiling::windowsChanged(std::int32_t pid) {
  const std::string prefix = std::to_string(pid) + ":";
  // The keys are in text order, so the windows of one process stand together and start here. A
  // process without recorded windows costs no accessibility request.
  const auto first = placed.lower_bound(prefix);
  if (first == placed.end() || !first->first.starts_with(prefix)) return;
  platform::Accessibility& ax = platform_.accessibility();
  platform::AXValue value;
  // When the window list cannot be read, nothing is forgotten; taking a failure for an empty list
  // would drop each placement of the process.
  if (ax.copyAttributeValue(applicationElement(ax, pid), "AXWindows", value) != platform::AXError::success) return;
  const auto* elements = std::get_if<std::vector<platform::AXElement>>(&value);
  if (!elements) return;
  std::set<std::string> present;
  for (const platform::AXElement& element : *elements) {
    if (const auto wid = windowNumberOf(ax, element)) present.insert(key(pid, *wid));
  }
  // The keys are collected first because forget erases from the map this loop walks through.
  std::vector<std::string> gone;
  for (auto it = first; it != placed.end() && it->first.starts_with(prefix); ++it) {
    if (!present.contains(it->first)) gone.push_back(it->first);
  }
  for (const std::string& k : gone) forget(k);
}

void SystemTiling::forgetApplication(std::int32_t pid) {
  const std::string prefix = std::to_string(pid) + ":";
  std::vector<std::string> gone;
  for (const auto& [k, placement] : placed) {
    if (k.starts_with(prefix)) gone.push_back(k);
  }
  for (const auto& [k, timer] : pendingChecks) {
    if (k.starts_with(prefix)) gone.push_back(k);
  }
  // A key found in both maps is listed twice; the second forget finds nothing to remove.
  for (const std::string& k : gone) forget(k);
}

std::vector<std::tuple<std::int32_t, std::uint32_t, Rect>> SystemTiling::missed() const {
  std::vector<std::tuple<std::int32_t, std::uint32_t, Rect>> out;
  for (const auto& [k, placement] : placed) {
    // Reports windows that ended up more than 4 points off their target in position or size, such
    // as one that stayed 900 wide for a target 800 wide.
    if (close(placement.target, placement.actual)) continue;
    const std::size_t colon = k.find(':');
    const auto pid = static_cast<std::int32_t>(std::stol(k.substr(0, colon)));
    const auto wid = static_cast<std::uint32_t>(std::stoul(k.substr(colon + 1)));
    out.emplace_back(pid, wid, placement.target);
  }
  return out;
}

// `k` must not refer to a key inside `placed`: the erase would destroy it before the second
// lookup. The callers here pass strings of their own.
void SystemTiling::forget(const std::string& k) {
  placed.erase(k);
  if (auto pending = pendingChecks.find(k); pending != pendingChecks.end()) {
    pending->second.cancel();
    pendingChecks.erase(pending);
  }
}

std::vector<Rect> SystemTiling::systemTileFrames() {
  const auto margins = platform_.preferences().value(SystemOptions::windowManager, SystemOptions::tiledWindowMargins);
  const bool* marginsOn = margins ? std::get_if<bool>(&*margins) : nullptr;
  // Only a margin switch that is present and false removes the margins; absent or not a Boolean,
  // it means 8 points.
  const double m = marginsOn && !*marginsOn ? 0 : 8;
  const std::vector<platform::Screen> screens = platform_.screens().screens();
  const double h0 = platform::mainScreenHeight(screens);
  std::vector<Rect> frames;
  for (const platform::Screen& screen : screens) {
    const Rect v = platform::toTopLeft(screen.visibleFrame, h0);
    // Each screen gives nine frames: the whole area, four halves and four quarters, with the
    // margin around and between them. A visible area 1440 wide from x 0 gives a width of 1424 from
    // x 8, halves of (1424 - 8) / 2 = 708, and a right half from 724 to 1432.
    const Rect a = Rect::make(v.minX() + m, v.minY() + m, v.width() - 2 * m, v.height() - 2 * m);
    const double hw = (a.size.width - m) / 2;
    const double hh = (a.size.height - m) / 2;
    const double x = a.origin.x;
    const double y = a.origin.y;
    frames.push_back(a);
    frames.push_back(Rect::make(x, y, hw, a.size.height));
    frames.push_back(Rect::make(x + hw + m, y, hw, a.size.height));
    frames.push_back(Rect::make(x, y, a.size.width, hh));
    frames.push_back(Rect::make(x, y + hh + m, a.size.width, hh));
    frames.push_back(Rect::make(x, y, hw, hh));
    frames.push_back(Rect::make(x, y + hh + m, hw, hh));
    frames.push_back(Rect::make(x + hw + m, y, hw, hh));
    frames.push_back(Rect::make(x + hw + m, y + hh + m, hw, hh));
  }
  return frames;
}

}  // namespace mosaro::host
