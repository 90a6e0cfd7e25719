#pragma once

#include <QWidget>

#include <memory>

#include "common/Timer.h"
#include "platform/layers/Layer.h"

namespace mosaro::host {

// A thin bar whose fill shows the time a toast has left: the fill is a layer whose width animates
// ("bounds.size.width", key "run") towards the left edge. The bar paints itself, with the fill's width
// in whole device pixels, and only when that width changes: a count-down of seconds wakes the program
// once per pixel, not once per frame. The fill is the rounded track cut off at its width, so its moving
// end is straight. Main thread.
class TimerBar : public QWidget {
 public:
  // A full bar at `frame` in its parent.
  TimerBar(const QRect& frame, QWidget* parent);
  ~TimerBar() override;

  // Shrinks the fill evenly from `fraction` (cut to 0..1) of the bar's width to nothing over `seconds`.
  void run(double fraction, double seconds);
  // Freezes the fill at the width it shows now.
  void hold();
  // Colours again, for the host's appearance now.
  void colour();

  const layers::Layer& track() const { return *track_; }
  const layers::Layer& fill() const { return *fill_; }
  // The fill's width as painted now, in device pixels.
  int shownPixels() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Repaints what changed since the last paint and waits for the next change of the shown width.
  void follow();
  int pixelsAt(double mediaTime) const;

  // Not on a canvas: nothing repaints the bar on a frame clock.
  std::shared_ptr<layers::Layer> track_;
  std::shared_ptr<layers::Layer> fill_;
  int painted_ = 0;
  Timer next_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
