/*
 * Keeps a tree of layers, each with a stored set of properties, and computes what a layer shows at
 * a moment by laying its running animations over a copy of that set. Property writes end in
 * changed(), which drops the cached pictures that include the layer and tells the canvas found at
 * the root of the tree. A superlayer owns its sublayers through shared pointers, while the way
 * back up is a plain pointer that must be cleared whenever the link ends. Ended animations are
 * dropped when animations are added or queried, not by a timer here.
 */
#include "platform/layers/Layer.h"

#include <algorithm>

#include "platform/layers/LayerCanvas.h"
#include "platform/layers/Transaction.h"

namespace mosaro::layers {
namespace {

// Takes the value only when it holds exactly a T; there is no conversion, and on a mismatch the
// field keeps its old value.
template <class T>
bool assign(T& field, const Value& value) {
  if (const T* v = std::get_if<T>(&value)) {
    field = *v;
    return true;
  }
  return false;
}

}  // namespace

// --- Properties

QRectF LayerProperties::frame() const {
  // The origin of the bounds plays no part. Bounds of 100 by 40 with the anchor in the middle and
  // position (200, 100) give the frame (150, 80, 100, 40).
  const QSizeF size = bounds.size();
  return QRectF(position.x() - anchorPoint.x() * size.width(), position.y() - anchorPoint.y() * size.height(),
                size.width(), size.height());
}

// Properties left out here and in setValue(), such as `hidden` or `contents`, cannot be animated,
// because presentation() reads and writes by key path. An unset shadow path gives the same empty
// value as an unknown key path.
Value LayerProperties::value(std::string_view k) const {
  if (k == "bounds") return bounds;
  if (k == "bounds.size") return bounds.size();
  if (k == "bounds.size.width") return bounds.width();
  if (k == "bounds.size.height") return bounds.height();
  if (k == "bounds.origin") return bounds.topLeft();
  if (k == "position") return position;
  if (k == "position.x") return position.x();
  if (k == "position.y") return position.y();
  if (k == "anchorPoint") return anchorPoint;
  if (k == "zPosition") return zPosition;
  if (k == "transform") return transform;
  // One number stands for the scale, read from x alone, whereas writing this path sets x, y and z.
  // Writing back what was read therefore evens out a scale that differs by axis.
  if (k == "transform.scale") return transform.sx;
  if (k == "opacity") return opacity;
  if (k == "backgroundColor") return backgroundColor;
  if (k == "borderColor") return borderColor;
  if (k == "borderWidth") return borderWidth;
  if (k == "cornerRadius") return cornerRadius;
  if (k == "shadowColor") return shadowColor;
  if (k == "shadowOpacity") return shadowOpacity;
  if (k == "shadowRadius") return shadowRadius;
  if (k == "shadowOffset") return shadowOffset;
  if (k == "shadowPath") return shadowPath ? Value(*shadowPath) : Value();
  if (k == "contentsScale") return contentsScale;
  if (k == "path") return path;
  if (k == "fillColor") return fillColor;
  if (k == "strokeColor") return strokeColor;
  if (k == "lineWidth") return lineWidth;
  return {};
}

bool LayerProperties::setValue(std::string_view k, const Value& v) {
  if (k == "bounds") return assign(bounds, v);
  if (k == "bounds.size") {
    QSizeF size;
    if (!assign(size, v)) return false;
    // Only the size changes and the origin stays. As `position` is untouched too, the frame grows
    // around the anchor: from 100 to 120 wide with a middle anchor adds 10 on either side.
    bounds.setSize(size);
    return true;
  }
  if (k == "bounds.size.width" || k == "bounds.size.height") {
    double d;
    if (!assign(d, v)) return false;
    k == "bounds.size.width" ? bounds.setWidth(d) : bounds.setHeight(d);
    return true;
  }
  if (k == "bounds.origin") {
    QPointF p;
    if (!assign(p, v)) return false;
    bounds.moveTopLeft(p);
    return true;
  }
  if (k == "position") return assign(position, v);
  if (k == "position.x" || k == "position.y") {
    double d;
    if (!assign(d, v)) return false;
    k == "position.x" ? position.setX(d) : position.setY(d);
    return true;
  }
  if (k == "anchorPoint") return assign(anchorPoint, v);
  if (k == "zPosition") return assign(zPosition, v);
  if (k == "transform") return assign(transform, v);
  if (k == "transform.scale") {
    double d;
    if (!assign(d, v)) return false;
    transform.sx = transform.sy = transform.sz = d;
    return true;
  }
  if (k == "opacity") return assign(opacity, v);
  if (k == "backgroundColor") return assign(backgroundColor, v);
  if (k == "borderColor") return assign(borderColor, v);
  if (k == "borderWidth") return assign(borderWidth, v);
  if (k == "cornerRadius") return assign(cornerRadius, v);
  if (k == "shadowColor") return assign(shadowColor, v);
  if (k == "shadowOpacity") return assign(shadowOpacity, v);
  if (k == "shadowRadius") return assign(shadowRadius, v);
  if (k == "shadowOffset") return assign(shadowOffset, v);
  if (k == "shadowPath") {
    // An empty value is accepted here, so that what value() gives for an unset shadow path can be
    // written back.
    if (std::holds_alternative<std::monostate>(v)) {
      shadowPath.reset();
      return true;
    }
    Path p;
    if (!assign(p, v)) return false;
    shadowPath = p;
    return true;
  }
  if (k == "contentsScale") return assign(contentsScale, v);
  if (k == "path") return assign(path, v);
  if (k == "fillColor") return assign(fillColor, v);
  if (k == "strokeColor") return assign(strokeColor, v);
  if (k == "lineWidth") return assign(lineWidth, v);
  return false;
}

// --- Layer

Layer::Layer(bool shape) : shape_(shape) {}

// Sublayers may outlive this layer when someone else holds them, and their plain pointer to it
// would then dangle.
Layer::~Layer() {
  for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

// The constructor is protected, out of reach of std::make_shared. Layers must be owned by a shared
// pointer, since removeFromSuperlayer() calls shared_from_this().
std::shared_ptr<Layer> Layer::make() { return std::shared_ptr<Layer>(new Layer(false)); }

std::shared_ptr<ShapeLayer> ShapeLayer::make() { return std::make_shared<ShapeLayer>(); }

// Only a root carries `canvas_`, so moving a subtree needs no update of the layers in it. Null
// when the root is on no canvas.
LayerCanvas* Layer::canvas() const {
  const Layer* layer = this;
  while (layer->superlayer_) layer = layer->superlayer_;
  return layer->canvas_;
}

// The picture of a rasterized layer contains its sublayers, so a change deep in the tree makes the
// pictures of all rasterized layers above it stale.
void Layer::changed() {
  for (Layer* up = this; up; up = up->superlayer_)
    if (up->model_.shouldRasterize) up->raster.valid = false;
  if (LayerCanvas* c = canvas()) c->layerChanged(*this);
}

// The caller must keep this layer alive through the call if it uses it afterwards. The pictures
// above and the canvas are dealt with while the layer is still linked to `parent`; `superlayer_`
// is cleared before the erase, which may drop the last reference.
void Layer::detachFrom(Layer* parent) {
  auto& subs = parent->sublayers_;
  const auto it = std::find_if(subs.begin(), subs.end(), [&](const auto& s) { return s.get() == this; });
  if (it == subs.end()) return;
  for (Layer* up = parent; up; up = up->superlayer_)
    if (up->model_.shouldRasterize) up->raster.valid = false;
  if (LayerCanvas* c = parent->canvas()) c->layerRemoved(*this);
  superlayer_ = nullptr;
  subs.erase(it);  // may release this layer: nothing touches it afterwards
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

// A layer that already has a superlayer is detached first, and `index` counts in the list as it is
// after that. Moving A to index 2 in [A, B, C] leaves [B, C] and then gives [B, C, A]. The
// by-value pointer keeps the layer alive in between.
void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  for (const Layer* up = this; up; up = up->superlayer_)
    if (up == layer.get()) return;  // would make a cycle
  if (layer->superlayer_) layer->detachFrom(layer->superlayer_);
  layer->superlayer_ = this;
  // Clamped because an index past the end means append; addSublayer() also relies on it, as its
  // size is taken before a layer of the same parent is detached.
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sublayers_.size())), layer);
  layer->changed();
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  // The superlayer may hold the last reference, so this one keeps the layer alive until
  // detachFrom() has returned.
  const auto keep = shared_from_this();
  detachFrom(superlayer_);
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
  mask_ = std::move(mask);
  changed();
}

