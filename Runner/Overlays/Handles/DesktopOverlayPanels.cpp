#include "Overlays/Handles/DesktopOverlayPanels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "Engine/Desktops.h"
#include "Engine/NativeLog.h"
#include "Overlays/WindowSpace.h"
#include "platform/Platform.h"

namespace mosaro::host {
namespace {

constexpr const char* kDefaultDomain = "app.mosaro.Mosaro";
// How often a handle not yet on its desktop alone is asked again while the window system says the same.
constexpr int kPinAsks = 3;
// The window server's level of windows kept above the others.
constexpr std::int64_t kFloatingLayer = 3;
// How long a press heard on a hovered handle may take to reach the handle itself.
constexpr auto kPressInFlight = std::chrono::seconds(1);

Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

std::string readSpaceMode(platform::Platform& platform) {
  const std::string domain = platform.system().bundleValue(platform::BundleKey::identifier).value_or(kDefaultDomain);
  const auto setting = platform.preferences().value(domain, "overlaySpaces");
  const std::string* mode = setting ? std::get_if<std::string>(&*setting) : nullptr;
  return mode ? *mode : "pinned";
}

bool insetContains(const platform::Rect& bounds, platform::Point p) {
  const platform::Rect r = bounds.standardized();
  return platform::Rect::make(r.minX() + 1, r.minY() + 1, r.width() - 2, r.height() - 2).contains(p);
}

}  // namespace

DesktopOverlayPanels::DesktopOverlayPanels(std::shared_ptr<platform::Platform> platform)
    : platform_(std::move(platform)), spaceMode_(readSpaceMode(*platform_)) {
  if (platform::PanelWindows* windows = platform_->panelWindows()) origin_ = windows->windowOrigin();
  screens_ = platform_->screens().onParametersChanged([this, alive = alive_] {
    if (*alive) screensChanged();
  });
  // A compositor that comes or goes while handles show changes whether their hidden parts hear the
  // pointer themselves: the watch starts or stops with it, not only when the handles are sent again.
  if (platform::PanelWindows* windows = platform_->panelWindows()) {
    compositing_ = windows->onCompositingChanged([this, alive = alive_] {
      if (*alive) watchPointer();
    });
  }
}

void DesktopOverlayPanels::screensChanged() {
  // The library hears of the change only once it settled; until then a window manager would carry the
  // preview of a monitor that went onto one that is left.
  if (preview_ && preview_->isOrderedIn() && !preview_->onItsScreen()) preview_->reset();
  platform::PanelWindows* windows = platform_->panelWindows();
  if (!windows) return;
  const platform::Point now = windows->windowOrigin();
  const platform::Point before = std::exchange(origin_, now);
  const double dx = before.x - now.x, dy = before.y - now.y;
  // The global space starts at the first monitor: with another one first, every frame sent so far names
  // another place. The handles stay where they stand until their frames come again in the new space.
  const auto shifted = [&](const platform::Rect& r) {
    return platform::Rect::make(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
  };
  quietAt_.reset();
  for (const Held& h : held()) {
    OverlayPanel& p = *h.panel;
    p.spot = shifted(p.spot);
    // Also asked again where they stand: a window manager moves the windows of a monitor that went for
    // a moment onto the others, and may have taken a handle with them.
    p.setFrame(shifted(p.frame()));
  }
}

DesktopOverlayPanels::~DesktopOverlayPanels() {
  *alive_ = false;
  visibilityWork_.cancel();
  visibilityTimer_.cancel();
  for (auto& [key, group] : groups_)
    for (auto& [id, panel] : group)
      if (panel) panel->close();
  if (preview_) preview_->deleteLater();
}

std::vector<std::string> DesktopOverlayPanels::groupKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, group] : groups_) keys.push_back(key);
  return keys;
}

OverlayPanel* DesktopOverlayPanels::panel(const std::string& group, const std::string& id) const {
  const auto g = groups_.find(group);
  if (g == groups_.end()) return nullptr;
  const auto p = g->second.find(id);
  return p == g->second.end() ? nullptr : p->second.data();
}

