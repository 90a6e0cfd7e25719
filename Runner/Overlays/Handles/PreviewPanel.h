#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Overlays/FloatingPanel.h"
#include "platform/layers/Layer.h"

namespace mosaro::layers {
class LayerCanvas;
}

namespace mosaro::host {

// The drop preview: a click-through panel over one screen that shows the zones of a tiling as rounded
// accent rectangles, one hot zone stronger, and a label pill over a target area; it animates each
// picture into the next and fades out for the glide. Main thread.
class PreviewPanel final : public FloatingPanel {
 public:
  using Label = std::pair<std::string, platform::Rect>;

  explicit PreviewPanel(std::shared_ptr<platform::Platform> platform);
  ~PreviewPanel() override;

  // Shows a picture (global top-left rectangles) on the screen that shows most of it; hides the panel
  // when no screen shows any of it.
  void show(const std::vector<platform::Rect>& zones, const std::optional<platform::Rect>& hot,
            const std::optional<Label>& label);
  // Fades the whole picture out over `seconds`, then hides and empties the panel; a picture shown
  // meanwhile voids that end. Nothing when hidden.
  void fadeOut(double seconds);
  // Hides and empties the panel at once.
  void reset();
  // Takes the zone, hot and label layers off the canvas at once.
  void clear();
  // Whether a screen still stands where the shown picture was drawn for.
  bool onItsScreen() const;

  // The label pill: the text in semibold 14 on the accent, 36 wider than the text and 34 high.
  static QImage pill(const std::string& text, double scale);

  const std::vector<std::shared_ptr<layers::Layer>>& zones() const { return zones_; }
  const std::shared_ptr<layers::Layer>& hot() const { return hot_; }
  const std::optional<std::pair<std::string, std::shared_ptr<layers::Layer>>>& label() const { return label_; }
  const platform::Rect& area() const { return area_; }
  bool fading() const { return fading_ != 0; }
  layers::Layer& canvasLayer() const { return *canvas_; }
  // How many label pictures were drawn, for tests.
  int pillsDrawn() const { return pillsDrawn_; }

 protected:
  // Without a compositor: the zones' borders and the label pill; the fills are not drawn.
  QRegion paintedShape() const override;
  void appearanceChanged() override;

 private:
  std::shared_ptr<layers::Layer> appear(double z);
  void vanish(const std::shared_ptr<layers::Layer>& layer);
  void place(layers::Layer& layer, const QRectF& rect);
  void colourZone(layers::Layer& layer, bool isHot, bool hotShown);

  layers::LayerCanvas* host_;
  std::shared_ptr<layers::Layer> canvas_;
  std::vector<std::shared_ptr<layers::Layer>> zones_;
  std::shared_ptr<layers::Layer> hot_;
  std::optional<std::pair<std::string, std::shared_ptr<layers::Layer>>> label_;
  platform::Rect area_;
  bool hasArea_ = false;
  std::uint64_t fading_ = 0;
  std::uint64_t nextFade_ = 1;
  int pillsDrawn_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
