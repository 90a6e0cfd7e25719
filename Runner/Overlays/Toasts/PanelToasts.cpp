#include "Overlays/Toasts/PanelToasts.h"

#include <QAccessible>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>

#include "Engine/Desktops.h"
#include "Engine/NativeLog.h"
#include "platform/Platform.h"

namespace mosaro::host {
namespace {

// How often a toast seen on another desktop is asked back while the window system says the same.
constexpr int kPinAsks = 3;
// How often a shown toast pinned to a desktop is looked for on other desktops: as often as the handles'
// pass, the one other look of this kind.
constexpr auto kStrayLook = std::chrono::seconds(1);

}  // namespace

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
  strays_.cancel();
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
  auto* p = new ToastPanel(
      platform_, card, timeout > 0,
      [this, alive = alive_, id, self](const std::string& button) {
        if (*alive) pressed(id, *self, button);
      },
      TextMeasure(), roomOnScreen(anchor));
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
  watchStrays();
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
  pinAsks_.erase(id);
  watchStrays();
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

void PanelToasts::watchStrays() {
  const bool pinned = std::any_of(shown_.begin(), shown_.end(), [](const auto& entry) {
    return entry.second && entry.second->desktop() && entry.second->placement() == FloatingPanel::Placement::pinned;
  });
  if (!pinned) {
    strays_.cancel();
    lookedAt_.reset();
    return;
  }
  if (strays_.active()) return;
  strays_ = platform_->mainLoop().every(kStrayLook, [this, alive = alive_] {
    if (!*alive) return;
    // Nothing changed on the desktop since the last look: the toasts are where it found them.
    const auto count = platform_->windowServer().changeCount();
    if (count && count == lookedAt_) return;
    lookedAt_ = count;
    putBackStrays();
  });
}

void PanelToasts::putBackStrays() {
  std::vector<std::string> ids;
  std::vector<std::uint32_t> wids;
  for (const std::string& id : order_) {
    ToastPanel* p = panel(id);
    if (!p || p->retired() || !p->desktop() || p->placement() != FloatingPanel::Placement::pinned) continue;
    ids.push_back(id);
    wids.push_back(p->windowNumber());
  }
  if (ids.empty()) return;
  Desktops desktops(*platform_);
  const auto on = desktops.desktops(wids);
  if (!on) return;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ToastPanel* p = panel(ids[i]);
    const auto found = on->find(wids[i]);
    if (!p || found == on->end()) continue;
    const std::set<std::string>& seen = found->second;
    PinAsks& asks = pinAsks_[ids[i]];
    // A window server that keeps it elsewhere is asked a few times for each new report, not at every
    // look; once it was seen back where it belongs, a later stray is asked back again.
    if (asks.seenOn != seen) asks = PinAsks{seen, 0};
    // Not known to the window manager yet, or where it belongs.
    if (seen.empty() || (seen.size() == 1 && seen.contains(*p->desktop()))) continue;
    if (asks.asks >= kPinAsks) continue;
    ++asks.asks;
    if (!desktops.pin({wids[i]}, *p->desktop())) continue;
    if (!seen.contains(*p->desktop())) {
      std::string list;
      for (const std::string& key : seen) list += (list.empty() ? "\"" : ", \"") + desktopLogName(key) + "\"";
      debugLog("toasts: a toast was on desktop [" + list + "], put back on " + desktopLogName(*p->desktop()));
    }
  }
}

double PanelToasts::roomOnScreen(const std::optional<platform::Rect>& anchor) const {
  const auto screens = platform_->screens().screens();
  if (screens.empty()) return std::numeric_limits<double>::infinity();
  const auto at = [&](platform::Point p) -> const platform::Screen* {
    for (const platform::Screen& s : screens)
      if (s.frame.contains(p)) return &s;
    return nullptr;
  };
  const platform::Screen* screen = nullptr;
  if (anchor) {
    screen = at({anchor->midX(), platform::mainScreenHeight(screens) - anchor->midY()});
  } else if (const std::optional<platform::Rect> icon = trayIcon_ ? trayIcon_() : std::nullopt) {
    screen = at({icon->midX(), icon->midY()});
  }
  if (!screen) screen = at(platform_->input().mouseLocation());
  if (!screen) screen = &screens.front();
  return std::max(0.0, screen->visibleFrame.standardized().height() - 16);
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
