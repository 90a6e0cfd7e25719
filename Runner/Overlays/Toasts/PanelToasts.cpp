#include "Overlays/Toasts/PanelToasts.h"

#include <QAccessible>

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/Platform.h"

namespace mosaro::host {

PanelToasts::PanelToasts(std::shared_ptr<platform::Platform> platform, TrayIcon trayIcon)
    : platform_(std::move(platform)), trayIcon_(std::move(trayIcon)) {
  screens_ = platform_->screens().onParametersChanged([this, alive = alive_] {
    if (*alive) screensChanged();
  });
}

void PanelToasts::screensChanged() {
  if (order_.empty()) return;
  layOut();
  again_ = platform_->mainLoop().after(std::chrono::seconds(1), [this, alive = alive_] {
    if (*alive) layOut();
  });
}

PanelToasts::~PanelToasts() {
  *alive_ = false;
  for (auto& [id, panel] : shown_)
    if (panel) panel->deleteLater();
}

ToastPanel* PanelToasts::panel(const std::string& id) const {
  const auto it = shown_.find(id);
  return it == shown_.end() ? nullptr : it->second.data();
}

void PanelToasts::show(const std::string& id, const ToastCard& card, const std::optional<platform::Rect>& anchor,
                       double timeout) {
  const bool fresh = panel(id) == nullptr;
  hide(id, false);
  // The press knows its own panel: one that was hidden or replaced since reports nothing.
  auto self = std::make_shared<const ToastPanel*>(nullptr);
  auto* p = new ToastPanel(platform_, card, timeout > 0, [this, alive = alive_, id, self](const std::string& button) {
    if (*alive) pressed(id, *self, button);
  });
  *self = p;
  shown_[id] = p;
  order_.push_back(id);
  if (anchor)
    p->placeOver(*anchor);
  else
    layOut();
  p->setAlpha(fresh ? 0 : 1);
  p->orderFront();
  // Screen readers announce it as it comes, as they do a system notification.
  QAccessibleEvent appeared(p, QAccessible::Alert);
  QAccessible::updateAccessibility(&appeared);
  p->stayOnShownDesktop();
  layOut();
  if (fresh) p->fadeTo(1, kFade);
  if (timeout > 0) {
    p->startCountDown(timeout, [this, alive = alive_, id, self] {
      if (!*alive || panel(id) != *self) return;
      hide(id, true);
      if (onButton) onButton(id, "");
    });
  }
}

void PanelToasts::pressed(const std::string& id, const ToastPanel* from, const std::string& button) {
  if (!from || panel(id) != from) return;
  hide(id, true);
  if (onButton) onButton(id, button);
}

void PanelToasts::hide(const std::string& id, bool animated) {
  const auto it = shown_.find(id);
  if (it == shown_.end()) return;
  QPointer<ToastPanel> p = it->second;
  shown_.erase(it);
  std::erase(order_, id);
  if (!p) return;
  p->retire();
  layOut();
  if (animated) {
    p->fadeOut(kFade, [p] {
      if (p) p->deleteLater();
    });
  } else {
    p->orderOut();
    p->deleteLater();
  }
}

void PanelToasts::layOut() {
  const std::optional<platform::Rect> icon = trayIcon_ ? trayIcon_() : std::nullopt;
  std::map<std::string, double> running;
  for (const std::string& id : order_) {
    ToastPanel* p = panel(id);
    if (!p || p->anchored()) continue;
    const std::string key = p->desktop().value_or("");
    const auto last = running.find(key);
    running[key] = p->hang(last == running.end() ? std::nullopt : std::optional<double>(last->second), icon);
  }
}

}  // namespace mosaro::host
