#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Input.h"
#include "platform/Screens.h"
#include "platform/Spaces.h"
#include "platform/SystemFacts.h"
#include "platform/WindowConstraints.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/x11/IconTheme.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/XInput.h"

namespace mosaro::platform::x11 {

// The running applications are the processes that own managed windows; an application is launched
// with its first window and terminated with its last. The screens sleep and wake with the screen saver;
// the computer's sleep and wake come from the login manager where the system bus has one, else a wake
// is told by the clocks afterwards (and nothing says it is going to sleep).
class X11Workspace final : public Workspace {
 public:
  explicit X11Workspace(X11Desktop& desktop) : desktop_(desktop) {}
  std::vector<RunningApplication> runningApplications() override;
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;
  bool activate(std::int32_t pid) override;
  bool hide(std::int32_t pid) override;
  bool unhide(std::int32_t pid) override;
  // The desktop entry of the application identifier.
  std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) override;
  // Hands the address to xdg-open.
  bool openURL(const std::string& url) override;
  // The applications folders of the XDG data folders, the most important first.
  std::vector<std::string> applicationFolders() override;
  // The desktop entries directly in the folder that are the ones in force for their id (a more important
  // folder's entry, hidden or not, takes the id), by name.
  std::vector<std::string> applicationsIn(const std::string& folder) override;
  // A desktop entry of an application that is shown to users: its id and name.
  std::optional<ApplicationBundle> applicationBundle(const std::string& path) override;
  // The desktop entry's icon from the icon theme; for another file, the theme's icon named after it.
  std::optional<std::vector<std::uint8_t>> iconPNG(const std::string& path, int size) override;
  Subscription addObserver(WorkspaceEvent event, Handler handler) override;

 private:
  X11Desktop& desktop_;
  std::mutex iconsMutex_;
  std::unique_ptr<IconTheme> icons_;
};

// The managed windows front to back: layer 0 for application windows, other layers for panels and
// desktops; bounds are the outer frames.
// A list is kept with the change count it was read at and given again while the count stands.
class X11WindowServer final : public WindowServer {
 public:
  explicit X11WindowServer(X11Desktop& desktop) : desktop_(desktop) {}
  std::optional<std::vector<WindowListEntry>> windowList(std::uint32_t options) override;
  // Reads the events that came first, so that the count covers them.
  std::optional<std::uint64_t> changeCount() override;

 private:
  struct Kept {
    std::uint64_t count = 0;
    std::vector<WindowListEntry> list;
  };
  std::vector<WindowListEntry> read(std::uint32_t options);

  X11Desktop& desktop_;
  std::mutex keptMutex_;
  std::map<std::uint32_t, Kept> kept_;  // by options
};

// RandR monitors, the primary first; the visible frame leaves out the work area's margins and panels.
class X11Screens final : public Screens {
 public:
  explicit X11Screens(X11Desktop& desktop) : desktop_(desktop) {}
  std::vector<Screen> screens() override;
  Subscription onParametersChanged(Task handler) override;

 private:
  X11Desktop& desktop_;
};

// The pointer and keyboard of the X server, XTEST for posted keys, XInput 2 raw events for global
// monitors, the screen saver extension for idle time. Option is Alt and Command is Super.
class X11Input final : public Input {
 public:
  X11Input(X11Desktop& desktop, XInput& input) : desktop_(desktop), input_(input) {}
  ~X11Input() override { *alive_ = false; }
  Point mouseLocation() override;
  std::uint32_t pressedMouseButtons() override;
  std::uint64_t modifierFlags() override;
  // To a process: through XTEST when it owns the active window, else sent to its front window.
  bool postKey(const KeyEvent& event, std::optional<std::int32_t> toPid) override;
  std::optional<Subscription> addGlobalMonitor(std::uint64_t mask, std::function<void(const InputEvent&)> handler) override;
  double idleSeconds() override;

 private:
  struct Monitor {
    std::uint64_t mask;
    std::function<void(const InputEvent&)> handler;
  };
  bool startRawEvents();
  void rawEvent(const xcb_generic_event_t& event);
  // A pointer move the root heard itself (the pointer on the root, also when warped there).
  void rootMotion(const xcb_generic_event_t& event);
  Point bottomLeft(int rootX, int rootY);
  // Where the pointer is, bottom-left; far off every screen while it is on another screen of the server.
  Point locationOf(const XInput::Pointer& pointer);
  // The buttons and modifier keys held (X's state mask), or nothing when the server does not answer.
  std::optional<std::uint16_t> heldState();

