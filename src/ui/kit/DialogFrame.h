#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/kit/PushButton.h"

namespace mosaro::kit {

class WidgetSlot;

// The animated background of the start-up dialogs: three soft colour blobs drifting with periods of
// 18, 22 and 26 s over a faded 32-point lattice. It ticks only while shown and while animations are on;
// time stands still otherwise. The blobs drift a few pixels a second, so it repaints only once one of
// them has moved or grown by a pixel, and wakes no sooner than that can happen. Takes no pointer events.
class DialogBackdrop : public QWidget {
  Q_OBJECT

 public:
  // Monotonic seconds; the backdrop measures its own elapsed time with it.
  using Clock = std::function<double()>;

  explicit DialogBackdrop(QWidget* parent = nullptr);

  // Replaces the clock (tests); the elapsed time keeps its value.
  void setClock(Clock clock);
  // Seconds the backdrop has run.
  double elapsed() const { return elapsed_; }
  // The time of the picture on screen: the elapsed time when it last moved by a pixel.
  double shownAt() const { return shownAt_; }
  bool ticking() const { return timer_.isActive(); }

  // Paints the picture for time `t` into `painter` over a `size` area.
  static void paintAt(QPainter& painter, QSizeF size, double t, bool dark);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshTicker();
  void tick();

  Clock clock_;
  QTimer timer_;
  double elapsed_ = 0;
  double shownAt_ = 0;
  double resumedAt_ = 0;     // clock reading when the ticker last started
  double elapsedBefore_ = 0;  // elapsed time when the ticker last started
};

// The layout of the start-up dialogs over a `surface` background and the backdrop: a 40-point top bar
// with an optional trailing element at its right, the body, and a 64-point footer bar with a top line
// and a translucent fill holding the footer row. Views given to it belong to it; replacing one deletes
// the previous one on a later turn.
class DialogFrame : public QWidget {
  Q_OBJECT

 public:
  explicit DialogFrame(QWidget* body = nullptr, QWidget* footer = nullptr, QWidget* trailing = nullptr,
                       QWidget* parent = nullptr);
  ~DialogFrame() override;

  void setBody(QWidget* body);
  void setFooter(QWidget* footer);
  void setTrailing(QWidget* trailing);
  DialogBackdrop* backdrop() const { return backdrop_; }
  QWidget* footerBar() const { return footerBar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DialogBackdrop* backdrop_;
  QWidget* footerBar_;
  std::unique_ptr<WidgetSlot> trailing_;
  std::unique_ptr<WidgetSlot> body_;
  std::unique_ptr<WidgetSlot> footer_;
};

// A secondary button on a `track` fill, corner radius 9.
class GrayButton : public PushButton {
  Q_OBJECT

 public:
  explicit GrayButton(const QString& label = {}, Tap onPressed = {}, bool expand = false, QWidget* parent = nullptr);
};

// The application's mark at any size: an accent square (corner 0.23 x size, inset 0.19 x size) holding
// one tall white block and two stacked ones, with a soft shadow. The widget leaves room for the shadow
// around the mark (shadowRoom() on every side); without the shadow it is the mark's size.
class AppMark : public QWidget {
  Q_OBJECT

 public:
  explicit AppMark(double size = 64, QWidget* parent = nullptr);

  void setMarkSize(double size);
  double markSize() const { return size_; }
  void setShadow(bool shadow);
  // Space kept on each side of a mark of `size` for its shadow.
  static int shadowRoom(double size);
  QSize sizeHint() const override;

  // Paints the mark `size` across with its top-left corner at `topLeft`; `withShadow` adds the soft
  // shadow below it.
  static void paint(QPainter& painter, QPointF topLeft, double size, bool withShadow = true);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  bool shadow_ = true;
};

}  // namespace mosaro::kit
