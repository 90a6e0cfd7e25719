/*
 * Watches application-wide events while a field is being edited and turns them into a cancel or a
 * finish call. One event leads to at most one callback, but a press outside may be followed by a
 * loss of focus, so the owner should call stop() when the editing ends.
 */
#include "ui/kit/RenameWatch.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "ui/kit/InputBox.h"

namespace mosaro::kit {

RenameWatch::RenameWatch(QWidget* scope, bool endsOnSpontaneousHide, std::function<void()> onCancel,
                         std::function<void()> onFinish)
    : scope_(scope),
      endsOnSpontaneousHide_(endsOnSpontaneousHide),
      onCancel_(std::move(onCancel)),
      onFinish_(std::move(onFinish)) {}

RenameWatch::~RenameWatch() { stop(); }

void RenameWatch::start(FieldBox* field) {
  // Set before the check, so a second start() moves a running watch to another field without
  // installing the filter twice.
  field_ = field;
  if (watching_) return;
  watching_ = true;
  qApp->installEventFilter(this);
}

void RenameWatch::stop() {
  if (!watching_) return;
  watching_ = false;
  qApp->removeEventFilter(this);
}

bool RenameWatch::eventFilter(QObject* watched, QEvent* event) {
  // The guarded pointer turns null when the field is destroyed, and the watch then ignores events.
  if (!watching_ || !field_) return false;
  QLineEdit* edit = field_->lineEdit();
  if (watched == edit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      onCancel_();
      // Consumes Escape, so neither the field nor a parent acts on it as well.
      return true;
    }
  }
  if (watched == edit && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) onFinish_();
  }
  // A press in a popup, the field's own edit menu, is part of the editing.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window()->windowType() != Qt::Popup) {
    // The event's local position belongs to the pressed widget, so the global one is mapped into
    // the field.
    const QPoint inField = field_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    if (!field_->rect().contains(inField)) onFinish_();
  }
  if (watched == scope_ && event->type() == QEvent::Hide && (endsOnSpontaneousHide_ || !event->spontaneous())) {
    onFinish_();
  }
  return false;
}

}  // namespace mosaro::kit
