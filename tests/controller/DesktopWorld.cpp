/*
 * Simulates a desktop behind the fake host for the controller tests. Commands arrive through
 * called, which journals them before acting on them, while text, flag and number answer queries
 * from the public state; an empty outer result there means the function is not one this world
 * answers. Changes go out as JSON events through raise, some of them delayed by timers on the
 * manual loop, so a test sees those only once virtual time has advanced. Scripted actions change
 * the state first and raise the event after it, so a listener that queries at once reads the new
 * state.
 */
#include "DesktopWorld.h"

#include <algorithm>
#include <cmath>

#include "json/Reader.h"

namespace mosaro::testing {
namespace {

Json appJson(const AppInfo& app) {
  Json out = {{"bundle", app.bundle}, {"name", app.name}};
  // Without a process the key is left out altogether instead of being written as null.
  if (app.pid) out["pid"] = *app.pid;
  return out;
}

Json modeJson(const DisplayMode& mode) {
  return {{"id", mode.id}, {"w", mode.w}, {"h", mode.h}, {"pw", mode.pw}, {"hz", mode.hz}, {"current", mode.current}};
}

template <class Records>
std::string listText(const Records& records) {
  Json list = Json::array();
  for (const auto& record : records) list.push_back(record.toJson());
  return list.dump();
}

// Rounds down to base + k x step with k at least 0, so a size below the base comes back as the
// base. With base 7 and step 5, a size of 300 holds floor(293 / 5) = 58 cells and becomes 297.
double snapped(double size, const std::optional<SizeStep>& step) {
  if (!step || !step->usable()) return size;
  // The 1e-9 keeps a size already on the grid from losing a cell when the division lands just
  // under a whole number.
  const double cells = std::floor((size - step->base) / step->step + 1e-9);
  return step->base + std::max(0.0, cells) * step->step;
}

// The maximum is applied last, so it wins when the two conflict: 50 with a minimum of 200 and a
// maximum of 100 gives 100.
double limited(double size, double minimum, double maximum) {
  if (minimum > 0) size = std::max(size, minimum);
  if (maximum > 0) size = std::min(size, maximum);
  return size;
}

}  // namespace

// Null also stands for an index past the last argument. Parsing runs with exceptions off, so text
// that is not JSON comes back as a discarded value, which is turned into null too.
Json JournalEntry::json(std::size_t index) const {
  if (index >= call.args.size()) return nullptr;
  Json parsed = Json::parse(call.args[index], nullptr, false);  // read once: a menu of many presets is long
  return parsed.is_discarded() ? Json(nullptr) : parsed;
}

DesktopWorld::DesktopWorld(ManualLoop& loop) : loop_(loop), began_(loop.now()) {}

// The delayed actions capture this, and the loop is only referenced, so they are cancelled before
// the members they use are gone.
DesktopWorld::~DesktopWorld() {
  for (Timer& timer : timers_) timer.cancel();
}

Duration DesktopWorld::elapsed() const { return std::chrono::duration_cast<Duration>(loop_.now() - began_); }

// Returns copies, so the result stays valid while further calls grow the journal.
std::vector<JournalEntry> DesktopWorld::callsOf(const std::string& function) const {
  std::vector<JournalEntry> out;
  for (const JournalEntry& entry : journal) {
    if (entry.call.function == function) out.push_back(entry);
  }
  return out;
}

std::vector<std::string> DesktopWorld::logLines() const {
  std::vector<std::string> out;
  for (const JournalEntry& entry : callsOf("mosaro_log")) out.push_back(entry.call.args.at(0));
  return out;
}

// A delay of zero or less runs the action before this returns, so with the default delays an event
// is raised inside the very host call that caused it. Otherwise the timer is kept for the
// destructor to cancel.
void DesktopWorld::later(Duration delay, std::function<void()> action) {
  if (delay <= Duration::zero()) {
    action();
    return;
  }
  timers_.push_back(loop_.after(delay, std::move(action)));
}

// Both scripted and delayed events pass through here. The held flag is updated before the event
// goes out, so a listener sees it already changed; phases other than down, up and cancel leave it
// alone.
void DesktopWorld::raise(const Json& event) {
  if (event.is_object() && event.value("type", "") == "grip") {
    const std::string phase = event.value("phase", "");
    if (phase == "down") gripHeld = true;
    if (phase == "up" || phase == "cancel") gripHeld = false;
  }
  FakeHost::get().raise(event.dump());
}

// A hover carries only the position, so whoever reads the event must not expect clicks or alt in
// that phase.
void DesktopWorld::grip(const std::string& id, const std::string& phase, double x, double y, int clicks, bool alt) {
  Json event = {{"type", "grip"}, {"id", id}, {"phase", phase}, {"x", x}, {"y", y}};
  if (phase != "hover") {
    event["clicks"] = clicks;
    event["alt"] = alt;
  }
  raise(event);
}

void DesktopWorld::openWindow(WindowInfo window) {
  // Matched by process and not by bundle: a second process of the same bundle is announced as
  // launched, while another window of a known process raises only `windows`.
  const bool known = std::any_of(running.begin(), running.end(), [&](const AppInfo& app) { return app.pid == window.pid; });
  windows.push_back(window);
  if (!known) {
    running.push_back(AppInfo{window.bundle, window.app, window.pid});
    raise({{"type", "apps"}, {"event", "launched"}, {"pid", window.pid}, {"bundle", window.bundle}});
  }
  raise({{"type", "windows"}, {"pid", window.pid}, {"bundle", window.bundle}});
}

// An unknown number raises nothing. The application stays in the running list even when its last
// window closes; only quitApp removes it.
void DesktopWorld::closeWindow(std::int64_t wid) {
  const auto found = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.wid == wid; });
  if (found == windows.end()) return;
  // Copied because the erase invalidates the iterator and the event still needs the process and
  // the bundle.
  const WindowInfo gone = *found;
  windows.erase(found);
  raise({{"type", "windows"}, {"pid", gone.pid}, {"bundle", gone.bundle}});
}

