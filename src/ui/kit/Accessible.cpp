/*
 * Lets Qt's accessibility layer describe any widget that also implements AccessibleWidget. The
 * factory wraps such a widget in an interface that caches no facts: each query asks the widget
 * again, so answers follow its present state. For a childless widget the tree below it shrinks to
 * accessibleChildren(), and childCount, child, indexOfChild and parent must all agree on that list
 * or navigation up and down would differ.
 */
#include "ui/kit/Accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace mosaro::kit {
namespace {

class KitAccessibleInterface : public QAccessibleWidget {
 public:
  KitAccessibleInterface(QWidget* widget, AccessibleWidget* facts)
      : QAccessibleWidget(widget, facts->accessibleFacts().role), facts_(facts) {}

  // Asked anew, because the role handed to the base constructor is the one at creation.
  QAccessible::Role role() const override { return facts_->accessibleFacts().role; }

  QString text(QAccessible::Text kind) const override {
    const AccessibleFacts facts = facts_->accessibleFacts();
    switch (kind) {
      case QAccessible::Name:
        return facts.name;
      case QAccessible::Description:
        return facts.description.isEmpty() ? widget()->accessibleDescription() : facts.description;
      case QAccessible::Value:
        return facts.value;
      default:
        return QAccessibleWidget::text(kind);
    }
  }

  QAccessible::State state() const override {
    // Qt's state is the starting point. The plain assignments replace Qt's flags, while hidden and
    // pressable can only add one, so a widget that Qt reports as invisible stays so.
    QAccessible::State state = QAccessibleWidget::state();
    const AccessibleFacts facts = facts_->accessibleFacts();
    state.disabled = facts.disabled;
    state.checkable = facts.checkable;
    state.checked = facts.checked;
    state.selectable = facts.selectable;
    state.selected = facts.selected;
    if (facts.hidden) state.invisible = true;
    if (facts.pressable && !facts.disabled) state.focusable = true;
    return state;
  }

  int childCount() const override {
    if (!facts_->accessibleFacts().childless) return QAccessibleWidget::childCount();
    return static_cast<int>(facts_->accessibleChildren().size());
  }

  QAccessibleInterface* child(int index) const override {
    if (!facts_->accessibleFacts().childless) return QAccessibleWidget::child(index);
    const QList<QWidget*> kept = facts_->accessibleChildren();
    // An index outside the kept list gives null. With one kept button, child(0) is that button and
    // child(1) is null.
    return index >= 0 && index < kept.size() ? QAccessible::queryAccessibleInterface(kept[index]) : nullptr;
  }

  QAccessibleInterface* parent() const override {
    // A control that a childless ancestor keeps as its child hangs right below that ancestor.
    for (QWidget* up = widget()->parentWidget(); up != nullptr && !up->isWindow(); up = up->parentWidget()) {
      auto* described = dynamic_cast<AccessibleWidget*>(up);
      // Plain containers and nodes that keep their own children are passed over; the nearest
      // childless ancestor alone decides, and if it doesn't keep this widget, Qt's parent stands.
      if (described == nullptr || !described->accessibleFacts().childless) continue;
      if (described->accessibleChildren().contains(widget())) return QAccessible::queryAccessibleInterface(up);
      break;
    }
    return QAccessibleWidget::parent();
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!facts_->accessibleFacts().childless) return QAccessibleWidget::indexOfChild(child);
    auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
    return widget ? static_cast<int>(facts_->accessibleChildren().indexOf(widget)) : -1;
  }

  QStringList actionNames() const override {
    const AccessibleFacts facts = facts_->accessibleFacts();
    if (facts.pressable && !facts.disabled) return {pressAction()};
    return {};
  }

  void doAction(const QString& action) override {
    // Checked again here, since the widget may have been disabled after its action names were
    // read.
    if (action == pressAction() && !facts_->accessibleFacts().disabled) facts_->accessiblePress();
  }

 private:
  AccessibleWidget* facts_;
};

QAccessibleInterface* kitFactory(const QString& /*className*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  // Null leaves the object to Qt's other factories.
  if (widget == nullptr) return nullptr;
  auto* facts = dynamic_cast<AccessibleWidget*>(widget);
  if (facts == nullptr) return nullptr;
  return new KitAccessibleInterface(widget, facts);
}

}  // namespace

void installKitAccessibility() {
  // A function-local static runs its initializer once, however many widgets call this.
  static const bool installed = [] {
    QAccessible::installFactory(&kitFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace mosaro::kit
