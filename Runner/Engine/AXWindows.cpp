/*
 * Lists the standard windows of applications over the accessibility interface and reports their
 * changes through callbacks. list() starts observing the applications it visits, except this
 * program itself. Their notifications arrive in handle(), which passes moves on at once and
 * gathers creations, closings and focus changes into one delayed onChange per application. The
 * maps of observers, timers, known window numbers, last listings and unresponsive applications are
 * guarded by mutex_, which is released before an application is asked or a callback runs. An
 * application that does not answer is left alone for a while and shown from its last listing.
 */
#include "Engine/AXWindows.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Engine/AXAttribute.h"
#include "Engine/NativeLog.h"

namespace mosaro::host {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::Rect;

constexpr Duration kLeftAlone = std::chrono::seconds(10);
// An application launched less than this ago may fail to answer without being left alone; list()
// then shows no windows for it and asks again the next time.
constexpr auto kYoung = std::chrono::seconds(10);
constexpr Duration kChangeDebounce = std::chrono::milliseconds(250);

std::string appLabel(const platform::RunningApplication& app, std::int32_t pid) {
  if (app.bundleIdentifier) return platformText(*app.bundleIdentifier);
  return "pid " + std::to_string(pid);
}

}  // namespace

// The texts must already be valid UTF-8, as describeAt() makes them with platformText() and
// attribute(): nlohmann's dump() throws on invalid UTF-8 by default.
JsonValue WindowRecord::toJson() const {
  JsonValue object = JsonValue::object();
  object["pid"] = pid;
  object["wid"] = wid;
  object["bundle"] = bundle;
  object["app"] = app;
  object["title"] = title;
  object["frame"] = rectJSON(frame);
  object["minimized"] = minimized;
  object["fullscreen"] = fullscreen;
  object["focused"] = focused;
  return object;
}

AXWindows::AXWindows(platform::Platform& platform) : platform_(platform), ax_(platform.accessibility()) {}

AXWindows::~AXWindows() {
  *alive_ = false;
  std::map<std::int32_t, std::shared_ptr<platform::AXObserver>> observers;
  std::map<std::int32_t, Timer> work;
  {
    // The maps are emptied under the lock, but the timers are cancelled and the observers removed
    // after it is released. The observers hold a plain pointer to this object, so they have to
    // leave the run loop before it goes.
    std::lock_guard lock(mutex_);
    observers.swap(observers_);
    work.swap(changeWork_);
  }
  for (auto& [pid, timer] : work) timer.cancel();
  for (auto& [pid, observer] : observers) observer->removeFromMainRunLoop();
}

// --- Listing

