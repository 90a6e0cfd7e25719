/*
 * Swaps the one widget of an inner box layout; a widget deleted elsewhere clears the guarded
 * pointer, so the slot then counts as empty.
 */
#include "ui/kit/WidgetSlot.h"

#include <QBoxLayout>

namespace mosaro::kit {

WidgetSlot::WidgetSlot(QBoxLayout* layout, QMargins margins, Qt::Alignment alignment, int stretch)
    : box_(new QBoxLayout(layout->direction())), alignment_(alignment) {
  box_->setContentsMargins(margins);
  box_->setSpacing(0);
  layout->addLayout(box_, stretch);
}

bool WidgetSlot::set(QWidget* widget) {
  if (widget == widget_.data()) return false;
  if (QWidget* old = widget_.data()) {
    box_->removeWidget(old);
    // Deletion waits for the event loop; hiding takes the widget off screen now.
    old->hide();
    old->deleteLater();
  }
  widget_ = widget;
  if (widget != nullptr) {
    box_->addWidget(widget, 0, alignment_);
    widget->show();
  }
  return true;
}

}  // namespace mosaro::kit
