#pragma once

#include <QImage>
#include <QRectF>

#include <chrono>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Timer.h"
#include "platform/Geometry.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerCanvas.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::animation {

// A window over one region of the screen that shows a layer canvas and lets every click through to what
// lies below. The window manager never manages it: it is on every desktop, never takes the focus and
// stands where it is ordered. Its content is opaque (pictures of the desktop), so it needs no
// compositor. Made hidden at level 1000; never reused. Main thread.
class Overlay final : public layers::LayerCanvas {
 public:
  // `region` in global top-left points.
  Overlay(platform::Platform& platform, const platform::Rect& region);
  ~Overlay() override;

  // The region's top-left corner: canvas rectangles are global ones less this point, in the toolkit's
  // units (see canvasRect).
  const platform::Point origin;
  // The layer under which every layer of a glide lies; its y grows downwards.
  layers::Layer& canvas() { return root(); }
  // The backing scale of the region's screen, 2 without a screen.
  double scale() const { return scale_; }
  // A rectangle in global top-left points on the canvas, which counts in the toolkit's units: larger than
  // points where the toolkit is scaled (QT_SCALE_FACTOR).
  QRectF canvasRect(const platform::Rect& global) const;

  // A picture stretched over `frame` (on the canvas), with a soft shadow when asked.
  std::shared_ptr<layers::Layer> addLayer(const QImage& image, const QRectF& frame, bool shadow);
  // The outline of a target: a rounded rectangle inset by 1 point, filled and stroked in the accent. The
  // outlines share one layer over the canvas, drawn from one picture of them all; they fade with it.
  std::shared_ptr<layers::ShapeLayer> addOutline(const QRectF& rect);
  const std::shared_ptr<layers::Layer>& outlines() const { return outlines_; }

  int level() const { return level_; }
  void setLevel(int level) { level_ = level; }
  // Shows it above every window and below the pop-ups over them (menus, notices), the host's panels of
  // higher levels raised again above it.
  void orderFront();
  // Shows it directly above another program's window.
  void orderAbove(std::uint32_t windowNumber);
  void orderOut();
  // Leaves out a rectangle (on the canvas), through which what lies below shows; none fills it again.
  void setHole(const std::optional<QRectF>& hole);
  const std::optional<QRectF>& hole() const { return hole_; }
  // Fades the whole window out evenly over `seconds` where a compositor shows its alpha; without one it
  // stays opaque until it is ordered out.
  void fadeOut(double seconds);
  double shownAlpha() const;
  // Whether it has been painted since it was made; `next` runs on the main loop once it has.
  bool painted() const { return painted_; }
  void whenPainted(std::function<void()> next);

  // For the benchmark: frames painted by all overlays since the last reset, and the first of them.
  struct PaintRecord {
    std::uint64_t frames = 0;
    std::optional<std::chrono::steady_clock::time_point> first;
    std::optional<std::chrono::steady_clock::time_point> last;
  };
  static const PaintRecord& paintRecord();
  static void resetPaintRecord();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyShape();
  void applyAlpha();
  static void reachServer();

  platform::Platform& platform_;
  double scale_ = 2;
  // Points per canvas unit.
  double units_ = 1;
  int level_ = 1000;
  std::optional<QRectF> hole_;
  std::shared_ptr<layers::Layer> outlines_;
  struct Fade {
    double begin = 0, duration = 0;
  };
  std::optional<Fade> fade_;
  bool painted_ = false;
  std::vector<std::function<void()>> whenPainted_;
  Timer fadeTicks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::animation
