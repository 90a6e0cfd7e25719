#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/HostJson.h"
#include "Overlays/Handles/OverlayItem.h"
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

  // Replaces the handles of one group with `items` as the library sent them; an empty list removes it.
  virtual void set(const std::string& group, const std::vector<OverlayItem>& items) {
    (void)group;
    (void)items;
  }
  // Moves the handle `id` to `rect` (global top-left points) and runs its icons across or not.
  virtual void move(const std::string& id, const platform::Rect& rect, bool across) {
    (void)id;
    (void)rect;
    (void)across;
  }
  // Re-checks the panels' visibility against the windows a little later.
  virtual void windowsChanged() = 0;
  // The active desktop changed: every group is parked.
  virtual void parkAll() = 0;
  virtual void setMissionControl(bool up) = 0;
  // True while the user presses an overlay handle.
  virtual bool dragging() const = 0;
  // Shows the drop preview: zones, a hot zone and a label over an area (global top-left points); nothing
  // at all hides it at once.
  virtual void setPreview(const std::vector<platform::Rect>& zones, const std::optional<platform::Rect>& hot,
                          const std::optional<std::pair<std::string, platform::Rect>>& label) {
    (void)zones;
    (void)hot;
    (void)label;
  }
  // Fades the drop preview out over `seconds`, then clears it.
  virtual void fadeOutPreview(double seconds) { (void)seconds; }
  // Hides and clears the drop preview at once.
  virtual void clearPreview() = 0;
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
  // The tray icon came to another place (docked by a tray, or moved along it): toasts hung under it
  // follow it there.
  virtual void trayIconMoved() {}
};

}  // namespace mosaro::host