// The field is written before changed() runs, so setShouldRasterize(true) also drops a picture
// left from an earlier time. Setting an equal value still notifies the canvas.
#define MOSARO_LAYER_SETTER(name, field, type) \
  void Layer::name(type v) {                   \
    model_.field = v;                          \
    changed();                                 \
  }
MOSARO_LAYER_SETTER(setBounds, bounds, const QRectF&)
MOSARO_LAYER_SETTER(setPosition, position, const QPointF&)
MOSARO_LAYER_SETTER(setAnchorPoint, anchorPoint, const QPointF&)
MOSARO_LAYER_SETTER(setZPosition, zPosition, double)
MOSARO_LAYER_SETTER(setTransform, transform, const Transform3D&)
MOSARO_LAYER_SETTER(setGeometryFlipped, geometryFlipped, bool)
MOSARO_LAYER_SETTER(setHidden, hidden, bool)
MOSARO_LAYER_SETTER(setOpacity, opacity, double)
MOSARO_LAYER_SETTER(setBackgroundColor, backgroundColor, const QColor&)
MOSARO_LAYER_SETTER(setBorderColor, borderColor, const QColor&)
MOSARO_LAYER_SETTER(setBorderWidth, borderWidth, double)
MOSARO_LAYER_SETTER(setCornerRadius, cornerRadius, double)
MOSARO_LAYER_SETTER(setMasksToBounds, masksToBounds, bool)
MOSARO_LAYER_SETTER(setShadowColor, shadowColor, const QColor&)
MOSARO_LAYER_SETTER(setShadowOpacity, shadowOpacity, double)
MOSARO_LAYER_SETTER(setShadowRadius, shadowRadius, double)
MOSARO_LAYER_SETTER(setShadowOffset, shadowOffset, const QPointF&)
MOSARO_LAYER_SETTER(setShadowPath, shadowPath, std::optional<Path>)
MOSARO_LAYER_SETTER(setContents, contents, const QImage&)
MOSARO_LAYER_SETTER(setContentsGravity, contentsGravity, ContentsGravity)
MOSARO_LAYER_SETTER(setContentsScale, contentsScale, double)
MOSARO_LAYER_SETTER(setShouldRasterize, shouldRasterize, bool)
#undef MOSARO_LAYER_SETTER

