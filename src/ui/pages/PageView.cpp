/*
 * Puts a page's content into one scrolling column and offers helpers for wrapping notes and fixed
 * gaps. A resize asks arrangementFor() about the new width, and a sync is requested only when the
 * answer changes.
 */
#include "ui/pages/PageView.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>

#include "ui/kit/Palette.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TextLabel.h"

namespace mosaro::ui {

PageView::PageView(MosaroController& controller, QWidget* parent) : ControllerView(controller, parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, kEdgeClearance, 0);
  scroll_ = new QScrollArea(this);
  kit::setUpScrollingColumn(*scroll_);
  // The viewport and the content stay unfilled, so the background from paintEvent() shows through.
  scroll_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget();
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(kPadding, kPadding - 6, kPadding, kPadding);
  column_->setSpacing(0);
  scroll_->setWidget(content_);
  outer->addWidget(scroll_);
}

int PageView::innerWidth() const { return std::max(0, width() - 2 * kPadding); }

void PageView::resizeEvent(QResizeEvent* event) {
  ControllerView::resizeEvent(event);
  const int arrangement = arrangementFor(event->size().width());
  // With DisplaysView, going from 639 to 640 changes 1 to 2 and syncs; going from 700 to 800 does
  // not.
  if (arrangement != arrangement_) {
    arrangement_ = arrangement;
    requestSync();
  }
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kit::Palette::current()[kit::Role::background]);
}

kit::TextLabel* noteLabel(QWidget* parent, double size) {
  auto* label = new kit::TextLabel({}, {size}, kit::Role::textSecondary, parent);
  label->setMaxLines(0);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  label->setSizePolicy(policy);
  return label;
}

// Keeps the horizontal policy but lets the height follow the width, so notes inside can wrap.
// Returns the same widget, so the call can stand inside another.
QWidget* followsNotes(QWidget* widget) {
  QSizePolicy policy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  widget->setSizePolicy(policy);
  return widget;
}

QWidget* verticalGap(int height, QWidget* parent) {
  auto* gap = new QWidget(parent);
  gap->setFixedHeight(height);
  return gap;
}

}  // namespace mosaro::ui
