#include "MainWindow.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Overlays/Appearance.h"
#include "Overlays/FloatingPanel.h"
#include "Overlays/WindowSpace.h"
#include "Shell/AppAppearance.h"
#include "Shell/WindowButtons.h"
#include "platform/Platform.h"

namespace mosaro::host {
namespace {

using shell::window::StripAction;
using namespace std::chrono_literals;

constexpr auto kActivationGrace = 600ms;
// How long after a frame asked for while hidden the window manager's first placement is still taken for
// an answer to that request rather than for a move of the user's.
constexpr auto kPlacingGrace = 2s;
// The editor's frame is stored this long after the last move or resize.
constexpr auto kFrameSettles = 300ms;
constexpr int kResizeMargin = 6;

// The widget toolkit's own connection to the X server; none on other platforms.
xcb_connection_t* toolkitConnection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Where the server has the window, in root pixels: nothing off X11 or for a window gone.
std::optional<QRect> shownOnServer(xcb_connection_t* c, std::uint32_t wid) {
  if (!c) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // Both asked before either answer is awaited: one wait on a slow connection, at each move and resize
  // while the window is being placed.
  const auto geometryAsked = xcb_get_geometry(c, wid);
  const auto originAsked = xcb_translate_coordinates(c, wid, root, 0, 0);
  auto* g = xcb_get_geometry_reply(c, geometryAsked, nullptr);
  auto* t = xcb_translate_coordinates_reply(c, originAsked, nullptr);
  std::optional<QRect> out;
  if (g && t) out = QRect(t->dst_x, t->dst_y, g->width, g->height);
  std::free(g);
  std::free(t);
  return out;
}

constexpr const char* kEditorFrameKey = "editorFrame";
// The display the editor's frame lay on and where that screen was: the frame follows its display when
// the main screen's corner, which every place counts from, moves.
constexpr const char* kEditorScreenKey = "editorScreen";
constexpr const char* kDoubleClickKey = "AppleActionOnDoubleClick";

// The panel floats above the others through its hints (_NET_WM_STATE_ABOVE), not Qt's stays-on-top flag:
// a change of that flag makes Qt destroy the native window and make another as it shows, after the hints
// and the shape went to the old one.
const Qt::WindowFlags kPanelFlags = Qt::Tool | Qt::FramelessWindowHint;
const Qt::WindowFlags kWindowFlags = Qt::Window | Qt::FramelessWindowHint;

bool isTransientFor(const QWindow* window, const QWindow* parent) {
  for (const QWindow* w = window ? window->transientParent() : nullptr; w; w = w->transientParent()) {
    if (w == parent) return true;
  }
  return false;
}

std::optional<std::string> textValue(const std::optional<platform::PreferenceValue>& value) {
  const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text ? std::optional(*text) : std::nullopt;
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<platform::Platform> platform)
    : QWidget(nullptr, kWindowFlags), platform_(std::move(platform)) {
  setWindowTitle(QStringLiteral("Mosaro"));
  hints_ = platform::PanelHints{false, true, false, false};
  platform::PanelWindows* panels = platform_->panelWindows();
  setAttribute(Qt::WA_TranslucentBackground, panels && panels->compositing());
  if (panels) {
    compositingWatch_ = panels->onCompositingChanged([this, alive = alive_] {
      if (*alive) compositingChanged();
    });
  }
  appearanceWatch_ = HostAppearance::onChange([this, alive = alive_] {
    if (!*alive) return;
    update();
    for (shell::WindowButton* b : buttons_) b->update();
  });
  using Kind = shell::WindowButton::Kind;
  const std::array<Kind, 3> kinds = {Kind::close, Kind::minimize, Kind::zoom};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    buttons_[i] = new shell::WindowButton(kinds[i], this);
    buttons_[i]->hide();
  }
  connect(buttons_[0], &QAbstractButton::clicked, this, [this] { performClose(); });
  connect(buttons_[1], &QAbstractButton::clicked, this, [this] { showMinimized(); });
  connect(buttons_[2], &QAbstractButton::clicked, this, [this] { isMaximized() ? showNormal() : showMaximized(); });
}

MainWindow::~MainWindow() {
  *alive_ = false;
  editorFrameWork_.cancel();
  watchOutside(false);
  if (filtered_) filtered_->removeEventFilter(this);
}

// --- Modes

void MainWindow::setMode(Mode next) {
  const Mode previous = mode_;
  if (previous == Mode::editor && next != Mode::editor) rememberEditorFrame();
  mode_ = next;
  // Changing the window's kind hides it for a moment, and the focus it loses then is no loss of the
  // user's attention: the panel resigns only once it has had the focus.
  becameKey_ = false;
  watchOutside(next == Mode::panel);
  switch (next) {
    case Mode::panel:
      panelShownAt_ = platform_->mainLoop().now();
      applyWindowKind(next);
      applyCorners();
      setFrame(panelFrame());
      applyHints({true, true, true, true});
      setRole(platform::PanelWindows::WindowRole::panel);
      showActive();
      break;
    case Mode::editor:
      applyWindowKind(next);
      minimum_ = shell::window::kEditorMinimum;
      applyCorners();
      if (previous != Mode::editor) setFrame(editorFrame());
      applyHints({false, false, false, false});
      // The dialog's window goes on as the editor: an ordinary window again, one that can be minimized.
      if (previous == Mode::dialog) setRole(platform::PanelWindows::WindowRole::window);
      showActive();
      placeWindowButtons();
      break;
    case Mode::dialog:
      applyWindowKind(next);
      minimum_ = dialogSize_;
      applyCorners();
      setFrame(centeredFrame(dialogSize_));
      applyHints({false, false, false, false});
      setRole(platform::PanelWindows::WindowRole::dialog);
      showActive();
      placeWindowButtons();
      break;
    case Mode::hidden:
      editorFrameWork_.cancel();
      // A field typed into ends its entry while it is still shown, so that what it holds is submitted
      // rather than dropped with the hidden window.
      if (QWidget* typing = focusWidget(); typing && typing->isVisible()) typing->clearFocus();
      hide();
      if (testAttribute(Qt::WA_WState_Created)) {
        platform::PanelHints hidden = hints_;
        hidden.skipTaskbar = true;
        applyHints(hidden);
      }
      break;
  }
  update();
}

void MainWindow::applyWindowKind(Mode mode) {
  const Qt::WindowFlags wanted = mode == Mode::panel ? kPanelFlags : kWindowFlags;
  if (windowFlags() != wanted) setWindowFlags(wanted);  // hides the window
  if (mode != Mode::panel) setWindowTitle(QStringLiteral("Mosaro"));
}

void MainWindow::showActive() {
  if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
  platform::PanelWindows* panels = platform_->panelWindows();
  if (!isVisible() && mode_ != Mode::panel && panels) panels->placeOnCurrentDesktop(nativeId());
  show();
  raise();
  activateWindow();
  // A change of kind puts a new native window under the same QWindow. When that QWindow had the focus,
  // the focus of the new one is no change to Qt, and the hide left Qt without an active window: the
  // keyboard would reach no control until the focus went elsewhere and came back.
  if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this) {
    QApplication::setActiveWindow(this);
  }
}

