#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/HostJson.h"

// What the engine needs of the overlay handles, the drop preview and the toasts. Main thread.
namespace mosaro::host {

class DesktopOverlays {
 public:
  virtual ~DesktopOverlays() = default;
  // Handle gestures: "id", "phase", "x", "y", "clicks", "alt" (a hover only "id", "phase", "x", "y").
  std::function<void(const JsonValue& payload)> onGrip;
  std::function<void(const std::string& id, const std::string& bundle, const std::vector<std::uint32_t>& order)>
      onStackPick;

  // Re-checks the panels' visibility against the windows a little later.
  virtual void windowsChanged() = 0;
  // The active desktop changed: every group is parked.
  virtual void parkAll() = 0;
  virtual void setMissionControl(bool up) = 0;
  // True while the user presses an overlay handle.
  virtual bool dragging() const = 0;
  // Fades the drop preview out and clears it.
  virtual void clearPreview() = 0;
  // Lets the drop preview, where one shows, fade out over `seconds`.
  virtual void fadeOutPreview(double /*seconds*/) {}
};

class Toasts {
 public:
  virtual ~Toasts() = default;
  std::function<void(const std::string& toastId, const std::string& buttonId)> onButton;
};

}  // namespace mosaro::host
