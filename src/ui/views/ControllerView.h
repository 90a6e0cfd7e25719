#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controller/ChangeNotifier.h"

namespace mosaro {
class MosaroController;
}

namespace mosaro::ui {

class ControllerData;

// A view of the controller's state, brought in line with it by sync(). Every notification of the
// controller, every change of the view's own state and every change of language queues one sync on the
// library's loop; requests that come before it runs add nothing. So a sync never runs inside the handler
// of the control that caused it, and that control outlives its own click. A view that is not the shown
// page waits with its sync until it is shown again.
class ControllerView : public QWidget {
 public:
  using Action = std::function<void()>;

  ControllerView(MosaroController& controller, QWidget* parent);
  ~ControllerView() override;

  MosaroController& controller() const { return controller_; }
  ControllerData& data() const { return *data_; }

  void requestSync();
  // Runs a sync now when one is owed; for tests and benchmarks.
  void syncNow();
  // Runs `drawn` on a later turn of the loop, once the view is synced and laid out.
  void whenDrawn(Action drawn);
  // How many syncs ran.
  std::uint64_t syncCount() const { return syncs_; }
  bool syncOwed() const { return owed_ || queued_; }

  // A control's callback that runs `body` guarded: a failure is logged and the interface goes on.
  Action act(Action body) const;
  // The same for callbacks with arguments.
  template <class F>
  auto guarded(F body) const {
    return [this, body = std::move(body)](auto&&... args) { runGuarded([&] { body(args...); }); };
  }
  void runGuarded(const Action& body) const;
  // Runs `body` on the next turn of the loop while this view exists, guarded.
  void later(Action body);

 protected:
  // Reads the controller and updates the widgets in place; adds and removes children by key.
  virtual void sync() = 0;
  // After each sync, once the view's own layout is up to date.
  virtual void synced() {}

  bool event(QEvent* event) override;
  // Deletes the view's widgets while the view is still whole. Each view's destructor calls it first, so
  // that no event of a dying child reaches a half-destroyed view.
  void releaseChildren();

 private:
  void runSync();

  MosaroController& controller_;
  std::unique_ptr<ControllerData> data_;
  Subscription changes_;
  Subscription language_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool queued_ = false;
  bool owed_ = true;
  std::vector<Action> drawn_;
  std::uint64_t syncs_ = 0;
};

}  // namespace mosaro::ui
