#pragma once

#include <QWidget>

#include "controller/ChangeNotifier.h"

namespace mosaro::ui {

class AccessController;
class AccountWindows;

// Holds the root view and makes the step store and the dialog host reachable from every view below it.
class AccountScope final : public QWidget {
 public:
  AccountScope(AccessController& access, QWidget* child, AccountWindows& windows, QWidget* parent = nullptr);

  AccessController& access;
  AccountWindows& windows;

  // The nearest scope at or above `view`, or null.
  static AccountScope* maybeOf(const QWidget* view);
  // Hears every change of the step store and of the dialog host.
  [[nodiscard]] Subscription listen(ChangeNotifier::Listener listener);
};

}  // namespace mosaro::ui
