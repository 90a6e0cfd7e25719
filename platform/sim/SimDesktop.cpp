/*
 * Holds a simulated desktop in memory: applications, windows and their stacking, screens, spaces,
 * menus, input and system facts. Methods change the state under mutex_ and post what others should
 * hear to the loop, so handlers run later and without that lock. Posted tasks hold a weak
 * reference to alive_ and do nothing once the desktop is gone. Displays live in a table of their
 * own, which may be a file, and comparing its list with the last one seen yields the change
 * notices. Moves and resizes by users and by accessibility writes share the helpers that apply a
 * window's limits.
 */
#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosaro::platform::sim {

// What the menu bar and dock leave free. A frame of 1440 by 900 at the origin with a menu bar of
// 25 and a bottom dock of 70 gives y 25 and height 805. As y grows downwards, the menu bar moves
// the origin while a bottom dock only shortens the frame.
Rect SimScreen::visibleFrame() const {
  Rect r = frame.standardized();
  r.origin.y += menuBar;
  r.size.height -= menuBar;
  switch (dockEdge) {
    case DockEdge::bottom:
      r.size.height -= dock;
      break;
    case DockEdge::left:
      r.origin.x += dock;
      r.size.width -= dock;
      break;
    case DockEdge::right:
      r.size.width -= dock;
      break;
  }
  // Bars larger than the screen would give a negative side, so the size stops at zero.
  r.size.width = std::max(0.0, r.size.width);
  r.size.height = std::max(0.0, r.size.height);
  return r;
}

SimDesktop::SimDesktop(MainLoop& loop) : loop_(loop) {
  displays_ = std::make_unique<SimTableDisplays>(*displayTable_, [this] { displaysChanged(); });
  self_.pid = 100;
  self_.bundleId = "app.mosaro.Mosaro";
  self_.name = "Mosaro";
  self_.policy = ActivationPolicy::regular;
  bundle_[BundleKey::shortVersion] = "1.0";
  bundle_[BundleKey::version] = "1";
  bundle_[BundleKey::identifier] = "app.mosaro.Mosaro";
}

SimDesktop::~SimDesktop() {
  *alive_ = false;
  // Ends the polling of a display file, whose task calls back into this object.
  displayWatch_.cancel();
}

// --- Building the world

std::uint32_t SimDesktop::addScreen(SimScreen screen) {
  std::uint32_t id;
  {
    std::lock_guard lock(mutex_);
    // Zero asks for a number. An explicit one pushes the counter past itself, so after 7 the next
    // number is at least 8.
    if (screen.displayId == 0) screen.displayId = nextDisplay_;
    nextDisplay_ = std::max(nextDisplay_, screen.displayId + 1);
    id = screen.displayId;
    // Only the first screen keeps its menu bar.
    if (!screens_.empty()) screen.menuBar = 0;
    screens_.push_back(screen);
    // A display without a current space gets a first one. setScreens does not clear the spaces, so
    // a screen that returns under its old number finds the space it had.
    if (!currentSpaces_.contains(id)) {
      const std::int64_t space = nextSpace_++;
      spaces_.push_back({space, {}, 0, id});
      currentSpaces_[id] = space;
    }
  }
  displayTable_->change([&](SimDisplayState& state) {
    // A row with this number may be there already, from addDisplay for instance, and is then left
    // as it is.
    for (const SimDisplay& d : state.displays) {
      if (d.id == id) return;
    }
    const int w = static_cast<int>(std::lround(screen.frame.width()));
    const int h = static_cast<int>(std::lround(screen.frame.height()));
    SimDisplay display;
    display.id = id;
    display.uuid = screen.uuid;
    display.connector = screen.name;
    display.builtin = screen.builtin;
    // The second pair of sides is the first times the scale: 1440 by 900 at scale 2 gives 2880 by
    // 1800.
    display.modes = {{1, w, h, static_cast<int>(std::lround(w * screen.scale)),
                      static_cast<int>(std::lround(h * screen.scale)), 60, true}};
    display.currentMode = 1;
    state.displays.push_back(std::move(display));
  });
  // displaysChanged tells the screen handlers itself when the list differs. This call covers a new
  // screen whose table row was already known.
  if (!displaysChanged()) notifyScreens();
  return id;
}

void SimDesktop::setScreens(std::vector<SimScreen> screens) {
  std::vector<std::uint32_t> old;
  {
    std::lock_guard lock(mutex_);
    // The old numbers are noted before the list is cleared, so that only the rows of these screens
    // leave the table and displays added on their own stay.
    for (const SimScreen& s : screens_) old.push_back(s.displayId);
    screens_.clear();
  }
  displayTable_->change([&](SimDisplayState& state) {
    std::erase_if(state.displays, [&](const SimDisplay& d) { return std::find(old.begin(), old.end(), d.id) != old.end(); });
  });
  for (auto& screen : screens) addScreen(std::move(screen));
  // With an empty list no addScreen call has reported the removal, so it is done here.
  if (!displaysChanged()) notifyScreens();
}