void DesktopWorld::quitApp(std::int64_t pid) {
  const auto app = std::find_if(running.begin(), running.end(), [&](const AppInfo& a) { return a.pid == pid; });
  if (app == running.end()) return;
  const AppInfo gone = *app;
  running.erase(app);
  // The application and its windows are both gone before the first event, so a listener that
  // queries on `windows` already finds neither.
  std::erase_if(windows, [&](const WindowInfo& w) { return w.pid == pid; });
  raise({{"type", "windows"}, {"pid", pid}, {"bundle", gone.bundle}});
  raise({{"type", "apps"}, {"event", "terminated"}, {"pid", pid}, {"bundle", gone.bundle}});
}

// The pointer goes into the windows vector, so it holds only until a window is added or removed.
// Null when no window has the number.
WindowInfo* DesktopWorld::window(std::int64_t wid) {
  const auto found = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.wid == wid; });
  return found == windows.end() ? nullptr : &*found;
}

// Desktops of other displays keep their current flag, since each display shows a desktop of its
// own. An unknown key changes nothing and raises nothing.
void DesktopWorld::switchDesktop(const std::string& key) {
  const auto shown = std::find_if(desktops.begin(), desktops.end(), [&](const DesktopInfo& d) { return d.key == key; });
  if (shown == desktops.end()) return;
  const std::string display = shown->display;
  for (DesktopInfo& desktop : desktops) {
    if (desktop.display == display) desktop.current = desktop.key == key;
  }
  raise({{"type", "desktop"}});
}

void DesktopWorld::changeScreens(std::vector<ScreenInfo> now) {
  screens = std::move(now);
  raise({{"type", "screens"}});
}

// The event names no window and goes out even when the number is unknown.
void DesktopWorld::moveByHand(std::int64_t wid, const Bounds& frame) {
  if (WindowInfo* moved = window(wid)) moved->frame = frame;
  raise({{"type", "windowsMoved"}});
}

// A toast that is not shown answers nothing, so a second press or a timeout after an answer is
// silent. It is removed before the event, so a listener may show a new toast of the same id
// without losing it. An empty button means closed without a choice.
void DesktopWorld::pressToast(const std::string& id, const std::string& button) {
  if (!shownToasts.erase(id)) return;
  raise({{"type", "toast"}, {"id", id}, {"button", button}});
}

