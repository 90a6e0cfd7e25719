/*
 * Turns a burst of change notices into a single queued sync: requestSync posts one run to the
 * controller's loop, and runSync has the subclass update its widgets, lays them out, calls synced
 * and then posts the actions that waited for a drawn view. A hidden view keeps its sync owed until
 * a show event asks for it again. Posted work holds a weak reference to alive_, so it is dropped
 * once that token is replaced or destroyed.
 */
#include "ui/views/ControllerView.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>

#include <algorithm>

#include "controller/MosaroController.h"
#include "ui/views/ControllerData.h"

namespace mosaro::ui {
namespace {

// Lays out every widget below `root` now, innermost first, so that sizes measured right after a sync are
// those of its result also while the window is hidden (Qt lays out hidden widgets only when asked).
void layOutNow(QWidget* root) {
  std::vector<std::pair<int, QLayout*>> layouts;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (widget->isHidden() || !widget->layout()) continue;
    int depth = 0;
    for (const QWidget* up = widget; up && up != root; up = up->parentWidget()) ++depth;
    layouts.emplace_back(depth, widget->layout());
  }
  // A layout two levels below root is activated before its parent's at level one; root's own comes
  // last, when the size hints below it are current.
  std::stable_sort(layouts.begin(), layouts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [depth, layout] : layouts) layout->activate();
  if (QLayout* own = root->layout()) own->activate();
}

}  // namespace

ControllerView::ControllerView(MosaroController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), data_(std::make_unique<ControllerData>(controller)) {
  changes_ = controller_.listen([this] { requestSync(); });
  language_ = controller_.language.listen([this] { requestSync(); });
  requestSync();
}

ControllerView::~ControllerView() { releaseChildren(); }

void ControllerView::releaseChildren() {
  changes_.cancel();
  language_.cancel();
  alive_ = std::make_shared<int>(0);  // posted work of this view is dropped
  // Deleting one widget can destroy another in this list; its guarded pointer is then null, and
  // deleting null does nothing.
  std::vector<QPointer<QObject>> widgets;
  for (QObject* child : children()) {
    if (child->isWidgetType()) widgets.emplace_back(child);
  }
  for (const QPointer<QObject>& widget : widgets) delete widget.data();
}

void ControllerView::requestSync() {
  owed_ = true;
  if (queued_) return;
  queued_ = true;
  later([this] { runSync(); });
}

void ControllerView::syncNow() {
  if (owed_) runSync();
}

void ControllerView::runSync() {
  queued_ = false;
  // Returning here leaves owed_ set and drawn_ untouched, so actions given to whenDrawn wait for
  // the next show too.
  if (isHidden()) return;  // synced when shown again
  owed_ = false;
  ++syncs_;
  controller_.engine.runGuarded([this] { sync(); });
  layOutNow(this);
  controller_.engine.runGuarded([this] { synced(); });
  for (Action& drawn : std::exchange(drawn_, {})) later(std::move(drawn));
}

void ControllerView::whenDrawn(Action drawn) {
  if (syncOwed()) {
    drawn_.push_back(std::move(drawn));
    requestSync();
    return;
  }
  later(std::move(drawn));
}

ControllerView::Action ControllerView::act(Action body) const {
  // Captures the engine rather than the view, so running the callback does not touch this object.
  return [&engine = controller_.engine, body = std::move(body)] { engine.runGuarded(body); };
}

void ControllerView::runGuarded(const Action& body) const { controller_.engine.runGuarded(body); }

void ControllerView::later(Action body) {
  controller_.loop.post([alive = std::weak_ptr<int>(alive_), &engine = controller_.engine, body = std::move(body)] {
    if (alive.expired()) return;
    engine.runGuarded(body);
  });
}

bool ControllerView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShowToParent:
      if (owed_) requestSync();
      break;
    case QEvent::LanguageChange:
      requestSync();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace mosaro::ui