  X11Desktop& desktop_;
  XInput& input_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Monitor>> monitors_;
  std::uint64_t nextMonitor_ = 1;
  std::optional<std::uint8_t> xinputOpcode_;
  std::atomic<bool> hearsInput_ = false;  // raw events selected: every press, release and key is heard
  Subscription raw_;
  // The state read last, while no input was heard since: a burst of moved windows asked for it per window.
  std::mutex stateMutex_;
  std::optional<std::uint16_t> state_;
  std::chrono::steady_clock::time_point stateAsked_{};
  std::uint64_t stateInput_ = 0;
  // The modifier keys held, from the key events themselves: the pointer's state is read too late.
  std::uint64_t heldFlags_ = 0;
  // Click counting.
  std::uint32_t lastButton_ = 0;
  std::chrono::steady_clock::time_point lastDown_{};
  Point lastDownAt_;
  int clicks_ = 0;
};

// Facts of this process. The bundle values are the build's version, build number and identifier;
// pictures of windows need no permission on X11.
class X11SystemFacts final : public SystemFacts {
 public:
  std::int32_t processId() override;
  std::optional<MemoryFootprint> memoryFootprint() override;
  // The layout of the running program and the kernel's mount table.
  std::string bundlePath() override;
  std::string helperPath() override;
  std::vector<Mount> mounts() override;
  std::optional<std::string> bundleValue(const std::string& key) override;
  // Window pictures come through the Composite extension; a server without it shows no glides, and the
  // interface must not say it does.
  bool screenCaptureAllowed() override { return !picturesAvailable_ || picturesAvailable_(); }
  std::string screenCaptureRefusal() override { return picturesRefusal_ ? picturesRefusal_() : std::string(); }
  void setPicturesAvailable(std::function<bool()> available, std::function<std::string()> refusal) {
    picturesAvailable_ = std::move(available);
    picturesRefusal_ = std::move(refusal);
  }
  void requestScreenCapture() override {}
  // The login item is the XDG autostart entry named after the program's identifier.
  bool loginItemSupported() override { return true; }
  bool loginItemEnabled() override;
  bool setLoginItem(bool on, std::string& error) override;

 private:
  std::function<bool()> picturesAvailable_;
  std::function<std::string()> picturesRefusal_;
};

// EWMH desktops as desktops of every monitor: each monitor shows the window manager's current desktop,
// and each (monitor, desktop) pair is one desktop record whose key names both, so bindings per display
// and desktop stay apart and stay the same across restarts.
class X11Spaces final : public Spaces {
 public:
  explicit X11Spaces(X11Desktop& desktop) : desktop_(desktop) {}
  std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() override;
  // The desktop of the window on the monitor that holds most of it; every desktop of that monitor for a
  // window shown on all desktops.
  std::optional<std::vector<std::int64_t>> spacesForWindow(std::uint32_t wid) override;
  std::vector<std::optional<std::vector<std::int64_t>>> spacesForWindows(
      const std::vector<std::uint32_t>& wids) override;
  void moveWindowsToSpace(const std::vector<std::uint32_t>& wids, std::uint64_t spaceId) override;

 private:
  // The number of a monitor in its desktops' ids: given at first sight and kept, so that an id read
  // before the monitors were reordered still names the same desktop after it.
  std::size_t monitorNumber(const std::string& uuid);

  X11Desktop& desktop_;
  std::mutex numbersMutex_;
  std::map<std::string, std::size_t> numbers_;
};

// The size limits a client declares in WM_NORMAL_HINTS, grown by its decorations to outer frames.
class X11WindowConstraints final : public WindowConstraints {
 public:
  explicit X11WindowConstraints(X11Desktop& desktop) : desktop_(desktop) {}
  std::optional<SizeLimits> limits(std::uint32_t wid) override;
  std::map<std::uint32_t, SizeLimits> limitsOf(const std::vector<std::uint32_t>& wids) override;

 private:
  X11Desktop& desktop_;
};

// The desktop key of a display's desktop (0-based): "<display>/desktop-<n>" with n counted from 1, where
// display is the monitor's display identity (its UUID text), which stays when the same display comes back
// under another monitor name (another connector, a layout made again); it loses the characters that
// separate keys elsewhere (":" and "@").
std::string desktopKey(const std::string& display, std::uint32_t desktop);
// A space id holding a monitor's number (see X11Spaces) and a desktop number, and back.
std::int64_t spaceIdOf(std::size_t monitor, std::uint32_t desktop);
std::optional<std::uint32_t> desktopOfSpaceId(std::uint64_t spaceId);

}  // namespace mosaro::platform::x11