std::vector<WindowRecord> AXWindows::list(const std::vector<AppPair>& apps, std::int32_t frontPid) {
  const std::set<std::uint32_t> onScreen = onScreenWindows();
  {
    std::lock_guard lock(mutex_);
    // Forgets the kept listings of applications that are no longer asked for, so the map does not
    // grow with each application that ever ran.
    std::erase_if(lastListed_, [&](const auto& entry) {
      return std::none_of(apps.begin(), apps.end(), [&](const AppPair& app) { return app.first == entry.first; });
    });
  }
  std::vector<WindowRecord> result;
  if (apps.empty()) return result;

  // Windows kept from an earlier listing; a window of an application no longer in front is not focused.
  const auto reuse = [&](std::int32_t pid, std::vector<WindowRecord> windows) {
    for (WindowRecord& w : windows) {
      if (pid != frontPid) w.focused = false;
      result.push_back(std::move(w));
    }
  };

  const std::int32_t own = platform_.system().processId();
  for (const auto& [pid, app] : apps) {
    if (pid == own) continue;
    observe(pid);
    // Taken anew for each application, because the ones before it may have used up noticeable
    // time.
    const MonoTime now = platform_.mainLoop().now();
    {
      std::unique_lock lock(mutex_);
      auto until = unresponsive_.find(pid);
      if (until != unresponsive_.end() && until->second > now) {
        auto last = lastListed_.find(pid);
        // Copied while the lock is held, since another listing may replace the entry once it is
        // released.
        std::vector<WindowRecord> previous = last == lastListed_.end() ? std::vector<WindowRecord>{} : last->second;
        lock.unlock();
        reuse(pid, std::move(previous));
        continue;
      }
    }

    const AXElement appElement = applicationElement(ax_, pid);
    const bool young = app.launchDate && platform_.mainLoop().wallNow() - *app.launchDate < kYoung;
    platform::AXValue value;
    const AXError error = ax_.copyAttributeValue(appElement, "AXWindows", value);
    // Only this error brings back the earlier listing. After any other error the application
    // counts as having no windows, and that empty result replaces what was kept for it.
    if (error == AXError::cannotComplete && !young) {
      std::vector<WindowRecord> previous;
      {
        std::lock_guard lock(mutex_);
        // The pause counts from before the call that failed. Until it ends, list(),
        // focusedWindow() and the frame writers skip the application instead of waiting for it
        // again.
        unresponsive_[pid] = now + kLeftAlone;
        if (auto last = lastListed_.find(pid); last != lastListed_.end()) previous = last->second;
      }
      debugLog(appLabel(app, pid) + " does not answer: left alone for 10 s");
      reuse(pid, std::move(previous));
      continue;
    }

    const std::optional<AXElement> focused = attribute<AXElement>(ax_, appElement, "AXFocusedWindow");
    std::vector<AXElement> elements;
    if (error == AXError::success) {
      if (auto* list = std::get_if<std::vector<AXElement>>(&value)) elements = std::move(*list);
    }
    // The standard windows' frames are read together: one by one, a thousand windows held the thread that
    // lists them for hundreds of milliseconds.
    std::vector<AXElement> standard;
    // Runs parallel to `standard`: the same index gives a window, its number and, after
    // readFrames(), its frame.
    std::vector<std::uint32_t> wids;
    for (const AXElement& element : elements) {
      if (const auto wid = standardWindowNumber(element)) {
        standard.push_back(element);
        wids.push_back(*wid);
      }
    }
    const std::vector<std::optional<Rect>> rects = readFrames(standard);
    std::vector<WindowRecord> kept;
    for (std::size_t i = 0; i < standard.size(); ++i) {
      if (!rects[i]) continue;
      WindowRecord record = describeAt(standard[i], wids[i], *rects[i], pid, app, focused, frontPid);
      // A window that is neither on screen nor minimized is left out, even though its application
      // lists it.
      if (onScreen.contains(record.wid) || record.minimized) kept.push_back(std::move(record));
    }
    {
      std::lock_guard lock(mutex_);
      lastListed_[pid] = kept;
    }
    for (WindowRecord& w : kept) result.push_back(std::move(w));
  }
  return result;
}

// The subrole is checked first, so dialogs, panels and other special windows are dropped without
// their number being read.
std::optional<std::uint32_t> AXWindows::standardWindowNumber(const AXElement& window) {
  const auto subrole = attribute<std::string>(ax_, window, "AXSubrole");
  if (!subrole || *subrole != "AXStandardWindow") return std::nullopt;
  return windowNumberOf(ax_, window);
}

// The path for one window: it reads the frame by itself, where list() reads many together and goes
// straight to describeAt().
std::optional<WindowRecord> AXWindows::describe(const AXElement& window, std::int32_t pid,
                                                const platform::RunningApplication& app,
                                                const std::optional<AXElement>& focused, std::int32_t frontPid) {
  const auto wid = standardWindowNumber(window);
  if (!wid) return std::nullopt;
  const auto rect = frame(window);
  if (!rect) return std::nullopt;
  return describeAt(window, *wid, *rect, pid, app, focused, frontPid);
}

WindowRecord AXWindows::describeAt(const AXElement& window, std::uint32_t wid, const Rect& rect, std::int32_t pid,
                                   const platform::RunningApplication& app, const std::optional<AXElement>& focused,
                                   std::int32_t frontPid) {
  WindowRecord record;
  record.pid = pid;
  record.wid = wid;
  record.bundle = app.bundleIdentifier ? platformText(*app.bundleIdentifier) : std::string();
  record.app = app.localizedName ? platformText(*app.localizedName) : std::string();
  record.title = attribute<std::string>(ax_, window, "AXTitle").value_or("");
  record.frame = rect;
  record.minimized = attribute<bool>(ax_, window, "AXMinimized").value_or(false);
  record.fullscreen = attribute<bool>(ax_, window, "AXFullScreen").value_or(false);
  // Each application has a focused window of its own; only that of the application in front
  // counts.
  record.focused = focused && pid == frontPid && window == *focused;
  return record;
}

