/*
 * Draws a rounded accent ring around a window with one shape layer on a canvas that fills the
 * panel. Showing it runs in a fixed order: the frame is set first, then colour and path are
 * derived for the new size, and last the panel comes to the front and fades in. The layer path and
 * the painted region share the same geometry helpers, so a change there moves both together.
 */
#include "Overlays/RingPanel.h"

#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/layers/LayerCanvas.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {
namespace {

// The ring's path in a panel of that size: the panel inset by 1.5 with corners of 14, less where the
// path is too small for them.
QRectF pathRect(const QSizeF& panel) {
  // A window 800 wide gives a panel of 808 and a path of 805. The lower bound of 0 keeps a tiny
  // panel from producing a negative size.
  return QRectF(RingPanel::kInset, RingPanel::kInset, std::max(0.0, panel.width() - 2 * RingPanel::kInset),
                std::max(0.0, panel.height() - 2 * RingPanel::kInset));
}

double radiusFor(const QRectF& path) {
  // Half the shorter side is the largest radius that fits: a path 20 high gets corners of 10
  // instead of 14.
  return std::min(RingPanel::kCornerRadius, std::min(path.width(), path.height()) / 2);
}

QRegion roundedRegion(const QRectF& rect, double radius) {
  if (rect.width() <= 0 || rect.height() <= 0) return {};
  QPainterPath path;
  path.addRoundedRect(rect, std::max(0.0, radius), std::max(0.0, radius));
  return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

RingPanel::RingPanel(std::shared_ptr<platform::Platform> platform)
    : FloatingPanel(std::move(platform), kFloatingLevel), ring_(layers::ShapeLayer::make()) {
  setClickThrough(true);
  setPlacement(Placement::allDesktops);
  // The widget hierarchy owns the canvas, hence the raw pointer; the ring layer is shared between
  // this panel and the canvas root.
  canvas_ = new layers::LayerCanvas(this, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(canvas_);
  canvas_->root().addSublayer(ring_);
  ring_->setLineWidth(kLineWidth);
  // Clear until resolved for an appearance.
  ring_->setStrokeColor(Qt::transparent);
  ring_->setFillColor(Qt::transparent);
  setAlpha(0);
}

void RingPanel::showAround(const platform::Rect& window) {
  const platform::Rect w = clamped(window);
  // Must come before shape(), which reads the panel's width and height.
  setFrame(platform::Rect::make(w.origin.x - kGrow, w.origin.y - kGrow, w.size.width + 2 * kGrow,
                                w.size.height + 2 * kGrow));
  {
    layers::TransactionScope scope;
    colour();
    shape();
  }
  shapeChanged();
  orderFront();
  fadeTo(1, kFade);
}

void RingPanel::fadeOut(std::function<void()> completion) { FloatingPanel::fadeOut(kFade, std::move(completion)); }

// Works in the panel's own coordinates, so moving the panel without resizing it leaves the path
// the same.
void RingPanel::shape() {
  const QSizeF size(width(), height());
  ring_->setFrame(QRectF(QPointF(0, 0), size));
  const QRectF path = pathRect(size);
  ring_->setPath(layers::Path::roundedRect(path, radiusFor(path)));
}

void RingPanel::colour() {
  // The layer keeps a concrete colour, not the role, so this has to run again on each show and on
  // each change of appearance.
  const QColor stroke = accent().current();
  ring_->setStrokeColor(stroke);
  ring_->setFillColor(withAlpha(stroke, 0.08));
}

void RingPanel::appearanceChanged() { colour(); }

QRegion RingPanel::paintedShape() const {
  // The stroke runs half its width to either side of the path.
  const QRectF path = pathRect(QSizeF(width(), height()));
  // Half the line is 1.5, which equals the inset, so the band's outer edge lies on the panel's
  // edge. With full corners the radii are 15.5 outside and 12.5 inside. If the inner rectangle is
  // empty, nothing is subtracted and the outer shape stays whole.
  const double r = radiusFor(path), half = kLineWidth / 2;
  return roundedRegion(path.adjusted(-half, -half, half, half), r + half) -
         roundedRegion(path.adjusted(half, half, -half, -half), r - half);
}

}  // namespace mosaro::host
