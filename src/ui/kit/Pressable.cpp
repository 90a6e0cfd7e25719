#include "ui/kit/Pressable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "ui/kit/Painting.h"
#include "ui/kit/TabOrder.h"

namespace mosaro::kit {

namespace {

// Qt moves the focus off a widget that hides with the Tab reason, even when a click hid it; the ring
// belongs only to focus the keyboard moved, so the kind of the last input decides.
class LastInputWatch final : public QObject {
 public:
  using QObject::QObject;
  bool lastWasKey() const { return lastWasKey_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        lastWasKey_ = true;
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        lastWasKey_ = false;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool lastWasKey_ = true;
};

QPointer<LastInputWatch>& lastInputWatch() {
  static QPointer<LastInputWatch> watch;
  return watch;
}

void watchLastInput() {
  QCoreApplication* app = QCoreApplication::instance();
  if (lastInputWatch() || !app) return;
  lastInputWatch() = new LastInputWatch(app);
  app->installEventFilter(lastInputWatch());
}

bool lastInputWasKey() { return !lastInputWatch() || lastInputWatch()->lastWasKey(); }

// The focus leaves for a menu or another window and comes back as it left: a ring the keyboard gave stays.
bool focusComesBack(Qt::FocusReason reason) {
  return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

}  // namespace

bool pressesFocusedControl(const QKeyEvent& event) {
  const int key = event.key();
  return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
         (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

Pressable::Pressable(QWidget* parent) : QWidget(parent) {
  installKitAccessibility();
  watchLastInput();
  keepTabsInLayoutOrder();
  setFocusPolicy(Qt::NoFocus);
}

void Pressable::setOnTap(Tap onTap) {
  const bool was = tappable();
  onTap_ = std::move(onTap);
  if (was == tappable()) return;
  if (tappable()) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
    pressed_ = false;
  }
  followFocusability();
  tappableChanged();
  update();
}

void Pressable::setFocusableWithoutTap(bool focusable) {
  if (focusable == focusableWithoutTap_) return;
  focusableWithoutTap_ = focusable;
  followFocusability();
  update();
}

void Pressable::followFocusability() {
  if (tappable() || focusableWithoutTap_) {
    setFocusPolicy(Qt::StrongFocus);
  } else {
    setFocusPolicy(Qt::NoFocus);
    if (hasFocus()) clearFocus();
  }
}

void Pressable::setAccessibleLabel(const QString& label) { label_ = label; }

void Pressable::setSelected(std::optional<bool> selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void Pressable::tap() {
  if (!onTap_) return;
  // The callback may rebuild the view and destroy this control or replace its callback.
  const Tap callback = onTap_;
  callback();
}

AccessibleFacts Pressable::accessibleFacts() const {
  AccessibleFacts facts;
  facts.role = selected_ ? QAccessible::ListItem : QAccessible::Button;
  facts.name = label_;
  facts.pressable = true;
  facts.disabled = !tappable();
  if (selected_) {
    facts.selectable = true;
    facts.selected = *selected_;
  }
  return facts;
}

void Pressable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paintContent(painter, hovered(), pressed_ && tappable());
  if (showsFocusRing()) {
    const double inset = focusInset();
    paintFocusRing(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), std::max(0.0, focusRadius() - inset));
  }
}

void Pressable::mousePressEvent(QMouseEvent* event) {
  if (!tappable() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  keyboardFocus_ = false;
  returnSpent_ = false;
  setPressed(true);
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  const bool inside = rect().contains(event->position().toPoint());
  setPressed(false);
  if (inside) tap();
}

void Pressable::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  event->accept();
}

bool Pressable::event(QEvent* event) {
  // The focused control takes its own Return and Space before a window's shortcut for them (an alert's
  // default button): Return on a focused Cancel must not press Delete.
  if (event->type() == QEvent::ShortcutOverride && tappable() &&
      pressesFocusedControl(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void Pressable::takeFocusAfterEntry() {
  setFocus(Qt::TabFocusReason);
  returnSpent_ = hasFocus();
}

void Pressable::keyPressEvent(QKeyEvent* event) {
  const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool spent = returnSpent_ && returnKey;
  if (!event->isAutoRepeat()) returnSpent_ = spent;
  if (pressesFocusedControl(*event) && tappable()) {
    event->accept();
    if (!event->isAutoRepeat() && !spent) tap();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Pressable::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  if (tappable()) update();
  QWidget::enterEvent(event);
}

void Pressable::leaveEvent(QEvent* event) {
  hovered_ = false;
  if (tappable()) update();
  QWidget::leaveEvent(event);
}

void Pressable::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
    keyboardFocus_ = lastInputWasKey();
  } else if (event->reason() == Qt::ActiveWindowFocusReason && !focusedBefore_) {
    // The first control of a window that just opened, such as an alert's first button: it shows the focus
    // when a key opened the window, as a Tab would have.
    keyboardFocus_ = lastInputWasKey();
  } else if (!focusComesBack(event->reason())) {
    keyboardFocus_ = false;
  }
  focusedBefore_ = true;
  update();
  QWidget::focusInEvent(event);
}

void Pressable::focusOutEvent(QFocusEvent* event) {
  if (!focusComesBack(event->reason())) {
    keyboardFocus_ = false;
    returnSpent_ = false;
  }
  update();
  QWidget::focusOutEvent(event);
}

void Pressable::hideEvent(QHideEvent* event) {
  // A press or hover cut short by hiding is cancelled.
  hovered_ = false;
  pressed_ = false;
  QWidget::hideEvent(event);
}

void Pressable::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

}  // namespace mosaro::kit
