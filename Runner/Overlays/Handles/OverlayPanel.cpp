/*
 * Ties one handle's view to the panels' owner. Items and front-application changes go inward to
 * the view, while drags and hiding go outward through owner(), which can give null, so callers
 * test it first. The panel also works out which region of itself counts as painted, from the
 * view's hover and press state and the mark's animated values.
 */
#include "Overlays/Handles/OverlayPanel.h"

#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "Overlays/Handles/DesktopOverlayPanels.h"

namespace mosaro::host {

OverlayPanel::OverlayPanel(std::shared_ptr<platform::Platform> platform, std::string id_, OverlayKind kind_,
                           DesktopOverlayPanels& owner, std::weak_ptr<bool> ownerAlive)
    : FloatingPanel(std::move(platform), kFloatingLevel),
      id(std::move(id_)),
      kind(kind_),
      owner_(&owner),
      ownerAlive_(std::move(ownerAlive)) {
  view_ = new OverlayView(kind, this);
  view_->panel = this;
  // The mark grows and fades: without a compositor the shown shape follows it frame by frame.
  view_->onFrame = [this] { shapeChanged(); };
}

OverlayPanel::~OverlayPanel() = default;

DesktopOverlayPanels* OverlayPanel::owner() const {
  // The owner marks itself dead first thing in its destructor, before it closes its panels.
  const auto alive = ownerAlive_.lock();
  // Both tests are needed: the flag still exists but reads false while the owner's destructor
  // runs, and the lock fails once the flag itself is gone.
  return alive && *alive ? owner_ : nullptr;
}

void OverlayPanel::resizeEvent(QResizeEvent* event) {
  view_->setGeometry(rect());
  FloatingPanel::resizeEvent(event);
}

void OverlayPanel::update(const OverlayItem& item) {
  // A divider's or knob's mark depends on the panel's size alone, which redraws it when it changes.
  if (!kind.isStack()) {
    view_->acrossOverride.reset();
    return;
  }
  // Clearing the override can turn the icons even when the applications are the same, so that case
  // asks for a repaint itself; setApps() already ends in one.
  const bool turned = std::exchange(view_->acrossOverride, std::nullopt).has_value();
  if (item.apps != view_->apps())
    view_->setApps(item.apps);
  else if (turned)
    view_->update();
}

void OverlayPanel::forgetHover() {
  if (!view_->hovered()) return;
  view_->forgetHover();
  shapeChanged();
}

void OverlayPanel::showFront(const std::string& bundle) {
  auto apps = view_->apps();
  const auto has = std::find_if(apps.begin(), apps.end(), [&](const StackApp& a) { return a.bundle == bundle; });
  if (has == apps.end()) return;
  const auto front = std::find_if(apps.begin(), apps.end(), [](const StackApp& a) { return a.front; });
  if (front != apps.end() && front->bundle == bundle) return;
  // Applications sharing this bundle are all marked, and the others lose the mark.
  for (StackApp& app : apps) app.front = app.bundle == bundle;
  view_->setApps(std::move(apps));
}

void OverlayPanel::dragged(const PointerEvent& event) {
  DesktopOverlayPanels* o = owner();
  if (!o || !o->dragging() || o->cancelled()) return;
  if (!kind.isStack()) setAlpha(0.01);
  o->report(id, "move", event);
}

void OverlayPanel::close() {
  if (closed_) return;
  // Set before orderOut(), because hiding reaches the owner through hideEvent(), and a nested
  // close() must return at once.
  closed_ = true;
  view_->forgetHover();
  setClickThrough(true);
  orderOut();
  deleteLater();
}

QRegion OverlayPanel::paintedShape() const {
  if (kind.isStack()) {
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 18, 18);
    return QRegion(card.toFillPolygon().toPolygon());
  }
  if (view_->hovered() || view_->pressed()) return QRegion(rect());
  const layers::Layer* mark = view_->mark();
  if (!mark) return {};
  const layers::LayerProperties shown = mark->presentation();
  if (shown.opacity <= 0.05) return {};
  // The presentation values are those of the running animation. A 6 by 44 mark at scale 0.8 gives
  // 4.8 by 35.2 around its centre, rounded outwards to whole units.
  const QSizeF size(shown.bounds.width() * shown.transform.sx, shown.bounds.height() * shown.transform.sy);
  return QRegion(QRectF(shown.position - QPointF(size.width() / 2, size.height() / 2), size).toAlignedRect());
}

void OverlayPanel::appearanceChanged() {
  view_->shapeMark();
  view_->update();
}

void OverlayPanel::hideEvent(QHideEvent* event) {
  FloatingPanel::hideEvent(event);
  if (DesktopOverlayPanels* o = owner()) o->panelHidden(*this);
}

}  // namespace mosaro::host
