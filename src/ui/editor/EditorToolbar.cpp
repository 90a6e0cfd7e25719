/*
 * Paints the editor's top strip and tells the engine where its controls lie. Registering,
 * unregistering and the move, resize, show and hide events seen by eventFilter all end in
 * scheduleReport, which folds them into one later call of report. That call gathers the visible
 * rectangles, turns them into a key and sends them only if the key differs from lastKey_. Controls
 * are held through QPointer, so a destroyed one reads as null and is skipped.
 */
#include "ui/editor/EditorToolbar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <algorithm>

#include "controller/MosaroController.h"
#include "ui/editor/EditorModel.h"
#include "ui/kit/Palette.h"
#include "ui/views/ControllerView.h"

namespace mosaro::ui {

using kit::Palette;
using kit::Role;

EditorToolbar::EditorToolbar(ControllerView& view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("EditorToolbar"));
  setFixedHeight(kHeight);
  row_ = new QHBoxLayout(this);
  // The bottom margin of 1 keeps the controls off the border line that paintEvent draws there.
  row_->setContentsMargins(kLeftRoom, 0, kRightRoom, 1);
  row_->setSpacing(0);
}

void EditorToolbar::setTitleArea(QWidget* area) {
  titleArea_ = area;
  if (area) area->setMaximumWidth(std::max(0, width() - 120));
}

void EditorToolbar::registerControl(QWidget* control) {
  if (!control) return;
  for (const QPointer<QWidget>& known : controls_) {
    // Registered twice, a control would appear twice in the report.
    if (known == control) return;
  }
  controls_.emplace_back(control);
  // A control leaves hidden (the views hide what they remove), which schedules the report.
  control->installEventFilter(this);
  scheduleReport();
}

void EditorToolbar::unregisterControl(QWidget* control) {
  const auto gone = std::remove_if(controls_.begin(), controls_.end(),
                                   [control](const QPointer<QWidget>& known) { return !known || known == control; });
  if (gone == controls_.end()) return;
  controls_.erase(gone, controls_.end());
  if (control) control->removeEventFilter(this);
  scheduleReport();
}

void EditorToolbar::scheduleReport() {
  if (queued_) return;
  queued_ = true;
  view_.later([this] {
    // Cleared before the report, so that a change made while it runs can queue the next one.
    queued_ = false;
    report();
  });
}

std::vector<Bounds> EditorToolbar::controlRects() const {
  std::vector<Bounds> rects;
  for (const QPointer<QWidget>& control : controls_) {
    // Controls not shown or not laid out yet are left out; they report when they are.
    if (!control || !control->isVisible() || control->testAttribute(Qt::WA_PendingResizeEvent)) continue;
    const QPoint origin = control->mapTo(control->window(), QPoint(0, 0));
    rects.emplace_back(origin.x(), origin.y(), control->width(), control->height());
  }
  return rects;
}

void EditorToolbar::report() {
  // lastKey_ stays as it was, so the rectangles are compared again at the first report after the
  // toolbar is shown.
  if (!isVisible()) return;
  const std::vector<Bounds> rects = controlRects();
  std::string key = controlsKey(rects);
  if (key == lastKey_) return;
  lastKey_ = std::move(key);
  view_.controller().engine.setToolbarControls(rects);
}

void EditorToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Palette& colors = Palette::current();
  painter.fillRect(rect(), colors[Role::surface]);
  painter.fillRect(QRect(0, height() - 1, width(), 1), colors[Role::border]);
}

void EditorToolbar::resizeEvent(QResizeEvent* event) {
  if (titleArea_) titleArea_->setMaximumWidth(std::max(0, width() - 120));
  QWidget::resizeEvent(event);
}

bool EditorToolbar::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      scheduleReport();
      break;
    default:
      break;
  }
  // Events are only observed here; returning the base class's answer lets them go on to the
  // control.
  return QWidget::eventFilter(watched, event);
}

}  // namespace mosaro::ui