// --- Observing

void AXWindows::observe(std::int32_t pid) {
  // This program's toasts, previews and panels are no application's windows: a move the window manager
  // makes of one must not pass for a drag, a hand resize or a change to arrange.
  if (pid == platform_.system().processId()) return;
  {
    std::lock_guard lock(mutex_);
    if (observers_.contains(pid)) return;
  }
  AXError error = AXError::success;
  // Created and filled without the lock, because these calls go to the other application. Two
  // threads may therefore get this far for the same pid; the insertion below decides which
  // observer stays.
  std::shared_ptr<platform::AXObserver> observer = ax_.createObserver(pid, &AXWindows::axCallback, error);
  if (!observer) return;
  const AXElement appElement = applicationElement(ax_, pid);
  for (const char* name : appNotifications) observer->addNotification(appElement, name, this);
  // Closing is reported per window, so each window already open is registered here; handle() adds
  // those created later.
  for (const AXElement& window : windowElements(ax_, appElement)) {
    observer->addNotification(window, "AXUIElementDestroyed", this);
  }
  {
    std::lock_guard lock(mutex_);
    // Another thread may have observed the application meanwhile; keep its observer.
    if (!observers_.emplace(pid, observer).second) return;
  }
  // Only the observer that was kept joins the run loop. One that lost to another thread is dropped
  // without having delivered anything.
  observer->addToMainRunLoop();
}

void AXWindows::unobserve(std::int32_t pid) {
  std::shared_ptr<platform::AXObserver> observer;
  Timer work;
  {
    std::lock_guard lock(mutex_);
    auto it = observers_.find(pid);
    // Without an observer nothing else is touched: a pending change report and the known windows
    // stay as they are.
    if (it == observers_.end()) return;
    observer = std::move(it->second);
    observers_.erase(it);
    if (auto pending = changeWork_.find(pid); pending != changeWork_.end()) {
      work = pending->second;
      changeWork_.erase(pending);
    }
    knownWindows_.erase(pid);
  }
  // Cancelled after the lock is released, so a change still waiting is not reported for an
  // application no longer observed.
  work.cancel();
  observer->removeFromMainRunLoop();
}

void AXWindows::axCallback(platform::AXObserver&, const AXElement& element, const std::string& notification,
                           void* refcon) {
  // refcon is the `this` that observe() and handle() passed when they registered the notification.
  if (!refcon) return;
  static_cast<AXWindows*>(refcon)->handle(element, notification);
}

void AXWindows::handle(const AXElement& element, const std::string& name) {
  std::int32_t pid = 0;
  if (ax_.pid(element, pid) != AXError::success) return;

  if (name == "AXWindowMoved" || name == "AXWindowResized") {
    const auto wid = windowNumberOf(ax_, element);
    if (!wid) return;
    // Moves and resizes are passed on at once and never start the delayed change report, since the
    // set of windows stays the same.
    if (onMoved) onMoved(pid, *wid);
    if (onMotion) onMotion(pid, *wid, name == "AXWindowResized");
    return;
  }
  if (name == "AXFocusedWindowChanged") {
    if (onFocusChange) onFocusChange(pid);
    std::set<std::uint32_t> windows = countWindows(pid);
    std::lock_guard lock(mutex_);
    auto known = knownWindows_.find(pid);
    // A focus change alone is no change of windows: with {11, 12} known, finding {11, 12} ends
    // here, while {11, 12, 13} is stored and scheduled. With no set known yet, the first focus
    // change is scheduled too.
    if (known != knownWindows_.end() && known->second == windows) return;
    knownWindows_[pid] = std::move(windows);
  }
  if (name == "AXWindowCreated" || name == "AXUIElementDestroyed") {
    // The focus a window manager gives a new window a moment later compares with this set: it must not
    // start the wait over.
    std::set<std::uint32_t> windows = countWindows(pid);
    std::lock_guard lock(mutex_);
    knownWindows_[pid] = std::move(windows);
  }
  if (name == "AXWindowCreated") {
    std::shared_ptr<platform::AXObserver> observer;
    {
      std::lock_guard lock(mutex_);
      if (auto it = observers_.find(pid); it != observers_.end()) observer = it->second;
    }
    // observe() registered only the windows open at that time, so without this the closing of a
    // newer window would go unnoticed.
    if (observer) observer->addNotification(element, "AXUIElementDestroyed", this);
  }
  scheduleChange(pid);
}

