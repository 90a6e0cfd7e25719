#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace mosaro::kit {

class FieldBox;

// Tells how renaming in place ends while a field is being typed in: Escape takes the name back
// (`onCancel`); the focus leaving the field, a press outside it, or `scope` hiding keep what was typed
// (`onFinish`). The field's edit menu and another window taking the focus for a while are part of the
// renaming. A spontaneous hide of `scope` (its window minimized) ends it only with
// `endsOnSpontaneousHide`. The owner starts and stops the watch; the callbacks never stop it themselves.
class RenameWatch : public QObject {
 public:
  RenameWatch(QWidget* scope, bool endsOnSpontaneousHide, std::function<void()> onCancel,
              std::function<void()> onFinish);
  ~RenameWatch() override;

  // Watches `field` until stop(); the whole program's input is watched, as a press on a place that takes no
  // focus ends the renaming too.
  void start(FieldBox* field);
  void stop();
  bool watching() const { return watching_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* scope_;
  bool endsOnSpontaneousHide_;
  std::function<void()> onCancel_;
  std::function<void()> onFinish_;
  QPointer<FieldBox> field_;
  bool watching_ = false;
};

}  // namespace mosaro::kit