void MainWindow::applyHints(const platform::PanelHints& hints) {
  hints_ = hints;
  const std::uint32_t wid = nativeId();
  if (windowHandle() != filtered_) {
    if (filtered_) filtered_->removeEventFilter(this);
    filtered_ = windowHandle();
    if (filtered_) filtered_->installEventFilter(this);
  }
  if (platform::PanelWindows* panels = platform_->panelWindows()) panels->setHints(wid, hints);
}

void MainWindow::setRole(platform::PanelWindows::WindowRole role) {
  platform::PanelWindows* panels = platform_->panelWindows();
  if (!panels) return;
  const std::uint32_t wid = nativeId();
  FloatingPanel::reachServer();
  panels->setRole(wid, role);
}

std::uint32_t MainWindow::nativeId() {
  const WId own = winId();  // makes the native window when a change of kind took it
  QWindow* native = windowHandle();
  return static_cast<std::uint32_t>(native ? native->winId() : own);
}

void MainWindow::applyCorners() {
  QRegion shape;
  // A mask cuts whole pixels: under a compositor the corners are drawn see-through and smooth instead,
  // the interface inside leaving them to this window's rounded body.
  if (mode_ == Mode::panel && !translucent()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    shape = QRegion(path.toFillPolygon().toPolygon());
  }
  if (shape.isEmpty()) {
    clearMask();
  } else {
    setMask(shape);
  }
  // Qt gives a widget's mask to its native window only while that is made; after a change of window
  // flags it is not, and the panel's shape would stay on the editor. So the native window gets it too.
  if (QWindow* native = windowHandle()) native->setMask(shape);
}

