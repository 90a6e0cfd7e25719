/*
 * Wraps the root view and lets views below find the step store and dialog host by walking up their
 * parents. It keeps references only, so both must outlive it.
 */
#include "ui/onboarding/AccountScope.h"

#include <QVBoxLayout>

#include <memory>

#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountWindows.h"

namespace mosaro::ui {

AccountScope::AccountScope(AccessController& access, QWidget* child, AccountWindows& windows, QWidget* parent)
    : QWidget(parent), access(access), windows(windows) {
  setObjectName(QStringLiteral("AccountScope"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  if (child) box->addWidget(child);
}

AccountScope* AccountScope::maybeOf(const QWidget* view) {
  for (const QWidget* at = view; at; at = at->parentWidget()) {
    if (auto* scope = dynamic_cast<AccountScope*>(const_cast<QWidget*>(at))) return scope;
  }
  return nullptr;
}

Subscription AccountScope::listen(ChangeNotifier::Listener listener) {
  // The listener is registered with both sources, so a change in either calls it; the one cancel
  // callback ends both.
  auto both = std::make_shared<std::pair<Subscription, Subscription>>(access.listen(listener), windows.listen(listener));
  return Subscription([both] {
    both->first.cancel();
    both->second.cancel();
  });
}

}  // namespace mosaro::ui
