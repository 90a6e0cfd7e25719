/*
 * Puts a frameless window over one region of the screen and draws pictures and outlines in it from
 * a tree of layers. The constructor fixes the window flags, the scales and the geometry;
 * canvasRect then turns global rectangles into canvas ones for addLayer and addOutline. Showing
 * goes through orderFront or orderAbove, which set the opacity before the window appears and its
 * shape afterwards. A fade is kept as a start and a length, from which the opacity is worked out
 * afresh at every tick. The first paint releases the callbacks that wait for it.
 */
#include "Animation/Overlay.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Animation/GlideGeometry.h"
#include "Overlays/FloatingPanel.h"
#include "Overlays/PanelPalette.h"
#include "Overlays/WindowSpace.h"
#include "platform/Platform.h"
#include "platform/layers/Transaction.h"

namespace mosaro::animation {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);

// One record for all overlays of the process, made at first use, so the frame counts outlive any
// single overlay.
Overlay::PaintRecord& record() {
  static Overlay::PaintRecord r;
  return r;
}

}  // namespace

Overlay::Overlay(platform::Platform& platform, const platform::Rect& region)
    : LayerCanvas(nullptr, true), origin(region.origin), platform_(platform) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  // The pictures cover the whole window: nothing needs clearing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);

  const auto screens = platform_.screens().screens();
  // A screen that reports a scale of zero or less counts as 2 as well.
  if (const auto i = screenContaining(region, screens)) scale_ = screens[*i].backingScale > 0 ? screens[*i].backingScale : 2;
  const host::WindowSpace space(platform_.panelWindows());
  const QRect at = space.toWidgetPixels(region);
  // The scale is read at the region's centre and then holds for the whole canvas.
  units_ = space.scaleAt(platform::Point{region.midX(), region.midY()});
  // At least one unit each way, so that an empty region still makes a window.
  setGeometry(QRect(at.topLeft(), QSize(std::max(1, at.width()), std::max(1, at.height()))));
}

Overlay::~Overlay() {
  *alive_ = false;
  fadeTicks_.cancel();
}

// With origin.x at 100 and units_ at 2, a rectangle from x 300 that is 400 points wide lands at x
// 100 with width 200.
QRectF Overlay::canvasRect(const platform::Rect& global) const {
  const platform::Rect r = global.standardized();
  return QRectF((r.minX() - origin.x) / units_, (r.minY() - origin.y) / units_, r.width() / units_, r.height() / units_);
}

std::shared_ptr<layers::Layer> Overlay::addLayer(const QImage& image, const QRectF& frame, bool shadow) {
  auto layer = layers::Layer::make();
  layer->setContents(image);
  layer->setContentsGravity(layers::ContentsGravity::resize);
  layer->setContentsScale(scale_);
  layer->setFrame(frame);
  if (shadow) {
    layer->setShadowOpacity(0.35);
    layer->setShadowRadius(18);
    layer->setShadowOffset(QPointF(0, 10));
  }
  canvas().addSublayer(layer);
  return layer;
}

std::shared_ptr<layers::ShapeLayer> Overlay::addOutline(const QRectF& rect) {
  auto outline = layers::ShapeLayer::make();
  // The inset of 1 is half the line width of 2, so a stroke centred on the path stays within
  // `rect`.
  outline->setPath(layers::Path::roundedRect(rect.adjusted(1, 1, -1, -1), 12));
  const QColor accent = host::PanelPalette::accent().current();
  outline->setFillColor(host::withAlpha(accent, 0.14));
  outline->setStrokeColor(host::withAlpha(accent, 0.6));
  outline->setLineWidth(2);
  if (!outlines_) {
    outlines_ = layers::Layer::make();
    outlines_->setAnchorPoint(QPointF(0, 0));
    outlines_->setFrame(QRectF(0, 0, width(), height()));
    outlines_->setShouldRasterize(true);
    canvas().addSublayer(outlines_);
  }
  outlines_->addSublayer(outline);
  return outline;
}

