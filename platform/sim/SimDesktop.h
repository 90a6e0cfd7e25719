#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Input.h"
#include "platform/MainLoop.h"
#include "platform/Preferences.h"
#include "platform/Screens.h"
#include "platform/SystemFacts.h"
#include "platform/Workspace.h"
#include "platform/sim/SimDisplayTable.h"
#include "platform/sim/SimHandlers.h"

namespace mosaro::platform::sim {

enum class DockEdge { bottom, left, right };

// A screen, given in top-left coordinates (y grows downward from the main screen's top edge). The
// first screen added is the main screen; only it carries the menu bar.
struct SimScreen {
  std::uint32_t displayId = 0;  // 0: the next free number
  std::optional<std::string> uuid;
  std::string name = "Simulated Display";
  bool builtin = false;
  double scale = 2;
  Rect frame = Rect::make(0, 0, 1440, 900);
  double menuBar = 0;  // height of the menu bar (main screen only)
  DockEdge dockEdge = DockEdge::bottom;
  double dock = 0;     // thickness of the Dock on that edge, 0 without one

  // The frame less the menu bar and the Dock, top-left coordinates.
  Rect visibleFrame() const;
};

// How an application answers accessibility calls: within `responseDelay`, or never.
struct SimApp {
  std::int32_t pid = 0;  // 0: the next free number
  std::optional<std::string> bundleId;
  std::optional<std::string> name;
  std::optional<std::string> bundlePath;
  ActivationPolicy policy = ActivationPolicy::regular;
  std::optional<WallTime> launchDate;  // absent at launch(): now
  bool launchDateKnown = true;
  bool hidden = false;
  bool listed = true;  // false: missing from the workspace's list, as some programs are
  Duration responseDelay{0};
  bool answers = true;                  // false: hung, every call times out
  std::optional<bool> enhancedUI;       // "AXEnhancedUserInterface"; absent: unsupported
  std::uint32_t focusedWindow = 0;
  std::uint32_t mainWindow = 0;
};

// A window and how it takes the sizes asked of it.
struct SimWindow {
  std::uint32_t wid = 0;  // 0: the next free number
  std::int32_t pid = 0;
  std::optional<std::string> subrole = std::string("AXStandardWindow");
  std::string title;  // raw bytes, as an application may give them
  Rect frame = Rect::make(100, 100, 800, 600);
  Size minSize;     // 0: no minimum
  Size maxSize;     // 0: no maximum
  Size sizeStep;    // 0: any size; else sizes are stepBase + n * step
  Size stepBase;
  bool refusesSize = false;  // ignores every size asked of it
  bool refusesMove = false;  // ignores every position asked of it
  bool keepsAspect = false;  // keeps its proportions, covering the size asked in whole points
  bool answersLate = false;  // takes what is written, but the answer misses the messaging time-out
  double aspectRatio = 0;    // width / height it keeps; 0: that of its first frame
  bool minimized = false;
  bool fullscreen = false;
  std::int64_t layer = 0;
  std::int64_t space = 0;  // 0: on every desktop
  std::vector<std::int64_t> alsoOnSpaces;  // further desktops it is on besides `space`
  double alpha = 1;
  std::optional<int> frameReadsLeft;  // reads of its position that still succeed; absent: all
};

// One accessibility call seen by the simulated applications.
struct AXCall {
  enum class Kind { read, write, action };
  Kind kind = Kind::read;
  std::int32_t pid = 0;
  std::uint32_t wid = 0;  // 0 for the application element
  std::string name;       // attribute or action
  std::optional<AXValue> value;  // what was written
};

struct PostedKey {
  KeyEvent event;
  std::optional<std::int32_t> pid;
};

// An application installed on disk.
struct SimInstalledApp {
  std::string path;  // "/Applications/Notes.app"
  std::optional<std::string> bundleId;
  std::string displayName;  // empty: the last part of the path
  std::optional<std::uint32_t> iconColour = 0xFF2F6FDEu;  // ARGB; absent: the system has no icon for it
};

// One element of an application's menu bar: a menu-bar item, a menu or a menu item.
struct SimMenuElement {
  std::string role = "AXMenuItem";  // "AXMenuBarItem", "AXMenu", "AXMenuItem"
  std::optional<std::string> title;
  std::optional<bool> enabled = true;
  std::optional<std::string> key;         // "AXMenuItemCmdChar"
  std::optional<std::int64_t> modifiers;  // "AXMenuItemCmdModifiers"
  std::optional<std::string> identifier;  // "AXIdentifier"
};

struct SimSpace {
  std::int64_t id = 0;
  std::optional<std::string> uuid;
  std::int64_t type = 0;
  std::uint32_t display = 0;
};

// A desktop of applications, windows and screens that the sim backend's services read and change, and
// that tests drive (launch, move by the user, switch focus, hang an application) and inspect (what was
// written, what was posted). Thread-safe; notifications are posted to the main loop.
class SimDesktop {
 public:
  explicit SimDesktop(MainLoop& loop);
  ~SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  MainLoop& loop() { return loop_; }

