#pragma once

#include <memory>

#include "Overlays/FloatingPanel.h"
#include "Overlays/PanelPalette.h"
#include "platform/layers/Layer.h"

namespace mosaro::layers {
class LayerCanvas;
}

namespace mosaro::host {

// A click-through panel on every desktop, above ordinary windows, that rings one window in the accent
// colour with a faint tint over the window itself. It starts transparent. Main thread.
class RingPanel final : public FloatingPanel {
 public:
  static constexpr double kGrow = 4;         // the panel reaches this far beyond the window
  static constexpr double kInset = 1.5;      // the ring's path inside the panel
  static constexpr double kLineWidth = 3;
  static constexpr double kCornerRadius = 14;
  static constexpr double kFade = 0.12;

  explicit RingPanel(std::shared_ptr<platform::Platform> platform);

  // The ring's colour.
  static const DynamicColor& accent() { return PanelPalette::accent(); }

  // Moves the ring around `window` (global top-left points) at once and fades the panel in.
  void showAround(const platform::Rect& window);
  // Fades the panel out and orders it out at the end.
  void fadeOut(std::function<void()> completion = {});

  const layers::ShapeLayer& ring() const { return *ring_; }
  layers::LayerCanvas& canvas() { return *canvas_; }

 protected:
  // The ring's band: without a compositor the tint inside is not drawn.
  QRegion paintedShape() const override;
  void appearanceChanged() override;

 private:
  void shape();
  void colour();

  layers::LayerCanvas* canvas_;
  std::shared_ptr<layers::ShapeLayer> ring_;
};

}  // namespace mosaro::host