std::int32_t SimDesktop::launch(SimApp app) {
  RunningApplication running;
  {
    std::lock_guard lock(mutex_);
    if (app.pid == 0) app.pid = nextPid_;
    nextPid_ = std::max(nextPid_, app.pid + 1);
    // A missing date becomes the loop's wall time. With launchDateKnown false the date is dropped,
    // even if one was given.
    if (!app.launchDate && app.launchDateKnown) app.launchDate = loop_.wallNow();
    if (!app.launchDateKnown) app.launchDate.reset();
    apps_[app.pid] = app;
    running = snapshot(app);
  }
  // Sent after unlocking with the copy made under the lock, so handlers see the application as it
  // was at launch.
  notifyWorkspace(WorkspaceEvent::didLaunchApplication, running);
  return app.pid;
}

void SimDesktop::terminate(std::int32_t pid) {
  std::optional<RunningApplication> running;
  {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) return;
    // Taken before the erase, as the notification describes an application that is then no longer
    // in apps_.
    running = snapshot(it->second);
    // windowsOf returns a list of its own, so stacking_ can shrink during the loop.
    for (std::uint32_t wid : windowsOf(pid)) forgetWindowLocked(wid);
    apps_.erase(it);
    if (frontmost_ == pid) frontmost_ = 0;
  }
  notifyWorkspace(WorkspaceEvent::didTerminateApplication, running);
}

std::uint32_t SimDesktop::openWindow(SimWindow window) {
  std::lock_guard lock(mutex_);
  if (window.wid == 0) window.wid = nextWid_;
  nextWid_ = std::max(nextWid_, window.wid + 1);
  window.frame = window.frame.standardized();
  // Without a given ratio the opening frame sets it: 800 by 400 keeps 2. A height of zero sets
  // none, as it cannot be divided by.
  if (window.keepsAspect && window.aspectRatio <= 0 && window.frame.height() > 0) {
    window.aspectRatio = window.frame.width() / window.frame.height();
  }
  // Steps count from the minimum size unless another base is given.
  if (window.stepBase == Size{} && window.sizeStep != Size{}) window.stepBase = window.minSize;
  windows_[window.wid] = window;
  // The front of stacking_ is the topmost window, so a new window opens above the others.
  stacking_.insert(stacking_.begin(), window.wid);
  // Observers normally cannot know the new window's number yet; notifyAX falls back to their
  // registration on the application.
  notifyAX(window.pid, window.wid, "AXWindowCreated");
  return window.wid;
}

void SimDesktop::closeWindow(std::uint32_t wid, bool notifyDestroyed) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it == windows_.end()) return;
  const std::int32_t pid = it->second.pid;
  if (notifyDestroyed) notifyAX(pid, wid, "AXUIElementDestroyed");
  forgetWindowLocked(wid);
}

// Needs the lock held. The application's focused and main window are reset to 0, meaning none, so
// that they do not go on naming a closed window. An unknown number is ignored.
void SimDesktop::forgetWindowLocked(std::uint32_t wid) {
  auto it = windows_.find(wid);
  if (it == windows_.end()) return;
  auto app = apps_.find(it->second.pid);
  if (app != apps_.end()) {
    if (app->second.focusedWindow == wid) app->second.focusedWindow = 0;
    if (app->second.mainWindow == wid) app->second.mainWindow = 0;
  }
  windows_.erase(it);
  std::erase(stacking_, wid);
}

void SimDesktop::setOwnProcess(SimApp self) {
  std::lock_guard lock(mutex_);
  self_ = std::move(self);
}

std::int32_t SimDesktop::ownPid() const {
  std::lock_guard lock(mutex_);
  return self_.pid;
}

// --- What users and applications do

void SimDesktop::moveByUser(std::uint32_t wid, Rect frame) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it == windows_.end()) return;
  frame = frame.standardized();
  // The user is bound by the same refusals and size limits as accessibility writes. If both origin
  // and size change, observers get two notifications, the move first.
  applyPosition(it->second, frame.origin);
  applySize(it->second, frame.size);
}

void SimDesktop::activate(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  activateLocked(pid);
}

// Needs the lock held. A pid that is neither in apps_ nor the desktop's own process is ignored and
// leaves frontmost_ as it was.
void SimDesktop::activateLocked(std::int32_t pid) {
  auto it = apps_.find(pid);
  if (it == apps_.end() && pid != self_.pid) return;
  frontmost_ = pid;
  if (it != apps_.end()) {
    it->second.hidden = false;
    // The application's windows come to the front, keeping their order.
    std::vector<std::uint32_t> mine = windowsOf(pid);
    // With windows A1, B1, A2 from front to back, activating A gives A1, A2, B1.
    std::erase_if(stacking_, [&](std::uint32_t w) { return std::find(mine.begin(), mine.end(), w) != mine.end(); });
    stacking_.insert(stacking_.begin(), mine.begin(), mine.end());
    notifyWorkspace(WorkspaceEvent::didActivateApplication, snapshot(it->second));
  } else {
    // The own process need not be in apps_; it then has no windows to bring forward, and its facts
    // come from self_.
    notifyWorkspace(WorkspaceEvent::didActivateApplication, snapshot(self_));
  }
}

