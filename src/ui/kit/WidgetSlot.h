#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace mosaro::kit {

// A place for at most one child widget inside a box layout, for the views that containers take as
// parameters (a row's trailing view, a frame's body). Takes no space, margins included, while empty.
class WidgetSlot {
 public:
  // Appends the slot to `layout`; `margins` surround the widget when there is one. Without an alignment
  // across the layout, a widget of fixed size also limits the layout's largest size across.
  WidgetSlot(QBoxLayout* layout, QMargins margins = {}, Qt::Alignment alignment = {}, int stretch = 0);

  // The same widget changes nothing. Otherwise the slot takes `widget` (null empties it) and deletes
  // the widget it held before. Answers whether anything changed.
  bool set(QWidget* widget);
  QWidget* get() const { return widget_.data(); }

 private:
  QBoxLayout* box_;
  Qt::Alignment alignment_;
  QPointer<QWidget> widget_;
};

}  // namespace mosaro::kit
