/*
 * Answers the platform's questions about applications, windows, screens, input, the program
 * itself, desktops and size limits, mostly by asking one shared X11Desktop and turning its replies
 * into the platform's types and coordinates. X coordinates run down from the root's top-left
 * corner, while screens and the pointer are told with y running up from the main screen's bottom
 * edge. Changes come back through the desktop's listeners, which pick out the kinds a subscriber
 * wants. Window lists, held buttons, icons, monitor numbers and input monitors are kept between
 * calls, each behind a mutex. Raw input is selected when the first global monitor is added.
 */
#include "platform/x11/X11Services.h"

#include "platform/InstallLayout.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/ProcessMemory.h"
#include "platform/x11/Autostart.h"
#include "platform/x11/IconPicture.h"
#include "platform/x11/KeyTable.h"

// The environment a spawned program is given; posix_spawnp takes it as an argument instead of
// inheriting it by itself.
extern char** environ;

namespace mosaro::platform::x11 {

namespace {

// The stride between the space ids of two monitors. The remainder 0 stands for no desktop, so
// desktop indexes 0 to 4094 survive the way to an id and back.
constexpr std::int64_t spacesPerMonitor = 4096;
// The value _NET_WM_DESKTOP holds for a window shown on all desktops; it is no desktop index.
constexpr std::uint32_t allDesktops = 0xFFFFFFFFu;
// How long the buttons and keys read last stand for the state now, while no input was heard.
constexpr auto kStateFresh = std::chrono::milliseconds(50);
// Far beyond any screen: where the pointer is said to be while it is on another screen of the server.
constexpr double kOffScreen = 1e6;

// The frontmost window of a process that a user would bring forward.
std::optional<xcb_window_t> frontWindow(X11Desktop& desktop, std::int32_t pid) {
  // Looked at before the active window, so the window named here wins even while another one of
  // the process is active.
  if (const auto asked = desktop.activationAsked(pid)) return asked;
  const xcb_window_t active = desktop.activeWindow();
  std::optional<xcb_window_t> fallback;
  // The active window ends the search at once; otherwise the first window that is not minimized is
  // remembered and the search goes on, as the active one may still follow. Windows of kind Other
  // are passed over in this round.
  for (xcb_window_t w : desktop.windowsOf(pid)) {
    const auto c = desktop.client(w);
    if (!c || c->facts.kind() == WindowKind::Other) continue;
    if (w == active) return w;
    if (!fallback && !c->facts.minimized()) fallback = w;
  }
  // What is left is minimized or of kind Other. Taking the first such window still gives the
  // caller something to bring forward; a process without windows gives none.
  if (!fallback) {
    const auto all = desktop.windowsOf(pid);
    if (!all.empty()) fallback = all.front();
  }
  return fallback;
}

// The index of the monitor that shows most of `frame`. With monitors at x 0 and 1920, each 1920
// wide, a frame at x 1500 that is 1000 wide lies 420 wide on the first and 580 on the second, so
// the answer is 1. Equal areas go to the earlier monitor, and a frame off every monitor gives 0.
// An empty list gives 0 too, so callers that index with the result check for that first.
std::size_t monitorOf(const std::vector<Monitor>& monitors, const Box& frame) {
  std::size_t best = 0;
  long bestArea = -1;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Box overlap = intersection(monitors[i].area, frame);
    const long area = overlap.empty() ? 0 : static_cast<long>(overlap.w) * overlap.h;
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace

// A name for one desktop of one display, counted from 1: "a:b" and desktop 0 give "a_b/desktop-1".
// Both ':' and '@' are replaced, so neither appears in the display part of the key.
std::string desktopKey(const std::string& display, std::uint32_t desktop) {
  std::string name = display;
  for (char& c : name)
    if (c == ':' || c == '@') c = '_';
  return name + "/desktop-" + std::to_string(desktop + 1);
}

// Monitor 1 and desktop 2 give 1 * 4096 + 2 + 1 = 4099. The added 1 keeps 0 from being the id of a
// desktop.
std::int64_t spaceIdOf(std::size_t monitor, std::uint32_t desktop) {
  return static_cast<std::int64_t>(monitor) * spacesPerMonitor + desktop + 1;
}

// Undoes spaceIdOf but drops the monitor, since X desktops span all monitors: 3 and 4099 both
// leave the remainder 3 and so give desktop 2.
std::optional<std::uint32_t> desktopOfSpaceId(std::uint64_t spaceId) {
  const auto n = static_cast<std::int64_t>(spaceId % spacesPerMonitor);
  if (n == 0) return std::nullopt;
  return static_cast<std::uint32_t>(n - 1);
}

// --- Workspace

std::vector<RunningApplication> X11Workspace::runningApplications() { return desktop_.applications(); }

std::optional<RunningApplication> X11Workspace::runningApplication(std::int32_t pid) {
  return desktop_.application(pid);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() { return desktop_.frontmost(); }

// True means that a window was found and its activation asked for, not that it has come to the
// front.
bool X11Workspace::activate(std::int32_t pid) {
  const auto w = frontWindow(desktop_, pid);
  if (!w) return false;
  desktop_.activate(*w);
  return true;
}

// The process is hidden by minimizing its windows one by one. False means it has none.
bool X11Workspace::hide(std::int32_t pid) {
  const auto windows = desktop_.windowsOf(pid);
  for (xcb_window_t w : windows) desktop_.minimize(w);
  return !windows.empty();
}

// Restores by activating, so the windows come forward as well. True says that the process has
// windows, even when none of them was minimized.
bool X11Workspace::unhide(std::int32_t pid) {
  const auto windows = desktop_.windowsOf(pid);
  for (xcb_window_t w : windows) {
    const auto c = desktop_.client(w);
    if (c && c->facts.minimized()) desktop_.activate(w);
  }
  return !windows.empty();
}

// The answer is the path of the desktop entry file, the same form that applicationsIn lists and
// that applicationBundle and iconPNG take.
std::optional<std::string> X11Workspace::urlForApplication(const std::string& bundleIdentifier) {
  if (const DesktopEntry* e = desktop_.desktopEntries()->byId(bundleIdentifier)) return e->path;
  return std::nullopt;
}

bool X11Workspace::openURL(const std::string& url) {
  if (url.empty()) return false;
  // The system settings panes that grant access exist only where access must be granted; nothing here
  // opens such an address, and xdg-open would only say so on a terminal nobody reads.
  if (url.starts_with("x-apple.systempreferences:")) return false;
  // The address is one argument of its own: no shell ever reads it.
  std::string program = "xdg-open", argument = url;
  // argv wants writable characters, hence local strings and data(); they must outlive the spawn
  // call below.
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Someone must wait for the child or it stays behind as a zombie. A thread of its own does so
  // without holding up the caller; it has the pid by value, as this call returns before the child
  // ends. The exit status is dropped, so true means started, not opened.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

// Folders are named without looking whether they exist; applicationsIn answers with an empty list
// for one that does not.
std::vector<std::string> X11Workspace::applicationFolders() {
  std::vector<std::string> folders;
  for (const auto& dir : xdgDataDirs()) folders.push_back(dir + "/applications");
  return folders;
}

std::vector<std::string> X11Workspace::applicationsIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code error;
  const auto entries = desktop_.desktopEntries();
  // The error_code forms keep a missing or unreadable folder from throwing. A failure partway ends
  // the loop and keeps what was found so far. Subfolders are not entered.
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != ".desktop") continue;
    const DesktopEntry* e = entries->byId(path.stem().string());
    // The index gives one entry for an id. When that entry is another file, this one is overridden
    // and left out, so an application is not listed twice. Paths are compared as written, without
    // resolving links.
    if (e && fs::path(e->path) == path) out.push_back(path.string());
  }
  // A directory is read in no particular order; sorting gives the same list each time.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<ApplicationBundle> X11Workspace::applicationBundle(const std::string& path) {
  namespace fs = std::filesystem;
  if (fs::path(path).extension() != ".desktop") return std::nullopt;
  const auto e = readDesktopEntryFile(path, messageLocale());
  // An entry that cannot be read and one that is not meant to be listed look the same to the
  // caller.
  if (!e || !e->listed()) return std::nullopt;
  ApplicationBundle bundle;
  // An entry in a subfolder has the folder in its id ("kde-org.kde.konsole"); the index knows it.
  bundle.identifier = fs::path(path).stem().string();
  const auto entries = desktop_.desktopEntries();
  for (const DesktopEntry& known : entries->entries()) {
    if (known.path == path) bundle.identifier = known.id;
  }
  bundle.displayName = e->name.empty() ? *bundle.identifier : e->name;
  return bundle;
}

// Takes a desktop entry, whose icon key is used, or another path, whose file name serves as the
// icon name: "/usr/bin/gimp" asks the theme for "gimp".
std::optional<std::vector<std::uint8_t>> X11Workspace::iconPNG(const std::string& path, int size) {
  namespace fs = std::filesystem;
  std::string icon;
  if (fs::path(path).extension() == ".desktop") {
    const auto e = readDesktopEntryFile(path, "C");
    if (!e) return std::nullopt;
    icon = e->icon;
  } else {
    icon = fs::path(path).filename().string();
  }
  if (icon.empty()) return std::nullopt;
  std::optional<std::string> file;
  {
    // The theme is loaded on first use and kept. The lock covers both loading and searching, and
    // is let go before the picture is made, so that slow work does not hold up other callers.
    std::lock_guard lock(iconsMutex_);
    if (!icons_) icons_ = IconTheme::forUser();
    file = icons_->find(icon, size);
  }
  if (!file) return std::nullopt;
  return iconPicturePNG(*file, size);
}

Subscription X11Workspace::addObserver(WorkspaceEvent event, Handler handler) {
  // One listener on the desktop per observer. Each change is translated to the platform's event
  // first and then compared with the one asked for.
  return desktop_.listen([event, handler = std::move(handler)](const DesktopChange& change) {
    std::optional<WorkspaceEvent> heard;
    switch (change.kind) {
      case DesktopChange::Kind::appActivated: heard = WorkspaceEvent::didActivateApplication; break;
      case DesktopChange::Kind::appLaunched: heard = WorkspaceEvent::didLaunchApplication; break;
      case DesktopChange::Kind::appTerminated: heard = WorkspaceEvent::didTerminateApplication; break;
      case DesktopChange::Kind::desktopChanged: heard = WorkspaceEvent::activeSpaceDidChange; break;
      case DesktopChange::Kind::windowManagerChanged: heard = WorkspaceEvent::windowManagerDidChange; break;
      case DesktopChange::Kind::screensSlept: heard = WorkspaceEvent::screensDidSleep; break;
      case DesktopChange::Kind::screensWoke: heard = WorkspaceEvent::screensDidWake; break;
      case DesktopChange::Kind::systemSleeping: heard = WorkspaceEvent::willSleep; break;
      case DesktopChange::Kind::systemWoke: heard = WorkspaceEvent::didWake; break;
      default: break;
    }
    // A kind without a counterpart leaves `heard` empty, and an empty optional equals no event, so
    // such changes are not passed on.
    if (heard == event) handler(WorkspaceNotification{event, change.app});
  });
}

// --- Window list

std::optional<std::uint64_t> X11WindowServer::changeCount() {
  // Pending events are read first, so that the count covers them; windowList relies on this to
  // notice that its kept list is old.
  desktop_.connection().readEvents();
  return desktop_.changeCount();
}

std::optional<std::vector<WindowListEntry>> X11WindowServer::windowList(std::uint32_t options) {
  // Counted before the read: a change during the read makes the list kept old at once.
  const std::uint64_t count = *changeCount();
  {
    std::lock_guard lock(keptMutex_);
    // Lists are kept per set of options, since each set filters differently. The list is copied
    // out while the lock is held, because another reader may replace it right after.
    if (const auto it = kept_.find(options); it != kept_.end() && it->second.count == count) return it->second.list;
  }
  auto list = read(options);
  std::lock_guard lock(keptMutex_);
  // Two readers at once: the later count stays.
  const auto [it, fresh] = kept_.try_emplace(options);
  // Say one reader counted 7 and another 8, and the second stored first: 8 <= 7 fails, so the
  // older list is not kept, though its reader still gets it as its own answer.
  if (fresh || it->second.count <= count) it->second = Kept{count, list};
  return list;
}

// Builds the list in stacking order, front first. Geometry and client facts are gathered for the
// whole list, under the same indexes as `windows`, and joined in the loop at the end.
std::vector<WindowListEntry> X11WindowServer::read(std::uint32_t options) {
  const auto windows = desktop_.windowsFrontToBack();
  // Map state is read up to the last event, the current desktop only once its change is handled: a window
  // of the desktop being switched to is not on screen before the switch is, or the old desktop's preset
  // would take it.
  const std::uint32_t current = desktop_.desktops().current;
  const auto geometry = desktop_.knownGeometry(windows);
  // What the list tells of each client, read in one go.
  struct Listed {
    bool client = false;
    bool desktopWindow = false;
    bool onCurrentDesktop = false;
    bool rolledUp = false;
    // Ordinary windows are on layer 0, those kept above on 3, and windows of kind Other on 25,
    // except desktop windows, which get a large negative layer that puts them below the rest.
    std::int64_t layer = 0;
    std::int32_t pid = 0;
  };
  std::vector<Listed> listed(windows.size());
  // A window the callback is not called for keeps client = false and is left out of the list
  // below.
  desktop_.readClients(windows, [&](std::size_t i, const ClientWindow& c) {
    const WindowFacts& f = c.facts;
    Listed& l = listed[i];
    l.client = true;
    l.desktopWindow = std::find(f.types.begin(), f.types.end(), Atom::_NET_WM_WINDOW_TYPE_DESKTOP) != f.types.end();
    // A window that names no desktop counts as being on the current one, as in spacesForWindows.
    l.onCurrentDesktop = f.sticky() || f.desktop.value_or(current) == current;
    // Some managers (IceWM) roll a window up by unmapping it inside its frame, which stays shown.
    l.rolledUp = f.hasState(Atom::_NET_WM_STATE_SHADED) && !f.minimized();
    // Windows kept above the others (our panels among them) float, so they never count as covering.
    l.layer = f.kind() == WindowKind::Other ? (l.desktopWindow ? -2147483623LL : 25)
              : f.hasState(Atom::_NET_WM_STATE_ABOVE) ? 3 : 0;
    l.pid = static_cast<std::int32_t>(f.pid);
  });
  // A process with many windows is looked up once. A name that was not found is kept as an empty
  // string, so it is not asked for again either.
  std::map<std::int32_t, std::string> names;
  std::vector<WindowListEntry> out;
  out.reserve(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Listed& l = listed[i];
    // The window may have gone between the stacking order and the later reads; without geometry
    // there are no bounds to tell.
    if (!l.client || !geometry[i] || !geometry[i]->facts.exists) continue;
    const WindowFacts& g = geometry[i]->facts;
    if ((options & WindowListOption::excludeDesktopElements) && l.desktopWindow) continue;
    // Being mapped is not enough, as a window of another desktop may be mapped too. A rolled-up
    // window passes without being mapped, because its frame is still seen.
    const bool onScreen = (g.mapped || l.rolledUp) && l.onCurrentDesktop;
    if ((options & WindowListOption::onScreenOnly) && !onScreen) continue;
    WindowListEntry entry;
    entry.number = windows[i];
    entry.layer = l.layer;
    if (l.pid > 0) {
      entry.ownerPid = l.pid;
      auto name = names.find(l.pid);
      if (name == names.end()) {
        const auto app = desktop_.application(l.pid);
        name = names.emplace(l.pid, app && app->localizedName ? *app->localizedName : std::string()).first;
      }
      entry.ownerName = name->second;
    }
    entry.alpha = 1.0;
    entry.bounds = desktop_.rectTopLeft(g.frame());
    entry.onScreen = onScreen;
    out.push_back(std::move(entry));
  }
  return out;
}

// --- Screens

std::vector<Screen> X11Screens::screens() {
  const auto monitors = desktop_.monitors();
  // The first monitor is taken as the main one below, so there must be one.
  if (monitors.empty()) return {};
  const auto desktops = desktop_.desktops();
  const auto struts = desktop_.struts();
  const auto& root = desktop_.connection().screen();
  std::optional<Box> workarea;
  // Stays empty when the window manager gives no work area for the current desktop; visibleArea
  // then gets just the struts and the root's size.
  if (desktops.current < desktops.workareas.size()) workarea = desktops.workareas[desktops.current];
  const Box main = monitors.front().area;
  const double height = main.h;
  // Root coordinates to the screens' own: origin at the main screen's bottom-left corner, y upward.
  auto bottomLeft = [&](const Box& b) {
    // With a main screen of 1920x1080 at 0,0, a monitor of 1280x1024 at 1920,0 gets x 1920 and y
    // 1080 - 0 - 1024 = 56: the tops are level, so its bottom edge lies 56 above the main
    // screen's.
    return Rect::make(b.x - main.x, height - (b.y - main.y) - b.h, b.w, b.h);
  };
  std::vector<Screen> out;
  for (const auto& m : monitors) {
    Screen s;
    s.displayId = m.id;
    s.uuid = m.uuid;
    s.name = m.product.empty() ? m.name : m.product;
    s.builtin = m.builtin;
    // Frames are given in the server's pixels, so one unit is one pixel.
    s.backingScale = 1;
    s.frame = bottomLeft(m.area);
    s.visibleFrame = bottomLeft(visibleArea(m.area, workarea, struts, root.width_in_pixels, root.height_in_pixels));
    out.push_back(std::move(s));
  }
  return out;
}

Subscription X11Screens::onParametersChanged(Task handler) {
  return desktop_.listen([handler = std::move(handler)](const DesktopChange& change) {
    if (change.kind == DesktopChange::Kind::screensChanged) handler();
  });
}

// --- Input

Point X11Input::bottomLeft(int rootX, int rootY) {
  // An empty box carries the point through the desktop's own conversion; then y is turned over at
  // the main screen's height. On a screen 1080 high, 100 from the top becomes 980 from the bottom.
  const Point topLeft = desktop_.toTopLeft(Box{rootX, rootY, 0, 0});
  const auto monitors = desktop_.monitors();
  const double height = monitors.empty() ? 0 : monitors.front().area.h;
  return {topLeft.x, height - topLeft.y};
}

Point X11Input::locationOf(const XInput::Pointer& pointer) {
  // On another screen of the server the pointer is over none of ours: its place there would name the
  // same place here.
  if (!pointer.onOurScreen) return {-kOffScreen, -kOffScreen};
  return bottomLeft(pointer.x, pointer.y);
}

// Gives the origin when the pointer cannot be read.
Point X11Input::mouseLocation() {
  const auto p = input_.pointer();
  return p ? locationOf(*p) : Point{};
}

std::optional<std::uint16_t> X11Input::heldState() {
  XConnection& x = desktop_.connection();
  // Until raw events are selected, input is not heard, so a kept state could not be known to be
  // old; until then each call asks the server.
  const bool hears = hearsInput_.load();
  if (hears) x.readEvents();  // input already sent to us makes the state read last stale
  // Count and time are taken before the pointer is asked. Input that arrives meanwhile then makes
  // the kept state old, instead of being taken as already seen.
  const std::uint64_t input = x.inputHeard();
  const auto asked = std::chrono::steady_clock::now();
  if (hears) {
    std::lock_guard lock(stateMutex_);
    // Without input nothing pressed or let go; the age bounds input the server has not passed on yet.
    if (state_ && stateInput_ == input && asked - stateAsked_ < kStateFresh) return state_;
  }
  const auto p = input_.pointer();
  if (!p) return std::nullopt;
  if (hears) {
    std::lock_guard lock(stateMutex_);
    state_ = p->state;
    stateAsked_ = asked;
    stateInput_ = input;
  }
  return p->state;
}

// X numbers the middle button 2 and the right one 3, while the result has left, right and middle
// as bits 0, 1 and 2. Left and right held together give 1 | 2 = 3.
std::uint32_t X11Input::pressedMouseButtons() {
  const auto state = heldState();
  if (!state) return 0;
  std::uint32_t buttons = 0;
  if (*state & XCB_BUTTON_MASK_1) buttons |= 1;
  if (*state & XCB_BUTTON_MASK_3) buttons |= 2;
  if (*state & XCB_BUTTON_MASK_2) buttons |= 4;
  return buttons;
}

std::uint64_t X11Input::modifierFlags() {
  const auto state = heldState();
  return state ? macFlagsFromX(*state) : 0;
}

// When the wanted process does not own the active window, the key is sent straight to its front
// window, without activating it. Otherwise it is posted without naming a window. False also when
// the process has no window.
bool X11Input::postKey(const KeyEvent& event, std::optional<std::int32_t> toPid) {
  if (toPid && desktop_.ownerOf(desktop_.activeWindow()) != *toPid) {
    const auto w = frontWindow(desktop_, *toPid);
    return w && input_.sendKeyEvent(*w, event.keyCode, event.flags, event.down);
  }
  return input_.postKeyEvent(event.keyCode, event.flags, event.down);
}

// When the idle time cannot be read, 0 says that the user is active.
double X11Input::idleSeconds() { return input_.idleSeconds().value_or(0); }

// Called by addGlobalMonitor with mutex_ held. Success is remembered by setting xinputOpcode_;
// after a failure it stays empty, so the next monitor tries again.
bool X11Input::startRawEvents() {
  XConnection& x = desktop_.connection();
  const auto* ext = xcb_get_extension_data(x.raw(), &xcb_input_id);
  if (!ext || !ext->present) return false;
  // A client must tell which version of XInput it speaks before it selects XInput 2 events. A
  // failed request gives a null reply.
  auto* version = xcb_input_xi_query_version_reply(x.raw(), xcb_input_xi_query_version(x.raw(), 2, 2), nullptr);
  const bool ok = version && version->major_version >= 2;
  // xcb replies are allocated with malloc and belong to the caller; freeing a null one does
  // nothing.
  std::free(version);
  if (!ok) return false;
  // The request expects the mask words right behind their head in memory, so both sit in one
  // struct. The 1 in the head is the number of mask words that follow.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
               XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
  // Raw events are delivered to root windows, whichever window the input goes to.
  xcb_input_xi_select_events(x.raw(), x.root(), 1, &select.head);
  // A warped pointer (xdotool, a window manager's warp) makes no raw motion; where it lands on the root
  // itself, as in the gap under a seam's handle, the root hears it.
  x.selectEvents(x.root(), XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_POINTER_MOTION);
  x.flush();
  xinputOpcode_ = ext->major_opcode;
  // Modifiers already held before listening began would otherwise be missing until pressed again.
  // Caps lock is left out, because it is added from the pointer's state with each event.
  if (const auto pointer = input_.pointer()) heldFlags_ = macFlagsFromX(pointer->state) & ~macflags::capsLock;
  hearsInput_ = true;
  raw_ = desktop_.listenRaw([this](const xcb_generic_event_t& e) { rawEvent(e); });
  return true;
}

// The first monitor starts the event stream; none is given when the server cannot supply raw
// events. The handler is held by a shared pointer, so a delivery under way keeps it alive after it
// is removed.
std::optional<Subscription> X11Input::addGlobalMonitor(std::uint64_t mask, std::function<void(const InputEvent&)> handler) {
  std::lock_guard lock(mutex_);
  if (!xinputOpcode_ && !startRawEvents()) return std::nullopt;
  const std::uint64_t id = nextMonitor_++;
  monitors_[id] = std::make_shared<Monitor>(Monitor{mask, std::move(handler)});
  // The subscription may outlive this object. The weak pointer tells, so that neither the mutex
  // nor the map is touched once the object is gone.
  return Subscription([this, id, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    std::lock_guard lock(mutex_);
    monitors_.erase(id);
  });
}

// Turns one server event into at most one InputEvent: type and key first, then flags and place,
// then click count and receivers. Core motion and enter events go to rootMotion instead.
void X11Input::rawEvent(const xcb_generic_event_t& e) {
  if (eventType(e) == XCB_MOTION_NOTIFY || eventType(e) == XCB_ENTER_NOTIFY) {
    rootMotion(e);
    return;
  }
  if (eventType(e) != XCB_GE_GENERIC) return;
  const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(e);
  if (!xinputOpcode_ || ge.extension != *xinputOpcode_) return;
  const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(e);
  std::optional<InputEventType> type;
  std::uint16_t keyCode = 0;
  // A raw event tells neither a place on the root nor the held buttons, so the server is asked.
  // The answer is the state at the time of asking, which may be slightly later than the event.
  const auto pointer = input_.pointer();
  const std::uint16_t state = pointer ? pointer->state : 0;
  switch (ge.event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
      const bool down = ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
      if (raw.detail == 1) type = down ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
      else if (raw.detail == 3) type = down ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
      else if (raw.detail == 2 || raw.detail >= 8) type = down ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
      break;  // 4 to 7 are wheel steps
    }
    case XCB_INPUT_RAW_MOTION:
      // Left button held makes a drag; motion with other buttons held is reported as a plain move.
      type = (state & XCB_BUTTON_MASK_1) ? InputEventType::leftMouseDragged : InputEventType::mouseMoved;
      break;
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
      const std::uint32_t keysym = input_.keysymOf(static_cast<xcb_keycode_t>(raw.detail));
      // Modifier keys report a change of flags with the Mac code of the key.
      static const std::map<std::uint32_t, std::uint16_t> modifierCodes = {
          {XK_Shift_L, 0x38},   {XK_Shift_R, 0x3C}, {XK_Control_L, 0x3B}, {XK_Control_R, 0x3E},
          {XK_Alt_L, 0x3A},     {XK_Alt_R, 0x3D},   {XK_Super_L, 0x37},   {XK_Super_R, 0x36},
          {XK_Caps_Lock, 0x39}, {XK_Meta_L, 0x3A},  {XK_Meta_R, 0x3D}};
      // Press and release of a modifier both become flagsChanged; which of the two it was shows in
      // the flags.
      if (auto m = modifierCodes.find(keysym); m != modifierCodes.end()) {
        type = InputEventType::flagsChanged;
        keyCode = m->second;
        // Caps lock is missing here on purpose: it is a toggle, so its flag follows the server's
        // lock state and not whether the key is down.
        static const std::map<std::uint16_t, std::uint64_t> flagOf = {
            {0x38, ModifierFlag::shift},   {0x3C, ModifierFlag::shift},   {0x3B, ModifierFlag::control},
            {0x3E, ModifierFlag::control}, {0x3A, ModifierFlag::option},  {0x3D, ModifierFlag::option},
            {0x37, ModifierFlag::command}, {0x36, ModifierFlag::command}};
        if (auto flag = flagOf.find(keyCode); flag != flagOf.end()) {
          std::lock_guard lock(mutex_);
          if (ge.event_type == XCB_INPUT_RAW_KEY_PRESS) heldFlags_ |= flag->second;
          else heldFlags_ &= ~flag->second;
        }
      } else {
        type = ge.event_type == XCB_INPUT_RAW_KEY_PRESS ? InputEventType::keyDown : InputEventType::keyUp;
        // A key without a Mac code is still reported, under 0xFFFF.
        keyCode = macCodeForKeysym(keysym).value_or(0xFFFF);
      }
      break;
    }
    default: break;
  }
  if (!type) return;
  InputEvent event;
  event.type = *type;
  {
    std::lock_guard lock(mutex_);
    event.modifierFlags = heldFlags_ | (macFlagsFromX(state) & macflags::capsLock);
  }
  event.keyCode = keyCode;
  event.location = pointer ? locationOf(*pointer) : Point{};
  // Receivers are gathered under the lock and called after it is released, since a handler may add
  // or drop a monitor, which takes the same mutex.
  std::vector<std::shared_ptr<Monitor>> wanted;
  {
    std::lock_guard lock(mutex_);
    if (ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
      const auto now = std::chrono::steady_clock::now();
      // A press goes on a series when it has the same button, comes less than 500 ms after the
      // press before and lies within 4 units of it on each axis. A press at 100,100 and one 300 ms
      // later at 103,98 make a count of 2; after 600 ms the count is 1 again. Each press is
      // measured against the last one, so a triple click may take longer than 500 ms altogether.
      const bool again = raw.detail == lastButton_ && now - lastDown_ < std::chrono::milliseconds(500) &&
                         std::abs(event.location.x - lastDownAt_.x) <= 4 && std::abs(event.location.y - lastDownAt_.y) <= 4;
      clicks_ = again ? clicks_ + 1 : 1;
      lastButton_ = raw.detail;
      lastDown_ = now;
      lastDownAt_ = event.location;
    }
    // A release carries the count of the latest press, so both halves of a double click say 2.
    if (ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS || ge.event_type == XCB_INPUT_RAW_BUTTON_RELEASE)
      event.clickCount = clicks_;
    for (const auto& [id, m] : monitors_)
      if (m->mask & eventMask(*type)) wanted.push_back(m);
  }
  for (const auto& m : wanted) m->handler(event);
}

