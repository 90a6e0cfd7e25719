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

  virtual Subscription addObserver(WorkspaceEvent event, Handler handler) = 0;
};

}  // namespace mosaro::platform
