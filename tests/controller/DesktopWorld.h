#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../native/FakeHost.h"
#include "common/Timer.h"
#include "loop/ManualLoop.h"
#include "model/AppInfo.h"
#include "model/BuildInfo.h"
#include "model/DesktopInfo.h"
#include "model/DisplayMode.h"
#include "model/DisplayStatus.h"
#include "model/ScreenInfo.h"
#include "model/SizeLimits.h"
#include "model/SizeStep.h"
#include "model/WindowInfo.h"

namespace mosaro::testing {

using json::Json;

// How the windows of one application take the frames they are asked to take, and how the host's probe
// measures them.
struct AppBehaviour {
  MinSize min;                          // never smaller (a 0 is no limit)
  MaxSize max;                          // never larger (a 0 is no limit)
  std::optional<SizeStep> widthStep;    // sizes snap down to base + k x step, never below base
  std::optional<SizeStep> heightStep;
  bool refuses = false;                 // keeps its frame whatever it is asked
  // Keeps its frame at this many moves first, as a window the window manager is still taking in.
  int refusesFirst = 0;
  // The probe: answers `measured` after this delay, or never when none.
  std::optional<Duration> measureDelay = Duration::zero();
  bool measureFails = false;            // answers without sizes
};

// One call that reached the host, at its virtual time since the world began.
struct JournalEntry {
  Duration at;
  HostCall call;

  // Argument `index` read as JSON; null when it is not JSON.
  Json json(std::size_t index) const;
};

// The desktop behind the fake host: the queries answer from its state, the commands change it and raise
// the events the real host raises, each at its own virtual time. Scripted actions change the world the
// way a user or an application would and raise the event the real host would.
class DesktopWorld final : public HostWorld {
 public:
  explicit DesktopWorld(ManualLoop& loop);
  ~DesktopWorld() override;

  // --- what the host reports ---
  std::vector<ScreenInfo> screens;
  std::vector<DesktopInfo> desktops;         // empty: a host without desktops
  std::vector<WindowInfo> windows;           // the focused one has `focused` set
  std::vector<std::pair<std::string, WindowInfo>> elsewhere;
  std::vector<AppInfo> running;
  std::vector<AppInfo> installed;
  bool trusted = true;
  bool screenCapture = false;
  double idleSeconds = 0;
  std::vector<std::string> languages{"en-US"};
  DisplayStatus displayStatus;
  std::map<std::int64_t, std::vector<DisplayMode>> displayModes;
  std::map<std::int64_t, MinSize> minimums;  // window number -> the window server's limits
  std::map<std::int64_t, MaxSize> maximums;
  std::set<std::pair<std::int64_t, std::int64_t>> takenHotkeys;  // (key code, modifiers)
  std::map<std::string, AppBehaviour> behaviours;                 // bundle id -> behaviour
  BuildInfo build{"1.0", "1", false};
  Duration placeDelay = Duration::zero();   // from mosaro_apply_moves to its `placed`
  // Until this long after the world began the window manager is still taking in new windows: it takes
  // no move, and each answer says it did not answer ("settled": false).
  Duration busyFor = Duration::zero();
  // From a display mode switch to its `screens` event.
  Duration modeSwitchDelay = std::chrono::milliseconds(100);

  // --- what the host was told ---
  std::map<std::string, Json> shownToasts;  // toast id -> the toast
  std::optional<Json> trayMenu;
  std::int32_t mode = 0;
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> hotkeys;  // id -> (key, modifiers)
  bool quitAsked = false;
  std::vector<JournalEntry> journal;
  // What the host draws over the desktop: group -> the handles sent last (a group sent empty is gone),
  // the preview (null while hidden), the hint shown, the rings.
  std::map<std::string, Json> overlays;
  Json preview;
  std::optional<Json> hint;
  std::vector<Bounds> rings;
  // From mosaro_live_end to its `liveDone`; none: the answer never comes.
  std::optional<Duration> liveDoneDelay = Duration::zero();
  // A handle is held: a `grip` "down" was raised and no "up" or "cancel" since.
  bool gripHeld = false;

  // Virtual time since the world began, the clock of the journal.
  Duration elapsed() const;
  // The calls of one function, in order.
  std::vector<JournalEntry> callsOf(const std::string& function) const;
  // Lines the library logged.
  std::vector<std::string> logLines() const;

  // --- scripted actions ---
  // Raises an event as the host would.
  void raise(const Json& event);
  // A window opens (and its application starts when it was not running): `apps` launched first when
  // new, then `windows`.
  void openWindow(WindowInfo window);
  void closeWindow(std::int64_t wid);
  // The application of process `pid` quits: its windows close (`windows`), then `apps` terminated.
  void quitApp(std::int64_t pid);
  WindowInfo* window(std::int64_t wid);
  // The user shows another desktop of its display.
  void switchDesktop(const std::string& key);
  // Displays come, go or change.
  void changeScreens(std::vector<ScreenInfo> now);
  // The user moves or resizes a window by hand.
  void moveByHand(std::int64_t wid, const Bounds& frame);
  // The user answers a toast; it goes away.
  void pressToast(const std::string& id, const std::string& button);
  // A gesture on an overlay handle, as the host's handle reports it.
  void grip(const std::string& id, const std::string& phase, double x, double y, int clicks = 1, bool alt = false);

  // --- HostWorld ---
  void called(const HostCall& call) override;
  std::optional<std::optional<std::string>> text(const HostCall& call) override;
  std::optional<bool> flag(const HostCall& call) override;
  std::optional<double> number(const HostCall& call) override;

  // The frame a window of this application takes when asked for `target`.
  Bounds fit(const WindowInfo& window, const Bounds& target) const;

 private:
  void later(Duration delay, std::function<void()> action);
  void applyMoves(const Json& batch);
  void measure(std::int64_t pid, std::int64_t wid);
  void showToast(const Json& toast);

  ManualLoop& loop_;
  MonoTime began_;
  std::uint64_t toastSerial_ = 0;
  std::map<std::string, std::uint64_t> toastSerials_;
  std::vector<Timer> timers_;
};

}  // namespace mosaro::testing
