/*
 * Draws a tree of layers into a widget or an image and works out which part of the widget to
 * repaint when a layer changes. Painting descends from paintTree(): paintLayer() takes the map
 * from the superlayer's space to device pixels, extends it with the layer's geometry and passes it
 * on to the sublayers. It also leaves a painted extent in the layer, which layerChanged() and
 * layerRemoved() read later to repaint the area a layer has left. Damage gathers in damage_ until
 * paintEvent() subtracts what was drawn. While animations run, tick() walks the tree on a timer
 * and reports the animated layers as changed.
 */
#include "platform/layers/LayerCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <set>

#include "platform/MainLoop.h"
#include "platform/layers/Shadows.h"
#include "platform/layers/Transaction.h"

namespace mosaro::layers {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);

// Canvases enter this set in their constructor and leave it in their destructor, so
// paintAllPending() meets only live ones.
std::set<LayerCanvas*>& canvases() {
  static std::set<LayerCanvas*> all;
  return all;
}

// From the layer's bounds space to its superlayer's sublayer space.
QTransform toSuperlayer(const LayerProperties& p) {
  // QTransform calls put the new step before the earlier ones, so a point meets the last call
  // first: it is taken relative to the anchor, scaled, then moved to the position. With bounds 100
  // x 50 at the origin, anchor (0.5, 0.5), position (200, 100) and scale 2, the corner (0, 0) goes
  // to (-50, -25), (-100, -50) and then (100, 50).
  const QRectF& b = p.bounds;
  QTransform t;
  t.translate(p.position.x() + p.transform.tx, p.position.y() + p.transform.ty);
  t.scale(p.transform.sx, p.transform.sy);
  t.translate(-p.anchorPoint.x() * b.width() - b.x(), -p.anchorPoint.y() * b.height() - b.y());
  return t;
}

// From the layer's sublayer space to its bounds space: a flipped layer counts its sublayers' y the other
// way within its bounds.
QTransform sublayerSpace(const LayerProperties& p) {
  QTransform t;
  if (p.geometryFlipped) {
    // Mirrors y about the middle of the bounds: with bounds from y 10 to 110 the map is 120 - y,
    // so 10 and 110 change places.
    t.translate(0, 2 * p.bounds.y() + p.bounds.height());
    t.scale(1, -1);
  }
  return t;
}

QPainterPath roundedBounds(const LayerProperties& p) {
  QPainterPath path;
  // The radius is held to half the shorter side: 30 on a 40 x 100 layer becomes 20.
  const double r = std::clamp(p.cornerRadius, 0.0, std::min(p.bounds.width(), p.bounds.height()) / 2);
  if (r > 0)
    path.addRoundedRect(p.bounds, r, r);
  else
    path.addRect(p.bounds);
  return path;
}

QColor withAlpha(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
  return color;
}

bool casts(const LayerProperties& p) { return p.shadowOpacity > 0 && p.shadowColor.isValid() && p.shadowColor.alpha() > 0; }

// What the layer itself draws on, in its bounds space.
QRectF ownRect(const Layer& layer, const LayerProperties& p) {
  QRectF r = p.bounds;
  if (layer.isShape() && !p.path.isEmpty()) {
    // A stroke straddles its path, so half of its width falls outside, with 1 more as margin: a
    // line width of 4 widens the rectangle by 3.
    const double half = p.strokeColor.isValid() ? p.lineWidth / 2 + 1 : 1;
    r = r.united(p.path.boundingRect().adjusted(-half, -half, half, half));
  }
  if (casts(p)) {
    // The outline is chosen in the same order as in paintLayer(): shadow path, then shape path,
    // then bounds. If the two differed, the repainted area would not match the shadow drawn.
    const QRectF shape = p.shadowPath ? p.shadowPath->boundingRect() : (layer.isShape() ? p.path.boundingRect() : p.bounds);
    const double m = Shadows::reach(p.shadowRadius);
    r = r.united(shape.translated(p.shadowOffset).adjusted(-m, -m, m, m));
  }
  return r;
}