std::vector<OverlayPanel*> DesktopOverlayPanels::panels(const std::string& group) const {
  std::vector<OverlayPanel*> out;
  if (const auto g = groups_.find(group); g != groups_.end())
    for (const auto& [id, p] : g->second)
      if (p) out.push_back(p);
  return out;
}

// --- Groups

void DesktopOverlayPanels::set(const std::string& group, const std::vector<OverlayItem>& items) {
  quietAt_.reset();
  const auto existing = groups_.find(group);
  const std::size_t now = existing == groups_.end() ? 0 : existing->second.size();
  if (now != items.size()) debugLog("overlays " + group + ": " + std::to_string(items.size()));
  if (dragging_) {
    pending_[group] = items;
    return;
  }
  const std::optional<std::string> desktop = groupDesktop(group);
  if (!items.empty() && desktop) {
    const auto shown = shownDesktops();
    if (std::find(shown.begin(), shown.end(), *desktop) == shown.end()) {
      parked_.insert(group);
      return;
    }
  }
  parked_.erase(group);
  Group panels = existing == groups_.end() ? Group{} : existing->second;
  std::set<std::string> seen;
  for (const OverlayItem& item : items) {
    if (!item.id || !item.frame) continue;
    const std::string& id = *item.id;
    seen.insert(id);
    auto it = panels.find(id);
    if (it != panels.end() && it->second && it->second->kind == item.kind) {
      it->second->setFrame(*item.frame);
      it->second->update(item);
    } else {
      if (it != panels.end() && it->second) it->second->close();
      auto* p = new OverlayPanel(platform_, id, item.kind, *this, alive_);
      // Shown first on the desktop shown now, which is its group's, and pinned there: a window put on
      // every desktop while the window manager was already taking it could stay there for good.
      p->setPlacement(FloatingPanel::Placement::currentDesktop);
      if (missionControl_) p->setAlpha(0);
      p->setFrame(*item.frame);
      p->update(item);
      p->desktop = desktop;
      panels[id] = p;
    }
    OverlayPanel& p = *panels[id];
    p.neighbours = std::set<std::uint32_t>(item.windows.begin(), item.windows.end());
    p.inside = item.inside;
    p.owners = item.windowApps;
    p.spot = *item.frame;
    p.hiddenBySpace = false;
  }
  for (auto it = panels.begin(); it != panels.end();) {
    if (!seen.contains(it->first)) {
      if (it->second) it->second->close();
      it = panels.erase(it);
    } else {
      ++it;
    }
  }
  if (panels.empty())
    groups_.erase(group);
  else
    groups_[group] = std::move(panels);
  updateVisibility();
  if (groups_.empty()) {
    visibilityTimer_.cancel();
    pointerWatch_.reset();
  } else if (!visibilityTimer_.active()) {
    visibilityTimer_ = platform_->mainLoop().every(seconds(kPass), [this, alive = alive_] {
      if (!*alive) return;
      // A drag whose release never came (the window system lost it) ends here. A program that lags behind
      // the hand may find the button already up while the release still waits in its queue, with the drag's
      // moves: the button must be up at two passes in a row.
      const bool up = dragging_ && platform_->input().pressedMouseButtons() == 0;
      if (up && buttonSeenUp_) endLostDrag();
      buttonSeenUp_ = up && dragging_;
      // Nothing changed since a pass that found nothing to do: this one would find the same.
      if (quietAt_ && platform_->windowServer().changeCount() == quietAt_) return;
      updateVisibility();
    });
  }
  watchPointer();
}

void DesktopOverlayPanels::move(const std::string& id, const platform::Rect& rect, bool across) {
  quietAt_.reset();
  for (auto& [key, group] : groups_) {
    const auto it = group.find(id);
    if (it == group.end() || !it->second) continue;
    OverlayPanel& p = *it->second;
    p.setFrame(rect);
    p.spot = rect;
    p.view().acrossOverride = across;
    p.view().update();
    return;
  }
}

void DesktopOverlayPanels::windowsChanged() {
  quietAt_.reset();
  visibilityWork_.cancel();
  visibilityWork_ = platform_->mainLoop().after(seconds(kDebounce), [this, alive = alive_] {
    if (*alive) updateVisibility();
  });
}

