#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/AXWindows.h"
#include "Engine/EngineComponents.h"
#include "Engine/HostJson.h"
#include "common/Timer.h"
#include "platform/Platform.h"

namespace mosaro::host {

class LiveMover;
class MoveSender;
class MissionControl;
class OptionClicks;
class SystemTiling;
class UserEdits;
class WindowDrags;

// The library's event callback: receives one event as JSON text that it owns and frees with mosaro_free.
using EventCallback = void (*)(char*);

// The host's hub: owns the native components and is the one path by which events reach the library.
class MosaroEngine : public std::enable_shared_from_this<MosaroEngine> {
 public:
  // Events that wait for a callback beyond this number push out the oldest.
  static constexpr std::size_t kMaxPending = 10000;

  MosaroEngine(std::shared_ptr<platform::Platform> platform, EngineComponents components);
  ~MosaroEngine();
  MosaroEngine(const MosaroEngine&) = delete;
  MosaroEngine& operator=(const MosaroEngine&) = delete;

  // The shared instance, created on first use over the installed platform; null while no platform is
  // installed. Any thread.
  static std::shared_ptr<MosaroEngine> shared();
  // Makes `platform` the one the shared instance runs on and drops the current instance (it goes when
  // its last user lets it go; destroy it on the main thread). The program does this once at start; tests
  // install a fresh desktop for each case.
  static void install(std::shared_ptr<platform::Platform> platform,
                      ComponentFactory components = makeMinimalComponents);
  static void uninstall();

  platform::Platform& platform() { return *platform_; }
  // For objects that must keep the platform alive, such as panels outliving an engine in tests.
  const std::shared_ptr<platform::Platform>& sharedPlatform() const { return platform_; }

  // Delivers the event to the library, or queues it until a callback is registered. Events reach the
  // callback one at a time, in the order in which they were raised; an event raised while others are
  // being delivered waits its turn. Any thread; never fails visibly.
  void emit(const JsonValue& event) noexcept;
  // Registers the library's callback (null clears it) and delivers the queued events.
  void setCallback(EventCallback callback) noexcept;
  std::size_t pendingEvents() const;

  // Running applications whose windows are arranged: regular, with a positive process id, not this
  // program; also regular owners of on-screen windows the workspace does not list. Any thread.
  std::vector<AppPair> regularApps();
  // The process id to use for an application whose own id may not be known yet.
  std::int32_t pid(const platform::RunningApplication& app);
  // Logs "memory: N MB, at most M MB"; nothing when the numbers cannot be read.
  void logMemory();
  // Hands windows that a batch of moves has just placed, as (pid, window number), to the guard against
  // the system's own tiling. Main thread.
  void settle(const std::vector<std::pair<std::int32_t, std::uint32_t>>& windows);

  // Turns the engine into the running host: observes the workspace, sleep, screens and desktops, wires
  // the components to each other and to events, starts the shell's components, logs memory every hour
  // and, once accessibility is trusted, observes every regular application's windows and raises
  // `trust`. Once; later calls do nothing. Main thread.
  void start();
  // At termination: gives back what live moves switched off. Main thread.
  void shutdown();

  // Detectors created on first use and then kept; all share `windows`. Any thread.
  SystemTiling& tiling();
  UserEdits& userEdits();
  LiveMover& liveMover();
  WindowDrags& windowDrags();
  // Whether the user is moving or resizing this window by hand now: a button is held and the press has
  // dragged or resized it. Main thread.
  bool heldByHand(std::int32_t pid, std::uint32_t wid);
  // Sends the batches of moves that do not glide. Main thread.
  MoveSender& moveSender();

  // Handlers of the workspace's and the screens' notifications. Main thread.
  void appActivated(const platform::WorkspaceNotification& note);
  void appLaunched(const platform::WorkspaceNotification& note);
  void appTerminated(const platform::WorkspaceNotification& note);
  // Raise `screens` 0.8 s and `windowsMoved` 1.0 s after the last of a burst of requests.
  void screensChanged();
  void desktopChanged();
  void windowsMoved();
  // Another window manager took the screen over: once it has taken in the windows (1.5 s after the last
  // such change), the windows that missed their last target under the one before are asked for it again,
  // and the library hears what they took as the answer to a batch of moves.
  void windowManagerChanged();
  // The user asked for access and has it now: the windows are taken up at once rather than at the next
  // poll. Any thread; the work runs on the main thread.
  void takeUpTrust();
  // The windows of the regular applications as JSON text for the library. The text is kept while the
  // window server tells of no change and the applications and the front one are the same: the library
  // asks several times in one reaction, and listing means a look at every window. Any thread.
  std::string windowsText();

 private:
  std::vector<AppPair> windowOwners();
  void deliverQueued();
  void observeWindowsWhenTrusted();
  // Access that was granted is gone: tells the library and waits for it again. Main thread.
  void noticeTrustLost();
  // The bundle identifier of the running application with that pid; "" without one.
  std::string bundleOf(std::int32_t pid);

  std::shared_ptr<platform::Platform> platform_;

 public:
  AXWindows windows;
  std::unique_ptr<Hotkeys> hotkeys;
  std::unique_ptr<Tray> tray;
  std::unique_ptr<DisplayManager> displays;
  std::unique_ptr<WindowAnimator> animator;
  std::unique_ptr<Toasts> toasts;
  std::unique_ptr<DesktopOverlays> overlays;
  std::unique_ptr<GuardLink> guardLink;
  std::unique_ptr<MainMenu> mainMenu;
  std::unique_ptr<LinkKeys> linkKeys;
  std::unique_ptr<Updates> updates;
  std::unique_ptr<OptionClicks> optionClicks;
  std::unique_ptr<MissionControl> missionControl;
  std::weak_ptr<HostWindow> window;
  // The last frontmost application other than this program; 0 for none. Written on the main thread.
  std::atomic<std::int32_t> lastFrontPid{0};
  bool started = false;

 private:
  std::mutex lazyLock_;
  std::unique_ptr<SystemTiling> tiling_;
  std::unique_ptr<UserEdits> userEdits_;
  std::unique_ptr<LiveMover> liveMover_;
  std::unique_ptr<WindowDrags> windowDrags_;
  std::unique_ptr<MoveSender> moveSender_;  // let go first: the batch on its way uses the engine
  std::vector<platform::Subscription> observers_;
  // A timer that goes with the engine.
  struct OwnedTimer {
    Timer timer;
    ~OwnedTimer() { timer.cancel(); }
  };
  OwnedTimer screensWork_;
  OwnedTimer movedWork_;
  OwnedTimer managerWork_;
  OwnedTimer trustTimer_;
  OwnedTimer trustLossCheck_;
  bool untrustLogged_ = false;  // main thread
  bool trustSetUp_ = false;  // main thread: what waits for the first access has started
  OwnedTimer memoryTimer_;

  // The window list last given as text, with what it was made of.
  struct ListedWindows {
    std::uint64_t changes = 0;  // the window server's change count before the list was read
    std::int32_t frontPid = 0;
    std::vector<std::tuple<std::int32_t, std::optional<std::string>, std::optional<std::string>>> apps;
    std::string text;
  };
  std::mutex listedLock_;
  std::optional<ListedWindows> listed_;

  mutable std::mutex lock_;
  EventCallback callback_ = nullptr;
  std::deque<std::string> pending_;
  bool delivering_ = false;
  bool overflowLogged_ = false;
};

}  // namespace mosaro::host
