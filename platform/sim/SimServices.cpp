/*
 * Answers the platform's service calls from one shared SimDesktop, which holds all the state; the
 * services themselves keep none. Most methods take the desktop's mutex, then copy out a snapshot,
 * change a field or note the request for tests to read. Facts a test has not scripted, such as
 * memory use, install folder and mounts, are read from the running process after the lock is let
 * go. Handlers are stored in the desktop, not called from here.
 */
#include "platform/sim/SimServices.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include "platform/InstallLayout.h"
#include "platform/ProcessMemory.h"

namespace mosaro::platform::sim {

// --- Workspace

std::vector<RunningApplication> SimWorkspace::runningApplications() {
  std::lock_guard lock(desktop_.mutex_);
  // This program comes first, whether listed or not, and is skipped in the loop so that it cannot
  // appear twice.
  std::vector<RunningApplication> out{desktop_.snapshot(desktop_.self_)};
  for (const auto& [pid, app] : desktop_.apps_) {
    if (pid != desktop_.self_.pid && app.listed) out.push_back(desktop_.snapshot(app));
  }
  return out;
}

std::optional<RunningApplication> SimWorkspace::runningApplication(std::int32_t pid) {
  std::lock_guard lock(desktop_.mutex_);
  if (pid == desktop_.self_.pid) return desktop_.snapshot(desktop_.self_);
  // Finds unlisted applications too, which runningApplications() leaves out.
  auto it = desktop_.apps_.find(pid);
  if (it == desktop_.apps_.end()) return std::nullopt;
  return desktop_.snapshot(it->second);
}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() {
  std::lock_guard lock(desktop_.mutex_);
  // A frontmost_ of 0 never stands for this program, even when its own pid is 0.
  if (desktop_.frontmost_ == desktop_.self_.pid && desktop_.frontmost_ != 0) {
    return desktop_.snapshot(desktop_.self_);
  }
  auto it = desktop_.apps_.find(desktop_.frontmost_);
  if (it == desktop_.apps_.end()) return std::nullopt;
  return desktop_.snapshot(it->second);
}

bool SimWorkspace::activate(std::int32_t pid) {
  std::lock_guard lock(desktop_.mutex_);
  // An unknown pid is refused before anything is recorded, so activations_ holds only requests
  // that were carried out.
  if (!desktop_.apps_.contains(pid) && pid != desktop_.self_.pid) return false;
  desktop_.activations_.push_back(pid);
  desktop_.activateLocked(pid);
  return true;
}

bool SimWorkspace::hide(std::int32_t pid) {
  // Checked first so that the caller learns of an unknown pid; setHidden's result is not passed
  // on.
  if (!desktop_.app(pid)) return false;
  desktop_.setHidden(pid, true);
  return true;
}

bool SimWorkspace::unhide(std::int32_t pid) {
  if (!desktop_.app(pid)) return false;
  desktop_.setHidden(pid, false);
  return true;
}

std::optional<std::string> SimWorkspace::urlForApplication(const std::string& bundleIdentifier) {
  std::lock_guard lock(desktop_.mutex_);
  // An installed copy goes before a running one. With several copies of one identifier, the first
  // in the order of installed_ is given.
  for (const auto& [path, app] : desktop_.installed_) {
    if (app.bundleId == bundleIdentifier) return path;
  }
  for (const auto& [pid, app] : desktop_.apps_) {
    // A running application without a bundle path is passed over and the search goes on.
    if (app.bundleId == bundleIdentifier && app.bundlePath) return app.bundlePath;
  }
  return std::nullopt;
}

bool SimWorkspace::openURL(const std::string& url) {
  std::lock_guard lock(desktop_.mutex_);
  // Nothing is opened: the URL is only noted, and the call reports success for any text.
  desktop_.openedURLs_.push_back(url);
  return true;
}

std::vector<std::string> SimWorkspace::applicationFolders() {
  std::lock_guard lock(desktop_.mutex_);
  return {"/Applications", "/Applications/Utilities", "/System/Applications", "/System/Applications/Utilities",
          desktop_.home_ + "/Applications"};
}

std::vector<std::string> SimWorkspace::applicationsIn(const std::string& folder) {
  std::lock_guard lock(desktop_.mutex_);
  std::vector<std::string> out;
  // The slash keeps "/Applications" from matching "/Applications2/X.app". The folder must come
  // without a slash of its own at the end, or the doubled one matches nothing.
  const std::string prefix = folder + "/";
  for (const auto& [path, app] : desktop_.installed_) {
    if (!path.starts_with(prefix)) continue;
    const std::string name = path.substr(prefix.size());
    // Direct children only: for "/Applications", the path "/Applications/Utilities/X.app" leaves
    // "Utilities/X.app", which still has a slash and is skipped.
    if (name.find('/') == std::string::npos && name.ends_with(".app")) out.push_back(path);
  }
  return out;
}

std::optional<ApplicationBundle> SimWorkspace::applicationBundle(const std::string& path) {
  std::lock_guard lock(desktop_.mutex_);
  auto it = desktop_.installed_.find(path);
  if (it == desktop_.installed_.end()) return std::nullopt;
  return ApplicationBundle{it->second.bundleId, it->second.displayName};
}

std::optional<std::vector<std::uint8_t>> SimWorkspace::iconPNG(const std::string& path, int size) {
  std::uint32_t colour;
  {
    // The colour is copied out under the lock, so that drawing and encoding the picture do not
    // hold it.
    std::lock_guard lock(desktop_.mutex_);
    auto it = desktop_.installed_.find(path);
    // An application without an icon colour has no icon, and sizes outside 1 to 1024 are refused
    // before a picture is allocated.
    if (it == desktop_.installed_.end() || !it->second.iconColour || size < 1 || size > 1024) return std::nullopt;
    colour = *it->second.iconColour;
  }
  QImage picture(size, size, QImage::Format_ARGB32);
  picture.fill(QColor::fromRgba(colour));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Subscription SimWorkspace::addObserver(WorkspaceEvent event, Handler handler) {
  // One bit per event: the event with value 3 gets mask 8. Values have to stay below 64 to fit.
  return desktop_.workspaceHandlers_.add(std::move(handler), std::uint64_t{1} << static_cast<int>(event));
}

// --- Window server

std::optional<std::vector<WindowListEntry>> SimWindowServer::windowList(std::uint32_t options) {
  std::lock_guard lock(desktop_.mutex_);
  // No list at all differs from an empty one, which means there are no windows to report.
  if (!desktop_.windowListAvailable_) return std::nullopt;
  std::vector<WindowListEntry> out;
  // The order of stacking_ is kept in the result; SimPictures relies on it being front to back
  // when it paints.
  for (std::uint32_t wid : desktop_.stacking_) {
    // at() throws for a number windows_ lacks, so a window that is removed has to leave stacking_
    // as well.
    const SimWindow& window = desktop_.windows_.at(wid);
    const bool visible = desktop_.onScreen(window);
    // Without the option, windows that are not visible are listed too, with onScreen false.
    if ((options & WindowListOption::onScreenOnly) && !visible) continue;
    WindowListEntry entry;
    entry.number = wid;
    entry.layer = window.layer;
    entry.ownerPid = window.pid;
    entry.alpha = window.alpha;
    entry.bounds = window.frame;
    auto app = desktop_.apps_.find(window.pid);
    // An owner that is gone or has no name leaves ownerName unset; the window is still listed.
    if (app != desktop_.apps_.end() && app->second.name) entry.ownerName = *app->second.name;
    entry.onScreen = visible;
    out.push_back(std::move(entry));
  }
  return out;
}

// --- Screens

std::vector<Screen> SimScreens::screens() {
  // A local copy of the table: rowOf returns pointers into it, so it has to live as long as they
  // are used.
  const SimDisplayState table = desktop_.displayTable().read();
  const auto rowOf = [&](std::uint32_t id) -> const SimDisplay* {
    for (const SimDisplay& d : table.displays) {
      if (d.id == id) return &d;
    }
    return nullptr;
  };
  std::lock_guard lock(desktop_.mutex_);
  // Top-left frames first: the screens of lit displays, each the size of its display's mode.
  std::vector<SimScreen> listed;
  for (const SimScreen& s : desktop_.screens_) {
    const SimDisplay* row = rowOf(s.displayId);
    // Only a screen whose display is known to be off is dropped. One without a row in the table
    // stays, with the size and scale it was given.
    if (row && !row->online()) continue;
    SimScreen screen = s;
    // The mode replaces size and scale but not the origin. A mode 1440 wide with 2880 pixels gives
    // scale 2; the width check avoids dividing by zero.
    if (const DisplayMode* mode = row ? row->mode(row->currentMode) : nullptr) {
      screen.frame.size = {static_cast<double>(mode->width), static_cast<double>(mode->height)};
      if (mode->width > 0) screen.scale = static_cast<double>(mode->pixelWidth) / mode->width;
    }
    listed.push_back(std::move(screen));
  }
  // A lit display nobody made a screen for gets one here, named after its connector.
  for (const SimDisplay& d : table.displays) {
    if (!d.online()) continue;
    const bool hasScreen = std::any_of(desktop_.screens_.begin(), desktop_.screens_.end(),
                                       [&](const SimScreen& s) { return s.displayId == d.id; });
    if (hasScreen) continue;
    SimScreen screen;
    screen.displayId = d.id;
    screen.uuid = d.uuid;
    screen.name = d.connector;
    screen.builtin = d.builtin;
    screen.scale = 1;
    double right = 0;
    // Placed to the right of all screens so far, tops level. After a screen 1440 wide at 0, the
    // first new one starts at 1440; if that is 1920 wide, the next starts at 3360, as each joins
    // listed.
    for (const SimScreen& other : listed) right = std::max(right, other.frame.maxX());
    // Used when the display has no current mode.
    Size size{1920, 1080};
    if (const DisplayMode* mode = d.mode(d.currentMode)) {
      size = {static_cast<double>(mode->width), static_cast<double>(mode->height)};
      if (mode->width > 0) screen.scale = static_cast<double>(mode->pixelWidth) / mode->width;
    }
    screen.frame = Rect{{right, 0}, size};
    listed.push_back(std::move(screen));
  }

  std::vector<Screen> out;
  // All frames are flipped about the height of the first listed screen, so the order of listed
  // matters: another screen in front would shift every frame.
  const double height = listed.empty() ? 0 : listed.front().frame.height();
  for (const SimScreen& s : listed) {
    Screen screen;
    screen.displayId = s.displayId;
    screen.uuid = s.uuid;
    screen.name = s.name;
    screen.builtin = s.builtin;
    screen.backingScale = s.scale;
    screen.frame = toBottomLeft(s.frame, height);
    screen.visibleFrame = toBottomLeft(s.visibleFrame(), height);
    out.push_back(std::move(screen));
  }
  return out;
}

Subscription SimScreens::onParametersChanged(Task handler) {
  return desktop_.screenHandlers_.add(std::move(handler));
}

// --- Input

Point SimInput::mouseLocation() {
  std::lock_guard lock(desktop_.mutex_);
  const double height = desktop_.screens_.empty() ? 0 : desktop_.screens_.front().frame.height();
  // With a first screen 900 high, a mouse 100 below the top is reported at 800.
  return toTopLeft(desktop_.mouse_, height);  // the same flip turns it into bottom-left
}

std::uint32_t SimInput::pressedMouseButtons() {
  std::lock_guard lock(desktop_.mutex_);
  return desktop_.buttons_;
}

std::uint64_t SimInput::modifierFlags() {
  std::lock_guard lock(desktop_.mutex_);
  return desktop_.modifiers_;
}

bool SimInput::postKey(const KeyEvent& event, std::optional<std::int32_t> toPid) {
  std::lock_guard lock(desktop_.mutex_);
  // The key is recorded with the process it was meant for, if one was named; no window or tap
  // receives it from here.
  desktop_.keys_.push_back({event, toPid});
  return true;
}

std::optional<Subscription> SimInput::addGlobalMonitor(std::uint64_t mask,
                                                       std::function<void(const InputEvent&)> handler) {
  {
    // The lock covers only the look at the flag and is released before the handler is added.
    std::lock_guard lock(desktop_.mutex_);
    if (desktop_.refusesMonitors_) return std::nullopt;
  }
  return desktop_.inputHandlers_.add(std::move(handler), mask);
}

double SimInput::idleSeconds() {
  std::lock_guard lock(desktop_.mutex_);
  return desktop_.idleSeconds_;
}

// The caller's handle on a tap. It shares the entry with the desktop's taps_, so switching it here
// changes the one the desktop holds. The desktop has to outlive it, because even the destructor
// locks the desktop's mutex.
class SimEventTap final : public EventTap {
 public:
  SimEventTap(SimDesktop& desktop, std::shared_ptr<SimDesktop::TapEntry> entry)
      : desktop_(desktop), entry_(std::move(entry)) {}
  ~SimEventTap() override {
    std::lock_guard lock(desktop_.mutex_);
    // Code that still holds a shared pointer to the entry can tell from the flag that the tap is
    // gone, which erasing alone would not show.
    entry_->removed = true;
    std::erase(desktop_.taps_, entry_);
  }
  void setEnabled(bool on) override {
    std::lock_guard lock(desktop_.mutex_);
    entry_->enabled = on;
  }
  bool isEnabled() const override {
    std::lock_guard lock(desktop_.mutex_);
    return entry_->enabled;
  }

 private:
  SimDesktop& desktop_;
  std::shared_ptr<SimDesktop::TapEntry> entry_;
};

std::unique_ptr<EventTap> SimInput::createEventTap(std::uint64_t mask, EventTapHandler handler) {
  std::lock_guard lock(desktop_.mutex_);
  // A missing handler is refused like a denied tap, so an entry in taps_ made here has something
  // to call.
  if (desktop_.refusesTaps_ || !handler) return nullptr;
  auto entry = std::make_shared<SimDesktop::TapEntry>();
  entry->mask = mask;
  entry->handler = std::move(handler);
  // The newest tap sits at the head, so it sees events first.
  desktop_.taps_.insert(desktop_.taps_.begin(), entry);
  // The entry is moved only now that taps_ has its own pointer to it. The constructor takes no
  // lock, as the mutex is already held here.
  return std::make_unique<SimEventTap>(desktop_, std::move(entry));
}

// --- Preferences

std::optional<PreferenceValue> SimPreferences::value(const std::string& domain, const std::string& key) {
  std::lock_guard lock(desktop_.mutex_);
  // Looked up with find, since indexing would create an empty domain just by reading.
  auto d = desktop_.preferences_.find(domain);
  if (d == desktop_.preferences_.end()) return std::nullopt;
  auto k = d->second.find(key);
  if (k == d->second.end()) return std::nullopt;
  return k->second;
}

void SimPreferences::setValue(const std::string& domain, const std::string& key, const PreferenceValue& value) {
  std::lock_guard lock(desktop_.mutex_);
  // Creates the domain and the key when missing and replaces an earlier value.
  desktop_.preferences_[domain][key] = value;
}

void SimPreferences::removeValue(const std::string& domain, const std::string& key) {
  std::lock_guard lock(desktop_.mutex_);
  auto d = desktop_.preferences_.find(domain);
  // A missing domain or key is no error. A domain that loses its last key stays behind empty.
  if (d != desktop_.preferences_.end()) d->second.erase(key);
}

// --- System facts

std::int32_t SimSystemFacts::processId() {
  std::lock_guard lock(desktop_.mutex_);
  return desktop_.self_.pid;
}

std::optional<MemoryFootprint> SimSystemFacts::memoryFootprint() {
  {
    std::lock_guard lock(desktop_.mutex_);
    // A scripted figure wins; otherwise the real process is measured, outside the lock.
    if (desktop_.memory_) return desktop_.memory_;
  }
  return readProcessMemory();
}

std::optional<std::string> SimSystemFacts::bundleValue(const std::string& key) {
  std::lock_guard lock(desktop_.mutex_);
  auto it = desktop_.bundle_.find(key);
  if (it == desktop_.bundle_.end()) return std::nullopt;
  return it->second;
}

std::string SimSystemFacts::bundlePath() {
  {
    std::lock_guard lock(desktop_.mutex_);
    if (desktop_.bundlePath_) return *desktop_.bundlePath_;
  }
  return runningInstallFolder();
}

std::string SimSystemFacts::helperPath() {
  {
    std::lock_guard lock(desktop_.mutex_);
    if (desktop_.helperPath_) return *desktop_.helperPath_;
  }
  // The block above ends first because bundlePath() locks the mutex itself. Going through it means
  // that a scripted bundle path also moves the helper.
  return helperIn(bundlePath());
}

std::vector<Mount> SimSystemFacts::mounts() {
  {
    std::lock_guard lock(desktop_.mutex_);
    // A scripted list that is empty still counts: it reports no mounts instead of the real ones.
    if (desktop_.mounts_) return *desktop_.mounts_;
  }
  return runningMounts();
}

bool SimSystemFacts::screenCaptureAllowed() {
  std::lock_guard lock(desktop_.mutex_);
  return desktop_.screenCapture_;
}

void SimSystemFacts::requestScreenCapture() {
  std::lock_guard lock(desktop_.mutex_);
  // Asking only raises the count. It grants nothing, so screenCaptureAllowed() answers as before.
  ++desktop_.screenCaptureRequests_;
}

bool SimSystemFacts::loginItemSupported() {
  std::lock_guard lock(desktop_.mutex_);
  return desktop_.loginItemSupported_;
}

bool SimSystemFacts::loginItemEnabled() {
  std::lock_guard lock(desktop_.mutex_);
  // An item switched on earlier reads as off while the service is unsupported, and shows again
  // once it is supported.
  return desktop_.loginItemSupported_ && desktop_.loginItemEnabled_;
}

bool SimSystemFacts::setLoginItem(bool on, std::string& error) {
  std::lock_guard lock(desktop_.mutex_);
  // Lack of support is reported ahead of a scripted refusal.
  if (!desktop_.loginItemSupported_) {
    error = "the login-item service is not available";
    return false;
  }
  // The refusal applies to switching off as well as on, and leaves the setting as it was. On
  // success error is not touched.
  if (desktop_.loginItemRefusal_) {
    error = *desktop_.loginItemRefusal_;
    return false;
  }
  desktop_.loginItemEnabled_ = on;
  return true;
}

// --- Desktops

std::optional<std::vector<DisplaySpaces>> SimSpaces::managedDisplaySpaces() {
  std::lock_guard lock(desktop_.mutex_);
  std::vector<DisplaySpaces> out;
  const auto record = [](const SimSpace& space) {
    SpaceRecord r;
    r.uuid = space.uuid;
    r.managedSpaceId = space.id;
    r.id64 = space.id;
    r.type = space.type;
    return r;
  };
  // One entry per screen, in the order of screens_, even for a screen that has no spaces.
  for (const SimScreen& screen : desktop_.screens_) {
    DisplaySpaces display;
    display.displayIdentifier = screen.uuid;
    for (const SimSpace& space : desktop_.spaces_) {
      if (space.display != screen.displayId) continue;
      display.spaces.push_back(record(space));
      auto current = desktop_.currentSpaces_.find(screen.displayId);
      // The current space is filled in only when it is among this display's own spaces; otherwise
      // it keeps its default.
      if (current != desktop_.currentSpaces_.end() && current->second == space.id) {
        display.currentSpace = record(space);
      }
    }
    out.push_back(std::move(display));
  }
  return out;
}

std::optional<std::vector<std::int64_t>> SimSpaces::spacesForWindow(std::uint32_t wid) {
  std::lock_guard lock(desktop_.mutex_);
  auto it = desktop_.windows_.find(wid);
  // An unknown window is on no space, which is an empty list; the empty optional is not used for
  // it.
  if (it == desktop_.windows_.end()) return std::vector<std::int64_t>{};
  // A space of 0 puts the window on all spaces, and the list of them is built below. Otherwise its
  // own space comes first: space 3, also on 5, gives 3 and 5.
  if (it->second.space != 0) {
    std::vector<std::int64_t> on{it->second.space};
    on.insert(on.end(), it->second.alsoOnSpaces.begin(), it->second.alsoOnSpaces.end());
    return on;
  }
  std::vector<std::int64_t> all;
  for (const SimSpace& space : desktop_.spaces_) all.push_back(space.id);
  return all;
}

void SimSpaces::moveWindowsToSpace(const std::vector<std::uint32_t>& wids, std::uint64_t spaceId) {
  std::lock_guard lock(desktop_.mutex_);
  const bool known = std::any_of(desktop_.spaces_.begin(), desktop_.spaces_.end(), [&](const SimSpace& s) {
    return static_cast<std::uint64_t>(s.id) == spaceId;
  });
  // An unknown space moves nothing, so no window ends up on a space that does not exist.
  if (!known) return;
  for (std::uint32_t wid : wids) {
    if (auto it = desktop_.windows_.find(wid); it != desktop_.windows_.end()) {
      it->second.space = static_cast<std::int64_t>(spaceId);
      // The move leaves the window on the new space alone: one on 3 and 5 that is moved to 7 is
      // then only on 7.
      it->second.alsoOnSpaces.clear();
    }
  }
}

// --- Size limits

std::optional<SizeLimits> SimWindowConstraints::limits(std::uint32_t wid) {
  std::lock_guard lock(desktop_.mutex_);
  auto it = desktop_.windows_.find(wid);
  // Empty means the window is unknown; a known window always gets an answer, made of the limits
  // stored with it.
  if (it == desktop_.windows_.end()) return std::nullopt;
  return SizeLimits{it->second.minSize, it->second.maxSize};
}

}  // namespace mosaro::platform::sim
