#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/HostJson.h"
#include "Overlays/Toasts/ToastCard.h"
#include "platform/Geometry.h"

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
  // Told of every press, choice, close and expiry of a shown toast, with the id the toast reports.
  std::function<void(const std::string& toastId, const std::string& buttonId)> onButton;

  // Shows `card` under `id`, at once in place of a toast shown under it (which reports nothing), over
  // `anchor` (global top-left) or else stacked under the tray icon; counts `timeout` seconds down when
  // positive.
  virtual void show(const std::string& id, const ToastCard& card, const std::optional<platform::Rect>& anchor,
                    double timeout) = 0;
  // Hides the toast shown under `id`, fading it out when `animated`; it reports nothing.
  virtual void hide(const std::string& id, bool animated) = 0;
};

}  // namespace mosaro::host