void MainWindow::compositingChanged() {
  platform::PanelWindows* panels = platform_->panelWindows();
  const bool want = panels && panels->compositing();
  if (want == translucent()) return;
  // An alpha channel comes only with a new native window.
  const bool shown = isVisible();
  if (shown) hide();
  if (testAttribute(Qt::WA_WState_Created)) destroy();
  setAttribute(Qt::WA_TranslucentBackground, want);
  if (!want) setAttribute(Qt::WA_NoSystemBackground, false);
  applyCorners();
  if (shown) {
    applyHints(hints_);
    if (mode_ == Mode::panel) setRole(platform::PanelWindows::WindowRole::panel);
    if (mode_ == Mode::dialog) setRole(platform::PanelWindows::WindowRole::dialog);
    showActive();
  }
}

// --- Frames

// The window's sizes are in Qt's units: so are the screens and the pointer it is laid out by.
std::vector<platform::Screen> MainWindow::screens() const {
  return WindowSpace(platform_->panelWindows()).screensInWidgetUnits(platform_->screens().screens());
}

platform::Point MainWindow::pointer() const { return inWidgetUnits(platform_->input().mouseLocation()); }

platform::Point MainWindow::inWidgetUnits(platform::Point bottomLeft) const {
  return WindowSpace(platform_->panelWindows()).pointInWidgetUnits(bottomLeft, platform_->screens().screens());
}

std::optional<platform::Rect> MainWindow::trayRect() const {
  const auto engine = MosaroEngine::shared();
  const auto icon = engine && engine->tray ? engine->tray->buttonScreenRect() : std::nullopt;
  if (!icon) return std::nullopt;
  const platform::Point low = inWidgetUnits(icon->origin);
  const platform::Point high = inWidgetUnits(platform::Point{icon->maxX(), icon->maxY()});
  return Rect::make(low.x, low.y, high.x - low.x, high.y - low.y);
}

platform::Rect MainWindow::panelFrame() const {
  return shell::window::panelFrame(screens(), trayRect(), pointer(), panelHeight_);
}

platform::Rect MainWindow::editorFrame() const {
  std::optional<std::string> stored;
  std::optional<shell::window::ScreenPlace> storedOn;
  try {
    stored = textValue(platform_->preferences().value(ownDomain(), kEditorFrameKey));
    const auto place = platform_->preferences().value(ownDomain(), kEditorScreenKey);
    if (const auto* texts = place ? std::get_if<std::vector<std::string>>(&*place) : nullptr) {
      storedOn = shell::window::parsePlaceTexts(*texts);
    }
  } catch (...) {
  }
  return shell::window::editorFrame(screens(), stored, pointer(), storedOn);
}