void Layer::setFrame(const QRectF& frame) {
  // The inverse of LayerProperties::frame(): the frame (150, 80, 100, 40) with a middle anchor
  // gives position (200, 100). The origin of the bounds is kept, and with it the sublayers'
  // coordinates.
  model_.bounds.setSize(frame.size());
  model_.position = QPointF(frame.x() + model_.anchorPoint.x() * frame.width(),
                            frame.y() + model_.anchorPoint.y() * frame.height());
  changed();
}

bool Layer::setValue(std::string_view keyPath, const Value& value) {
  if (!model_.setValue(keyPath, value)) return false;
  changed();
  return true;
}

// No value erases the marker, which marker() tells apart from a stored false. Markers are not
// drawn, so changed() is not called.
void Layer::setMarker(const std::string& key, std::optional<bool> value) {
  if (value)
    markers_[key] = *value;
  else
    markers_.erase(key);
}

std::optional<bool> Layer::marker(const std::string& key) const {
  const auto it = markers_.find(key);
  return it == markers_.end() ? std::nullopt : std::optional<bool>(it->second);
}

// --- Animations

void Layer::prune(double now) const {
  // Const because queries call it, hence the mutable list. The comparison matches
  // Animation::valueAt(), which shows nothing from the end time on.
  std::erase_if(animations_, [&](const KeyedAnimation& a) { return a.animation.endTime() <= now; });
}

void Layer::addAnimation(Animation animation, const std::string& key) {
  const double now = mediaTime();
  if (!animation.beginTime) animation.beginTime = now;
  // Must come before the animation under the same key is removed: replacing a linear fade from 0
  // to 1 at its middle then starts from 0.5 instead of jumping to the model value.
  if (!animation.isKeyframe() && !animation.from) animation.from = presentation(now).value(animation.keyPath);
  animation.duration = std::max(0.0, animation.duration);
  removeAnimation(key);
  prune(now);
  // The end time is read before the animation is moved into the list, and after its begin time and
  // duration are settled.
  Transaction::animationAdded(animation.endTime());
  animations_.push_back({key, std::move(animation)});
  if (LayerCanvas* c = canvas()) c->animationAdded(*this);
}

void Layer::removeAnimation(const std::string& key) {
  const auto before = animations_.size();
  std::erase_if(animations_, [&](const KeyedAnimation& a) { return a.key == key; });
  if (animations_.size() != before) changed();
}

void Layer::removeAllAnimations() {
  if (animations_.empty()) return;
  animations_.clear();
  changed();
}

std::vector<KeyedAnimation> Layer::animations() const {
  prune(mediaTime());
  return animations_;
}

// The pointer goes into the list itself, so it holds only until the list changes. Even a const
// query such as hasAnimations() may prune and invalidate it.
const Animation* Layer::animation(const std::string& key) const {
  prune(mediaTime());
  for (const auto& a : animations_)
    if (a.key == key) return &a.animation;
  return nullptr;
}

bool Layer::animates(std::string_view keyPath) const {
  prune(mediaTime());
  return std::any_of(animations_.begin(), animations_.end(),
                     [&](const KeyedAnimation& a) { return a.animation.keyPath == keyPath; });
}

bool Layer::hasAnimations() const {
  prune(mediaTime());
  return !animations_.empty();
}

// Animations apply in the order they were added, each over the model value and not over the result
// so far, so the last one acting on a key path wins. Nothing is pruned, as `time` need not be now.
LayerProperties Layer::presentation(double time) const {
  LayerProperties shown = model_;
  for (const auto& keyed : animations_) {
    const Animation& a = keyed.animation;
    if (auto v = a.valueAt(time, model_.value(a.keyPath))) shown.setValue(a.keyPath, *v);
  }
  return shown;
}

LayerProperties Layer::presentation() const { return presentation(mediaTime()); }

// --- Shape layers

void ShapeLayer::setPath(const Path& path) { setValue("path", path); }
void ShapeLayer::setFillColor(const QColor& color) { setValue("fillColor", color); }
void ShapeLayer::setStrokeColor(const QColor& color) { setValue("strokeColor", color); }
void ShapeLayer::setLineWidth(double width) { setValue("lineWidth", width); }
void ShapeLayer::setFillRule(FillRule rule) {
  // Not animatable, so not a key path.
  editModel().fillRule = rule;
  // editModel() hands out the bare model, so the notification that setValue() gives has to be made
  // by hand.
  changed();
}

}  // namespace mosaro::layers