void DesktopOverlayPanels::parkAll() {
  quietAt_.reset();
  // Hidden after the walk: hiding the dragged panel ends its drag, which applies the lists that waited
  // for it and so changes the groups under a walk.
  std::vector<QPointer<OverlayPanel>> hide;
  for (auto& [key, group] : groups_) {
    const bool hasDesktop = groupDesktop(key).has_value();
    if (hasDesktop) parked_.insert(key);
    for (auto& [id, p] : group) {
      if (!p) continue;
      p->forgetHover();
      if (!hasDesktop) {
        p->hiddenBySpace = true;
        hide.emplace_back(p);
      }
    }
  }
  for (const QPointer<OverlayPanel>& p : hide)
    if (p) p->orderOut();
}

void DesktopOverlayPanels::setMissionControl(bool shown) {
  quietAt_.reset();
  missionControl_ = shown;
  for (const Held& h : held()) {
    if (!stillHeld(h)) continue;
    h.panel->fadeTo(shown ? 0 : 1, shown ? 0.18 : 0.25);
    if (shown) h.panel->forgetHover();
  }
}

std::vector<std::string> DesktopOverlayPanels::shownDesktops() {
  std::vector<std::string> keys;
  for (const DesktopRecord& d : Desktops(*platform_).list())
    if (d.current) keys.push_back(d.key);
  return keys;
}

std::vector<std::uint32_t> DesktopOverlayPanels::frontToBack() {
  std::vector<std::uint32_t> out;
  const auto list = platform_->windowServer().windowList(platform::WindowListOption::onScreenOnly |
                                                         platform::WindowListOption::excludeDesktopElements);
  if (!list) return out;
  for (const auto& e : *list)
    if (e.number && *e.number >= 0 && *e.number <= 0xFFFFFFFFLL) out.push_back(static_cast<std::uint32_t>(*e.number));
  return out;
}

platform::Point DesktopOverlayPanels::pointerTopLeft() {
  const double H = platform::mainScreenHeight(platform_->screens().screens());
  return platform::toTopLeft(platform_->input().mouseLocation(), H);
}

void DesktopOverlayPanels::pin(OverlayPanel& p) {
  if (spaceMode_ != "pinned" || !p.desktop) return;
  Desktops desktops(*platform_);
  const std::uint32_t wid = p.windowNumber();
  if (desktops.pin({wid}, *p.desktop)) {
    p.setPlacement(FloatingPanel::Placement::pinned);
    std::set<std::string> seen;
    if (const auto on = desktops.desktops({wid}))
      if (const auto it = on->find(wid); it != on->end()) seen = it->second;
    p.pinAskedOn = std::move(seen);
    p.pinAsks = 0;
  } else {
    debugLog("overlays: cannot pin to desktop " + desktopLogName(*p.desktop));
  }
}

std::vector<DesktopOverlayPanels::Held> DesktopOverlayPanels::held() const {
  std::vector<Held> out;
  for (const auto& [key, group] : groups_)
    for (const auto& [id, p] : group)
      if (p && !p->closed()) out.push_back({key, p});
  return out;
}

bool DesktopOverlayPanels::stillHeld(const Held& h) const {
  if (!h.panel || h.panel->closed()) return false;
  const auto g = groups_.find(h.group);
  if (g == groups_.end()) return false;
  const auto p = g->second.find(h.panel->id);
  return p != g->second.end() && p->second == h.panel;
}

void DesktopOverlayPanels::updateVisibility() {
  quietAt_.reset();
  if (dragging_ || groups_.empty()) return;
  // A pass asked for from inside a pass runs once that one is over, never in the middle of its walk.
  if (passing_) {
    passAgain_ = true;
    return;
  }
  passing_ = true;
  const auto count = platform_->windowServer().changeCount();
  acted_ = false;
  for (int round = 0; round < 3; ++round) {
    passAgain_ = false;
    visibilityPass();
    if (!passAgain_ || dragging_ || groups_.empty()) break;
  }
  passing_ = false;
  bool hover = false;
  for (const Held& h : held()) hover = hover || (stillHeld(h) && h.panel->view().hovered());
  if (!acted_ && !passAgain_ && !hover && !dragging_) quietAt_ = count;
}