void Overlay::orderFront() {
  if (!isVisible()) {
    // The opacity goes first, so the window does not appear at a stale value; the shape follows
    // show(), since the input shape needs a window that has been created.
    applyAlpha();
    show();
    applyShape();
  }
  // Menus and pop-ups stay above the glide: the window manager's open menu, a notice of another program.
  // The toolkit puts a window it shows on top; it goes to its place before it paints anything there.
  platform::PanelWindows* panels = platform_.panelWindows();
  if (panels) reachServer();
  // Without a panel service, or when it cannot place the window under the pop-ups, a plain raise
  // puts it on top.
  if (!panels || !panels->placeUnderPopUps(static_cast<std::uint32_t>(winId()))) raise();
  // The host's pop-ups stay above the glide.
  for (host::FloatingPanel* panel : host::FloatingPanel::stackingOrder())
    if (panel->level() > level_) panel->raise();
}

void Overlay::orderAbove(std::uint32_t windowNumber) {
  if (!isVisible()) {
    applyAlpha();
    show();
    applyShape();
  }
  if (platform::PanelWindows* panels = platform_.panelWindows()) {
    reachServer();
    panels->placeAbove(static_cast<std::uint32_t>(winId()), windowNumber);
  }
}

void Overlay::reachServer() {
  // The backend speaks to the window system on a connection of its own: the toolkit's requests for this
  // window must be there first.
  host::FloatingPanel::reachServer();
}

void Overlay::orderOut() {
  // Dropping the fade brings shownAlpha back to 1, so a later show starts opaque.
  fade_.reset();
  fadeTicks_.cancel();
  hide();
}

void Overlay::setHole(const std::optional<QRectF>& hole) {
  hole_ = hole;
  applyShape();
}

// May run before the window exists, as setHole can be called at any time: then just the mask is
// set, and the input shape follows when the window is shown.
void Overlay::applyShape() {
  if (platform::PanelWindows* panels = platform_.panelWindows()) {
    // Clicks pass wherever the toolkit did not say so itself.
    if (testAttribute(Qt::WA_WState_Created)) {
      reachServer();
      panels->setInputShape(static_cast<std::uint32_t>(winId()), std::vector<platform::Rect>{});
    }
  }
  // toAlignedRect grows the hole outwards to whole units, so no partly covered edge is left around
  // it.
  if (hole_)
    setMask(QRegion(rect()).subtracted(QRegion(hole_->toAlignedRect())));
  else
    clearMask();
}

// With a duration of 0.2 s, 0.05 s after the start gives 1 - 0.25 = 0.75; a duration of zero or
// less counts as finished at once.
double Overlay::shownAlpha() const {
  if (!fade_) return 1;
  if (fade_->duration <= 0) return 0;
  return std::clamp(1 - (layers::mediaTime() - fade_->begin) / fade_->duration, 0.0, 1.0);
}

void Overlay::applyAlpha() { setWindowOpacity(shownAlpha()); }

void Overlay::fadeOut(double seconds) {
  platform::PanelWindows* panels = platform_.panelWindows();
  if (panels && !panels->compositing()) return;
  fade_ = Fade{layers::mediaTime(), seconds};
  applyAlpha();
  platform::MainLoop* loop = layers::mainLoop();
  if (!loop) return;
  // The ticks stop at zero alpha, but the window stays shown until orderOut.
  fadeTicks_ = loop->every(kFrameInterval, [this, alive = alive_] {
    if (!*alive) return;
    applyAlpha();
    if (shownAlpha() <= 0) fadeTicks_.cancel();
  });
}

void Overlay::paintEvent(QPaintEvent* event) {
  PaintRecord& r = record();
  const auto now = std::chrono::steady_clock::now();
  ++r.frames;
  if (!r.first) r.first = now;
  r.last = now;
  LayerCanvas::paintEvent(event);
  if (painted_) return;
  painted_ = true;
  // Posted rather than called, so that no continuation runs in the middle of a paint event.
  if (platform::MainLoop* loop = layers::mainLoop())
    for (auto& next : std::exchange(whenPainted_, {})) loop->post(std::move(next));
}

void Overlay::whenPainted(std::function<void()> next) {
  if (painted_) {
    if (platform::MainLoop* loop = layers::mainLoop()) loop->post(std::move(next));
    return;
  }
  whenPainted_.push_back(std::move(next));
}

const Overlay::PaintRecord& Overlay::paintRecord() { return record(); }

void Overlay::resetPaintRecord() { record() = {}; }

}  // namespace mosaro::animation
