#pragma once

#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include "Overlays/Handles/OverlayItem.h"
#include "platform/layers/LayerCanvas.h"

namespace mosaro::host {

class OverlayPanel;

// What a gesture report carries of the event behind it.
struct PointerEvent {
  int clicks = 1;     // 0 for a key press
  bool alt = false;   // the Option (Alt) key was held
  // Where the pointer was at the event, in the widget toolkit's global coordinates; none for a key press.
  std::optional<platform::Point> at;

  static PointerEvent key(bool alt = false) { return {0, alt, std::nullopt}; }
};

// The content of a handle panel. A divider or knob shows a mark (a layer) that fades and grows in while
// the pointer is over it or presses it; a stack paints its applications' icons with the front one marked
// and a badge with the window count. The pointer rules turn hovering, pressing, dragging and releasing
// into the owner's reports; cursors are set on this widget only. Main thread.
class OverlayView : public layers::LayerCanvas {
 public:
  static constexpr double kIcon = 26, kStride = 32, kInset = 6, kDragSlop = 4;

  OverlayView(OverlayKind kind, QWidget* parent);

  const OverlayKind& kind() const { return kind_; }
  QPointer<OverlayPanel> panel;

  // A stack's applications; setting them reloads the icons.
  void setApps(std::vector<StackApp> apps);
  const std::vector<StackApp>& apps() const { return apps_; }
  const std::vector<QImage>& icons() const { return icons_; }
  // For each application without an icon, the letter drawn in its place (empty where an icon shows).
  const std::vector<QString>& initials() const { return initials_; }
  // The icons run along x.
  bool across() const;
  std::optional<bool> acrossOverride;

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  // A press on the handle or the strip not yet released nor abandoned.
  bool pressHeld() const { return pressed_ || movingSwitcher_ || downAt_.has_value(); }
  bool movingSwitcher() const { return movingSwitcher_; }
  // The cursor this view set on entry; none once it was taken away.
  std::optional<Qt::CursorShape> pushedCursor() const { return cursor_; }

  layers::Layer* mark() const { return mark_.get(); }
  layers::Layer* dot() const { return dot_.get(); }
  // Sizes and colours the mark for the view's size and state.
  void shapeMark();
  // Fades and grows the mark in while hovered or pressed, out otherwise; a stack only redraws.
  void showMark();
  // Clears a stale hover (not while pressed or dragging a stack): the cursor goes and the mark fades.
  void forgetHover();
  // The stack application under a point of the view (y downwards); reports it as picked.
  void pick(QPointF point);

  // The pointer rules, also driven by the owner when the window system cannot tell the view itself.
  void pointerEntered();
  void pointerLeft();
  void pointerPressed(QPointF globalPoint, const PointerEvent& event);
  void pointerDragged(QPointF globalPoint, const PointerEvent& event);
  void pointerReleased(QPointF point, const PointerEvent& event);
  // Drops a press or stack drag whose release will never come.
  void abandonGesture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  Qt::CursorShape hoverCursor() const;
  void setPushed(Qt::CursorShape shape);
  void popCursor();
  void drawStack(QPainter& painter);
  // Pixels of the screen per unit of Qt's where the panel stands.
  double pixelsPerUnit() const;

  OverlayKind kind_;
  std::vector<StackApp> apps_;
  std::vector<QImage> icons_;
  std::vector<QString> initials_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool movingSwitcher_ = false;
  std::optional<QPointF> downAt_;
  std::optional<Qt::CursorShape> cursor_;
  std::shared_ptr<layers::Layer> mark_;
  std::shared_ptr<layers::Layer> dot_;
  int clicks_ = 1;
};

}  // namespace mosaro::host