platform::Rect MainWindow::centeredFrame(Size size) const {
  return shell::window::centeredFrame(screens(), pointer(), size);
}

platform::Rect MainWindow::frame() const {
  const WindowSpace space(platform_->panelWindows());
  const QRect g = geometry();
  const platform::Point corner = space.fromWidgets(QPointF(g.topLeft()));
  const double ratio = space.scaleAt(corner);
  return Rect::make(corner.x, corner.y, g.width() * ratio, g.height() * ratio);
}

platform::Rect MainWindow::screenFrame() const {
  // Measured in Qt's units, as the layout that places the window counts.
  const QPointF corner = WindowSpace(platform_->panelWindows()).toWidgets(platform::Point{0, 0});
  const QRect g = geometry();
  const Rect topLeft = Rect::make(g.x() - corner.x(), g.y() - corner.y(), g.width(), g.height());
  return platform::toBottomLeft(topLeft, platform::mainScreenHeight(screens()));
}

void MainWindow::setFrame(const Rect& bottomLeft) {
  const QRectF r = WindowSpace(platform_->panelWindows()).widgetsFromBottomLeft(bottomLeft, screens());
  const QRect frame(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
                    static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
  // The mode gives the window its minimum, not the interface's layout: that would hold the panel to the
  // minimum of every view the interface keeps, the editor's among them.
  if (QLayout* content = layout(); content && content->sizeConstraint() != QLayout::SetNoConstraint) {
    content->setSizeConstraint(QLayout::SetNoConstraint);
  }
  // Qt holds a window to its minimum size; where the screen is smaller the frame wins.
  if (mode_ == Mode::panel) {
    setMinimumSize(0, 0);
  } else {
    setMinimumSize(std::min(static_cast<int>(std::lround(minimum_.width)), frame.width()),
                   std::min(static_cast<int>(std::lround(minimum_.height)), frame.height()));
  }
  setMaximumSize(mode_ == Mode::dialog ? frame.size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  placed_ = frame;
  reasserted_ = false;
  placingHidden_ = !isVisible();
  if (placingHidden_) placedHiddenAt_ = platform_->mainLoop().now();
  setGeometry(frame);
}

void MainWindow::setPanelHeight(double height) {
  const auto next = shell::window::nextPanelHeight(panelHeight_, height);
  if (!next) return;
  panelHeight_ = *next;
  if (mode_ == Mode::panel) setFrame(panelFrame());
}

void MainWindow::setDialogSize(Size size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 || size.height <= 0) return;
  dialogSize_ = size;
  if (mode_ != Mode::dialog) return;
  minimum_ = size;
  const Rect now = screenFrame();
  setFrame(Rect::make(now.midX() - size.width / 2, now.midY() - size.height / 2, size.width, size.height));
  placeWindowButtons();
}

void MainWindow::rememberEditorFrame() {
  if (mode_ != Mode::editor || !isVisible()) return;
  editorFrameWork_.cancel();
  try {
    const Rect frame = screenFrame();
    platform_->preferences().setValue(ownDomain(), kEditorFrameKey, shell::window::rectText(frame));
    if (const auto place = shell::window::placeOf(screens(), frame)) {
      platform_->preferences().setValue(ownDomain(), kEditorScreenKey, shell::window::placeTexts(*place));
    } else {
      platform_->preferences().removeValue(ownDomain(), kEditorScreenKey);
    }
  } catch (const std::exception& error) {
    debugLog(std::string("window: could not store the editor frame: ") + error.what());
  }
}

void MainWindow::scheduleEditorFrame() {
  if (mode_ != Mode::editor || !isVisible()) return;
  editorFrameWork_.cancel();
  editorFrameWork_ = platform_->mainLoop().after(kFrameSettles, [this, alive = alive_] {
    if (*alive) rememberEditorFrame();
  });
}

std::string MainWindow::ownDomain() const {
  return platform_->system().bundleValue(platform::BundleKey::identifier).value_or("app.mosaro.Mosaro");
}

// --- Losing the user's attention

void MainWindow::watchOutside(bool on) {
  outsideMonitor_.reset();
  activationWatch_.cancel();
  if (appFilter_) {
    qApp->removeEventFilter(this);
    appFilter_ = false;
  }
  if (!on) return;
  using platform::InputEventType;
  const std::uint64_t presses = platform::eventMask(InputEventType::leftMouseDown) |
                                platform::eventMask(InputEventType::rightMouseDown) |
                                platform::eventMask(InputEventType::otherMouseDown);
  outsideMonitor_ = platform_->input().addGlobalMonitor(presses, [this, alive = alive_](const platform::InputEvent& e) {
    if (!*alive) return;
    const double mainHeight = platform::mainScreenHeight(platform_->screens().screens());
    if (FloatingPanel::keepingTrayPanelAt(platform::toTopLeft(e.location, mainHeight))) return;
    pressSeen(inWidgetUnits(e.location));
  });
  if (qApp) {
    qApp->installEventFilter(this);
    appFilter_ = true;
  }
  activationWatch_ = platform_->workspace().addObserver(
      platform::WorkspaceEvent::didActivateApplication,
      [this, alive = alive_](const platform::WorkspaceNotification& note) {
        if (!*alive || mode_ != Mode::panel) return;
        if (platform_->mainLoop().now() - panelShownAt_ <= kActivationGrace) return;
        if (note.application && note.application->processIdentifier == platform_->system().processId()) return;
        if (pointerInTray()) return;
        resignedKey();
      });
}

void MainWindow::pressSeen(platform::Point point) {
  if (mode_ != Mode::panel) return;
  // Presses in the panel are its own; one on the tray icon is left to the icon, which toggles the panel;
  // a popup of ours closes itself.
  if (screenFrame().contains(point)) return;
  if (const auto tray = trayRect(); tray && tray->contains(point)) return;
  if (QApplication::activePopupWidget()) return;
  resignedKey();
}

bool MainWindow::pointerInTray() const {
  const auto tray = trayRect();
  return tray && tray->contains(pointer());
}

void MainWindow::resignedKey() {
  if (mode_ != Mode::panel) return;
  setMode(Mode::hidden);
  if (const auto engine = MosaroEngine::shared()) engine->emit(events::hidden());
}

void MainWindow::performClose() {
  setMode(Mode::hidden);
  if (const auto engine = MosaroEngine::shared()) engine->emit(events::hidden());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();  // never closed, only hidden
  performClose();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) becameKey_ = true;
  // Notices about the native window that a change of kind replaced may still be on their way when the
  // panel shows: the focus that window had, and its loss, are not the panel's. A press elsewhere still
  // closes the panel at once.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && mode_ == Mode::panel && becameKey_ &&
      platform_->mainLoop().now() - panelShownAt_ > kActivationGrace && !pointerInTray()) {
    resignedKey();
  }
  if (event->type() == QEvent::WindowStateChange) placeWindowButtons();
}