// The position is taken as asked; only the size adapts. Snapping comes before the limits, so a
// limit can leave a size off the grid: with base 7 and step 5, 300 snaps to 297, and a maximum of
// 200 then makes it 200.
Bounds DesktopWorld::fit(const WindowInfo& window, const Bounds& target) const {
  const auto found = behaviours.find(window.bundle);
  if (found == behaviours.end()) return target;
  const AppBehaviour& app = found->second;
  if (app.refuses) return window.frame;
  const double w = limited(snapped(target.w, app.widthStep), app.min.w, app.max.w);
  const double h = limited(snapped(target.h, app.heightStep), app.min.h, app.max.h);
  return Bounds(target.x, target.y, w, h);
}

// What each window will do is decided when the call arrives, but the frames change and `placed` is
// raised only after placeDelay. A row of the batch is process, window, x, y, width, height.
void DesktopWorld::applyMoves(const Json& batch) {
  if (!batch.is_object()) return;
  Json placed = Json::array();
  std::vector<std::pair<std::int64_t, Bounds>> frames;
  for (const Json& move : batch.value("moves", Json::array())) {
    const std::int64_t pid = move.at(0);
    const std::int64_t wid = move.at(1);
    const Bounds target(move.at(2), move.at(3), move.at(4), move.at(5));
    const WindowInfo* moved = window(wid);
    // A move for a closed window or for another process gets no row in the answer. When every move
    // is dropped, `placed` still goes out with an empty list.
    if (!moved || moved->pid != pid) continue;
    Bounds frame = fit(*moved, target);
    // Spent per move and not per batch: with a count of 1 and two windows of the bundle in one
    // batch, the first keeps its frame and the second moves.
    if (const auto app = behaviours.find(moved->bundle); app != behaviours.end() && app->second.refusesFirst > 0) {
      --app->second.refusesFirst;
      frame = moved->frame;
    }
    // Checked after the refusal counter, so a move made while busy uses up one of those refusals
    // as well.
    const bool busy = elapsed() < busyFor;
    if (busy) frame = moved->frame;
    frames.emplace_back(wid, frame);
    placed.push_back({{"pid", pid}, {"wid", wid}, {"target", target.toJson()}, {"frame", frame.toJson()}});
    if (busy) placed.back()["settled"] = false;
  }
  // The lists are captured by copy because the locals are gone when a timer fires, and each window
  // is looked up again because it may have closed meanwhile. Its row is reported all the same.
  later(placeDelay, [this, frames, placed] {
    for (const auto& [wid, frame] : frames) {
      if (WindowInfo* moved = window(wid)) moved->frame = frame;
    }
    raise({{"type", "placed"}, {"windows", placed}});
  });
}

// The behaviour is copied at the request, so changing it during the delay does not alter the
// answer. A window that is not listed gets the default behaviour, which answers at once but
// without sizes.
void DesktopWorld::measure(std::int64_t pid, std::int64_t wid) {
  const WindowInfo* probed = window(wid);
  const AppBehaviour app = probed && behaviours.contains(probed->bundle) ? behaviours.at(probed->bundle) : AppBehaviour();
  if (!app.measureDelay) return;
  later(*app.measureDelay, [this, pid, wid, app, present = probed != nullptr] {
    Json answer = {{"type", "measured"}, {"pid", pid}, {"wid", wid}};
    if (present && !app.measureFails) {
      // The step goes out before `measured`, so it is known by the time the sizes arrive.
      if (app.widthStep || app.heightStep) {
        // The probe asks for growths of 20 and 27 points; a stepped window grows by whole cells.
        const auto grown = [](double by, const std::optional<SizeStep>& step) {
          // Rounds to the nearest whole cell: with a step of 7, 20 gives 3 cells or 21, and 27
          // gives 4 cells or 28, one cell apart.
          return step ? std::round(by / step->step) * step->step : by;
        };
        raise({{"type", "stepped"},
               {"pid", pid},
               {"wid", wid},
               {"min", {app.min.w, app.min.h}},
               {"grow", {{grown(20, app.widthStep), grown(20, app.heightStep)},
                         {grown(27, app.widthStep), grown(27, app.heightStep)}}}});
      }
      answer["w"] = app.min.w;
      answer["h"] = app.min.h;
      answer["maxW"] = app.max.w;
      answer["maxH"] = app.max.h;
    }
    raise(answer);
  });
}

