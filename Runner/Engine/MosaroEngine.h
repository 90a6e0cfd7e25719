#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/AXWindows.h"
#include "Engine/EngineComponents.h"
#include "Engine/HostJson.h"
#include "platform/Platform.h"

namespace mosaro::host {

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
  // the system's own tiling. Main thread. Until that guard exists the windows are left as they are.
  void settle(const std::vector<std::pair<std::int32_t, std::uint32_t>>& windows);

 private:
  std::vector<AppPair> windowOwners();
  void deliverQueued();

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
  std::weak_ptr<HostWindow> window;
  // The last frontmost application other than this program; 0 for none. Written on the main thread.
  std::atomic<std::int32_t> lastFrontPid{0};
  bool started = false;

 private:
  mutable std::mutex lock_;
  EventCallback callback_ = nullptr;
  std::deque<std::string> pending_;
  bool delivering_ = false;
  bool overflowLogged_ = false;
};

}  // namespace mosaro::host
