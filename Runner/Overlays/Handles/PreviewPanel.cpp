/*
 * Draws a picture of zones, one highlighted zone and a text pill over a single screen, on a panel
 * that lets clicks through. show() chooses the screen, then reuses the layers it already has, so
 * that repeated calls slide and recolour them instead of starting over. New layers fade in and
 * dropped ones fade out before they leave the canvas. fadeOut() ends the whole picture gradually
 * and reset() at once; both share the fade token that tells a late completion whether it still
 * counts.
 */
#include "Overlays/Handles/PreviewPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Overlays/PanelPalette.h"
#include "Overlays/Toasts/CardLayout.h"
#include "platform/Platform.h"
#include "platform/layers/LayerCanvas.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {
namespace {

constexpr double kRadius = 12, kAppear = 0.12, kMove = 0.1;
// Marks a layer that has not been placed yet, so that place() puts it straight at its spot instead
// of sliding it there from the corner.
const char* const kFresh = "fresh";

QRectF qt(const platform::Rect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }

// An empty or inverted rectangle gives an empty region, which roundedBand() relies on when the
// band is wider than the rectangle can hold.
QRegion rounded(const QRectF& r, double radius) {
  if (r.width() <= 0 || r.height() <= 0) return QRegion();
  QPainterPath p;
  p.addRoundedRect(r, std::max(0.0, radius), std::max(0.0, radius));
  return QRegion(p.toFillPolygon().toPolygon());
}

// Subtracts the inset shape from the outer one: 100 by 60 with radius 12 and width 3 loses a 94 by
// 54 middle with radius 9. A 4 by 4 rectangle has no middle left at that width and stays filled.
QRegion roundedBand(const QRectF& rect, double radius, double width) {
  return rounded(rect, radius) - rounded(rect.adjusted(width, width, -width, -width), radius - width);
}

}  // namespace

PreviewPanel::PreviewPanel(std::shared_ptr<platform::Platform> platform)
    : FloatingPanel(std::move(platform), kFloatingLevel), canvas_(layers::Layer::make()) {
  setClickThrough(true);
  setPlacement(Placement::allDesktops);
  // Mostly see-through over the whole screen: a compositor's stray shadow would darken all of it.
  setResizedAfterShow(true);
  host_ = new layers::LayerCanvas(this, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(host_);
  canvas_->setGeometryFlipped(true);
  // With the anchor in the corner, a layer's position is its rectangle's top left, as place() and
  // paintedShape() assume.
  canvas_->setAnchorPoint(QPointF(0, 0));
  host_->root().addSublayer(canvas_);
  // The zones move and fade: without a compositor the shown shape follows them frame by frame.
  host_->onFrame = [this] { shapeChanged(); };
}

// A fade's completion can still be pending; it holds this flag and checks it before touching the
// panel.
PreviewPanel::~PreviewPanel() { *alive_ = false; }

QImage PreviewPanel::pill(const std::string& text, double scale) {
  const QFont font = cardFont(14, QFont::DemiBold);
  const QString label = QString::fromStdString(text);
  // The text gets 18 units of room on each side. A label 80 wide makes a 116 by 34 pill, drawn at
  // scale 2 as 232 by 68 pixels; the corner radius of 17 is half the height.
  const double w = std::ceil(QFontMetricsF(font).horizontalAdvance(label) + 36), h = 34;
  const double s = scale > 0 ? scale : 1;
  QImage image(static_cast<int>(std::ceil(w * s)), static_cast<int>(std::ceil(h * s)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(s, s);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, w, h), 17, 17);
  painter.fillPath(shape, PanelPalette::accent().current());
  painter.setFont(font);
  painter.setPen(PanelPalette::onAccent().current());
  painter.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, label);
  return image;
}

// Zones use z 0, the highlighted zone 1 and the pill 2, so the pill stays on top whatever order
// they were created in.
std::shared_ptr<layers::Layer> PreviewPanel::appear(double z) {
  auto layer = layers::Layer::make();
  layer->setAnchorPoint(QPointF(0, 0));
  layer->setCornerRadius(kRadius);
  layer->setZPosition(z);
  layer->setOpacity(0);
  canvas_->addSublayer(layer);
  layer->addAnimation(layers::Animation::basic("opacity", 0.0, 1.0, kAppear), "appear");
  // The animation only covers the way there; the layer's own value must be 1 for it to stay
  // visible afterwards.
  layer->setOpacity(1);
  layer->setMarker(kFresh, true);
  return layer;
}

// Callers drop their reference right after this, so the completion's copy keeps the layer until it
// is removed. Until then it is still a sublayer of the canvas and counts in paintedShape(). The
// fade starts from the opacity now shown, so a layer still appearing does not flash.
void PreviewPanel::vanish(const std::shared_ptr<layers::Layer>& layer) {
  if (!layer) return;
  const double shown = layer->presentation().opacity;
  layers::TransactionScope scope([layer] { layer->removeFromSuperlayer(); });
  layer->addAnimation(layers::Animation::basic("opacity", shown, 0.0, kAppear), "vanish");
  layer->setOpacity(0);
}

