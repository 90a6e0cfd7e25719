#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Timer.h"
#include "platform/Subscription.h"

namespace mosaro::platform {

enum class ActivationPolicy {
  regular,     // may appear in the Dock and own windows
  accessory,   // menu-bar programs and the like
  prohibited,  // background processes
};

// A snapshot of one running application. Absent texts are ones the system does not know.
struct RunningApplication {
  std::int32_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  std::optional<std::string> bundlePath;
  ActivationPolicy activationPolicy = ActivationPolicy::regular;
  std::optional<WallTime> launchDate;
  bool hidden = false;
};

enum class WorkspaceEvent {
  didActivateApplication,
  didLaunchApplication,
  didTerminateApplication,
  didHideApplication,
  didUnhideApplication,
  willSleep,
  didWake,
  screensDidSleep,
  screensDidWake,
  activeSpaceDidChange,
  // Another window manager took the screen over (X11): what the one before refused may be taken now.
  windowManagerDidChange,
};

// An application bundle on disk, as the system opens it.
struct ApplicationBundle {
  std::optional<std::string> identifier;  // absent when the bundle names none
  std::string displayName;                // the file manager's name for it, suffix included where shown
};

struct WorkspaceNotification {
  WorkspaceEvent event;
  std::optional<RunningApplication> application;  // for the application events
};

// The running applications and the notifications about them and about sleep, wake and desktops.
// Queries may come from any thread; notifications are delivered on the main thread.
class Workspace {
 public:
  using Handler = std::function<void(const WorkspaceNotification&)>;

  virtual ~Workspace() = default;

  virtual std::vector<RunningApplication> runningApplications() = 0;
  virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
  virtual std::optional<RunningApplication> frontmostApplication() = 0;

  // Brings the application to the front; false when there is no such application or it refused.
  virtual bool activate(std::int32_t pid) = 0;
  virtual bool hide(std::int32_t pid) = 0;
  virtual bool unhide(std::int32_t pid) = 0;

  // Where the application with that identifier is installed, if anywhere.
  virtual std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) = 0;
  virtual bool openURL(const std::string& url) = 0;

  // --- Installed applications. Any thread. A backend that cannot tell answers as a system without any.
  // The folders that hold installed applications, in the order they are searched: on macOS-like systems
  // "/Applications", "/Applications/Utilities", "/System/Applications", "/System/Applications/Utilities"
  // and the home folder's "Applications"; on X11 the XDG applications folders.
  virtual std::vector<std::string> applicationFolders() { return {}; }
  // The applications directly inside `folder` (never deeper), as full paths in the folder's order: the
  // entries whose names end with the system's application suffix (".app" exactly, case-sensitive;
  // ".desktop" on X11). Empty when the folder cannot be read.
  virtual std::vector<std::string> applicationsIn(const std::string& /*folder*/) { return {}; }
  // Opens the application at `path`; nothing when it is not one.
  virtual std::optional<ApplicationBundle> applicationBundle(const std::string& /*path*/) { return std::nullopt; }
  // The system's icon for the file at `path`, drawn over the whole of a `size` x `size` pixel RGBA picture
  // (8 bits a sample) and encoded as PNG; nothing when there is none or it cannot be made. The caller
  // keeps `size` within 1 to 1024.
  virtual std::optional<std::vector<std::uint8_t>> iconPNG(const std::string& /*path*/, int /*size*/) {
    return std::nullopt;
  }

  virtual Subscription addObserver(WorkspaceEvent event, Handler handler) = 0;
};

}  // namespace mosaro::platform
