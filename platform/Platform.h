#pragma once

#include <functional>
#include <string_view>

#include "platform/Accessibility.h"
#include "platform/Displays.h"
#include "platform/Input.h"
#include "platform/MainLoop.h"
#include "platform/PanelWindows.h"
#include "platform/PictureService.h"
#include "platform/Preferences.h"
#include "platform/Screens.h"
#include "platform/Spaces.h"
#include "platform/Subscription.h"
#include "platform/SystemFacts.h"
#include "platform/SystemHotkeys.h"
#include "platform/UpdateFramework.h"
#include "platform/WindowConstraints.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace mosaro::platform {

// Everything the host needs of the operating system, handed to the engine as one object. The services
// live as long as the platform.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual std::string_view name() const = 0;  // "sim", "x11"
  virtual MainLoop& mainLoop() = 0;
  virtual Workspace& workspace() = 0;
  virtual Accessibility& accessibility() = 0;
  virtual WindowServer& windowServer() = 0;
  virtual Screens& screens() = 0;
  virtual Displays& displays() = 0;
  virtual Input& input() = 0;
  virtual Preferences& preferences() = 0;
  virtual SystemFacts& system() = 0;

  // Capabilities a backend may lack: null means unsupported.
  virtual Spaces* spaces() { return nullptr; }
  virtual WindowConstraints* windowConstraints() { return nullptr; }
  virtual PanelWindows* panelWindows() { return nullptr; }
  virtual UpdateFramework* updateFramework() { return nullptr; }
  virtual SystemHotkeys* hotkeys() { return nullptr; }
  virtual PictureService* pictures() { return nullptr; }

  // Calls `handler` once, on the main thread, when the connection to the desktop is gone for good (the
  // X server went away): nothing of the desktop can be had any more. A backend that cannot lose it
  // never calls.
  virtual Subscription onConnectionLost(std::function<void()> handler) {
    static_cast<void>(handler);
    return {};
  }
};

}  // namespace mosaro::platform