void SimDesktop::focusWindow(std::int32_t pid, std::uint32_t wid) {
  std::lock_guard lock(mutex_);
  auto app = apps_.find(pid);
  if (app == apps_.end()) return;
  activateLocked(pid);
  app->second.mainWindow = wid;
  // Compared before the assignment below, so that focusing the same window again sends no
  // notification.
  const bool changed = app->second.focusedWindow != wid;
  app->second.focusedWindow = wid;
  raiseInStack(wid);
  if (changed) notifyAX(pid, wid, "AXFocusedWindowChanged");
}

void SimDesktop::setFocusedWindow(std::int32_t pid, std::uint32_t wid, bool notify) {
  std::lock_guard lock(mutex_);
  auto app = apps_.find(pid);
  if (app == apps_.end()) return;
  // Changes the record alone: nothing is activated or raised, and without notify observers are not
  // told.
  app->second.focusedWindow = wid;
  if (notify) notifyAX(pid, wid, "AXFocusedWindowChanged");
}

void SimDesktop::setMainWindow(std::int32_t pid, std::uint32_t wid) {
  std::lock_guard lock(mutex_);
  auto app = apps_.find(pid);
  if (app != apps_.end()) app->second.mainWindow = wid;
}

void SimDesktop::setMinimized(std::uint32_t wid, bool minimized) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  // Setting the state the window already has is no event, so observers hear of real changes only.
  if (it == windows_.end() || it->second.minimized == minimized) return;
  it->second.minimized = minimized;
  notifyAX(it->second.pid, wid, minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
}

void SimDesktop::setFullScreen(std::uint32_t wid, bool fullscreen) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it != windows_.end()) it->second.fullscreen = fullscreen;
}

void SimDesktop::setTitle(std::uint32_t wid, std::string title) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it != windows_.end()) it->second.title = std::move(title);
}

void SimDesktop::setRefusals(std::uint32_t wid, bool move, bool size) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it == windows_.end()) return;
  it->second.refusesMove = move;
  it->second.refusesSize = size;
}

void SimDesktop::setHidden(std::int32_t pid, bool hidden) {
  std::optional<RunningApplication> running;
  {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(pid);
    // Repeating the current state returns early, without a workspace event.
    if (it == apps_.end() || it->second.hidden == hidden) return;
    it->second.hidden = hidden;
    running = snapshot(it->second);
  }
  notifyWorkspace(hidden ? WorkspaceEvent::didHideApplication : WorkspaceEvent::didUnhideApplication, running);
}

void SimDesktop::setResponseDelay(std::int32_t pid, Duration delay) {
  std::lock_guard lock(mutex_);
  if (auto it = apps_.find(pid); it != apps_.end()) it->second.responseDelay = delay;
}

void SimDesktop::hang(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  if (auto it = apps_.find(pid); it != apps_.end()) it->second.answers = false;
}

void SimDesktop::recover(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  if (auto it = apps_.find(pid); it != apps_.end()) {
    it->second.answers = true;
    // The delay goes too, so an application that was both slow and hanging answers at once again.
    it->second.responseDelay = Duration{0};
  }
}

void SimDesktop::setEnhancedUI(std::int32_t pid, std::optional<bool> on) {
  std::lock_guard lock(mutex_);
  if (auto it = apps_.find(pid); it != apps_.end()) it->second.enhancedUI = on;
}

void SimDesktop::failFrameReads(std::uint32_t wid, int afterReads) {
  std::lock_guard lock(mutex_);
  // SimAccessibility::readWindow spends this count on position reads. Zero makes the very next
  // frame read fail, and no value lifts the limit.
  if (auto it = windows_.find(wid); it != windows_.end()) it->second.frameReadsLeft = afterReads;
}

void SimDesktop::sleep() {
  notifyWorkspace(WorkspaceEvent::willSleep, std::nullopt);
  notifyWorkspace(WorkspaceEvent::screensDidSleep, std::nullopt);
}

void SimDesktop::wake() {
  notifyWorkspace(WorkspaceEvent::didWake, std::nullopt);
  notifyWorkspace(WorkspaceEvent::screensDidWake, std::nullopt);
}

// --- Displays

Displays& SimDesktop::displays() { return *displays_; }

std::uint32_t SimDesktop::addDisplay(SimDisplay display) {
  std::uint32_t id = display.id;
  {
    // Display and screen numbers come from one count.
    std::lock_guard lock(mutex_);
    if (id == 0) id = nextDisplay_;
    nextDisplay_ = std::max(nextDisplay_, id + 1);
  }
  display.id = id;
  displayTable_->change([&](SimDisplayState& state) {
    // A display added under a known number replaces the old row and moves to the end of the list.
    std::erase_if(state.displays, [&](const SimDisplay& d) { return d.id == id; });
    state.displays.push_back(display);
  });
  displaysChanged();
  return id;
}