  // --- Building the world
  // A screen and, unless the display table has a row of that id already, its display: connected, lit,
  // with one mode of the screen's size.
  std::uint32_t addScreen(SimScreen screen);
  // The screens are these, and their displays the only ones of the table that stand for a screen.
  void setScreens(std::vector<SimScreen> screens);
  std::int32_t launch(SimApp app);
  void terminate(std::int32_t pid);
  std::uint32_t openWindow(SimWindow window);
  // With `notifyDestroyed` false the application forgets to say that the window went away.
  void closeWindow(std::uint32_t wid, bool notifyDestroyed = true);
  void setOwnProcess(SimApp self);
  std::int32_t ownPid() const;

  // --- What users and applications do
  // The user drags or resizes a window; the window keeps to its limits.
  void moveByUser(std::uint32_t wid, Rect frame);
  void activate(std::int32_t pid);
  // Brings the application to the front with that window focused and main.
  void focusWindow(std::int32_t pid, std::uint32_t wid);
  // Changes the application's focused window without activating it.
  void setFocusedWindow(std::int32_t pid, std::uint32_t wid, bool notify = true);
  void setMainWindow(std::int32_t pid, std::uint32_t wid);
  void setMinimized(std::uint32_t wid, bool minimized);
  void setFullScreen(std::uint32_t wid, bool fullscreen);
  void setTitle(std::uint32_t wid, std::string title);
  // Whether the window takes the positions and sizes asked of it from now on (its `refusesMove` and
  // `refusesSize`).
  void setRefusals(std::uint32_t wid, bool move, bool size);
  void setHidden(std::int32_t pid, bool hidden);
  void setResponseDelay(std::int32_t pid, Duration delay);
  void hang(std::int32_t pid);
  void recover(std::int32_t pid);
  void setEnhancedUI(std::int32_t pid, std::optional<bool> on);
  void failFrameReads(std::uint32_t wid, int afterReads);
  void sleep();
  void wake();

  // --- Desktops
  std::int64_t addSpace(std::uint32_t display, std::optional<std::string> uuid = {}, std::int64_t type = 0);
  void switchSpace(std::int64_t id);
  void setWindowSpace(std::uint32_t wid, std::int64_t space);
  // Puts the window on several desktops at once (the first as its `space`); empty: on every desktop.
  void setWindowSpaces(std::uint32_t wid, const std::vector<std::int64_t>& spaces);
  // Switches the window server's desktop calls, or its size-limit queries, off: the platform then offers
  // no such capability, as on systems that lack them.
  void setSpacesAvailable(bool available);
  void setWindowConstraintsAvailable(bool available);
  bool spacesAvailable() const;
  bool windowConstraintsAvailable() const;
  std::vector<SimSpace> spaces() const;
  std::int64_t currentSpace(std::uint32_t display) const;

  // --- Displays. The screens follow the display table: a screen whose display is not connected and lit
  // is not listed, a listed screen has the size of its display's current mode, and a display that is
  // lit without a screen of its own gets one right of the others.
  Displays& displays();
  SimDisplayTable& displayTable() { return *displayTable_; }
  std::uint32_t addDisplay(SimDisplay display);
  void changeDisplay(std::uint32_t id, const std::function<void(SimDisplay&)>& edit);
  void scriptDisplays(const std::function<void(SimDisplayScript&)>& edit);
  std::vector<SimDisplay> displayRows() const;
  // Keeps the table in `path` (a ".json" file) from now on, and watches it for other programs' changes.
  // False, with `error` set, for a path that cannot hold one.
  bool useDisplayFile(const std::string& path, std::string& error);

  // --- Installed applications
  // Installs (or replaces) the application at its path; the folder is the path's parent.
  void install(SimInstalledApp app);
  void setHomeFolder(std::string path);  // "/Users/user" at first
  std::string homeFolder() const;

