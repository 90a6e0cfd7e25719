#pragma once

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "model/Bounds.h"

class QHBoxLayout;

namespace mosaro::ui {

class ControllerView;

// The editor's top strip, 52 high, with room on the left for the window's own buttons. It reports the
// rectangles of its registered controls to the host, which keeps them clickable while the rest of the
// strip drags the window: after each sync and whenever a control moves, resizes, shows or hides, in one
// queued report, sent only when the rectangles changed.
class EditorToolbar : public QWidget {
 public:
  static constexpr int kHeight = 52;
  static constexpr int kLeftRoom = 84;
  static constexpr int kRightRoom = 14;

  EditorToolbar(ControllerView& view, QWidget* parent = nullptr);

  QHBoxLayout* row() const { return row_; }
  // The area whose width is kept at the toolbar's width less 120.
  void setTitleArea(QWidget* area);

  // Adds a control after those already registered; it leaves when destroyed or unregistered.
  void registerControl(QWidget* control);
  void unregisterControl(QWidget* control);
  // Queues one report on the loop; more requests before it runs add nothing.
  void scheduleReport();
  // The rectangles of the registered controls now laid out and shown, in window coordinates.
  std::vector<Bounds> controlRects() const;
  // Sends the rectangles when they differ from the last ones sent; nothing while the toolbar is hidden.
  void report();
  const std::string& lastKey() const { return lastKey_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ControllerView& view_;
  QHBoxLayout* row_;
  QPointer<QWidget> titleArea_;
  std::vector<QPointer<QWidget>> controls_;
  std::string lastKey_;
  bool queued_ = false;
};

}  // namespace mosaro::ui