void DesktopWorld::showToast(const Json& toast) {
  if (!toast.is_object()) return;
  const std::string id = toast.value("id", "");
  // A toast of the same id replaces the shown one without answering for it.
  shownToasts[id] = toast;
  // The serial keeps growing across all toasts, so a toast shown again after it was closed differs
  // from the earlier one too.
  const std::uint64_t serial = ++toastSerial_;
  toastSerials_[id] = serial;
  const double timeout = toast.value("timeout", 0.0);
  if (timeout <= 0) return;
  // The timeout is in seconds: 30.0 closes the toast after 30 s of virtual time.
  later(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(timeout)), [this, id, serial] {
    // Only the toast shown then times out, not a later one of the same id.
    if (toastSerials_[id] == serial) pressToast(id, "");
  });
}

// Functions without a branch below are only journaled.
void DesktopWorld::called(const HostCall& call) {
  journal.push_back({std::chrono::duration_cast<Duration>(loop_.now() - began_), call});
  const std::string& f = call.function;
  // Reads the newest journal entry, so arguments have to be taken before an event is raised: a
  // listener that calls the host in turn would add an entry of its own.
  const auto arg = [&](std::size_t i) { return journal.back().json(i); };
  if (f == "mosaro_apply_moves") {
    applyMoves(arg(0));
  } else if (f == "mosaro_measure_min_size") {
    measure(std::stoll(call.args.at(0)), std::stoll(call.args.at(1)));
  } else if (f == "mosaro_live_frames") {
    // The live mover sets each frame at once.
    for (const Json& row : arg(0)) {
      if (WindowInfo* moved = window(row.at(1))) {
        // Only fit applies here: refusesFirst and busyFor do not hold back a live frame.
        moved->frame = fit(*moved, Bounds(row.at(2), row.at(3), row.at(4), row.at(5)));
      }
    }
  } else if (f == "mosaro_live_end") {
    if (liveDoneDelay) later(*liveDoneDelay, [this] { raise({{"type", "liveDone"}}); });
  } else if (f == "mosaro_set_overlays") {
    const Json items = arg(1);
    if (items.is_array() && !items.empty()) {
      overlays[call.args.at(0)] = items;
    } else {
      overlays.erase(call.args.at(0));
    }
  } else if (f == "mosaro_set_preview") {
    const Json picture = arg(0);
    // A picture without zones counts as hidden.
    preview = picture.is_object() && !picture.value("zones", Json::array()).empty() ? picture : Json(nullptr);
  } else if (f == "mosaro_show_hint") {
    hint = arg(0);
  } else if (f == "mosaro_hide_hint") {
    hint.reset();
  } else if (f == "mosaro_highlight_windows") {
    rings.clear();
    for (const Json& ring : arg(0)) rings.push_back(Bounds(ring["x"], ring["y"], ring["w"], ring["h"]));
  } else if (f == "mosaro_show_toast") {
    showToast(arg(0));
  } else if (f == "mosaro_hide_toast") {
    // Hiding by the library ends like a toast closed by the user: if it was shown, the event with
    // an empty button follows.
    pressToast(call.args.at(0), "");
  } else if (f == "mosaro_set_tray_menu") {
    trayMenu = arg(0);
  } else if (f == "mosaro_set_mode") {
    mode = std::stoi(call.args.at(0));
  } else if (f == "mosaro_unregister_hotkeys") {
    hotkeys.clear();
  } else if (f == "mosaro_quit") {
    quitAsked = true;
  }
}

