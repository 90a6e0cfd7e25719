#include "ui/kit/TabOrder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <unordered_set>
#include <vector>

namespace mosaro::kit {

namespace {

bool takesTab(const QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled();
}

void collect(QWidget* widget, std::vector<QWidget*>& stops);

void collectLayout(QLayout* layout, std::vector<QWidget*>& stops, std::unordered_set<const QWidget*>& placed) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* child = item->widget()) {
      placed.insert(child);
      collect(child, stops);
    } else if (QLayout* inner = item->layout()) {
      collectLayout(inner, stops, placed);
    }
  }
}

void collect(QWidget* widget, std::vector<QWidget*>& stops) {
  if (widget->isHidden()) return;
  if (QWidget* proxy = widget->focusProxy()) {
    // A box around its own text field is one stop: Qt enters it where the box stands in the chain and
    // hands the focus on to the field, so the box is what takes its place.
    if (widget->isAncestorOf(proxy) && widget->focusPolicy() != Qt::NoFocus) {
      if (takesTab(proxy)) stops.push_back(widget);
      return;
    }
  } else if (takesTab(widget)) {
    stops.push_back(widget);
  }
  std::unordered_set<const QWidget*> placed;
  if (QLayout* layout = widget->layout()) collectLayout(layout, stops, placed);
  for (QObject* object : widget->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || placed.count(child) > 0) continue;
    collect(child, stops);
  }
}

// Chains the window's stops in layout order; answers them in that order.
std::vector<QWidget*> chain(QWidget* window) {
  std::vector<QWidget*> stops;
  collect(window, stops);
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  return stops;
}

class TabWatch final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      QWidget* window = static_cast<QWidget*>(watched)->window();
      if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && window->windowType() != Qt::Popup) {
        chainTabsInLayoutOrder(window);
      }
    } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
      // A window without a focus yet gives it to its first stop: the first in reading order, not the first
      // made (a sheet's footer is made before the rows filled in above it).
      auto* window = static_cast<QWidget*>(watched);
      if (window->isWindow() && window->windowType() != Qt::Popup && !window->focusWidget()) {
        const std::vector<QWidget*> stops = chain(window);
        if (!stops.empty()) stops.front()->setFocus(Qt::ActiveWindowFocusReason);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void chainTabsInLayoutOrder(QWidget* window) { chain(window); }

void setUpScrollingColumn(QScrollArea& area) {
  area.setFrameShape(QFrame::NoFrame);
  // No Tab stop of its own, where no focus would show: Tab goes to the controls inside, and a click still
  // lets the keys scroll.
  area.setFocusPolicy(Qt::ClickFocus);
  area.setWidgetResizable(true);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void setScrollingContent(QScrollArea& area, QWidget* content) {
  area.setWidget(content);
  area.viewport()->setAutoFillBackground(false);
  if (content != nullptr) content->setAutoFillBackground(false);
}

void keepTabsInLayoutOrder() {
  static QPointer<TabWatch> watch;
  QCoreApplication* app = QCoreApplication::instance();
  if (watch || !app) return;
  watch = new TabWatch(app);
  app->installEventFilter(watch);
}

}  // namespace mosaro::kit
