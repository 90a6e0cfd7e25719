#pragma once

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QWindow>
#include <memory>
#include <optional>
#include <vector>

#include "Engine/ShellComponents.h"


namespace mosaro::shell {

// The menu-bar item on the desktop's system tray (a StatusNotifierItem where the desktop runs a
// watcher, else the XEmbed tray): a plain click raises `tray`, a right click or a Control-click opens a
// menu of the library's entries and Quit. Without a tray there is no icon until one starts. Main thread.
class Tray final : public QObject, public host::Tray {
 public:
  // The widest a title stands in the menu, in pixels.
  static constexpr int kLongestTitle = 420;

  Tray();
  ~Tray() override;

  void install() override;
  void setBadge(bool on) override;
  void setMenu(std::vector<host::TrayMenuItem> items) override;
  std::optional<platform::Rect> buttonScreenRect() const override;

  // The icon: three tiles in a 24-unit square of `size` pixels at `ratio`, and with `badge` a dot
  // standing free in a cleared ring at the top right.
  static QImage mark(int size, bool badge, qreal ratio, const QColor& color);
  // The foreground colour the XEmbed tray manager of the screen publishes for icons, if any.
  static std::optional<QColor> trayForeground();
  // The colour the tiles take on a tray of that background: light on a dark one, dark on a light one.
  static QColor markColorOn(const QColor& background);
  // The tray's colour in a picture of the icon's slot taken from the screen.
  static QColor trayColorIn(const QImage& seen);
  // A fresh menu of `items` and Quit; the caller owns it.
  static QMenu* build(const std::vector<host::TrayMenuItem>& items);
  // Replaces what `menu` holds with `items` and Quit.
  static void fill(QMenu* menu, const std::vector<host::TrayMenuItem>& items);

  // What a click with that reason does.
  void clicked(QSystemTrayIcon::ActivationReason reason);
  // Opens a menu built afresh beside the icon; it deletes itself when it closes.
  void showMenu();
  // Where a menu of that size opens by an icon at `icon` (global; empty where the tray does not say):
  // under or above it rather than over it.
  static QPoint menuCorner(const QRect& icon, const QSize& menu, const QPoint& pointer);
  // Where a menu that stood at `shown` stands once it has grown or shrunk to `size`: above the icon it
  // keeps its foot, elsewhere its head, and it stays within `area` (its screen; empty where unknown).
  static QRect refitted(const QRect& shown, const QSize& size, const QRect& icon, const QRect& area);

  QSystemTrayIcon* icon() const { return icon_.get(); }
  QMenu* shownMenu() const { return menu_.data(); }
  int drawings() const { return drawings_; }

 private:
  class ManagerWatch;
  void draw();
  // Fills the open `menu` again from the items now, on the item the user was on, beside the icon still.
  void follow(QMenu* menu);
  // The icon was drawn or shown at `area` (global): the tray's colour there is looked at and the slot
  // fitted to the tray, once the loop has turned.
  void painted(const QRect& area, QWindow* slot);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void lookAtBackground(const QRect& area);
  void fitSlot();

  std::unique_ptr<ManagerWatch> watch_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::vector<host::TrayMenuItem> specs_;
  bool badge_ = false;
  int drawings_ = 0;
  QPointer<QMenu> menu_;
  QPointer<QMenu> exported_;
  std::optional<QPoint> lastClick_;
  std::optional<QRect> lookAt_;
  QRect placed_;  // where the icon stood when the toasts were last told
  QPointer<QWindow> slot_;
  std::optional<QSize> fittedFrom_;
  std::optional<QColor> background_;
};

}  // namespace mosaro::shell