// --- Top strip and edges

shell::window::StripAction MainWindow::dragByToolbar(QPointF pos, int clickCount) {
  if (isFullScreen()) return StripAction::pass;
  std::optional<std::string> setting;
  try {
    auto& preferences = platform_->preferences();
    setting = textValue(preferences.value(ownDomain(), kDoubleClickKey));
    if (!setting) setting = textValue(preferences.value(platform::PreferenceDomain::global, kDoubleClickKey));
  } catch (...) {
  }
  const StripAction action = shell::window::stripAction(mode_, pos.x(), pos.y(), toolbarControls_, clickCount, setting);
  switch (action) {
    case StripAction::drag:
      startWindowDrag({});
      break;
    case StripAction::zoom:
      isMaximized() ? showNormal() : showMaximized();
      break;
    case StripAction::minimize:
      showMinimized();
      break;
    case StripAction::pass:
    case StripAction::nothing:
      break;
  }
  return action;
}

Qt::Edges MainWindow::edgesAt(QPointF pos) const {
  Qt::Edges edges;
  if (mode_ != Mode::editor || isMaximized() || isFullScreen()) return edges;
  if (pos.x() < kResizeMargin) edges |= Qt::LeftEdge;
  if (pos.x() >= width() - kResizeMargin) edges |= Qt::RightEdge;
  if (pos.y() < kResizeMargin) edges |= Qt::TopEdge;
  if (pos.y() >= height() - kResizeMargin) edges |= Qt::BottomEdge;
  return edges;
}