  // --- Input
  // What the user does with the pointer and keys: the state changes and the event goes through the
  // event taps, then to the global monitors.
  void pressLeft(Point topLeft);
  void releaseLeft();
  void changeModifiers(std::uint64_t flags);
  void setMouseLocation(Point topLeft);
  void setMouseButtons(std::uint32_t buttons);
  void setModifiers(std::uint64_t flags);
  void setIdleSeconds(double seconds);
  void sendInput(const InputEvent& event);  // through the event taps, then to the global monitors
  void setRefusesMonitors(bool refuses);
  void setRefusesEventTaps(bool refuses);
  // The system switches every event tap off, as it does with a tap that took too long.
  void disableEventTaps(TapCall why = TapCall::disabledByTimeout);
  std::size_t enabledEventTaps() const;
  // The input events as the system went on with them, after the event taps.
  std::vector<InputEvent> deliveredInput() const;

  // --- Menus. Menu elements have ids above every window number.
  // The application's menu bar, made on first use.
  std::uint64_t menuBar(std::int32_t pid);
  std::uint64_t addMenuElement(std::uint64_t parent, SimMenuElement element);
  void setMenuEnabled(std::uint64_t id, bool enabled);
  // Runs when the item is pressed through accessibility, after the press was counted; outside the lock.
  void setMenuAction(std::uint64_t id, std::function<void()> action);
  int menuPresses(std::uint64_t id) const;
  static constexpr std::uint64_t kFirstMenuId = std::uint64_t{1} << 32;
  static bool isMenuId(std::uint64_t id) { return id >= kFirstMenuId; }

  // --- Mission Control: the Dock covers the screen with a window on layer 20 while it is up.
  void setMissionControl(bool up);

  // A move that no user made (the system's own tiling, another program).
  void moveBySystem(std::uint32_t wid, Rect frame) { moveByUser(wid, frame); }

  // --- System facts
  void setTrusted(bool trusted);
  void setScreenCaptureAllowed(bool allowed);
  void setMemoryFootprint(std::optional<MemoryFootprint> footprint);
  void setBundleValue(const std::string& key, std::optional<std::string> value);
  // Where the program seems installed, its watchdog and the mount table; nothing: the running process's
  // own (a helper path then follows the install folder).
  void setBundlePath(std::optional<std::string> folder);
  void setHelperPath(std::optional<std::string> path);
  void setMounts(std::optional<std::vector<Mount>> mounts);
  void setWindowListAvailable(bool available);
  // Without a login-item service the login item cannot be read or changed.
  void setLoginItemSupported(bool supported);
  // The system refuses every change of the login item with this description; nothing: it accepts.
  void setLoginItemRefusal(std::optional<std::string> error);
  bool loginItemEnabled() const;

  // --- Reading
  std::optional<SimWindow> window(std::uint32_t wid) const;
  std::optional<SimApp> app(std::int32_t pid) const;
  std::vector<std::uint32_t> stacking() const;  // front to back
  std::int32_t frontmostPid() const;
  std::vector<SimScreen> simScreens() const;
  std::vector<AXCall> calls() const;
  std::vector<AXCall> callsTo(std::uint32_t wid) const;
  void clearCalls();
  std::vector<PostedKey> postedKeys() const;
  std::vector<std::int32_t> activations() const;  // pids activated through the workspace
  std::vector<std::string> openedURLs() const;
  int screenCaptureRequests() const;
  int trustPrompts() const;  // trust checks that asked the user
  Duration waited() const;  // time the simulated callers spent waiting on slow applications
  std::size_t liveObservers(std::int32_t pid) const;

 private:
  friend class SimAccessibility;
  friend class SimWorkspace;
  friend class SimWindowServer;
  friend class SimScreens;
  friend class SimInput;
  friend class SimPreferences;
  friend class SimSystemFacts;
  friend class SimSpaces;
  friend class SimWindowConstraints;
  friend class SimObserver;
  friend class SimEventTap;

  struct MenuNode {
    std::int32_t pid = 0;
    SimMenuElement element;
    std::vector<std::uint64_t> children;
    int presses = 0;
    std::function<void()> action;
  };

  struct TapEntry {
    std::uint64_t mask = 0;
    EventTapHandler handler;
    bool enabled = false;
    bool removed = false;
  };