void DesktopOverlayPanels::visibilityPass() {
  struct Seen {
    std::uint32_t wid;
    platform::Rect bounds;
  };
  std::vector<Seen> windows;
  const auto list = platform_->windowServer().windowList(platform::WindowListOption::onScreenOnly |
                                                         platform::WindowListOption::excludeDesktopElements);
  if (list) {
    // A window another program keeps above the others lies over the tiles as well: a handle left over it
    // would take the clicks meant for it. Our own panels float at that level too.
    const std::int64_t ownPid = platform_->system().processId();
    std::set<std::uint32_t> ours;
    for (FloatingPanel* p : FloatingPanel::stackingOrder()) ours.insert(p->windowNumber());
    for (const auto& e : *list) {
      if (!e.number || !e.bounds || *e.number < 0 || *e.number > 0xFFFFFFFFLL) continue;
      const auto wid = static_cast<std::uint32_t>(*e.number);
      const bool keptAbove = e.layer == kFloatingLayer && e.ownerPid && *e.ownerPid != ownPid && !ours.contains(wid);
      if (e.layer == 0 || keptAbove) windows.push_back({wid, *e.bounds});
    }
  }
  bringBackStrays();
  // The pointer is asked for only where a handle shows a hover that may be stale.
  std::optional<platform::Point> pointer;
  for (const Held& h : held()) {
    if (dragging_) return;
    if (!stillHeld(h) || parked_.contains(h.group) || h.panel->hiddenBySpace) continue;
    OverlayPanel& p = *h.panel;
    const platform::Point m{p.spot.midX(), p.spot.midY()};
    bool covered = false;
    if (!windows.empty()) {
      std::size_t n = windows.size();
      for (std::size_t i = 0; i < windows.size(); ++i)
        if (p.neighbours.contains(windows[i].wid)) {
          n = i;
          break;
        }
      for (std::size_t i = 0; i < n && !covered; ++i)
        covered = !p.neighbours.contains(windows[i].wid) && windows[i].bounds.standardized().contains(m);
      if (!covered && !p.inside)
        for (const Seen& w : windows)
          if (p.neighbours.contains(w.wid) && insetContains(w.bounds, m)) covered = true;
    }
    if (covered) {
      p.forgetHover();
      if (p.isOrderedIn()) {
        acted_ = true;
        p.orderOut();
      }
    } else if (!p.isOrderedIn()) {
      acted_ = true;
      p.orderFront();
      if (stillHeld(h)) pin(p);
    }
    if (!stillHeld(h)) continue;
    if (p.view().hovered()) {
      if (!pointer) pointer = pointerTopLeft();
      if (!p.frame().contains(*pointer) && !pressInFlight()) p.forgetHover();
    }
    if (!p.owners.empty()) {
      for (const Seen& w : windows) {
        if (!p.neighbours.contains(w.wid)) continue;
        if (const auto owner = p.owners.find(w.wid); owner != p.owners.end()) p.showFront(owner->second);
        break;
      }
    }
  }
}