bool MainWindow::pressAtEdge(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const Qt::Edges edges = edgesAt(event->position());
  if (!edges) return false;
  startWindowDrag(edges);
  return true;
}

void MainWindow::startWindowDrag(Qt::Edges edges) {
  QWindow* native = windowHandle();
  // A quick click is over before its press gets here: handed over then, the move would carry the window
  // with no button held until the next click. So the pointer itself is asked whether the button is down.
  if (!native || !(platform_->input().pressedMouseButtons() & 1)) return;
  ++dragsStarted_;
  placingHidden_ = false;
  if (edges) {
    native->startSystemResize(edges);
  } else {
    native->startSystemMove();
  }
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const StripAction action = dragByToolbar(event->position(), 1);
  if (action == StripAction::pass || action == StripAction::nothing) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // The panel hangs from the tray icon like a menu: an Esc that none of its controls took leaves it, as a
  // click elsewhere does. Menus and sheets are windows of their own and keep their Esc.
  if (mode_ == Mode::panel && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    resignedKey();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const StripAction action = dragByToolbar(event->position(), 2);
  if (action == StripAction::pass) {
    event->ignore();
    return;
  }
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == filtered_ && filtered_) {
    if (type == QEvent::Expose && filtered_->isExposed()) keepFrameAskedWhileHidden();
    // Edges come before the interface; the strip's presses go to the interface's controls first, and
    // reach this window (mousePressEvent) only when none took them.
    if (type == QEvent::MouseButtonPress) return pressAtEdge(static_cast<QMouseEvent*>(event));
    if (type == QEvent::MouseButtonDblClick) return edgesAt(static_cast<QMouseEvent*>(event)->position()) != Qt::Edges();
    if (type == QEvent::MouseMove && mode_ == Mode::editor) {
      auto* move = static_cast<QMouseEvent*>(event);
      if (move->buttons() == Qt::NoButton) {
        const Qt::Edges e = edgesAt(move->position());
        const bool diagonal = (e & (Qt::LeftEdge | Qt::RightEdge)) && (e & (Qt::TopEdge | Qt::BottomEdge));
        if (diagonal) {
          const bool falling = ((e & Qt::LeftEdge) && (e & Qt::TopEdge)) || ((e & Qt::RightEdge) && (e & Qt::BottomEdge));
          filtered_->setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else if (e & (Qt::LeftEdge | Qt::RightEdge)) {
          filtered_->setCursor(Qt::SizeHorCursor);
        } else if (e) {
          filtered_->setCursor(Qt::SizeVerCursor);
        } else {
          const QWidget* under = childAt(move->position().toPoint());
          filtered_->setCursor(under ? under->cursor() : cursor());
        }
      }
    }
    return false;
  }
  // Presses in our other windows, while the panel shows: menus of ours and windows that belong to the
  // panel close or act on their own.
  if (appFilter_ && type == QEvent::MouseButtonPress && watched->isWindowType() && mode_ == Mode::panel) {
    auto* window = static_cast<QWindow*>(watched);
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip || isTransientFor(window, filtered_)) return false;
    for (FloatingPanel* panel : FloatingPanel::stackingOrder()) {
      if (panel->windowHandle() == window && panel->keepsTrayPanel()) return false;
    }
    const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
    const QPointF corner = WindowSpace(platform_->panelWindows()).toWidgets(platform::Point{0, 0});
    const platform::Point point = platform::toTopLeft(
        platform::Point{global.x() - corner.x(), global.y() - corner.y()}, platform::mainScreenHeight(screens()));
    if (const auto tray = trayRect(); tray && tray->contains(point)) return false;
    resignedKey();
  }
  return false;
}

