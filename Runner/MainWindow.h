#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "Engine/ShellComponents.h"
#include "Shell/WindowGeometry.h"
#include "common/Timer.h"
#include "platform/PanelWindows.h"
#include "platform/Subscription.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::shell {
class WindowButton;
}

namespace mosaro::host {

// The program's one window, in which the library builds its interface, in one of four modes: hidden;
// the panel hanging under the tray icon (frameless, above the other windows, on every desktop, out of
// the taskbar, rounded); the editor, a resizable window in the taskbar; the dialog, a fixed size centred
// under the pointer. The library chooses the mode; the window hides itself only when the panel loses the
// user's attention or the user closes it, and then raises `hidden`. Editor and dialog have no window
// manager decorations: the window draws its own close, minimize and zoom buttons in the interface's top
// strip and moves when dragged by the rest of it. Main thread.
class MainWindow final : public QWidget, public HostWindow {
 public:
  using Mode = shell::window::Mode;
  using Rect = platform::Rect;
  using Size = platform::Size;

  static constexpr double kEditorStrip = 52;
  static constexpr double kCornerRadius = 16;
  static constexpr int kPanelLevel = 101;

  // Hidden, until the library asks for a mode.
  explicit MainWindow(std::shared_ptr<platform::Platform> platform);
  ~MainWindow() override;

  // --- HostWindow
  bool isVisible() const override { return QWidget::isVisible(); }
  bool isKeyWindow() const override { return isActiveWindow(); }
  // The panel floats above the other windows; editor and dialog are normal ones.
  int level() const override { return mode_ == Mode::panel ? kPanelLevel : 0; }
  // Global top-left points.
  Rect frame() const override;
  void setMode(int mode) override { setMode(shell::window::modeOf(mode)); }
  void setPanelHeight(double height) override;
  void setDialogSize(Size size) override;
  void setToolbarControls(std::vector<Rect> controls) override { toolbarControls_ = std::move(controls); }

  // Switches to `mode` and applies its settings again when it is the current one (the panel's outside
  // watch restarts, the editor keeps its frame).
  void setMode(Mode mode);
  Mode mode() const { return mode_; }
  double panelHeight() const { return panelHeight_; }
  Size dialogSize() const { return dialogSize_; }
  // The minimum size the mode asks for; Qt may be given less where the screen is smaller.
  Size minimumFrameSize() const { return minimum_; }
  const std::vector<Rect>& toolbarControls() const { return toolbarControls_; }
  bool watchingOutside() const { return outsideMonitor_.has_value() || activationWatch_.active(); }

  // The frames of the visible modes, in the screens' bottom-left points.
  Rect panelFrame() const;
  Rect editorFrame() const;
  Rect centeredFrame(Size size) const;
  // Where the window is now, in the screens' bottom-left points.
  Rect screenFrame() const;

  // The panel lost the user's attention: hides it and raises `hidden`. Nothing in the other modes.
  void resignedKey();
  // The user closed the window: hides it in any mode and raises `hidden`.
  void performClose();
  // What a left press at `pos` (content points) with `clickCount` does in the top strip, already done:
  // a drag handed to the window manager, the window zoomed or minimized. `pass` leaves the press to the
  // interface.
  shell::window::StripAction dragByToolbar(QPointF pos, int clickCount);
  // How many moves and resizes presses handed to the window manager.
  int dragsStarted() const { return dragsStarted_; }
  void placeWindowButtons();
  // Stores the frame under "editorFrame" while the editor shows.
  void rememberEditorFrame();

  shell::WindowButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
  // The id of the native window as it is now. Qt makes the native window anew when the window's kind
  // changes (panel, editor), while QWidget::winId() may still name the old one.
  std::uint32_t nativeId();
  // The hints last given to the window system.
  const platform::PanelHints& hints() const { return hints_; }
  // Whether the panel is drawn with see-through corners (a compositor runs) rather than cut by a mask.
  bool translucent() const { return testAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Presses that no control of the interface took: the top strip's.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyWindowKind(Mode mode);
  void setFrame(const Rect& bottomLeft);
  void showActive();
  void applyHints(const platform::PanelHints& hints);
  // The panel and the dialog float under tiling window managers, where they are put.
  void setRole(platform::PanelWindows::WindowRole role);
  void applyCorners();
  void compositingChanged();
  void watchOutside(bool on);
  // A press somewhere at `point` (bottom-left) while the panel shows.
  void pressSeen(platform::Point point);
  bool pointerInTray() const;
  std::optional<Rect> trayRect() const;
  void scheduleEditorFrame();
  // Asks once more for the frame that was asked for while the window was hidden, when the window shows elsewhere.
  void keepFrameAskedWhileHidden();
  // A press at the editor's edges resizes it. True when taken.
  bool pressAtEdge(QMouseEvent* event);
  // Hands a move (no edges) or a resize by `edges` to the window manager while the button is down.
  void startWindowDrag(Qt::Edges edges);
  Qt::Edges edgesAt(QPointF pos) const;
  std::string ownDomain() const;
  std::vector<platform::Screen> screens() const;
  platform::Point pointer() const;
  // A position of the platform (bottom-left space) in the units of `screens()`.
  platform::Point inWidgetUnits(platform::Point bottomLeft) const;

  std::shared_ptr<platform::Platform> platform_;
  Mode mode_ = Mode::hidden;
  double panelHeight_ = 520;
  Size dialogSize_{720, 520};
  Size minimum_;
  std::vector<Rect> toolbarControls_;
  std::optional<platform::Subscription> outsideMonitor_;
  platform::Subscription activationWatch_;
  bool appFilter_ = false;
  MonoTime panelShownAt_{};
  platform::PanelHints hints_;
  platform::Subscription compositingWatch_;
  platform::Subscription appearanceWatch_;
  std::array<shell::WindowButton*, 3> buttons_{};
  Timer editorFrameWork_;
  int dragsStarted_ = 0;
  bool becameKey_ = false;  // the window had the focus since its mode was last set
  QRect placed_;             // the frame last asked for
  bool reasserted_ = false;   // the frame was asked for once more since
  // The frame was asked for while the window was hidden and not yet shown again: a window manager still
  // letting go of the window may drop that request (IceWM does) and map the window where it was.
  bool placingHidden_ = false;
  MonoTime placedHiddenAt_{};
  QPointer<QWindow> filtered_;
  bool awake_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