void SimDesktop::changeDisplay(std::uint32_t id, const std::function<void(SimDisplay&)>& edit) {
  displayTable_->change([&](SimDisplayState& state) {
    for (SimDisplay& d : state.displays) {
      // An unknown number leaves the table as it is.
      if (d.id == id) edit(d);
    }
  });
  displaysChanged();
}

void SimDesktop::scriptDisplays(const std::function<void(SimDisplayScript&)>& edit) {
  // Unlike the edits above, this does not look for a changed display list afterwards.
  displayTable_->change([&](SimDisplayState& state) { edit(state.script); });
}

std::vector<SimDisplay> SimDesktop::displayRows() const { return displayTable_->read().displays; }

bool SimDesktop::useDisplayFile(const std::string& path, std::string& error) {
  auto table = SimDisplayTable::inFile(path, error);
  // On failure the current table and its watch stay in use, and error is left as inFile set it.
  if (!table) return false;
  displayWatch_.cancel();
  // The old displays_ was built on the old table, so it is replaced before that table is released.
  // Moving the pointer afterwards does not move the new table itself.
  displays_ = std::make_unique<SimTableDisplays>(*table, [this] { displaysChanged(); });
  displayTable_ = std::move(table);
  // Another program may change the file at any time: look at it four times a second.
  displayWatch_ = loop_.every(std::chrono::milliseconds(250), [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) displaysChanged();
  });
  // The new table may list other displays from the start; this reports them without waiting for
  // the first poll.
  displaysChanged();
  return true;
}

// Compares the online displays with the list kept from the last call and then replaces that list,
// so a change is reported once however many callers look. Returns whether anything differed, which
// callers use to avoid telling the screen handlers twice.
bool SimDesktop::displaysChanged() {
  std::vector<OnlineDisplay> now = displays_->onlineDisplays();
  std::vector<DisplayChange> changes;
  {
    std::lock_guard lock(onlineMutex_);
    changes = displayChanges(lastOnline_, now);
    lastOnline_ = std::move(now);
  }
  if (changes.empty()) return false;
  notifyScreens();
  // displays_ is looked up when the task runs, so after a switch to a file the announcement goes
  // out through the new object.
  loop_.post([this, alive = std::weak_ptr<bool>(alive_), changes = std::move(changes)] {
    if (alive.lock()) displays_->announce(changes);
  });
  return true;
}

// --- Desktops

std::int64_t SimDesktop::addSpace(std::uint32_t display, std::optional<std::string> uuid, std::int64_t type) {
  std::lock_guard lock(mutex_);
  const std::int64_t id = nextSpace_++;
  spaces_.push_back({id, std::move(uuid), type, display});
  // The first space of a display becomes its current one; later ones wait for switchSpace.
  if (!currentSpaces_.contains(display)) currentSpaces_[display] = id;
  return id;
}

void SimDesktop::switchSpace(std::int64_t id) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(spaces_.begin(), spaces_.end(), [&](const SimSpace& s) { return s.id == id; });
    // An unknown space, or the one already shown on its display, sends no notification.
    if (it == spaces_.end() || currentSpaces_[it->display] == id) return;
    currentSpaces_[it->display] = id;
  }
  notifyWorkspace(WorkspaceEvent::activeSpaceDidChange, std::nullopt);
}

void SimDesktop::setWindowSpace(std::uint32_t wid, std::int64_t space) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(wid); it != windows_.end()) it->second.space = space;
}

void SimDesktop::setWindowSpaces(std::uint32_t wid, const std::vector<std::int64_t>& spaces) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it == windows_.end()) return;
  // The first space is the window's main one and the rest go to alsoOnSpaces: 3, 5, 6 gives 3 with
  // 5 and 6. An empty list gives 0, which onScreen treats as not tied to a space.
  it->second.space = spaces.empty() ? 0 : spaces.front();
  // For an empty list begin() + 1 would lie past the end, so both bounds are then end().
  it->second.alsoOnSpaces.assign(spaces.empty() ? spaces.end() : spaces.begin() + 1, spaces.end());
}

void SimDesktop::setSpacesAvailable(bool available) {
  std::lock_guard lock(mutex_);
  spacesAvailable_ = available;
}

void SimDesktop::setWindowConstraintsAvailable(bool available) {
  std::lock_guard lock(mutex_);
  constraintsAvailable_ = available;
}

bool SimDesktop::spacesAvailable() const {
  std::lock_guard lock(mutex_);
  return spacesAvailable_;
}

bool SimDesktop::windowConstraintsAvailable() const {
  std::lock_guard lock(mutex_);
  return constraintsAvailable_;
}

std::vector<SimSpace> SimDesktop::spaces() const {
  std::lock_guard lock(mutex_);
  return spaces_;
}

std::int64_t SimDesktop::currentSpace(std::uint32_t display) const {
  std::lock_guard lock(mutex_);
  auto it = currentSpaces_.find(display);
  // Zero says that the display has no current space; find is used so that asking does not create
  // an entry.
  return it == currentSpaces_.end() ? 0 : it->second;
}

// --- Installed applications