void DesktopOverlayPanels::bringBackStrays() {
  if (spaceMode_ != "pinned") return;
  std::vector<Held> candidates;
  std::vector<std::uint32_t> wids;
  for (Held& h : held())
    if (h.panel->isOrderedIn() && h.panel->desktop) {
      wids.push_back(h.panel->windowNumber());
      candidates.push_back(std::move(h));
    }
  if (candidates.empty()) return;
  Desktops desktops(*platform_);
  const auto on = desktops.desktops(wids);
  if (!on) return;
  for (const Held& h : candidates) {
    if (!stillHeld(h)) continue;
    OverlayPanel* p = h.panel;
    const auto it = on->find(p->windowNumber());
    if (it == on->end()) continue;
    if (it->second.empty() || it->second.contains(*p->desktop)) {
      // Not on its desktop alone (not taken by the window manager yet, or still on every desktop): a window
      // system may take a window only after it was first asked, so it is asked again on the next passes,
      // a few times for each new report, and then left in peace.
      if (it->second.size() == 1) {
        p->pinAskedOn = it->second;
        continue;
      }
      if (p->placement() != FloatingPanel::Placement::pinned) continue;
      if (p->pinAskedOn != it->second) {
        p->pinAskedOn = it->second;
        p->pinAsks = 0;
      }
      if (p->pinAsks < kPinAsks) {
        acted_ = true;
        ++p->pinAsks;
        desktops.pin({p->windowNumber()}, *p->desktop);
      }
      continue;
    }
    // A window server that keeps reporting it there (monitors that overlap put a window in the overlap on
    // the other one's desktop) is asked a few times for each report, as above, not twice a second forever.
    if (p->pinAskedOn != it->second) {
      p->pinAskedOn = it->second;
      p->pinAsks = 0;
    }
    if (p->pinAsks >= kPinAsks) continue;
    ++p->pinAsks;
    acted_ = true;
    if (desktops.pin({p->windowNumber()}, *p->desktop)) {
      std::vector<std::string> keys;
      for (const auto& k : it->second) keys.push_back(desktopLogName(k));
      std::sort(keys.begin(), keys.end());
      std::string list = "[";
      for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", \"" : "\"") + keys[i] + "\"";
      list += "]";
      debugLog("overlays: a handle was on desktop " + list + ", put back on " + desktopLogName(*p->desktop));
    } else {
      p->hiddenBySpace = true;
      p->forgetHover();
      p->orderOut();
    }
  }
}

// --- Without a compositor the pointer over an invisible part of a handle is not told to it: it is
// watched here, and a handle under the pointer then takes its whole area.

void DesktopOverlayPanels::watchPointer() {
  platform::PanelWindows* windows = platform_->panelWindows();
  const bool needed = !groups_.empty() && windows && !windows->compositing();
  if (!needed) {
    pointerWatch_.reset();
    return;
  }
  if (pointerWatch_) return;
  const std::uint64_t mask = platform::eventMask(platform::InputEventType::mouseMoved) |
                             platform::eventMask(platform::InputEventType::leftMouseDragged) |
                             platform::eventMask(platform::InputEventType::leftMouseDown);
  pointerWatch_ = platform_->input().addGlobalMonitor(mask, [this, alive = alive_](const platform::InputEvent& e) {
    if (!*alive) return;
    if (e.type == platform::InputEventType::leftMouseDown)
      pressHeard();
    else
      pointerMoved(e.location);
  });
}

// The window manager may hold a press on a handle before it lets the handle have it, while the moves
// that follow already reach this watch. Shaped away by those moves, the handle would lose the press to
// the window below: it keeps its whole area until the press arrives, or for kPressInFlight. The press is
// taken as the hovered handle's: where the pointer is when the press is heard may already be further on.
void DesktopOverlayPanels::pressHeard() {
  for (const Held& h : held()) {
    if (!stillHeld(h) || !h.panel->isOrderedIn() || !h.panel->view().hovered()) continue;
    pressExpected_ = platform_->mainLoop().now() + kPressInFlight;
    return;
  }
}

bool DesktopOverlayPanels::pressInFlight() const {
  return pressExpected_ && platform_->mainLoop().now() < *pressExpected_;
}

void DesktopOverlayPanels::pointerMoved(platform::Point bottomLeft) {
  quietAt_.reset();
  const double H = platform::mainScreenHeight(platform_->screens().screens());
  const platform::Point p = platform::toTopLeft(bottomLeft, H);
  for (const Held& h : held()) {
    if (!stillHeld(h) || !h.panel->isOrderedIn() || h.panel->kind.isStack()) continue;
    OverlayView& view = h.panel->view();
    const bool inside = h.panel->frame().contains(p);
    if (inside && !view.hovered()) {
      view.pointerEntered();
    } else if (!inside && view.hovered() && !view.pressed() && !pressInFlight()) {
      view.pointerLeft();
    } else {
      continue;
    }
    // The hover report may have sent the groups again.
    if (h.panel) h.panel->reshape();
  }
}

// --- Gestures

void DesktopOverlayPanels::hovered(OverlayPanel& panel) {
  if (!onGrip) return;
  const platform::Point p = pointerTopLeft();
  JsonValue report = JsonValue::object();
  report["id"] = panel.id;
  report["phase"] = "hover";
  report["x"] = p.x;
  report["y"] = p.y;
  onGrip(report);
}

