#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "common/Timer.h"
#include "platform/layers/Layer.h"

namespace mosaro::layers {

// A widget that draws a layer tree. Its root layer always covers the widget; with `flipped` (the
// default) the root's sublayers count y from the top, as the widget does, else from the bottom. While
// any layer of the tree animates it repaints every 16 ms on the main loop's clock; otherwise it repaints
// once after each change of the model, only where something changed. Main thread.
class LayerCanvas : public QWidget {
 public:
  explicit LayerCanvas(QWidget* parent = nullptr, bool flipped = true);
  ~LayerCanvas() override;

  Layer& root() { return *root_; }
  const std::shared_ptr<Layer>& rootLayer() const { return root_; }

  // Paints the tree as it shows at the media time now into `image` (for pictures and tests); the widget
  // is not touched.
  void render(QImage& image);
  QImage renderImage();
  // Whether the 16 ms repaint runs.
  bool ticking() const { return ticking_.active(); }
  // The area waiting for a repaint, in widget pixels.
  QRegion pendingDamage() const { return damage_; }
  // Called after each 16 ms frame while something animates.
  std::function<void()> onFrame;

  // Paints every canvas with pending changes now.
  static void paintAllPending();

  // Called by layers of the tree.
  void layerChanged(Layer& layer);
  void layerRemoved(Layer& layer);
  void animationAdded(Layer& layer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void paintTree(QPainter& painter, const QRect& clip);
  void scheduleRepaint();
  void repaintPending();
  void tick();
  void startTicking();
  // Where `layer` (with its sublayers) shows now, in widget pixels.
  QRect extentNow(const Layer& layer);
  void syncRoot();

  std::shared_ptr<Layer> root_;
  QRegion damage_;
  std::vector<std::weak_ptr<Layer>> changed_;
  bool repaintPosted_ = false;
  Timer ticking_;
  std::vector<Layer*> walk_;  // kept between frames: a frame allocates nothing for its walk
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::layers