void SimDesktop::install(SimInstalledApp app) {
  std::lock_guard lock(mutex_);
  // The last part of the path serves as the name: /Applications/Editor.app gives Editor.app.
  // Without a slash npos + 1 wraps to 0 and the whole path is taken.
  if (app.displayName.empty()) app.displayName = app.path.substr(app.path.find_last_of('/') + 1);
  installed_[app.path] = std::move(app);
}

void SimDesktop::setHomeFolder(std::string path) {
  std::lock_guard lock(mutex_);
  home_ = std::move(path);
}

std::string SimDesktop::homeFolder() const {
  std::lock_guard lock(mutex_);
  return home_;
}

// --- Input

void SimDesktop::setMouseLocation(Point topLeft) {
  std::lock_guard lock(mutex_);
  mouse_ = topLeft;
}

void SimDesktop::setMouseButtons(std::uint32_t buttons) {
  std::lock_guard lock(mutex_);
  buttons_ = buttons;
}

void SimDesktop::setModifiers(std::uint64_t flags) {
  std::lock_guard lock(mutex_);
  modifiers_ = flags;
}

void SimDesktop::setIdleSeconds(double seconds) {
  std::lock_guard lock(mutex_);
  idleSeconds_ = seconds;
}

void SimDesktop::pressLeft(Point topLeft) {
  InputEvent event;
  {
    std::lock_guard lock(mutex_);
    mouse_ = topLeft;
    // Bit 0 stands for the left button; other buttons that are held stay set.
    buttons_ |= 1;
    event.type = InputEventType::leftMouseDown;
    event.modifierFlags = modifiers_;
    // The conversion uses the height of the first screen, or 0 when there is none.
    event.location = toTopLeft(topLeft, screens_.empty() ? 0 : screens_.front().frame.height());
    event.clickCount = 1;
  }
  sendInput(event);
}

void SimDesktop::releaseLeft() {
  InputEvent event;
  {
    std::lock_guard lock(mutex_);
    // Clears the left button's bit alone. The release happens wherever the mouse is now, which may
    // differ from where it was pressed.
    buttons_ &= ~std::uint32_t{1};
    event.type = InputEventType::leftMouseUp;
    event.modifierFlags = modifiers_;
    event.location = toTopLeft(mouse_, screens_.empty() ? 0 : screens_.front().frame.height());
    event.clickCount = 1;
  }
  sendInput(event);
}

void SimDesktop::changeModifiers(std::uint64_t flags) {
  InputEvent event;
  {
    std::lock_guard lock(mutex_);
    // setModifiers changes just this state, while here an event follows as well.
    modifiers_ = flags;
    event.type = InputEventType::flagsChanged;
    event.modifierFlags = flags;
    event.location = toTopLeft(mouse_, screens_.empty() ? 0 : screens_.front().frame.height());
  }
  sendInput(event);
}

// Delivers an event from the loop in a fixed order: the taps first, then the record in delivered_,
// then the input handlers whose mask matches. The lock is taken briefly for each look at the state
// and released before a handler runs, so handlers can call the desktop.
void SimDesktop::sendInput(const InputEvent& event) {
  loop_.post([this, alive = std::weak_ptr<bool>(alive_), sent = event] {
    if (!alive.lock()) return;
    // The captured event is const inside the lambda, so the taps are given this one copy in turn,
    // and the same object is recorded and delivered afterwards.
    InputEvent event = sent;
    std::vector<std::shared_ptr<TapEntry>> taps;
    {
      std::lock_guard lock(mutex_);
      // Works on a copy of the list, so a handler can add or remove taps during the loop.
      taps = taps_;
    }
    for (const auto& tap : taps) {
      bool wants;
      {
        std::lock_guard lock(mutex_);
        // Asked afresh for each tap, because an earlier handler may have disabled or removed this
        // one.
        wants = tap->enabled && !tap->removed && (tap->mask & eventMask(event.type));
      }
      if (wants) tap->handler(TapCall::event, event);
    }
    {
      std::lock_guard lock(mutex_);
      if (delivered_.size() >= 1000) delivered_.erase(delivered_.begin());  // the newest are what tests read
      delivered_.push_back(event);
    }
    // The handlers are picked only now, after the taps have run.
    SimHandlers<const InputEvent&>::deliver(inputHandlers_.matching(eventMask(event.type)), event);
  });
}

void SimDesktop::setRefusesMonitors(bool refuses) {
  std::lock_guard lock(mutex_);
  refusesMonitors_ = refuses;
}

void SimDesktop::setRefusesEventTaps(bool refuses) {
  std::lock_guard lock(mutex_);
  refusesTaps_ = refuses;
}

void SimDesktop::disableEventTaps(TapCall why) {
  loop_.post([this, alive = std::weak_ptr<bool>(alive_), why] {
    if (!alive.lock()) return;
    std::vector<std::shared_ptr<TapEntry>> taps;
    {
      std::lock_guard lock(mutex_);
      for (const auto& tap : taps_) {
        if (tap->removed) continue;
        // The taps are disabled before the first handler hears why, so a handler that looks at the
        // others finds them off, unless one has been enabled again meanwhile.
        tap->enabled = false;
        taps.push_back(tap);
      }
    }
    for (const auto& tap : taps) {
      // There is no input behind this call, so the handler gets a default event and must go by the
      // reason.
      InputEvent none;
      tap->handler(why, none);
    }
  });
}

