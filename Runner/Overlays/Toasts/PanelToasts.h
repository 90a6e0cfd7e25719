#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
  // Puts each toast pinned to a desktop that the window server reports elsewhere back on its desktop,
  // asking a few times for each new report. Runs on its own while a pinned toast shows: the window
  // manager may carry toasts along (openbox brings a program's utility windows to the desktop of its
  // window that takes the focus).
  void putBackStrays();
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
  // Starts or stops the look for strays as pinned toasts come and go.
  void watchStrays();
  // The height a toast may take on the screen it will show on: under `anchor` (top-left), else the tray
  // icon's, else the pointer's; 8 points kept free above and below.
  double roomOnScreen(const std::optional<platform::Rect>& anchor) const;

  std::shared_ptr<platform::Platform> platform_;
  TrayIcon trayIcon_;
  platform::Subscription screens_;
  Timer again_;
  Timer strays_;
  std::optional<std::uint64_t> lookedAt_;
  // Per toast id: the desktops it was last reported on when asked back, and how often it was asked.
  struct PinAsks {
    std::set<std::string> seenOn;
    int asks = 0;
  };
  std::map<std::string, PinAsks> pinAsks_;
  std::map<std::string, QPointer<ToastPanel>> shown_;
  std::vector<std::string> order_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
