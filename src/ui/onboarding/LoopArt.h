#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace mosaro::ui {

// A picture that plays a story on a loop: `builder` paints it for a loop time t from 0 to 1, and t runs
// from `phase` once round per `periodMs`, back to 0 at 1. It runs only while shown and while the kit's
// animations are on; when they go off it stands where it is (at `phase` if it never ran) and runs on from
// there when they come back. While running, each frame is drawn aside first and only the pixels that
// changed are repainted; and since the stories hold still for much of their loop, a frame whose timed
// values all hold is followed by the next one only when one of them can move again.
class LoopArt final : public QWidget {
 public:
  using Builder = std::function<void(QPainter& painter, double t)>;

  LoopArt(Builder builder, double phase, int periodMs = 6000, QWidget* parent = nullptr);

  double t() const;
  double phase() const { return phase_; }
  int periodMs() const { return periodMs_; }
  bool running() const { return running_; }
  // Milliseconds until the next frame is drawn while running (tests).
  int nextFrameInMs() const { return timer_.remainingTime(); }

  // Stands at `t` (stills); a running loop goes on from there.
  void setT(double t);
  // Back to the phase, as when first shown.
  void restart() { setT(phase_); }
  // Draws the story at this scale, for a picture made smaller than its own size.
  void setScale(double scale);
  double scale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();
  void start();
  void stop();
  void tick();
  void planNext(std::optional<double> stillUntil, double now);
  QImage render(double t) const;

  Builder builder_;
  double phase_;
  double scale_ = 1;
  int periodMs_;
  double from_;  // t when the clock last started, or where it stands
  QElapsedTimer clock_;
  QTimer timer_;  // the next frame
  bool running_ = false;
  QImage frame_;  // while running: the last frame drawn aside, which the paint shows
};

}  // namespace mosaro::ui