void PreviewPanel::place(layers::Layer& layer, const QRectF& rect) {
  // Read before the new position and bounds are set, to give the animations their starting point.
  // A layer caught in mid-move continues from where it is seen, not from its former target.
  const layers::LayerProperties shown = layer.presentation();
  const bool fresh = layer.marker(kFresh).value_or(false);
  layer.setMarker(kFresh, std::nullopt);
  layer.setPosition(rect.topLeft());
  layer.setBounds(QRectF(QPointF(0, 0), rect.size()));
  if (fresh || (shown.position == rect.topLeft() && shown.bounds.size() == rect.size())) return;
  const auto easeOut = layers::TimingFunction::easeOut();
  layer.addAnimation(layers::Animation::basic("position", shown.position, rect.topLeft(), kMove, easeOut), "position");
  layer.addAnimation(layers::Animation::basic("bounds", shown.bounds, QRectF(QPointF(0, 0), rect.size()), kMove, easeOut),
                     "bounds");
}

// While a highlighted zone is shown the ordinary ones step back: their fill drops from 0.14 to
// 0.06 and their border from 0.6 to 0.35.
void PreviewPanel::colourZone(layers::Layer& layer, bool isHot, bool hotShown) {
  const QColor a = PanelPalette::accent().current();
  if (isHot) {
    layer.setBackgroundColor(withAlpha(a, 0.28));
    layer.setBorderColor(a);
    layer.setBorderWidth(3);
  } else {
    layer.setBackgroundColor(withAlpha(a, hotShown ? 0.06 : 0.14));
    layer.setBorderColor(withAlpha(a, hotShown ? 0.35 : 0.6));
    layer.setBorderWidth(2);
  }
}

void PreviewPanel::show(const std::vector<platform::Rect>& zones, const std::optional<platform::Rect>& hot,
                        const std::optional<Label>& label) {
  // The union of everything the picture shows decides the screen.
  std::optional<QRectF> all;
  const auto unite = [&](const platform::Rect& r) { all = all ? all->united(qt(r.standardized())) : qt(r.standardized()); };
  if (hot) unite(*hot);
  if (label) unite(label->second);
  for (const auto& z : zones) unite(z);
  const QRectF u = all.value_or(QRectF());
  const auto screens = platform().screens().screens();
  const platform::Screen* screen =
      platform::screenShowingMost(screens, platform::Rect::make(u.x(), u.y(), u.width(), u.height()));
  // Without a screen nothing is touched, and whatever was shown before stays.
  if (!screen) return;
  const platform::Rect r = platform::toTopLeft(screen->frame, platform::mainScreenHeight(screens));
  // A picture planned on a monitor that went just before: spread over another, it would show nothing
  // there but still stand over it.
  if (!qt(r).intersects(u)) {
    reset();
    return;
  }

  // Layers are reused only on the same screen, with the panel up and no fade running. During a
  // fade the canvas is already set to opacity 0 and the completion would clear the new picture;
  // reset() undoes the first and disarms the second.
  if (!(hasArea_ && r == area_ && isOrderedIn() && fading_ == 0)) reset();
  if (!hasArea_ || r != area_) {
    area_ = r;
    hasArea_ = true;
    // The panel moves first, because the canvas size and the pixels per unit used below depend on
    // where it stands.
    setFrame(r);
    canvas_->setFrame(QRectF(0, 0, width(), height()));
  }
  // The library's rectangles count the screen's pixels; the canvas counts Qt's units.
  const double units = 1 / pixelsPerUnit();
  // The pill is drawn for the device pixels one of the canvas's units covers, so that a scaled
  // interface shows its text sharp rather than enlarged.
  const double scale = (screen->backingScale > 0 ? screen->backingScale : 1) * pixelsPerUnit();
  // On a screen starting at x 1920 with 2 pixels per unit, an 800 by 600 zone at (2120, 100)
  // becomes 400 by 300 at (100, 50), then 398 by 298 at (101, 51) after the inset.
  const auto inCanvas = [&](const platform::Rect& z) {
    const QRectF at = qt(z.standardized()).translated(-r.origin.x, -r.origin.y);
    return QRectF(at.topLeft() * units, at.size() * units).adjusted(1, 1, -1, -1);
  };

  // Zones are matched by index alone: going from three to two fades the last layer, and the first
  // two slide to the new rectangles.
  while (zones_.size() > zones.size()) {
    vanish(zones_.back());
    zones_.pop_back();
  }
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (i == zones_.size()) zones_.push_back(appear(0));
    colourZone(*zones_[i], false, hot.has_value());
    place(*zones_[i], inCanvas(zones[i]));
  }
  if (hot) {
    if (!hot_) hot_ = appear(1);
    colourZone(*hot_, true, true);
    place(*hot_, inCanvas(*hot));
  } else {
    vanish(hot_);
    hot_.reset();
  }
  if (label) {
    // The pill is drawn again only when its text changes; with the same text the existing layer
    // just moves.
    if (!label_ || label_->first != label->first) {
      const QImage image = pill(label->first, scale);
      ++pillsDrawn_;
      if (!image.isNull()) {
        if (label_) vanish(label_->second);
        auto layer = appear(2);
        layer->setContents(image);
        layer->setContentsScale(scale);
        layer->setBounds(QRectF(0, 0, image.width() / scale, image.height() / scale));
        // The pill's ends are round: without a compositor its shape follows them.
        layer->setCornerRadius(image.height() / scale / 2);
        label_ = std::make_pair(label->first, layer);
      }
    }
    if (!label_) {
      if (!isOrderedIn()) orderFront();
      return;
    }
    layers::Layer& pillLayer = *label_->second;
    const QRectF shifted = qt(label->second.standardized()).translated(-r.origin.x, -r.origin.y);
    const QRectF target(shifted.topLeft() * units, shifted.size() * units);
    const QSizeF size = pillLayer.model().bounds.size();
    // Centred across the label's rectangle, 12 units below its top: a 116 wide pill over a target
    // from x 100 to 500 starts at 242.
    place(pillLayer, QRectF(QPointF(target.center().x() - size.width() / 2, target.top() + 12), size));
  } else if (label_) {
    vanish(label_->second);
    label_.reset();
  }
  shapeChanged();
  if (!isOrderedIn()) orderFront();
}

