#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/OverlayComponents.h"
#include "Overlays/Toasts/ToastPanel.h"
#include "common/Timer.h"
#include "platform/Subscription.h"

namespace mosaro::host {

// The toasts shown in panels: one per id, stacked per desktop under the tray icon (or at the top right of
// the work area) from the oldest down, or placed over an anchor. Main thread.
class PanelToasts final : public Toasts {
 public:
  static constexpr double kFade = 0.15;
  using TrayIcon = std::function<std::optional<platform::Rect>()>;

  // `trayIcon` answers the tray icon's place when it has one.
  PanelToasts(std::shared_ptr<platform::Platform> platform, TrayIcon trayIcon);
  ~PanelToasts() override;

  void show(const std::string& id, const ToastCard& card, const std::optional<platform::Rect>& anchor,
            double timeout) override;
  void hide(const std::string& id, bool animated) override;
  void trayIconMoved() override { layOut(); }
  // Hangs every shown toast that is not anchored, oldest first, per desktop.
  void layOut();

  // The panel shown under `id`, if any.
  ToastPanel* panel(const std::string& id) const;
  const std::vector<std::string>& order() const { return order_; }

 private:
  // A press of `panel`, shown under `id`, reporting `button`.
  void pressed(const std::string& id, const ToastPanel* panel, const std::string& button);

  // Hangs the toasts again after the screens changed, and once more a moment later: a tray that
  // follows the screen moves on its own time.
  void screensChanged();

  std::shared_ptr<platform::Platform> platform_;
  TrayIcon trayIcon_;
  platform::Subscription screens_;
  Timer again_;
  std::map<std::string, QPointer<ToastPanel>> shown_;
  std::vector<std::string> order_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
