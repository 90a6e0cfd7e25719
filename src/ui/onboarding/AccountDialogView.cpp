/*
 * Keeps one child view in step with the dialog that the nearest scope's host names. Scope changes
 * and a new parent only request a sync; sync() looks up the scope, compares the wanted dialog with
 * the shown one and replaces the view if they differ.
 */
#include "ui/onboarding/AccountDialogView.h"

#include <QEvent>
#include <QVBoxLayout>

#include "ui/onboarding/AccountScope.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/FirstOpenView.h"
#include "ui/onboarding/OnboardingView.h"

namespace mosaro::ui {

AccountDialogView::AccountDialogView(MosaroController& controller, QWidget* parent) : ControllerView(controller, parent) {
  setObjectName(QStringLiteral("AccountDialogView"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
}

AccountDialogView::~AccountDialogView() { releaseChildren(); }

bool AccountDialogView::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) requestSync();
  return ControllerView::event(event);
}

void AccountDialogView::sync() {
  if (AccountScope* found = AccountScope::maybeOf(this); found != scope_) {
    scope_ = found;
    changes_ = scope_ ? scope_->listen([this] { requestSync(); }) : Subscription();
  }
  const std::optional<AccountDialog> wanted = scope_ ? scope_->windows.current() : std::nullopt;
  // The same dialog keeps its view, and with it the state inside, through other changes in the
  // scope.
  if (wanted == shown_ && (content_ != nullptr) == wanted.has_value()) return;
  shown_ = wanted;
  if (content_) {
    // The old view lives on until the event loop deletes it, so it is hidden before the new one
    // shows.
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  if (!wanted) {
    setMinimumSize(0, 0);
    return;
  }
  AccountWindows& windows = scope_->windows;
  if (*wanted == AccountDialog::firstOpen) {
    content_ = new FirstOpenView(windows.native, windows, this);
  } else {
    content_ = new OnboardingView(controller(), scope_->access, windows, this);
  }
  layout()->addWidget(content_);
  content_->show();
}

}  // namespace mosaro::ui