void PreviewPanel::fadeOut(double seconds) {
  if (!isOrderedIn()) return;
  // Each fade takes its own token, and 0 stands for none running. A later fadeOut() or reset()
  // changes fading_, so an earlier completion finds a mismatch and does nothing.
  const std::uint64_t token = nextFade_++;
  fading_ = token;
  layers::TransactionScope scope([this, alive = alive_, token] {
    // The flag is tested first, since fading_ belongs to the panel and cannot be read once that is
    // gone.
    if (!*alive || fading_ != token) return;
    fading_ = 0;
    canvas_->removeAllAnimations();
    // Restored for the next picture, which would otherwise be drawn on an invisible canvas.
    canvas_->setOpacity(1);
    orderOut();
    clear();
  });
  canvas_->addAnimation(layers::Animation::basic("opacity", 1.0, 0.0, seconds, layers::TimingFunction::easeIn()), "fadeOut");
  canvas_->setOpacity(0);
}

void PreviewPanel::reset() {
  fading_ = 0;
  canvas_->removeAllAnimations();
  canvas_->setOpacity(1);
  orderOut();
  clear();
}

// The frames must match exactly, so a monitor that was moved, resized or removed since the last
// show() gives false.
bool PreviewPanel::onItsScreen() const {
  if (!hasArea_) return false;
  const auto screens = platform().screens().screens();
  const double H = platform::mainScreenHeight(screens);
  return std::any_of(screens.begin(), screens.end(),
                     [&](const platform::Screen& s) { return platform::toTopLeft(s.frame, H) == area_; });
}

// Removes the held layers without a fade. Those already vanishing are no longer held here and
// leave through their own completions.
void PreviewPanel::clear() {
  for (const auto& z : zones_) z->removeFromSuperlayer();
  zones_.clear();
  if (hot_) hot_->removeFromSuperlayer();
  hot_.reset();
  if (label_) label_->second->removeFromSuperlayer();
  label_.reset();
}

QRegion PreviewPanel::paintedShape() const {
  QRegion shape;
  // A sublayer's opacity does not include the canvas's, so a fade of the whole picture has to be
  // checked separately.
  if (canvas_->presentation().opacity <= 0.05) return shape;
  for (const auto& layer : canvas_->sublayers()) {
    const layers::LayerProperties p = layer->presentation();
    if (p.opacity <= 0.05) continue;
    const QRectF frame(p.position, p.bounds.size());
    // Only the pill has contents, and it counts as a filled shape. Zones count as their border
    // band, at least 1 unit wide, which leaves their tinted middle out of the region.
    if (!p.contents.isNull())
      shape += rounded(frame, std::min(p.cornerRadius, std::min(frame.width(), frame.height()) / 2));
    else
      shape += roundedBand(frame, p.cornerRadius, std::max(1.0, p.borderWidth));
  }
  return shape;
}

void PreviewPanel::appearanceChanged() {
  for (const auto& z : zones_) colourZone(*z, false, hot_ != nullptr);
  if (hot_) colourZone(*hot_, true, true);
}

}  // namespace mosaro::host