void X11Input::rootMotion(const xcb_generic_event_t& e) {
  xcb_window_t window = XCB_NONE, child = XCB_NONE;
  XInput::Pointer at;
  bool sameScreen = false;
  if (eventType(e) == XCB_MOTION_NOTIFY) {
    const auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
    window = m.event, child = m.child, sameScreen = m.same_screen != 0;
    at = {m.root_x, m.root_y, m.state, true};
  } else {
    const auto& m = reinterpret_cast<const xcb_enter_notify_event_t&>(e);
    // The second bit of this byte is the same-screen flag; the first tells about focus.
    window = m.event, child = m.child, sameScreen = (m.same_screen_focus & 0x02) != 0;
    at = {m.root_x, m.root_y, m.state, true};
  }
  // Only the pointer on the root itself: over a window the raw motion already told of it, and a motion
  // passed up from a window is no news either.
  if (window != desktop_.connection().root() || child != XCB_NONE || !sameScreen) return;
  InputEvent event;
  event.type = (at.state & XCB_BUTTON_MASK_1) ? InputEventType::leftMouseDragged : InputEventType::mouseMoved;
  event.location = locationOf(at);
  std::vector<std::shared_ptr<Monitor>> wanted;
  {
    std::lock_guard lock(mutex_);
    event.modifierFlags = heldFlags_ | (macFlagsFromX(at.state) & macflags::capsLock);
    for (const auto& [id, monitor] : monitors_)
      if (monitor->mask & eventMask(event.type)) wanted.push_back(monitor);
  }
  for (const auto& monitor : wanted) monitor->handler(event);
}