std::size_t SimDesktop::enabledEventTaps() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(taps_.begin(), taps_.end(), [](const auto& tap) { return tap->enabled && !tap->removed; }));
}

std::vector<InputEvent> SimDesktop::deliveredInput() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

// --- Menus

std::uint64_t SimDesktop::menuBar(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  // A process has one menu bar: the first call creates it and later ones return the same id. It
  // may be made before the application is launched, as the pid is not checked.
  if (auto it = menuBars_.find(pid); it != menuBars_.end()) return it->second;
  const std::uint64_t id = nextMenuId_++;
  MenuNode node;
  node.pid = pid;
  node.element.role = "AXMenuBar";
  node.element.enabled = true;
  menus_[id] = std::move(node);
  menuBars_[pid] = id;
  return id;
}

std::uint64_t SimDesktop::addMenuElement(std::uint64_t parent, SimMenuElement element) {
  std::lock_guard lock(mutex_);
  auto it = menus_.find(parent);
  // Zero reports an unknown parent, and nothing is added.
  if (it == menus_.end()) return 0;
  const std::uint64_t id = nextMenuId_++;
  it->second.children.push_back(id);
  MenuNode node;
  // The parent's process is inherited, because SimAccessibility::enter rejects an element whose
  // pid differs from the node's.
  node.pid = it->second.pid;
  node.element = std::move(element);
  menus_[id] = std::move(node);
  return id;
}

void SimDesktop::setMenuEnabled(std::uint64_t id, bool enabled) {
  std::lock_guard lock(mutex_);
  if (auto it = menus_.find(id); it != menus_.end()) it->second.element.enabled = enabled;
}

void SimDesktop::setMenuAction(std::uint64_t id, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  if (auto it = menus_.find(id); it != menus_.end()) it->second.action = std::move(action);
}

int SimDesktop::menuPresses(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = menus_.find(id);
  // Only presses on enabled elements are counted; performAction refuses the others before it gets
  // to the count.
  return it == menus_.end() ? 0 : it->second.presses;
}

// --- Mission Control

void SimDesktop::setMissionControl(bool up) {
  std::int32_t dock;
  std::uint32_t shown;
  Rect frame;
  {
    std::lock_guard lock(mutex_);
    // Copied out under the lock, because app, closeWindow, launch and openWindow below take that
    // lock themselves.
    dock = dockPid_;
    shown = missionControlWindow_;
    frame = screens_.empty() ? Rect::make(0, 0, 1440, 900) : screens_.front().frame;
  }
  // A window number other than 0 means it is already up, so asking for the present state does
  // nothing.
  if (up == (shown != 0)) return;
  if (!up) {
    closeWindow(shown);
    std::lock_guard lock(mutex_);
    missionControlWindow_ = 0;
    return;
  }
  // The process is started on first use, and again if it has been terminated since; otherwise the
  // known one is reused.
  if (dock == 0 || !app(dock)) {
    SimApp app;
    app.bundleId = "com.apple.dock";
    app.name = "Dock";
    app.policy = ActivationPolicy::accessory;
    dock = launch(app);
  }
  SimWindow window;
  window.pid = dock;
  // Without a subrole, reading that attribute from this window answers noValue.
  window.subrole.reset();
  window.layer = 20;
  window.frame = frame;
  const std::uint32_t wid = openWindow(window);
  // The numbers are stored only after both calls have returned and released the lock.
  std::lock_guard lock(mutex_);
  dockPid_ = dock;
  missionControlWindow_ = wid;
}

// --- System facts

void SimDesktop::setTrusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

void SimDesktop::setScreenCaptureAllowed(bool allowed) {
  std::lock_guard lock(mutex_);
  screenCapture_ = allowed;
}

void SimDesktop::setMemoryFootprint(std::optional<MemoryFootprint> footprint) {
  std::lock_guard lock(mutex_);
  memory_ = footprint;
}

void SimDesktop::setBundlePath(std::optional<std::string> folder) {
  std::lock_guard lock(mutex_);
  bundlePath_ = std::move(folder);
}

void SimDesktop::setHelperPath(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  helperPath_ = std::move(path);
}

void SimDesktop::setMounts(std::optional<std::vector<Mount>> mounts) {
  std::lock_guard lock(mutex_);
  mounts_ = std::move(mounts);
}

void SimDesktop::setBundleValue(const std::string& key, std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  // No value removes the key altogether.
  if (value) {
    bundle_[key] = *value;
  } else {
    bundle_.erase(key);
  }
}

void SimDesktop::setWindowListAvailable(bool available) {
  std::lock_guard lock(mutex_);
  windowListAvailable_ = available;
}

void SimDesktop::setLoginItemSupported(bool supported) {
  std::lock_guard lock(mutex_);
  loginItemSupported_ = supported;
}

