/*
 * Builds the menu bar with its actions and shortcuts and carries out the entries that concern the
 * window or the focused widget. install() may run again: it first takes the old actions off the
 * window and gets rid of the old bar, then reads the texts and the state of the updates anew. Each
 * entry goes through its local helper add(), which also puts actions with a shortcut on the window
 * and notes them in onWindow_, so that the next install() or the destructor can remove them.
 */
#include "Shell/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>

#include "Shell/AppAppearance.h"
#include "Shell/AppDelegate.h"
#include "Shell/MenuActions.h"
#include "Shell/NativeTexts.h"
#include "Shell/WindowButtons.h"

namespace mosaro::shell {
namespace {

QString qtext(std::string_view key) { return QString::fromStdString(NativeTexts::text(key)); }

// The window's own minimize button, or null for a window that draws none.
WindowButton* minimizeButtonOf(QWidget* window) {
  // Only direct children are searched, so a button nested deeper in the window counts as none.
  for (auto* button : window->findChildren<WindowButton*>(Qt::FindDirectChildrenOnly)) {
    if (button->kind() == WindowButton::Kind::minimize) return button;
  }
  return nullptr;
}

}  // namespace

MainMenu::MainMenu(platform::Platform& platform, host::Updates& updates, QWidget* window)
    : platform_(platform), updates_(updates), window_(window) {}

MainMenu::~MainMenu() {
  for (const QPointer<QAction>& action : onWindow_) {
    // A QPointer turns null when its action is deleted, so actions that are already gone are
    // skipped.
    if (action && window_) window_->removeAction(action);
  }
  if (bar_ && !ownBar_) delete bar_.data();
}

QMenuBar* MainMenu::bar() const { return bar_.data(); }

void MainMenu::install() {
  for (const QPointer<QAction>& action : onWindow_) {
    // Taken off at once because the old bar may live until the event loop deletes it. Until then
    // two actions with the same shortcut would sit on the window, and Qt fires neither when a
    // shortcut is ambiguous.
    if (action && window_) window_->removeAction(action);
  }
  onWindow_.clear();
  if (bar_ && !ownBar_) bar_->deleteLater();  // it may be the sender of what called us
  ownBar_.reset();

  QMenuBar* bar;
  if (window_) {
    bar = new QMenuBar(window_);
  } else {
    ownBar_ = std::make_unique<QMenuBar>();
    bar = ownBar_.get();
  }
  bar_ = bar;

  // An entry without a function is shown disabled. The action belongs to its menu and the menu to
  // the bar, so deleting the bar frees them all.
  const auto add = [&](QMenu* menu, std::string_view key, QKeySequence shortcut, std::function<void()> run) {
    QAction* action = menu->addAction(qtext(key));
    if (!shortcut.isEmpty()) {
      action->setShortcut(shortcut);
      if (window_) {
        // Qt does not fire the shortcut of an action that sits only in a hidden menu bar, and the
        // bar is hidden below unless it is native. On the window itself the shortcut keeps
        // working.
        window_->addAction(action);
        onWindow_.append(action);
      }
    }
    if (run) {
      // The action is also the context object, so the connection ends with it. The lambda drops
      // the "checked" value that triggered() carries.
      QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
    } else {
      action->setEnabled(false);
    }
    return action;
  };
  const auto submenu = [&](const QString& title) {
    // addMenu() does not take ownership of a menu, so the bar is given as its parent.
    auto* menu = new QMenu(title, bar);
    bar->addMenu(menu);
    return menu;
  };

  QMenu* app = submenu(QStringLiteral("Mosaro"));
  add(app, "about", {}, [this] { showAbout(); });
  // Asked only here: a change of isOn() shows in the menu after the next install().
  if (updates_.isOn()) add(app, "checkForUpdates", {}, [this] { updates_.checkNow(); });
  app->addSeparator();
  add(app, "settings", QKeySequence(Qt::CTRL | Qt::Key_Comma), [] { MenuActions::shared().settings(); });
  app->addSeparator();
  add(app, "hide", QKeySequence(Qt::CTRL | Qt::Key_H), [this] { hideWindow(); });
  // X11 cannot hide other programs, nor show them again.
  add(app, "hideOthers", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H), nullptr);
  add(app, "showAll", {}, nullptr);
  app->addSeparator();
  add(app, "quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [] { requestQuit(); });

  QMenu* edit = submenu(qtext("edit"));
  add(edit, "undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [] { editFocused("undo"); });
  add(edit, "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [] { editFocused("redo"); });
  edit->addSeparator();
  add(edit, "cut", QKeySequence(Qt::CTRL | Qt::Key_X), [] { editFocused("cut"); });
  add(edit, "copy", QKeySequence(Qt::CTRL | Qt::Key_C), [] { editFocused("copy"); });
  add(edit, "paste", QKeySequence(Qt::CTRL | Qt::Key_V), [] { editFocused("paste"); });
  add(edit, "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A), [] { editFocused("selectAll"); });

  QMenu* window = submenu(qtext("window"));
  add(window, "minimize", QKeySequence(Qt::CTRL | Qt::Key_M), [this] { minimizeWindow(); });

  // Never drawn over the library's interface: only a global-menu service shows it.
  if (!bar->isNativeMenuBar()) bar->hide();
}

// Version "1.2" and build "34" give "1.2 (34)" on the second line; a value that is missing leaves
// its place empty.
void MainMenu::showAbout() {
  auto& facts = platform_.system();
  const QString version = QString::fromStdString(facts.bundleValue(platform::BundleKey::shortVersion).value_or(""));
  const QString build = QString::fromStdString(facts.bundleValue(platform::BundleKey::version).value_or(""));
  auto* box = new QMessageBox(QMessageBox::NoIcon, qtext("about"),
                              QStringLiteral("Mosaro\n%1 (%2)").arg(version, build), QMessageBox::Ok, window_);
  // open() returns at once and nothing here keeps the box, so it must delete itself when it is
  // closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  AppAppearance::apply(box);
  box->open();
}

void MainMenu::minimizeWindow() {
  if (!window_) return;
  WindowButton* button = minimizeButtonOf(window_);
  if (!button) {
    // A window without a minimize button of its own is minimized directly.
    window_->showMinimized();
    return;
  }
  // As a click on it: the dialog shows it disabled and the panel shows none, and neither is minimized.
  if (button->isVisibleTo(window_) && button->isEnabled()) button->click();
}

// Esc-like closing is for a window whose minimize button exists but is not shown. With a visible
// but disabled button, minimizeWindow() does nothing, so the window stays.
void MainMenu::hideWindow() {
  if (!window_) return;
  // The panel shows none of the window's buttons; it hides as Esc hides it. Minimized, it would stay so
  // under the tray icon's next click and not show again.
  if (WindowButton* button = minimizeButtonOf(window_); button && !button->isVisibleTo(window_)) {
    window_->close();
    return;
  }
  minimizeWindow();
}

// `slot` is the bare name of a slot without parameters, such as "undo", looked up at run time. Any
// focused widget that has one works, without this code knowing its class.
void MainMenu::editFocused(const char* slot) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  const QByteArray signature = QByteArray(slot) + "()";
  // A widget without such a method is passed over here, since invokeMethod() would print a warning
  // for it.
  if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return;
  QMetaObject::invokeMethod(focus, slot);
}

}  // namespace mosaro::shell