// --- System facts

std::int32_t X11SystemFacts::processId() { return static_cast<std::int32_t>(getpid()); }

std::optional<MemoryFootprint> X11SystemFacts::memoryFootprint() { return readProcessMemory(); }

std::string X11SystemFacts::bundlePath() { return runningInstallFolder(); }

std::string X11SystemFacts::helperPath() { return helperIn(runningInstallFolder()); }

std::vector<Mount> X11SystemFacts::mounts() { return runningMounts(); }

// These values are fixed when the program is built; other keys have no value.
std::optional<std::string> X11SystemFacts::bundleValue(const std::string& key) {
  if (key == BundleKey::shortVersion) return std::string(MOSARO_X11_VERSION);
  if (key == BundleKey::version) return std::string(MOSARO_X11_BUILD);
  if (key == BundleKey::identifier) return std::string(MOSARO_X11_BUNDLE_ID);
  return std::nullopt;
}

bool X11SystemFacts::loginItemEnabled() {
  return Autostart(Autostart::userConfigHome(), MOSARO_X11_BUNDLE_ID).enabled();
}

bool X11SystemFacts::setLoginItem(bool on, std::string& error) {
  std::error_code failed;
  // The link names the running program's file. Failing to read it matters just for switching on,
  // as switching off works without a path and then passes an empty one.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (on && failed) {
    error = "cannot tell where the program is: " + failed.message();
    return false;
  }
  return Autostart(Autostart::userConfigHome(), MOSARO_X11_BUNDLE_ID).setEnabled(on, program.string(), "Mosaro", &error);
}