// Counts windows of every subrole, unlike list(), so the opening of a dialog changes the set as
// well. It waits on the application, so call it without holding mutex_.
std::set<std::uint32_t> AXWindows::countWindows(std::int32_t pid) {
  std::set<std::uint32_t> numbers;
  const AXElement appElement = applicationElement(ax_, pid);
  for (const AXElement& window : windowElements(ax_, appElement)) {
    if (auto wid = windowNumberOf(ax_, window)) numbers.insert(*wid);
  }
  return numbers;
}

// Each call starts the wait over, so a burst of notifications ends in one report: events at 0, 100
// and 200 ms lead to changed() at about 450 ms.
void AXWindows::scheduleChange(std::int32_t pid) {
  Timer previous;
  {
    std::lock_guard lock(mutex_);
    if (auto it = changeWork_.find(pid); it != changeWork_.end()) previous = it->second;
  }
  previous.cancel();
  // The weak pointer expires with this object, so a timer that fires later does nothing.
  Timer timer = platform_.mainLoop().after(kChangeDebounce, [this, alive = std::weak_ptr<bool>(alive_), pid] {
    if (alive.lock()) changed(pid);
  });
  std::lock_guard lock(mutex_);
  changeWork_[pid] = timer;
}

void AXWindows::changed(std::int32_t pid) {
  {
    std::lock_guard lock(mutex_);
    // The timer has fired, so its entry goes first; a notification that comes while the windows
    // are counted can then schedule a new report.
    changeWork_.erase(pid);
  }
  std::set<std::uint32_t> windows = countWindows(pid);
  {
    std::lock_guard lock(mutex_);
    // Stored before onChange runs, so a focus change that follows is compared with the windows
    // just reported.
    knownWindows_[pid] = std::move(windows);
  }
  if (onChange) onChange(pid);
}

bool AXWindows::isUnresponsive(std::int32_t pid) const {
  const MonoTime now = platform_.mainLoop().now();
  std::lock_guard lock(mutex_);
  auto it = unresponsive_.find(pid);
  // Entries are not removed when their time is up; one that lies in the past simply no longer
  // counts.
  return it != unresponsive_.end() && it->second > now;
}

// --- Single windows

std::optional<WindowRecord> AXWindows::focusedWindow(std::int32_t pid) {
  if (pid <= 0 || isUnresponsive(pid)) return std::nullopt;
  const auto app = platform_.workspace().runningApplication(pid);
  if (!app) return std::nullopt;
  const AXElement appElement = applicationElement(ax_, pid);
  auto window = attribute<AXElement>(ax_, appElement, "AXFocusedWindow");
  // Some applications name no focused window, so their main window stands in for it.
  if (!window) window = attribute<AXElement>(ax_, appElement, "AXMainWindow");
  if (!window) return std::nullopt;
  // The window is passed as the focused one and its application as the one in front, so the record
  // is marked focused even if another application is in front. A window that is not a standard one
  // gives nothing.
  return describe(*window, pid, *app, window, pid);
}

std::optional<Rect> AXWindows::frame(const AXElement& element) {
  // Position and size are two separate reads, and a frame needs both.
  const auto position = attribute<platform::Point>(ax_, element, "AXPosition");
  if (!position) return std::nullopt;
  const auto size = attribute<platform::Size>(ax_, element, "AXSize");
  if (!size) return std::nullopt;
  return Rect{*position, *size};
}

std::vector<std::optional<Rect>> AXWindows::readFrames(const std::vector<AXElement>& windows) {
  std::vector<std::optional<Rect>> out = ax_.copyFrames(windows);
  // Pads a shorter answer with empty entries, so callers can index the result by their own list.
  out.resize(windows.size());
  // As frame() takes them: a position or size that is no finite number is no frame.
  for (auto& rect : out) {
    if (rect && !(std::isfinite(rect->origin.x) && std::isfinite(rect->origin.y) && std::isfinite(rect->size.width) &&
                  std::isfinite(rect->size.height)))
      rect.reset();
  }
  return out;
}

