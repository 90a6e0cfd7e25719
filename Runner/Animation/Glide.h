#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

#include "Engine/WindowAnimator.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"

namespace mosaro::animation {

class Overlay;

// The picture of one moving window on an overlay's canvas, in three nested layers: `holder` carries
// position, size and shadow; `clip` rounds the corners, cuts off what overhangs and carries the colour of
// the window's edge; `old` shows the picture taken before the move, and `fresh`, once the window landed,
// the picture taken after it. Every change is an explicit animation scheduled once. Main thread.
class Glide {
 public:
  // A new basic animation with the duration and pacing of the run.
  using AnimationMaker = std::function<layers::Animation()>;

  // Builds the layers at the move's old frame and adds `holder` to the overlay's canvas.
  Glide(const host::WindowMove& move, const QImage& image, Overlay& overlay);

  // Schedules the travel to `target` from the media time `begin`: the picture keeps its proportions and,
  // with zoom, grows or shrinks until it covers the new frame; without zoom a window that grows shows
  // the colour of its own edge in the band it gains. With lift the shadow grows and settles on the way.
  void slide(double begin, bool lift, bool zoom, const AnimationMaker& maker);
  // Cross-fades to `picture` of the landed window over [begin, begin + duration]; when the window landed
  // elsewhere than `target` (`landed`, on the canvas), the picture follows it over 0.15 s from `landing`.
  // At most once.
  void blend(const QImage& picture, const QRectF& landed, double begin, double duration, double landing);

  // The mean colour of a strip along the picture's bottom (or right) edge; none for a picture of 120
  // pixels or less either way.
  static std::optional<QColor> edgeColor(const QImage* image, bool bottom);

  const host::WindowMove move;
  const std::shared_ptr<layers::Layer> holder;
  const std::shared_ptr<layers::Layer> clip;
  const std::shared_ptr<layers::Layer> old;
  std::shared_ptr<layers::Layer> fresh;
  // The old and the new frame on the canvas.
  const QRectF start;
  const QRectF target;
  std::optional<QImage> oldImage;
  bool revealed = false;
};

}  // namespace mosaro::animation