void SimDesktop::setLoginItemRefusal(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  loginItemRefusal_ = std::move(error);
}

bool SimDesktop::loginItemEnabled() const {
  std::lock_guard lock(mutex_);
  return loginItemEnabled_;
}

// --- Reading

std::optional<SimWindow> SimDesktop::window(std::uint32_t wid) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(wid);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::optional<SimApp> SimDesktop::app(std::int32_t pid) const {
  std::lock_guard lock(mutex_);
  auto it = apps_.find(pid);
  if (it == apps_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::uint32_t> SimDesktop::stacking() const {
  std::lock_guard lock(mutex_);
  return stacking_;
}

std::int32_t SimDesktop::frontmostPid() const {
  std::lock_guard lock(mutex_);
  return frontmost_;
}

std::vector<SimScreen> SimDesktop::simScreens() const {
  std::lock_guard lock(mutex_);
  return screens_;
}

std::vector<AXCall> SimDesktop::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<AXCall> SimDesktop::callsTo(std::uint32_t wid) const {
  std::lock_guard lock(mutex_);
  std::vector<AXCall> out;
  for (const auto& call : calls_) {
    // Number 0 selects the calls made to applications and menu elements, as these are recorded
    // under it.
    if (call.wid == wid) out.push_back(call);
  }
  return out;
}

void SimDesktop::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<PostedKey> SimDesktop::postedKeys() const {
  std::lock_guard lock(mutex_);
  return keys_;
}

std::vector<std::int32_t> SimDesktop::activations() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

std::vector<std::string> SimDesktop::openedURLs() const {
  std::lock_guard lock(mutex_);
  return openedURLs_;
}

int SimDesktop::screenCaptureRequests() const {
  std::lock_guard lock(mutex_);
  return screenCaptureRequests_;
}

int SimDesktop::trustPrompts() const {
  std::lock_guard lock(mutex_);
  return trustPrompts_;
}

Duration SimDesktop::waited() const {
  std::lock_guard lock(mutex_);
  return waited_;
}

std::size_t SimDesktop::liveObservers(std::int32_t pid) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(observers_.begin(), observers_.end(), [&](const auto& entry) {
    // An observer counts once it is attached to the run loop and as long as its object lives.
    return entry->pid == pid && entry->attached && entry->owner;
  }));
}

// --- Helpers (called with the lock held)

AXError SimDesktop::admitCall(const SimApp& app, double timeout) {
  // A timeout of zero, as fresh elements carry, means 6 seconds.
  const Duration limit = std::chrono::duration_cast<Duration>(
      std::chrono::duration<double>(timeout > 0 ? timeout : 6.0));
  if (!app.answers || app.responseDelay > limit) {
    waited_ += limit;
    return AXError::cannotComplete;
  }
  waited_ += app.responseDelay;
  return AXError::success;
}

// Gives the size a window would really take, without changing it. The order matters: the ratio
// first, then the minimum, then the maximum, and last the steps, which round down and so cannot
// push a side beyond its maximum.
Size SimDesktop::acceptedSize(const SimWindow& window, Size asked) const {
  if (window.refusesSize) return window.frame.size;
  Size size = asked;
  // NaN or infinity would pass through the arithmetic below into the frame, so the present size is
  // kept instead.
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return window.frame.size;
  if (window.keepsAspect && window.aspectRatio > 0) {
    // The larger demand decides. With a ratio of 2, asking for 800 by 300 gives 800 by 400, and so
    // does 500 by 400, as its height calls for a width of 800.
    const double width = std::round(std::max(size.width, size.height * window.aspectRatio));
    size = {width, std::round(width / window.aspectRatio)};
  }
  // A side is at least 1, even when no minimum is set.
  size.width = std::max(size.width, std::max(window.minSize.width, 1.0));
  size.height = std::max(size.height, std::max(window.minSize.height, 1.0));
  // Zero means no maximum. Being applied after the minimum, the maximum wins if the two conflict.
  if (window.maxSize.width > 0) size.width = std::min(size.width, window.maxSize.width);
  if (window.maxSize.height > 0) size.height = std::min(size.height, window.maxSize.height);
  if (window.sizeStep.width > 0 && size.width > window.stepBase.width) {
    // Rounds down to whole steps above the base: with base 100 and step 10, a width of 137 becomes
    // 130. A width at or below the base is not stepped.
    size.width = window.stepBase.width +
                 std::floor((size.width - window.stepBase.width) / window.sizeStep.width) * window.sizeStep.width;
  }
  if (window.sizeStep.height > 0 && size.height > window.stepBase.height) {
    size.height = window.stepBase.height + std::floor((size.height - window.stepBase.height) /
                                                      window.sizeStep.height) * window.sizeStep.height;
  }
  return size;
}

void SimDesktop::applySize(SimWindow& window, Size asked) {
  const Size size = acceptedSize(window, asked);
  // A request that ends in the present size, through a refusal or the limits, sends no
  // notification.
  if (size == window.frame.size) return;
  window.frame.size = size;
  notifyAX(window.pid, window.wid, "AXWindowResized");
}