// --- Desktops

std::optional<std::vector<DisplaySpaces>> X11Spaces::managedDisplaySpaces() {
  // The desktops are shared by all monitors, yet the answer wants them per display, so each
  // monitor lists them under ids of its own. Monitors numbered 0 and 1 with three desktops give
  // the ids 1 to 3 and 4097 to 4099.
  const auto monitors = desktop_.monitors();
  const auto desktops = desktop_.desktops();
  std::vector<DisplaySpaces> out;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    DisplaySpaces display;
    display.displayIdentifier = monitors[i].uuid;
    // The number belongs to the uuid and not to the place in the list, so ids stay the same when
    // monitors change their order.
    const std::size_t number = monitorNumber(monitors[i].uuid);
    for (std::uint32_t n = 0; n < desktops.count; ++n) {
      SpaceRecord space;
      space.uuid = desktopKey(monitors[i].uuid, n);
      space.managedSpaceId = spaceIdOf(number, n);
      space.id64 = spaceIdOf(number, n);
      space.type = 0;
      // Copied before the record is moved into the list in the next line.
      if (n == desktops.current) display.currentSpace = space;
      display.spaces.push_back(std::move(space));
    }
    out.push_back(std::move(display));
  }
  return out;
}

// The result has one place for each window asked for, so the first is there even for an unknown
// window.
std::optional<std::vector<std::int64_t>> X11Spaces::spacesForWindow(std::uint32_t wid) {
  return spacesForWindows({wid})[0];
}