void DesktopOverlayPanels::report(const std::string& id, const char* phase, const PointerEvent& event) {
  if (!onGrip) return;
  // Where the event happened: a busy program hears of a press after the pointer has moved on, and a
  // drag measured from there would leave the seam short of the pointer.
  platform::Point p;
  if (event.at) {
    p = WindowSpace(platform_->panelWindows()).fromWidgets(QPointF(event.at->x, event.at->y));
  } else {
    p = pointerTopLeft();
  }
  JsonValue report = JsonValue::object();
  report["id"] = id;
  report["phase"] = phase;
  report["x"] = p.x;
  report["y"] = p.y;
  report["clicks"] = event.clicks;
  report["alt"] = event.alt;
  onGrip(report);
}

void DesktopOverlayPanels::began(OverlayPanel& panel, const PointerEvent& event) {
  quietAt_.reset();
  dragging_ = true;
  cancelled_ = false;
  pressExpected_.reset();
  buttonSeenUp_ = false;
  dragged_ = &panel;
  draggedId_ = panel.id;
  // A monitor of an earlier drag that never ended gives way to this one.
  escape_ = platform_->input().addGlobalMonitor(
      platform::eventMask(platform::InputEventType::keyDown), [this, alive = alive_](const platform::InputEvent& e) {
        if (!*alive || e.keyCode != platform::kEscapeKeyCode || !dragging_ || cancelled_) return;
        cancelled_ = true;
        report(draggedId_, "cancel", PointerEvent::key((e.modifierFlags & platform::ModifierFlag::option) != 0));
      });
  for (const Held& h : held())
    if (stillHeld(h) && h.panel.data() != &panel) h.panel->setAlpha(0);
  report(panel.id, "down", event);
}

void DesktopOverlayPanels::ended(OverlayPanel& panel, const PointerEvent& event) {
  quietAt_.reset();
  if (!dragging_) return;
  if (!cancelled_) report(panel.id, "up", event);
  dragging_ = false;
  dragged_.clear();
  escape_.reset();
  showAll();
  // Replaying may close the very panel whose release brought us here: panels go with deleteLater.
  const auto replay = std::exchange(pending_, {});
  for (const auto& [group, items] : replay) set(group, items);
}

void DesktopOverlayPanels::endLostDrag() {
  quietAt_.reset();
  if (!dragging_) return;
  if (!cancelled_) {
    cancelled_ = true;
    report(draggedId_, "cancel", PointerEvent::key());
  }
  QPointer<OverlayPanel> panel = dragged_;
  if (panel) panel->view().abandonGesture();
  if (panel) {
    ended(*panel, PointerEvent::key());
  } else {
    // The panel itself is gone: end the drag all the same.
    dragging_ = false;
    escape_.reset();
    showAll();
    const auto replay = std::exchange(pending_, {});
    for (const auto& [group, items] : replay) set(group, items);
  }
}

void DesktopOverlayPanels::showAll() {
  for (const Held& h : held())
    if (stillHeld(h)) h.panel->setAlpha(missionControl_ ? 0 : 1);
}

void DesktopOverlayPanels::panelHidden(OverlayPanel& panel) {
  quietAt_.reset();
  if (dragging_ && dragged_.data() == &panel) endLostDrag();
}

void DesktopOverlayPanels::picked(OverlayPanel& panel, const std::string& bundle) {
  if (!onStackPick) return;
  std::vector<std::uint32_t> order;
  for (std::uint32_t wid : frontToBack())
    if (panel.neighbours.contains(wid)) order.push_back(wid);
  onStackPick(panel.id, bundle, order);
}

// --- The drop preview

void DesktopOverlayPanels::setPreview(const std::vector<platform::Rect>& zones, const std::optional<platform::Rect>& hot,
                                      const std::optional<std::pair<std::string, platform::Rect>>& label) {
  if (!zones.empty() || hot || label) {
    if (!preview_) preview_ = new PreviewPanel(platform_);
    preview_->show(zones, hot, label);
  } else if (preview_) {
    preview_->reset();
  }
}

void DesktopOverlayPanels::fadeOutPreview(double seconds) {
  if (preview_) preview_->fadeOut(seconds);
}

}  // namespace mosaro::host