void MainWindow::placeWindowButtons() {
  const auto frames = shell::window::windowButtonFrames(mode_, {shell::WindowButton::kSize, shell::WindowButton::kSize},
                                                       shell::WindowButton::kSpacing);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    shell::WindowButton* b = buttons_[i];
    if (!frames || isFullScreen()) {
      b->hide();
      continue;
    }
    const Rect& f = (*frames)[i];
    b->setGeometry(static_cast<int>(f.origin.x), static_cast<int>(f.origin.y), static_cast<int>(f.size.width),
                   static_cast<int>(f.size.height));
    b->setEnabled(mode_ == Mode::editor || b->kind() == shell::WindowButton::Kind::close);
    b->show();
    b->raise();
  }
}

// --- Qt's notices

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (windowHandle() && windowHandle()->isExposed()) keepFrameAskedWhileHidden();
  scheduleEditorFrame();
}

void MainWindow::keepFrameAskedWhileHidden() {
  // Judged when the window is first exposed and, while it stands at the frame asked, again at each word
  // of the window manager on its frame within the grace: then the manager has put it where it keeps it,
  // and any move after that is the user's or the manager's own.
  if (!placingHidden_ || !isVisible()) return;
  if (placed_.isEmpty() || platform_->mainLoop().now() - placedHiddenAt_ > kPlacingGrace) {
    placingHidden_ = false;
    return;
  }
  // Where the server has the window, not where Qt believes it is: kwin takes a window it let go of
  // again at the frame it had, and Qt may keep the frame it asked for in the meantime.
  xcb_connection_t* c = toolkitConnection();
  const QRect wanted = WindowSpace(platform_->panelWindows()).rootPixelsOfWidgets(placed_);
  const std::optional<QRect> shown = shownOnServer(c, nativeId());
  if (shown ? *shown == wanted : geometry() == placed_) return;
  placingHidden_ = false;
  // Asked once more, now that the window manager holds the window again; what it does with that is its
  // own, as with any frame asked for while shown. Qt sends nothing for a frame it believes it has.
  platform_->mainLoop().post([this, alive = alive_, c, wanted] {
    if (!*alive || !isVisible()) return;
    if (!c) {
      if (geometry() != placed_) setGeometry(placed_);
      return;
    }
    const auto card = [](int v) { return static_cast<std::uint32_t>(v); };
    const std::uint32_t values[] = {card(wanted.x()), card(wanted.y()), card(wanted.width()), card(wanted.height())};
    xcb_configure_window(c, nativeId(),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
  });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (windowHandle() && windowHandle()->isExposed()) keepFrameAskedWhileHidden();
  // The size of the native window a change of kind replaced may reach Qt after the panel's own was asked
  // for: the panel is asked for its size once more, or its content would be laid out for the old one.
  if (mode_ == Mode::panel && !placed_.isEmpty() && size() != placed_.size() && !reasserted_) {
    reasserted_ = true;
    platform_->mainLoop().post([this, alive = alive_] {
      if (*alive && mode_ == Mode::panel && size() != placed_.size()) setGeometry(placed_);
    });
  }
  if (mode_ == Mode::panel) applyCorners();
  placeWindowButtons();
  scheduleEditorFrame();
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor body = shell::AppAppearance::palette().color(QPalette::Window);
  if (mode_ == Mode::panel && translucent()) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    return;
  }
  painter.fillRect(rect(), body);
}

}  // namespace mosaro::host