// Where the layer and its sublayers show, in device pixels, given the map from its superlayer's sublayer
// space to the device.
QRect extentOf(const Layer& layer, const QTransform& toDevice, double time) {
  const LayerProperties p = layer.presentation(time);
  // A hidden layer hides its whole subtree, so the sublayers are not visited. Opacity and masks
  // are not looked at here, which can only make the extent larger than what shows.
  if (p.hidden) return {};
  // In a product of QTransforms the left one is applied first: bounds to superlayer, then
  // superlayer to device.
  const QTransform local = toSuperlayer(p) * toDevice;
  // Rounded outwards to whole pixels, with one more on each side for antialiased edges.
  // paintLayer() computes its extent with the same formula; keep the two alike.
  QRect extent = local.mapRect(ownRect(layer, p)).toAlignedRect().adjusted(-1, -1, 1, 1);
  const QTransform inner = sublayerSpace(p) * local;
  QRect subs;
  for (const auto& sub : layer.sublayers()) subs |= extentOf(*sub, inner, time);
  // Clipping limits the sublayers only. The layer's own shadow may still reach beyond its bounds.
  if (p.masksToBounds) subs &= local.mapRect(p.bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
  return extent | subs;
}

void drawContents(QPainter& painter, const LayerProperties& p) {
  if (p.contents.isNull()) return;
  QRectF target = p.bounds;
  if (p.contentsGravity == ContentsGravity::center) {
    const double scale = p.contentsScale > 0 ? p.contentsScale : 1;
    // The picture's size in layer units: 200 pixels at a contents scale of 2 cover 100 units. A
    // scale of zero or less counts as 1.
    const QSizeF size(p.contents.width() / scale, p.contents.height() / scale);
    target = QRectF(p.bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
  }
  // Pictures show upright whichever way the layer's space counts y.
  if (painter.worldTransform().m22() < 0) {
    painter.save();
    // The flip maps y to top + bottom - y, which puts the target rectangle onto itself, so the
    // same target serves both branches.
    painter.translate(0, target.top() + target.bottom());
    painter.scale(1, -1);
    painter.drawImage(target, p.contents);
    painter.restore();
  } else {
    painter.drawImage(target, p.contents);
  }
}

void paintLayer(QPainter& painter, Layer& layer, const QTransform& toDevice, double time, double opacity,
                bool withMask = true, bool fromRaster = true);

// Paints the layer alone into an image of its extent, cuts it by the mask layer's alpha and draws that.
void paintMasked(QPainter& painter, Layer& layer, const QTransform& toDevice, double time, double opacity) {
  // Limited to the painter's viewport, so that a huge layer does not need buffers larger than what
  // can be seen.
  const QRect extent = extentOf(layer, toDevice, time) & painter.viewport();
  if (extent.isEmpty()) return;
  QImage content(extent.size(), QImage::Format_ARGB32_Premultiplied);
  content.fill(Qt::transparent);
  // Moves the extent's top left corner to pixel (0, 0) of the two buffers. Content and mask must
  // share this shift, or they would not line up.
  const QTransform shift = QTransform::fromTranslate(-extent.x(), -extent.y());
  {
    QPainter p(&content);
    p.setRenderHints(painter.renderHints());
    // Passing false for the mask keeps paintLayer() from coming back here without end.
    paintLayer(p, layer, toDevice * shift, time, opacity, false);
  }
  QImage mask(extent.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHints(painter.renderHints());
    const LayerProperties props = layer.presentation(time);
    // The mask is placed as a sublayer would be: its superlayer space is this layer's sublayer
    // space, including the flip.
    const QTransform inner = sublayerSpace(props) * toSuperlayer(props) * toDevice * shift;
    paintLayer(p, *layer.mask(), inner, time, 1);
  }
  {
    QPainter p(&content);
    // DestinationIn keeps the content in proportion to the mask's alpha: where the mask is clear
    // or paints nothing, the content vanishes. The mask's colours play no part.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
  }
  painter.save();
  // The content is already in device pixels, so the layer transform must not be applied a second
  // time.
  painter.resetTransform();
  painter.drawImage(extent.topLeft(), content);
  painter.restore();
}

// Looks at all the descendants but not at the layer itself. paintLayer() asks this before using a
// raster, because a stored picture shows its sublayers at a single moment.
bool sublayersAnimate(const Layer& layer) {
  for (const auto& sub : layer.sublayers())
    if (sub->hasAnimations() || sublayersAnimate(*sub)) return true;
  return false;
}

// Draws a rasterized layer from its picture, made first when the tree or where it lands changed.
void paintRaster(QPainter& painter, Layer& layer, const QTransform& toDevice, double time, double alpha) {
  Layer::Raster& raster = layer.raster;
  // The picture is made in device pixels, so it fits only the map it was drawn with. A moved or
  // scaled superlayer changes that map and forces a new picture.
  if (!raster.valid || raster.toDevice != toDevice) {
    raster.extent = extentOf(layer, toDevice, time);
    raster.toDevice = toDevice;
    raster.valid = true;
    if (raster.extent.isEmpty()) {
      // A null image records that there is nothing to draw. The raster still counts as valid, so
      // the extent is not worked out again on the next paint.
      raster.image = QImage();
    } else {
      // A buffer of the right size is used again; the fill below clears what it held.
      if (raster.image.size() != raster.extent.size())
        raster.image = QImage(raster.extent.size(), QImage::Format_ARGB32_Premultiplied);
      raster.image.fill(Qt::transparent);
      QPainter p(&raster.image);
      p.setRenderHints(painter.renderHints());
      const QTransform shift = QTransform::fromTranslate(-raster.extent.x(), -raster.extent.y());
      // Drawn at full opacity and with fromRaster false, which leaves the layer's own opacity out
      // of the picture and stops paintLayer() from returning here. A change of opacity can then be
      // served by the same picture.
      paintLayer(p, layer, toDevice * shift, time, 1, true, false);
    }
  }
  // Set after the picture is made, because the paintLayer() call above stores an extent in the
  // picture's shifted coordinates.
  layer.paintedExtent = raster.extent;
  if (raster.image.isNull()) return;
  painter.save();
  painter.resetTransform();
  painter.setOpacity(alpha);
  painter.drawImage(raster.extent.topLeft(), raster.image);
  painter.restore();
}

void paintLayer(QPainter& painter, Layer& layer, const QTransform& toDevice, double time, double opacity,
                bool withMask, bool fromRaster) {
  const LayerProperties p = layer.presentation(time);
  // A layer drawn into its own picture takes its opacity only when the picture is drawn.
  const double own = fromRaster ? std::clamp(p.opacity, 0.0, 1.0) : 1.0;
  // Opacity multiplies down the tree: a layer at 0.5 inside one at 0.5 is drawn at 0.25.
  const double alpha = opacity * own;
  if (p.hidden || alpha <= 0) {
    // Nothing shows, so there is no old area to repaint later. Returning here leaves out the
    // sublayers as well.
    layer.paintedExtent = {};
    return;
  }
  if (fromRaster && p.shouldRasterize && !layer.mask() && !sublayersAnimate(layer)) {
    paintRaster(painter, layer, toDevice, time, alpha);
    return;
  }
  if (withMask && layer.mask()) {
    layer.paintedExtent = extentOf(layer, toDevice, time);
    paintMasked(painter, layer, toDevice, time, opacity);
    return;
  }
  const QTransform local = toSuperlayer(p) * toDevice;
  painter.save();
  // The transform is set whole, not combined with the painter's current one, which is why toDevice
  // has to carry the full map down the recursion.
  painter.setWorldTransform(local);
  painter.setOpacity(alpha);

  // The shadow comes first so that everything else of the layer lies over it.
  if (casts(p)) {
    const QColor color = withAlpha(p.shadowColor, p.shadowOpacity);
    if (p.shadowPath) {
      // Only equal radii can use the stretched corner picture of drawRounded(), which takes a
      // single radius. Unequal ones go through the general path.
      if (const auto& r = p.shadowPath->rounded(); r && std::abs(r->rx - r->ry) < 1e-9)
        Shadows::drawRounded(painter, r->rect, r->rx, p.shadowOffset, p.shadowRadius, color);
      else
        Shadows::draw(painter, p.shadowPath->painterPath(), p.shadowOffset, p.shadowRadius, color);
    } else if (layer.isShape()) {
      Shadows::draw(painter, p.path.painterPath(), p.shadowOffset, p.shadowRadius, color);
    } else {
      Shadows::drawRounded(painter, p.bounds, p.cornerRadius, p.shadowOffset, p.shadowRadius, color);
    }
  }
  const QPainterPath outline = roundedBounds(p);
  if (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0) painter.fillPath(outline, p.backgroundColor);
  if (!p.contents.isNull()) {
    painter.save();
    if (p.masksToBounds) painter.setClipPath(outline, Qt::IntersectClip);
    drawContents(painter, p);
    painter.restore();
  }
  if (layer.isShape() && !p.path.isEmpty()) {
    QPainterPath path = p.path.painterPath();
    path.setFillRule(p.fillRule == FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    if (p.fillColor.isValid() && p.fillColor.alpha() > 0) painter.fillPath(path, p.fillColor);
    if (p.strokeColor.isValid() && p.strokeColor.alpha() > 0 && p.lineWidth > 0)
      painter.strokePath(path, QPen(p.strokeColor, p.lineWidth));
  }

  QRect extent = local.mapRect(ownRect(layer, p)).toAlignedRect().adjusted(-1, -1, 1, 1);
  if (!layer.sublayers().empty()) {
    // Saved separately so that the sublayers' clip ends before the border is drawn.
    painter.save();
    // IntersectClip adds to the clips of the layers above and to the repaint area; replacing them
    // would let sublayers draw outside those.
    if (p.masksToBounds) painter.setClipPath(outline, Qt::IntersectClip);
    const QTransform inner = sublayerSpace(p) * local;
    // Drawn in order of z position, sublayers of equal z in the order they were added. Most trees keep
    // every z at 0: they are drawn as they stand, with nothing copied or sorted for the frame.
    QRect subExtent;
    const auto& standing = layer.sublayers();
    // The model value alone is not enough: while zPosition animates, the value shown can differ
    // from a model value of 0.
    const bool flat = std::all_of(standing.begin(), standing.end(), [](const auto& sub) {
      return sub->model().zPosition == 0 && !sub->animates("zPosition");
    });
    if (flat) {
      for (const auto& sub : standing) {
        paintLayer(painter, *sub, inner, time, alpha);
        subExtent |= sub->paintedExtent;
      }
    } else {
      // Sorted by the value shown at this time, so an animated z changes the order during the
      // animation. With z of 1, 0, 1 the second sublayer is drawn first, then the first and the
      // third.
      std::vector<std::pair<double, std::shared_ptr<Layer>>> subs;
      for (const auto& sub : standing) subs.emplace_back(sub->presentation(time).zPosition, sub);
      std::stable_sort(subs.begin(), subs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [z, sub] : subs) {
        paintLayer(painter, *sub, inner, time, alpha);
        subExtent |= sub->paintedExtent;
      }
    }
    if (p.masksToBounds) subExtent &= local.mapRect(p.bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    extent |= subExtent;
    painter.restore();
  }
  if (p.borderWidth > 0 && p.borderColor.isValid() && p.borderColor.alpha() > 0) {
    // Drawn inside the bounds: the pen runs along the outline inset by half its width.
    const double half = p.borderWidth / 2;
    QPainterPath border;
    const QRectF inset = p.bounds.adjusted(half, half, -half, -half);
    // The pen's middle line needs a smaller radius than the outer edge: corner 10 and border 4
    // give an inset of 2 and a radius of 8, so the outer edge keeps its radius of 10.
    const double r = std::max(0.0, std::min(p.cornerRadius, std::min(p.bounds.width(), p.bounds.height()) / 2) - half);
    if (r > 0)
      border.addRoundedRect(inset, r, r);
    else
      border.addRect(inset);
    painter.strokePath(border, QPen(p.borderColor, p.borderWidth));
  }
  painter.restore();
  layer.paintedExtent = extent;
}

}  // namespace

LayerCanvas::LayerCanvas(QWidget* parent, bool flipped) : QWidget(parent), root_(Layer::make()) {
  // With its anchor and position at the origin, the root's bounds coincide with the world space
  // that paintTree() sets up.
  root_->setAnchorPoint(QPointF(0, 0));
  root_->setGeometryFlipped(flipped);
  root_->canvas_ = this;
  canvases().insert(this);
}

LayerCanvas::~LayerCanvas() {
  *alive_ = false;
  // Stops the timer before the members that tick() uses are destroyed.
  ticking_.cancel();
  canvases().erase(this);
  // rootLayer() hands out shared ownership, so the root can outlive the canvas and must not keep a
  // pointer to it.
  root_->canvas_ = nullptr;
}

void LayerCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncRoot();
}

void LayerCanvas::syncRoot() {
  // A hidden widget hears of its size only when shown, so the root follows the size wherever it is read.
  const QRectF bounds(0, 0, width(), height());
  // This runs on each paint and extent query, so an unchanged size must not ask for another
  // repaint.
  if (root_->model().bounds == bounds) return;
  // Written straight into the model; the damage for the whole widget is recorded here instead of
  // through layerChanged(), which would call back into this method by way of extentNow().
  root_->model_.bounds = bounds;
  root_->model_.position = QPointF(0, 0);
  damage_ = rect();
  update();
}

void LayerCanvas::paintTree(QPainter& painter, const QRect& clip) {
  syncRoot();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // An empty clip means no clip, which is how render() asks for the whole tree.
  if (!clip.isEmpty()) painter.setClipRect(clip);
  // The root's superlayer space is the world's, whose y grows upwards from the widget's bottom.
  QTransform world;
  // Maps y to height - y. In a widget 200 high with a flipped root, a sublayer's y of 0 becomes
  // 200 in the root's bounds and then 0 on the device, the top edge.
  world.translate(0, height());
  world.scale(1, -1);
  paintLayer(painter, *root_, world, mediaTime(), 1);
}

void LayerCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (testAttribute(Qt::WA_TranslucentBackground)) {
    // Source mode replaces the old pixels. Painting a transparent colour over them in the normal
    // mode would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  paintTree(painter, event->rect());
  // The tree was clipped to the rectangle around this region, so all that is subtracted here has
  // been drawn.
  damage_ -= event->region();
}

void LayerCanvas::render(QImage& image) {
  // The image is not cleared first, and the map uses the widget's height: a smaller image receives
  // the top left part of the widget.
  QPainter painter(&image);
  paintTree(painter, {});
}

QImage LayerCanvas::renderImage() {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(Qt::transparent);
  render(image);
  return image;
}

QRect LayerCanvas::extentNow(const Layer& layer) {
  syncRoot();
  // The map from the layer's superlayer space to the widget, built from the root down.
  std::vector<const Layer*> chain;
  // Collected from the layer upwards, then applied in reverse, since each map builds on that of
  // the layer above. The root has an empty chain and uses the world map alone.
  for (const Layer* up = layer.superlayer(); up; up = up->superlayer()) chain.push_back(up);
  const double now = mediaTime();
  QTransform toDevice;
  toDevice.translate(0, height());
  toDevice.scale(1, -1);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const LayerProperties p = (*it)->presentation(now);
    // The same steps as in paintLayer(); they must agree for damage to fall where the layer is
    // drawn. Clips of the layers above are not applied, so the result may be larger than what
    // shows.
    toDevice = sublayerSpace(p) * toSuperlayer(p) * toDevice;
  }
  return extentOf(layer, toDevice, now);
}

void LayerCanvas::layerChanged(Layer& layer) {
  // Takes the new area and the one last painted: a layer moved from x 10 to x 100 must be drawn at
  // 100 and wiped at 10.
  const QRect now = extentNow(layer) | layer.paintedExtent;
  const QRect damage = now & rect();
  if (damage.isEmpty()) return;
  damage_ += damage;
  update(damage);
}

void LayerCanvas::layerRemoved(Layer& layer) {
  const QRect damage = layer.paintedExtent & rect();
  // Cleared so that the old place is not repainted again if the layer is later added elsewhere.
  layer.paintedExtent = {};
  if (damage.isEmpty()) return;
  damage_ += damage;
  update(damage);
}

void LayerCanvas::animationAdded(Layer& layer) {
  layerChanged(layer);
  startTicking();
}

void LayerCanvas::startTicking() {
  if (ticking_.active()) return;
  platform::MainLoop* loop = mainLoop();
  if (!loop) return;
  // The callback holds its own share of the flag, so it can still read it after the canvas is gone
  // and then does nothing.
  ticking_ = loop->every(kFrameInterval, [this, alive = alive_] {
    if (*alive) tick();
  });
}

void LayerCanvas::tick() {
  bool animating = false;
  std::vector<Layer*>& stack = walk_;
  // Starts the walk with the root alone, in storage kept from earlier frames.
  stack.assign(1, root_.get());
  while (!stack.empty()) {
    Layer* layer = stack.back();
    stack.pop_back();
    // A layer whose last animation ended this frame is drawn once more, with its model values.
    const bool had = !layer->animations_.empty();
    const bool has = layer->hasAnimations();
    if (had) layerChanged(*layer);
    animating = animating || has;
    for (const auto& sub : layer->sublayers()) stack.push_back(sub.get());
  }
  // Cancelled before onFrame runs, so that an animation added from within that callback can start
  // the timer again.
  if (!animating) ticking_.cancel();
  if (onFrame) onFrame();
}

void LayerCanvas::paintAllPending() {
  // repaint() draws at once, and paintEvent() then takes the area off the damage. A canvas that is
  // not visible keeps its damage for later.
  for (LayerCanvas* canvas : canvases())
    if (!canvas->damage_.isEmpty() && canvas->isVisible()) canvas->repaint(canvas->damage_);
}

}  // namespace mosaro::layers
