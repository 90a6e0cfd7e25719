#pragma once

#include <memory>

#include "platform/layers/LayerCanvas.h"

namespace mosaro::host {

// A thin bar whose fill shows the time a toast has left: the fill is a layer whose width animates
// ("bounds.size.width", key "run") towards the left edge. Main thread.
class TimerBar : public layers::LayerCanvas {
 public:
  // A full bar at `frame` in its parent.
  TimerBar(const QRect& frame, QWidget* parent);

  // Shrinks the fill evenly from `fraction` (cut to 0..1) of the bar's width to nothing over `seconds`.
  void run(double fraction, double seconds);
  // Freezes the fill at the width it shows now.
  void hold();
  // Colours again, for the host's appearance now.
  void colour();

  const layers::Layer& fill() const { return *fill_; }

 private:
  std::shared_ptr<layers::Layer> fill_;
};

}  // namespace mosaro::host