// Results stand in the order of `wids`. No value means that the window is not a known client or
// its frame could not be read; an empty list means that it is known but no space can be named.
std::vector<std::optional<std::vector<std::int64_t>>> X11Spaces::spacesForWindows(
    const std::vector<std::uint32_t>& wids) {
  std::vector<std::optional<std::vector<std::int64_t>>> out(wids.size());
  struct Listed {
    std::size_t at;
    bool sticky;
    std::optional<std::uint32_t> desktop;
  };
  std::vector<Listed> listed;
  std::vector<xcb_window_t> clients;
  desktop_.readClients(std::vector<xcb_window_t>(wids.begin(), wids.end()), [&](std::size_t i, const ClientWindow& c) {
    // Both lists grow together, so listed[k], clients[k] and later frames[k] speak of the same
    // window, while `at` leads back to its place in the answer.
    listed.push_back({i, c.facts.sticky(), c.facts.desktop});
    clients.push_back(wids[i]);
  });
  if (clients.empty()) return out;
  // Where they stand is read for all at once: window by window, each read looked at the connection and
  // some waited for an answer, a thousand times for a thousand windows.
  const auto frames = desktop_.frames(clients);
  const auto monitors = desktop_.monitors();
  const auto desktops = desktop_.desktops();
  for (std::size_t k = 0; k < listed.size(); ++k) {
    if (!frames[k]) continue;
    std::vector<std::int64_t>& spaces = out[listed[k].at].emplace();
    if (monitors.empty()) continue;
    const std::size_t monitor = monitorNumber(monitors[monitorOf(monitors, *frames[k])].uuid);
    // A sticky window is in each desktop's space, but under the ids of the one monitor that shows
    // most of it.
    if (listed[k].sticky) {
      for (std::uint32_t n = 0; n < desktops.count; ++n) spaces.push_back(spaceIdOf(monitor, n));
    } else {
      // A window that names no desktop is where the user is.
      const std::uint32_t n = listed[k].desktop.value_or(desktops.current);
      // A desktop beyond the count leaves the list empty, because managedDisplaySpaces has no such
      // space.
      if (n < desktops.count) spaces.push_back(spaceIdOf(monitor, n));
    }
  }
  return out;
}

