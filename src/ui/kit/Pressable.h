#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "ui/kit/Accessible.h"

class QKeyEvent;

namespace mosaro::kit {

// Whether a key press presses the focused control: Space, Return or keypad Enter without modifiers, as
// Linux toolkits take them.
bool pressesFocusedControl(const QKeyEvent& event);

// The base of every clickable kit control. Enabled while it has a tap callback: a click anywhere in it,
// or Space or Return while it has the keyboard focus, calls the callback; the pointer is a hand. Without a
// callback it ignores presses (they reach the parent), shows the arrow and no hover. It keeps only view
// state (hover, press, keyboard focus); what it shows comes from the caller through setters.
class Pressable : public QWidget, public AccessibleWidget {
  Q_OBJECT

 public:
  using Tap = std::function<void()>;

  // How far the keyboard focus ring reaches in from a control's edges. A control that draws text or a glyph
  // up to its edges keeps it this far in, or the ring would cross its first letter.
  static constexpr int kFocusRingRoom = 4;

  explicit Pressable(QWidget* parent = nullptr);

  // None disables the control.
  void setOnTap(Tap onTap);
  // Keeps the control a Tab stop while it has no tap callback, for a control that is inert but not disabled
  // (the selected segment of a choice), so that choosing it does not throw the keyboard focus away.
  void setFocusableWithoutTap(bool focusable);
  bool tappable() const { return static_cast<bool>(onTap_); }
  // The accessibility name; empty for none.
  void setAccessibleLabel(const QString& label);
  const QString& accessibleLabel() const { return label_; }
  // None: reported as a button. Otherwise reported as an item with this selected state.
  void setSelected(std::optional<bool> selected);
  std::optional<bool> selected() const { return selected_; }

  // Pointer over the control, counted only while it is enabled.
  bool hovered() const { return hovered_ && tappable(); }
  // Between a press and its release or cancel.
  bool pressed() const { return pressed_; }
  // Focus reached from the keyboard: the only focus that draws a ring.
  bool showsFocusRing() const { return keyboardFocus_ && hasFocus() && (tappable() || focusableWithoutTap_); }
  // Calls the tap callback when enabled, as a click does.
  void tap();
  // Takes the keyboard focus back from a text field that Return just closed. Return pressed again here
  // confirms nothing more instead of opening the field or menu again; Space, a click, or Return after any
  // other key or once the focus has left work as ever.
  void takeFocusAfterEntry();

  AccessibleFacts accessibleFacts() const override;
  void accessiblePress() override { tap(); }

 protected:
  // Draws the content for the given state; `hovered` is already false while disabled.
  virtual void paintContent(QPainter& painter, bool hovered, bool pressed) = 0;
  // Corner radius of the keyboard focus ring.
  virtual double focusRadius() const { return 8; }
  // Room between the control's edges and its focus ring, for a control outlined in the accent (a chosen
  // card), whose outline would hide a ring drawn along its edges.
  virtual double focusInset() const { return 0; }
  // Called after the tap callback changed, for controls that look different when disabled.
  virtual void tappableChanged() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void setPressed(bool pressed);
  void followFocusability();

  Tap onTap_;
  QString label_;
  std::optional<bool> selected_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool keyboardFocus_ = false;
  bool focusedBefore_ = false;
  bool focusableWithoutTap_ = false;
  bool returnSpent_ = false;
};

}  // namespace mosaro::kit
