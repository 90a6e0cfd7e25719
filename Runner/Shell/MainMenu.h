#pragma once

#include <QList>
#include <QPointer>
#include <memory>

#include "Engine/ShellComponents.h"
#include "platform/Platform.h"

class QAction;
class QMenuBar;
class QWidget;

namespace mosaro::shell {

// The main menu: Mosaro (About, Check for updates while updates are on, Settings, Hide, Hide Others,
// Show All, Quit), Edit and Window, titled with the native texts. X11 has no menu bar of the
// application: the bar belongs to the main window, where Qt hands it to a global-menu service if the
// desktop runs one and where it otherwise stays hidden; its shortcuts (Command read as Ctrl) work on
// the main window either way. Main thread.
class MainMenu final : public host::MainMenu {
 public:
  // `window` may be null (no window: the bar stands alone and nothing acts on a window).
  MainMenu(platform::Platform& platform, host::Updates& updates, QWidget* window);
  ~MainMenu() override;

  // Builds the whole menu afresh from the current texts; nothing of the earlier one is kept.
  void install() override;
  // The bar built last; null before install().
  QMenuBar* bar() const;

 private:
  void showAbout();
  // Window > Minimize: what the window's own minimize button does, where it has one.
  void minimizeWindow();
  // Hide Mosaro: the panel is closed, other windows are minimized as by Minimize.
  void hideWindow();
  // Runs the slot of that name (undo, copy...) on the widget with the keyboard focus, if it has one.
  static void editFocused(const char* slot);

  platform::Platform& platform_;
  host::Updates& updates_;
  QPointer<QWidget> window_;
  QPointer<QMenuBar> bar_;
  std::unique_ptr<QMenuBar> ownBar_;  // the bar while there is no window to own it
  QList<QPointer<QAction>> onWindow_;  // the actions whose shortcuts the window holds
};

}  // namespace mosaro::shell
