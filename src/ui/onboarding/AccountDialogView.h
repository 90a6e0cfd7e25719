#pragma once

#include <optional>

#include "controller/ChangeNotifier.h"
#include "ui/onboarding/AccountDialog.h"
#include "ui/views/ControllerView.h"

namespace mosaro::ui {

class AccountScope;

// The content of the dialog window: the host's current dialog, or nothing (zero size) without a scope
// or a current dialog. A dialog's view lives until the host shows another one.
class AccountDialogView final : public ControllerView {
 public:
  explicit AccountDialogView(MosaroController& controller, QWidget* parent = nullptr);
  ~AccountDialogView() override;

  // The view of the dialog shown; null when none.
  QWidget* content() const { return content_; }

 protected:
  void sync() override;
  bool event(QEvent* event) override;

 private:
  AccountScope* scope_ = nullptr;
  Subscription changes_;
  std::optional<AccountDialog> shown_;
  QWidget* content_ = nullptr;
};

}  // namespace mosaro::ui
