#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "common/Timer.h"
#include "controller/ChangeNotifier.h"

class QStackedLayout;

namespace mosaro {

class MosaroController;

// The library's interface inside the program's window: nothing until the controller has started, then
// the view of the controller's shown view (the panel also while hidden). When the interface language
// changes, every widget below is told (QEvent::LanguageChange) so that each reads its texts again.
class MosaroApp final : public QWidget {
 public:
  // Makes the view of one mode; it belongs to `parent`.
  using ViewFactory = std::function<QWidget*(MosaroController& controller, QWidget* parent)>;
  struct Views {
    ViewFactory panel;
    ViewFactory editor;
    ViewFactory dialog;
  };

  // Views not given are the panel, the editor and the start-up dialogs. The root view
  // sets the interface's theme from the appearance setting and tells the controller when the view of a
  // new mode is ready to be shown.
  MosaroApp(MosaroController& controller, Views views, QWidget* parent = nullptr);
  ~MosaroApp() override;

  // The interface as drawn now, as PNG bytes; none while nothing can be drawn.
  std::optional<std::string> snapshot();
  // The view shown now; null before the start-up has finished.
  QWidget* shownView() const;

 private:
  void follow();
  void relabel();
  QWidget* viewFor(int mode);
  void planEditorRelease();
  void releaseEditor();

  MosaroController& controller_;
  Views views_;
  QStackedLayout* stack_;
  QWidget* empty_;
  QWidget* made_[3] = {nullptr, nullptr, nullptr};  // panel, editor, dialog
  Subscription changes_;
  Subscription language_;
  Subscription appearance_;
  Timer editorRelease_;
  bool editorReleasePlanned_ = false;
  // Hands the choices of a released editor on to the next one.
  std::function<void(QWidget* editor)> restoreEditor_;
};

}  // namespace mosaro