std::vector<std::optional<Rect>> AXWindows::frames(const std::vector<std::pair<std::int32_t, std::uint32_t>>& windows) {
  std::map<std::int32_t, AXElement> apps;
  std::vector<std::optional<AXElement>> elements;
  std::vector<AXElement> found;
  for (const auto& [pid, wid] : windows) {
    auto app = apps.find(pid);
    if (app == apps.end()) app = apps.emplace(pid, applicationElement(ax_, pid)).first;
    // A window that cannot be found keeps its place in `elements` as an empty entry but does not
    // enter `found`.
    const std::optional<AXElement> element = wid == 0 ? std::nullopt : ax_.windowWithNumber(app->second, wid);
    if (element) found.push_back(*element);
    elements.push_back(element);
  }
  // Waits for writes still under way, so that the frames read next are the ones the windows
  // settled on.
  if (!found.empty()) ax_.finishWrites(found);
  const std::vector<std::optional<Rect>> read = readFrames(found);
  std::vector<std::optional<Rect>> out;
  out.reserve(windows.size());
  std::size_t next = 0;
  // Puts the frames back in the order of the request. If the second of three windows is missing,
  // `read` holds two frames, and the result is the first, nothing, then the second.
  for (const auto& element : elements) out.push_back(element ? read[next++] : std::nullopt);
  return out;
}

std::optional<AXElement> AXWindows::window(std::int32_t pid, std::uint32_t wid) {
  if (wid == 0) return std::nullopt;
  return ax_.windowWithNumber(applicationElement(ax_, pid), wid);
}

// Asks in the opposite order to focusedWindow(): the main window first, the focused one as a
// substitute. The window may have any subrole.
std::optional<std::uint32_t> AXWindows::mainWindowId(std::int32_t pid) {
  const AXElement appElement = applicationElement(ax_, pid);
  auto window = attribute<AXElement>(ax_, appElement, "AXMainWindow");
  if (!window) window = attribute<AXElement>(ax_, appElement, "AXFocusedWindow");
  if (!window) return std::nullopt;
  return windowNumberOf(ax_, *window);
}

bool AXWindows::raise(std::int32_t pid, std::uint32_t wid) {
  const auto element = window(pid, wid);
  return element && ax_.performAction(*element, "AXRaise") == AXError::success;
}

// Takes and returns rectangles measured from the top left, while the screens' frames are measured
// from the bottom left.
std::optional<Rect> AXWindows::visibleArea(const Rect& around) {
  const std::vector<platform::Screen> screens = platform_.screens().screens();
  if (screens.empty()) return std::nullopt;
  const double height = platform::mainScreenHeight(screens);
  // Flips the vertical axis: with a main screen 900 high, a window centred 300 below the top has
  // its centre at 600 from the bottom.
  const platform::Point centre{around.midX(), height - around.midY()};
  // The first screen serves when the centre lies on none, as with a window dragged mostly off the
  // edge.
  const platform::Screen* screen = &screens.front();
  for (const platform::Screen& candidate : screens) {
    if (candidate.frame.contains(centre)) {
      screen = &candidate;
      break;
    }
  }
  return platform::toTopLeft(screen->visibleFrame, height);
}

std::set<std::uint32_t> AXWindows::onScreenWindows() {
  std::set<std::uint32_t> numbers;
  const auto list = platform_.windowServer().windowList(platform::WindowListOption::onScreenOnly |
                                                        platform::WindowListOption::excludeDesktopElements);
  if (!list) return numbers;
  for (const platform::WindowListEntry& entry : *list) {
    // Numbers outside the unsigned 32-bit range are skipped, as the cast would wrap them onto the
    // number of some other window.
    if (entry.number && *entry.number >= 0 && *entry.number <= 0xFFFFFFFFLL) {
      numbers.insert(static_cast<std::uint32_t>(*entry.number));
    }
  }
  return numbers;
}

void AXWindows::onMain(std::function<void()> callback) {
  platform::MainLoop& loop = platform_.mainLoop();
  // On the main thread the callback has finished when this returns; from another thread it runs
  // later, so it must own what it uses.
  if (loop.isMainThread()) {
    callback();
    return;
  }
  loop.post([alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)] {
    // A callback still queued when this object is destroyed is dropped, since it may hold a plain
    // pointer to it.
    if (alive.lock()) callback();
  });
}

}  // namespace mosaro::host