void SimDesktop::applyPosition(SimWindow& window, Point origin) {
  // A position is taken as asked or not at all: not finite, unchanged and refused ones are dropped
  // silently.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || origin == window.frame.origin || window.refusesMove) return;
  window.frame.origin = origin;
  notifyAX(window.pid, window.wid, "AXWindowMoved");
}

// Needs the lock held. A minimized window or one of a hidden application is off screen whatever
// its space; a window whose application is unknown is judged by its space alone.
bool SimDesktop::onScreen(const SimWindow& window) const {
  if (window.minimized) return false;
  auto app = apps_.find(window.pid);
  if (app != apps_.end() && app->second.hidden) return false;
  // Zero ties the window to no space, so it shows on the current one.
  if (window.space == 0) return true;
  for (const auto& [display, current] : currentSpaces_) {
    // It is enough that one display currently shows one of the window's spaces.
    if (current == window.space) return true;
    if (std::find(window.alsoOnSpaces.begin(), window.alsoOnSpaces.end(), current) != window.alsoOnSpaces.end()) {
      return true;
    }
  }
  return false;
}

void SimDesktop::raiseInStack(std::uint32_t wid) {
  // Removed first, so that the number appears once in the stack.
  std::erase(stacking_, wid);
  stacking_.insert(stacking_.begin(), wid);
}

// Walks the stacking order rather than the map, so the result runs from front to back. Activation
// and the window list of SimAccessibility rely on that order.
std::vector<std::uint32_t> SimDesktop::windowsOf(std::int32_t pid) const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t wid : stacking_) {
    auto it = windows_.find(wid);
    if (it != windows_.end() && it->second.pid == pid) out.push_back(wid);
  }
  return out;
}

// Copies the facts, so a notification posted now still describes the application as it is at this
// moment when it is delivered later.
RunningApplication SimDesktop::snapshot(const SimApp& app) const {
  RunningApplication r;
  r.processIdentifier = app.pid;
  r.bundleIdentifier = app.bundleId;
  r.localizedName = app.name;
  r.bundlePath = app.bundlePath;
  r.activationPolicy = app.policy;
  r.launchDate = app.launchDate;
  r.hidden = app.hidden;
  return r;
}

// Picks the receivers now, with the lock held, and calls them later from the loop. An observer
// that registers after the event does not hear of it.
void SimDesktop::notifyAX(std::int32_t pid, std::uint32_t wid, const std::string& name) {
  struct Delivery {
    std::shared_ptr<ObserverEntry> entry;
    void* refcon;
  };
  std::vector<Delivery> deliveries;
  for (const auto& entry : observers_) {
    if (entry->pid != pid || !entry->attached) continue;
    auto own = entry->registrations.find({wid, name});
    // A registration on the window itself comes first, then one on the application, whose id is 0.
    // An observer with both is therefore told once, with the window's refcon.
    if (own == entry->registrations.end()) own = entry->registrations.find({0, name});
    if (own != entry->registrations.end()) deliveries.push_back({entry, own->second});
  }
  if (deliveries.empty()) return;
  // The element names the window even where the registration was on the application, so the
  // callback learns which window is meant.
  const AXElement element{pid, wid, 0};
  loop_.post([this, alive = std::weak_ptr<bool>(alive_), deliveries = std::move(deliveries), element, name] {
    if (!alive.lock()) return;
    for (const auto& delivery : deliveries) {
      AXObserver* owner;
      {
        std::lock_guard lock(mutex_);
        // Looked up at delivery time: an observer detached or destroyed since the event, even by a
        // callback earlier in this loop, is passed over.
        owner = delivery.entry->attached ? delivery.entry->owner : nullptr;
      }
      if (owner) delivery.entry->callback(*owner, element, name, delivery.refcon);
    }
  });
}

// Callers come here both with mutex_ held, as in activateLocked, and without it, as in launch, so
// it does not take that lock itself.
void SimDesktop::notifyWorkspace(WorkspaceEvent event, std::optional<RunningApplication> app) {
  // The event's number becomes a bit for the handlers' masks: event 3 asks for bit 3. The choice
  // is made now, not at delivery.
  auto entries = workspaceHandlers_.matching(std::uint64_t{1} << static_cast<int>(event));
  loop_.post([alive = std::weak_ptr<bool>(alive_), entries = std::move(entries),
              note = WorkspaceNotification{event, std::move(app)}] {
    if (alive.lock()) SimHandlers<const WorkspaceNotification&>::deliver(entries, note);
  });
}

void SimDesktop::notifyScreens() {
  // The full mask selects the handlers whatever bits they registered for, as a screen change has
  // no kinds to tell apart.
  auto entries = screenHandlers_.matching(~std::uint64_t{0});
  loop_.post([alive = std::weak_ptr<bool>(alive_), entries = std::move(entries)] {
    if (alive.lock()) SimHandlers<>::deliver(entries);
  });
}

}  // namespace mosaro::platform::sim