  // One observer's registrations, shared between the observer object and the desktop. Locked.
  struct ObserverEntry {
    std::int32_t pid = 0;
    AXObserverCallback callback = nullptr;
    AXObserver* owner = nullptr;  // cleared when the observer object goes
    bool attached = false;
    std::map<std::pair<std::uint64_t, std::string>, void*> registrations;  // (element id, name) -> refcon
  };

  // Answers whether the application takes a call with that time-out; records the wait. Locked.
  AXError admitCall(const SimApp& app, double timeout);
  Size acceptedSize(const SimWindow& window, Size asked) const;
  bool onScreen(const SimWindow& window) const;
  void raiseInStack(std::uint32_t wid);
  std::vector<std::uint32_t> windowsOf(std::int32_t pid) const;
  // Posts one accessibility notification to the observers registered for it. Locked.
  void notifyAX(std::int32_t pid, std::uint32_t wid, const std::string& name);
  void notifyWorkspace(WorkspaceEvent event, std::optional<RunningApplication> app);
  void notifyScreens();
  // Compares the online displays with the last look and tells screens and display handlers what changed;
  // answers whether something did.
  bool displaysChanged();
  RunningApplication snapshot(const SimApp& app) const;
  void activateLocked(std::int32_t pid);
  void applySize(SimWindow& window, Size asked);
  void applyPosition(SimWindow& window, Point origin);
  void forgetWindowLocked(std::uint32_t wid);

  MainLoop& loop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  mutable std::mutex mutex_;

  std::map<std::int32_t, SimApp> apps_;
  std::map<std::uint32_t, SimWindow> windows_;
  std::vector<std::uint32_t> stacking_;  // front to back
  std::vector<SimScreen> screens_;
  std::vector<SimSpace> spaces_;
  std::map<std::uint32_t, std::int64_t> currentSpaces_;
  std::int32_t frontmost_ = 0;
  SimApp self_;
  std::int32_t nextPid_ = 501;
  std::uint32_t nextWid_ = 1001;
  std::uint32_t nextDisplay_ = 1;
  std::int64_t nextSpace_ = 1;

  Point mouse_;
  std::uint32_t buttons_ = 0;
  std::uint64_t modifiers_ = 0;
  double idleSeconds_ = 0;
  bool refusesMonitors_ = false;
  bool refusesTaps_ = false;
  std::vector<std::shared_ptr<TapEntry>> taps_;
  std::vector<InputEvent> delivered_;

  std::map<std::uint64_t, MenuNode> menus_;
  std::map<std::int32_t, std::uint64_t> menuBars_;
  std::uint64_t nextMenuId_ = kFirstMenuId;
  std::int32_t dockPid_ = 0;
  std::uint32_t missionControlWindow_ = 0;

  bool trusted_ = true;
  bool screenCapture_ = false;
  bool windowListAvailable_ = true;
  std::optional<MemoryFootprint> memory_;
  std::map<std::string, std::string> bundle_;
  std::optional<std::string> bundlePath_;
  std::optional<std::string> helperPath_;
  std::optional<std::vector<Mount>> mounts_;
  bool spacesAvailable_ = true;
  bool constraintsAvailable_ = true;
  std::map<std::string, SimInstalledApp> installed_;  // by path
  std::string home_ = "/Users/user";
  bool loginItemSupported_ = true;
  bool loginItemEnabled_ = false;
  std::optional<std::string> loginItemRefusal_;
  std::vector<std::string> openedURLs_;
  int screenCaptureRequests_ = 0;
  int trustPrompts_ = 0;
  std::map<std::string, std::map<std::string, PreferenceValue>> preferences_;

  std::vector<AXCall> calls_;
  std::vector<PostedKey> keys_;
  std::vector<std::int32_t> activations_;
  Duration waited_{0};
  std::vector<std::shared_ptr<ObserverEntry>> observers_;

  std::unique_ptr<SimDisplayTable> displayTable_ = std::make_unique<SimDisplayTable>();
  std::unique_ptr<SimTableDisplays> displays_;
  std::mutex onlineMutex_;
  std::vector<OnlineDisplay> lastOnline_;
  Timer displayWatch_;

  SimHandlers<const WorkspaceNotification&> workspaceHandlers_;
  SimHandlers<> screenHandlers_;
  SimHandlers<const InputEvent&> inputHandlers_;
};

}  // namespace mosaro::platform::sim
