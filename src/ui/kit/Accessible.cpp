#include "ui/kit/Accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace mosaro::kit {
namespace {

class KitAccessibleInterface : public QAccessibleWidget {
 public:
  KitAccessibleInterface(QWidget* widget, AccessibleWidget* facts)
      : QAccessibleWidget(widget, facts->accessibleFacts().role), facts_(facts) {}

  QAccessible::Role role() const override { return facts_->accessibleFacts().role; }

  QString text(QAccessible::Text kind) const override {
    const AccessibleFacts facts = facts_->accessibleFacts();
    switch (kind) {
      case QAccessible::Name:
        return facts.name;
      case QAccessible::Description:
        return facts.description;
      case QAccessible::Value:
        return facts.value;
      default:
        return QAccessibleWidget::text(kind);
    }
  }

  QAccessible::State state() const override {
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

  int childCount() const override { return facts_->accessibleFacts().childless ? 0 : QAccessibleWidget::childCount(); }

  QAccessibleInterface* child(int index) const override {
    return facts_->accessibleFacts().childless ? nullptr : QAccessibleWidget::child(index);
  }

  QStringList actionNames() const override {
    const AccessibleFacts facts = facts_->accessibleFacts();
    if (facts.pressable && !facts.disabled) return {pressAction()};
    return {};
  }

  void doAction(const QString& action) override {
    if (action == pressAction() && !facts_->accessibleFacts().disabled) facts_->accessiblePress();
  }

 private:
  AccessibleWidget* facts_;
};

QAccessibleInterface* kitFactory(const QString& /*className*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  auto* facts = dynamic_cast<AccessibleWidget*>(widget);
  if (facts == nullptr) return nullptr;
  return new KitAccessibleInterface(widget, facts);
}

}  // namespace

void installKitAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&kitFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace mosaro::kit