// The first uuid seen gets 0, the next 1, as the size is taken before the insertion. A known uuid
// keeps its number, so a monitor that is plugged in again has its old space ids.
std::size_t X11Spaces::monitorNumber(const std::string& uuid) {
  std::lock_guard lock(numbersMutex_);
  return numbers_.try_emplace(uuid, numbers_.size()).first->second;
}

// The id's monitor part is not used: the window changes its desktop, and no move to another
// monitor is asked for.
void X11Spaces::moveWindowsToSpace(const std::vector<std::uint32_t>& wids, std::uint64_t spaceId) {
  const auto desktop = desktopOfSpaceId(spaceId);
  if (!desktop || *desktop == allDesktops || *desktop >= desktop_.desktops().count) return;
  // Also windows the model does not list yet (a panel of ours just shown); the window manager ignores
  // the request for a window it does not manage.
  for (std::uint32_t wid : wids) desktop_.moveToDesktop(wid, *desktop);
}

// --- Size limits

std::optional<SizeLimits> X11WindowConstraints::limits(std::uint32_t wid) {
  // No value means that the window is unknown or gone; limits left at their defaults mean that it
  // states none.
  const auto found = limitsOf({wid});
  if (found.empty()) return std::nullopt;
  return found.begin()->second;
}

std::map<std::uint32_t, SizeLimits> X11WindowConstraints::limitsOf(const std::vector<std::uint32_t>& wids) {
  std::vector<xcb_window_t> clients;
  for (std::uint32_t wid : wids)
    if (desktop_.client(wid)) clients.push_back(wid);
  std::map<std::uint32_t, SizeLimits> out;
  if (clients.empty()) return out;
  // Every window's facts in one read: a drag of a seam asks for the limits of all the windows it moves.
  const auto facts = readWindowFacts(desktop_.connection(), clients, Geometry | Hints);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const WindowFacts& f = facts[i];
    if (!f.exists) continue;
    // Creates the entry before the hints are looked at, so a window without hints is in the answer
    // with default limits instead of being absent.
    SizeLimits& limits = out[clients[i]];
    if (!f.hints) continue;
    const Extents& d = f.decorations;
    const Extents& s = f.shadows;
    // Hints speak of the client area, while limits are for the outer frame: decorations are added,
    // and shadows drawn inside the window are taken off. A minimum width of 200 with borders of 4
    // on both sides becomes 208; with no borders and shadows of 20 on both sides it becomes 160.
    const int extraW = d.left + d.right - s.left - s.right, extraH = d.top + d.bottom - s.top - s.bottom;
    if (f.hints->minW > 0 || f.hints->minH > 0)
      limits.minimum = {static_cast<double>(f.hints->minW + extraW), static_cast<double>(f.hints->minH + extraH)};
    // Width and height are limited separately. A maximum of 0 sets no limit and leaves the default
    // in place.
    if (f.hints->maxW > 0) limits.maximum.width = f.hints->maxW + extraW;
    if (f.hints->maxH > 0) limits.maximum.height = f.hints->maxH + extraH;
  }
  return out;
}

}  // namespace mosaro::platform::x11