// The outer optional tells whether the function is answered here, the inner one could stand for a
// null text. This world always fills the inner one; no focused window is the JSON text null.
std::optional<std::optional<std::string>> DesktopWorld::text(const HostCall& call) {
  const std::string& f = call.function;
  if (f == "mosaro_screens") return listText(screens);
  if (f == "mosaro_windows") return listText(windows);
  if (f == "mosaro_desktops") return listText(desktops);
  if (f == "mosaro_windows_elsewhere") {
    Json list = Json::array();
    for (const auto& [desktop, window] : elsewhere) {
      Json item = window.toJson();
      item["desktop"] = desktop;
      list.push_back(std::move(item));
    }
    return list.dump();
  }
  if (f == "mosaro_focused_window") {
    for (const WindowInfo& window : windows) {
      if (window.focused) return window.toJson().dump();
    }
    return std::string("null");
  }
  if (f == "mosaro_running_apps" || f == "mosaro_installed_apps") {
    Json list = Json::array();
    for (const AppInfo& app : f == "mosaro_running_apps" ? running : installed) list.push_back(appJson(app));
    return list.dump();
  }
  if (f == "mosaro_window_minimums" || f == "mosaro_window_maximums") {
    const Json asked = Json::parse(call.args.at(0), nullptr, false);
    Json out = Json::object();
    // Takes an array of window numbers and answers with an object keyed by them as strings.
    // Entries that are not integers and windows without a stored limit are left out, and an
    // argument that is not an array gives an empty object.
    for (const Json& wid : asked.is_array() ? asked : Json::array()) {
      if (!wid.is_number_integer()) continue;
      if (f == "mosaro_window_minimums" && minimums.contains(wid)) out[std::to_string(wid.get<std::int64_t>())] = minimums.at(wid).toJson();
      if (f == "mosaro_window_maximums" && maximums.contains(wid)) out[std::to_string(wid.get<std::int64_t>())] = maximums.at(wid).toJson();
    }
    return out.dump();
  }
  if (f == "mosaro_display_modes") {
    Json list = Json::array();
    const auto found = displayModes.find(std::stoll(call.args.at(0)));
    if (found != displayModes.end()) {
      for (const DisplayMode& mode : found->second) list.push_back(modeJson(mode));
    }
    return list.dump();
  }
  if (f == "mosaro_system_languages") return Json(languages).dump();
  if (f == "mosaro_app_info") return Json{{"version", build.version}, {"build", build.build}, {"updates", build.updates}}.dump();
  if (f == "mosaro_display_status") {
    Json status = displayStatus.toJson();
    status["anchors"] = displayStatus.anchors;
    return status.dump();
  }
  return std::nullopt;
}

std::optional<bool> DesktopWorld::flag(const HostCall& call) {
  const std::string& f = call.function;
  if (f == "mosaro_ax_trusted") return trusted;
  if (f == "mosaro_is_main_thread") return true;
  if (f == "mosaro_screen_capture_allowed") return screenCapture;
  if (f == "mosaro_register_hotkey") {
    const std::int64_t id = std::stoll(call.args.at(0));
    const std::int64_t key = std::stoll(call.args.at(1));
    const std::int64_t modifiers = std::stoll(call.args.at(2));
    // A combination in takenHotkeys is refused and leaves no record. Registering an id again
    // replaces its keys.
    if (takenHotkeys.contains({key, modifiers})) return false;
    hotkeys[id] = {key, modifiers};
    return true;
  }
  if (f == "mosaro_set_display_mode") {
    const auto found = displayModes.find(std::stoll(call.args.at(0)));
    if (found == displayModes.end()) return false;
    const std::int64_t id = std::stoll(call.args.at(1));
    const bool known = std::any_of(found->second.begin(), found->second.end(),
                                   [&](const DisplayMode& mode) { return mode.id == id; });
    if (!known) return false;
    // The mode is marked current at once, so a query sees it before the event that follows
    // modeSwitchDelay later.
    for (DisplayMode& mode : found->second) mode.current = mode.id == id;
    // The display takes its new mode, and the screens change with it.
    later(modeSwitchDelay, [this] { raise({{"type", "screens"}}); });
    return true;
  }
  if (f == "mosaro_toggle_builtin") return displayStatus.available;
  return std::nullopt;
}

std::optional<double> DesktopWorld::number(const HostCall& call) {
  if (call.function == "mosaro_idle_seconds") return idleSeconds;
  return std::nullopt;
}

}  // namespace mosaro::testing
