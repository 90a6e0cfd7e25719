#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layers/Animation.h"
#include "platform/layers/LayerValue.h"

namespace mosaro::layers {

class LayerCanvas;

enum class FillRule { nonZero, evenOdd };

// How contents fill the bounds; "resize" stretches the image over them.
enum class ContentsGravity { resize, center };

// Every property of a layer, as the model holds it and as the presentation shows it at a moment.
struct LayerProperties {
  // Geometry: `position` (in the superlayer's space) is where the anchor point lies; the anchor is a
  // share of the bounds (0.5, 0.5 is the middle). Sublayers live in the bounds' coordinates.
  QRectF bounds;
  QPointF position;
  QPointF anchorPoint{0.5, 0.5};
  double zPosition = 0;
  Transform3D transform;
  // Sublayers' y grows the other way: a flipped layer's sublayers count y from its top, as widgets do.
  bool geometryFlipped = false;
  bool hidden = false;
  double opacity = 1;

  QColor backgroundColor;  // invalid: none
  QColor borderColor = QColor(0, 0, 0);
  double borderWidth = 0;  // drawn inside the bounds, above the sublayers
  double cornerRadius = 0;
  bool masksToBounds = false;

  QColor shadowColor = QColor(0, 0, 0);
  double shadowOpacity = 0;
  double shadowRadius = 3;
  QPointF shadowOffset{0, -3};
  std::optional<Path> shadowPath;  // none: the rounded bounds (a shape layer: its path)

  QImage contents;
  ContentsGravity contentsGravity = ContentsGravity::resize;
  double contentsScale = 1;

  // Shape layers only.
  Path path;
  QColor fillColor = QColor(0, 0, 0);  // invalid: not filled
  QColor strokeColor;                  // invalid: not stroked
  double lineWidth = 1;
  FillRule fillRule = FillRule::nonZero;

  // Drawn from a picture of the layer and its sublayers, made again only when one of them changes; its
  // own opacity applies to the picture. While a sublayer animates the tree is drawn as usual.
  bool shouldRasterize = false;

  // The rectangle the layer covers in its superlayer's space, for an identity transform.
  QRectF frame() const;

  // Reads or writes a property by key path ("opacity", "bounds", "bounds.size.width", "position.x",
  // "transform", "transform.scale", "backgroundColor", "shadowPath", ...). Unknown paths and values of
  // the wrong kind give an empty value and change nothing.
  Value value(std::string_view keyPath) const;
  bool setValue(std::string_view keyPath, const Value& value);
};

// One animation on a layer under its key, as the layer holds it: the begin time and start value are
// fixed when it was added.
struct KeyedAnimation {
  std::string key;
  Animation animation;
};

// A node of a layer tree drawn by a LayerCanvas: the engine's stand-in for the system's layers. Nothing
// animates implicitly: a property set is shown at once; only animations added explicitly move. Main
// thread only. Layers are shared: the superlayer and the caller may both hold one.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> make();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  bool isShape() const { return shape_; }

  // --- Tree
  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Appends (or moves) `layer` to the end of the sublayers; drawn in order, then by z position.
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
  void removeFromSuperlayer();
  // A layer whose alpha masks this layer's drawing (its own superlayer is none; geometry in this layer's
  // bounds space).
  void setMask(std::shared_ptr<Layer> mask);
  const std::shared_ptr<Layer>& mask() const { return mask_; }
  // The canvas the tree is drawn on, if any.
  LayerCanvas* canvas() const;

  // --- Model properties
  const LayerProperties& model() const { return model_; }
  void setBounds(const QRectF& bounds);
  void setPosition(const QPointF& position);
  void setAnchorPoint(const QPointF& anchor);
  // Sets bounds size and position so that the layer covers `frame` in the superlayer's space.
  void setFrame(const QRectF& frame);
  void setZPosition(double z);
  void setTransform(const Transform3D& transform);
  void setGeometryFlipped(bool flipped);
  void setHidden(bool hidden);
  void setOpacity(double opacity);
  void setBackgroundColor(const QColor& color);
  void setBorderColor(const QColor& color);
  void setBorderWidth(double width);
  void setCornerRadius(double radius);
  void setMasksToBounds(bool masks);
  void setShadowColor(const QColor& color);
  void setShadowOpacity(double opacity);
  void setShadowRadius(double radius);
  void setShadowOffset(const QPointF& offset);
  void setShadowPath(std::optional<Path> path);
  void setContents(const QImage& image);
  void setContentsGravity(ContentsGravity gravity);
  void setContentsScale(double scale);
  void setShouldRasterize(bool rasterize);
  // Any property by key path; false for an unknown path or a value of the wrong kind.
  bool setValue(std::string_view keyPath, const Value& value);
  Value value(std::string_view keyPath) const { return model_.value(keyPath); }

  // A marker stored on the layer under a key (not drawn).
  void setMarker(const std::string& key, std::optional<bool> value);
  std::optional<bool> marker(const std::string& key) const;

  // --- Animations
  // Adds `animation` under `key`, replacing one under that key. A missing begin time becomes the media
  // time now and a missing start value of a basic animation the value shown now. The animation is
  // removed when it ends, after which the model value shows.
  void addAnimation(Animation animation, const std::string& key);
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  // The animations that have not ended at the media time now, in the order they were added.
  std::vector<KeyedAnimation> animations() const;
  const Animation* animation(const std::string& key) const;
  bool hasAnimations() const;
  // Whether an animation of that key path has not ended yet.
  bool animates(std::string_view keyPath) const;

  // --- Presentation: what the layer shows at a media time (default: now).
  LayerProperties presentation(double time) const;
  LayerProperties presentation() const;

  // Canvas bookkeeping: where the layer and its sublayers were last drawn, in canvas pixels, and the
  // picture of a rasterized layer with where it was made for.
  QRect paintedExtent;
  struct Raster {
    QImage image;
    QRect extent;
    QTransform toDevice;
    bool valid = false;
  };
  Raster raster;

 protected:
  explicit Layer(bool shape);
  void changed();
  LayerProperties& editModel() { return model_; }

 private:
  friend class LayerCanvas;
  void prune(double now) const;
  void detachFrom(Layer* parent);

  const bool shape_;
  Layer* superlayer_ = nullptr;
  LayerCanvas* canvas_ = nullptr;  // set on a canvas's root only
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::shared_ptr<Layer> mask_;
  LayerProperties model_;
  std::map<std::string, bool> markers_;
  mutable std::vector<KeyedAnimation> animations_;
};

// A layer that draws a path: filled with `fillColor` by its fill rule and stroked `lineWidth` wide with
// `strokeColor`, in the layer's bounds space.
class ShapeLayer final : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> make();
  ShapeLayer() : Layer(true) {}
  void setPath(const Path& path);
  void setFillColor(const QColor& color);
  void setStrokeColor(const QColor& color);
  void setLineWidth(double width);
  void setFillRule(FillRule rule);
};

}  // namespace mosaro::layers
