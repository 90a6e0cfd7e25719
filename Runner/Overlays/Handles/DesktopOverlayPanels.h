#pragma once

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/OverlayComponents.h"
#include "Overlays/Handles/OverlayPanel.h"
#include "Overlays/Handles/PreviewPanel.h"
#include "common/Timer.h"
#include "platform/Subscription.h"

namespace mosaro::host {

// The handles over the seams, knobs and stacks of the tiled windows, one panel each, grouped as the
// library sends them; and the drop preview. Groups keep to their desktop, handles hide under covering
// windows and while a drag of one runs every other one is transparent. Main thread.
class DesktopOverlayPanels final : public DesktopOverlays {
 public:
  static constexpr double kDebounce = 0.08;
  static constexpr double kPass = 1.0;

  explicit DesktopOverlayPanels(std::shared_ptr<platform::Platform> platform);
  ~DesktopOverlayPanels() override;

  // --- The engine's interface
  void set(const std::string& group, const std::vector<OverlayItem>& items) override;
  void move(const std::string& id, const platform::Rect& rect, bool across) override;
  void windowsChanged() override;
  void parkAll() override;
  void setMissionControl(bool shown) override;
  bool dragging() const override { return dragging_; }
  void setPreview(const std::vector<platform::Rect>& zones, const std::optional<platform::Rect>& hot,
                  const std::optional<std::pair<std::string, platform::Rect>>& label) override;
  void fadeOutPreview(double seconds) override;
  void clearPreview() override { setPreview({}, std::nullopt, std::nullopt); }

  // --- Gestures of the handles
  void hovered(OverlayPanel& panel);
  void began(OverlayPanel& panel, const PointerEvent& event);
  // Sends a grip report for the handle `id`.
  void report(const std::string& id, const char* phase, const PointerEvent& event);
  void ended(OverlayPanel& panel, const PointerEvent& event);
  // A click on an application of a stack.
  void picked(OverlayPanel& panel, const std::string& bundle);
  // A panel went out of sight; when it is the dragged one, its release will never come.
  void panelHidden(OverlayPanel& panel);
  bool cancelled() const { return cancelled_; }
  // The on-screen window numbers, front to back.
  std::vector<std::uint32_t> frontToBack();

  // --- State
  // "pinned", "managed" or "stationary": how handles keep to their desktop, read once.
  const std::string& spaceMode() const { return spaceMode_; }
  std::vector<std::string> groupKeys() const;
  // The panel of a handle, none when the group or id has none.
  OverlayPanel* panel(const std::string& group, const std::string& id) const;
  std::vector<OverlayPanel*> panels(const std::string& group) const;
  const std::set<std::string>& parked() const { return parked_; }
  const std::map<std::string, std::vector<OverlayItem>>& pending() const { return pending_; }
  bool missionControl() const { return missionControl_; }
  bool visibilityTimerRunning() const { return visibilityTimer_.active(); }
  PreviewPanel* previewPanel() const { return preview_.data(); }
  // Runs the visibility pass now.
  void updateVisibility();

 private:
  using Group = std::map<std::string, QPointer<OverlayPanel>>;
  // A panel met on a walk with the group it stood in: the walk goes over such a list taken first, and
  // skips a panel that was closed or left its group meanwhile (a handler run from inside the walk may
  // send the groups again).
  struct Held {
    std::string group;
    QPointer<OverlayPanel> panel;
  };
  std::vector<Held> held() const;
  bool stillHeld(const Held& h) const;

  void visibilityPass();
  // Keeps the handles where they were sent when the monitors change, also when the origin of the global
  // space moves.
  void screensChanged();
  void bringBackStrays();
  std::vector<std::string> shownDesktops();
  void endLostDrag();
  // Every panel back to full alpha, or none while Mission Control shows.
  void showAll();
  void watchPointer();
  void pointerMoved(platform::Point bottomLeft);
  void pressHeard();
  bool pressInFlight() const;
  platform::Point pointerTopLeft();
  void pin(OverlayPanel& panel);

  std::shared_ptr<platform::Platform> platform_;
  std::string spaceMode_;
  std::map<std::string, Group> groups_;
  std::set<std::string> parked_;
  bool missionControl_ = false;
  std::map<std::string, std::vector<OverlayItem>> pending_;
  bool dragging_ = false;
  bool cancelled_ = false;
  bool buttonSeenUp_ = false;  // a pass of the drag found no button held
  QPointer<OverlayPanel> dragged_;
  std::string draggedId_;
  std::optional<platform::Subscription> escape_;
  std::optional<platform::Subscription> pointerWatch_;
  // Until when a press heard on a hovered handle is waited for.
  std::optional<MonoTime> pressExpected_;
  QPointer<PreviewPanel> preview_;
  Timer visibilityWork_;
  Timer visibilityTimer_;
  bool passing_ = false;
  bool passAgain_ = false;
  // The pass asked something of a panel or of the window system (it may have more to do next time).
  bool acted_ = false;
  // The window server's change count at the end of a pass that had nothing to do and saw no hover: the
  // timer's passes are left out while it stands. Anything else that touches the panels clears it.
  std::optional<std::uint64_t> quietAt_;
  // Where the global space's origin lay at the last screen change.
  platform::Point origin_;
  std::optional<platform::Subscription> screens_;
  std::optional<platform::Subscription> compositing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
