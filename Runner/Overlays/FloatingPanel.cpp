#include "Overlays/FloatingPanel.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Overlays/Appearance.h"
#include "Overlays/WindowSpace.h"
#include "platform/Platform.h"
#include "platform/layers/Transaction.h"

namespace mosaro::host {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// At or below this alpha a panel without a compositor shows nothing; above it, everything.
constexpr double kVisibleAlpha = 0.05;

std::vector<FloatingPanel*>& allPanels() {
  static std::vector<FloatingPanel*> panels;
  return panels;
}

std::uint64_t nextRaise() {
  static std::uint64_t counter = 0;
  return ++counter;
}

double finite(double v) { return std::isfinite(v) ? v : 0; }

// A region wholly outside any window: a bounding shape of it shows nothing.
QRegion nothingShown() { return QRegion(-1, -1, 1, 1); }

// The widget toolkit's own connection to the X server; none on other platforms.
xcb_connection_t* toolkitConnection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

FloatingPanel::FloatingPanel(std::shared_ptr<platform::Platform> platform, int level)
    // A plain window rather than a tool window: window managers keep a tool window (transient for the
    // program) on the desktops of its siblings, so one panel on every desktop would take all with it.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      platform_(std::move(platform)),
      level_(level) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground, compositing());
  allPanels().push_back(this);
  if (platform::PanelWindows* panels = platform_->panelWindows()) {
    compositingWatch_ = panels->onCompositingChanged([this, alive = alive_] {
      if (*alive) compositingChanged();
    });
  }
  appearanceWatch_ = HostAppearance::onChange([this, alive = alive_] {
    if (*alive) appearanceChanged();
  });
}

FloatingPanel::~FloatingPanel() {
  *alive_ = false;
  fadeTicks_.cancel();
  std::erase(allPanels(), this);
}

bool FloatingPanel::compositing() const {
  platform::PanelWindows* panels = platform_->panelWindows();
  return !panels || panels->compositing();
}

// --- Geometry

platform::Rect FloatingPanel::clamped(const platform::Rect& rect) {
  const auto coordinate = [](double v) { return std::clamp(finite(v), -kMaxCoordinate, kMaxCoordinate); };
  const auto size = [](double v) { return std::clamp(finite(v), 0.0, kMaxCoordinate); };
  return platform::Rect::make(coordinate(rect.origin.x), coordinate(rect.origin.y), size(rect.size.width),
                              size(rect.size.height));
}

QRect FloatingPanel::asked() const { return WindowSpace(platform_->panelWindows()).toWidgetPixels(frame_); }

void FloatingPanel::setFrame(const platform::Rect& topLeft) {
  frame_ = clamped(topLeft);
  const QRect target = asked();
  // A frame sent again as it stands asks nothing of the window system. The toolkit's geometry alone
  // does not tell: it may still echo a place asked for before the last one.
  if (target == geometry() && target == askedOf_ && testAttribute(Qt::WA_Resized)) {
    placeOnPixels(false);
    return;
  }
  // After a quick move and a move back the window was seen left at the first place, its news coming
  // after this request: found elsewhere, it is asked once more.
  if (isVisible()) unconfirmed_ = true;
  place(target);
}

void FloatingPanel::place(const QRect& target) {
  // Where the toolkit believes the window there already, it sends nothing: the window may yet stand
  // elsewhere, at a place asked for later whose news has not come back.
  const bool believed = geometry() == target && testAttribute(Qt::WA_WState_Created);
  askedOf_ = target;
  setGeometry(target);
  placeOnPixels(true, believed);
}

// Qt keeps a window on whole units of its own: scaled, that may lie a pixel beside the pixels asked for
// (at 1.5, or at 2 for an odd pixel), a handle beside its seam. And from a scale of 1.5 Qt tells the
// window manager to size the window in steps of 2 pixels, which rounds an odd size down. The window then
// gets size hints without steps and goes onto its pixels by requests of our own on the toolkit's
// connection, which the server takes after the toolkit's.
void FloatingPanel::placeOnPixels(bool again, bool always) {
  if (!testAttribute(Qt::WA_WState_Created)) return;
  const WindowSpace space(platform_->panelWindows());
  const QRect pixels = space.toRootPixels(frame_);
  const bool steps = std::lround(space.scaleAt(platform::Point{frame_.midX(), frame_.midY()})) > 1;
  if (!always && !steps && space.rootPixelsOfWidgets(asked()) == pixels) {
    pixels_.reset();
    return;
  }
  if (!again && pixels_ == pixels) return;
  xcb_connection_t* c = toolkitConnection();
  if (!c || pixels.width() <= 0 || pixels.height() <= 0) return;
  pixels_ = pixels;
  const auto wid = static_cast<xcb_window_t>(winId());
  const auto card = [](int v) { return static_cast<std::uint32_t>(v); };
  // WM_SIZE_HINTS: flags (user position and size, window gravity), position and size, then no limits,
  // steps or base size, and static gravity last.
  std::uint32_t hints[18] = {1 | 2 | 512, card(pixels.x()), card(pixels.y()), card(pixels.width()), card(pixels.height())};
  hints[17] = XCB_GRAVITY_STATIC;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, wid, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  const std::uint32_t values[] = {card(pixels.x()), card(pixels.y()), card(pixels.width()), card(pixels.height())};
  xcb_configure_window(c, wid,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
}

void FloatingPanel::resizeOnceShown() {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !testAttribute(Qt::WA_WState_Created)) return;
  const QRect pixels = WindowSpace(platform_->panelWindows()).toRootPixels(frame_);
  if (pixels.width() < 2 || pixels.height() <= 0) return;
  // The window manager takes these after the map, which it answers by mapping its frame first.
  const auto wid = static_cast<xcb_window_t>(winId());
  const std::uint32_t narrower[] = {static_cast<std::uint32_t>(pixels.width() - 1)};
  const std::uint32_t whole[] = {static_cast<std::uint32_t>(pixels.width())};
  xcb_configure_window(c, wid, XCB_CONFIG_WINDOW_WIDTH, narrower);
  xcb_configure_window(c, wid, XCB_CONFIG_WINDOW_WIDTH, whole);
  xcb_flush(c);
}

double FloatingPanel::pixelsPerUnit() const { return WindowSpace(platform_->panelWindows()).scaleAt(frame_.origin); }

void FloatingPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!unconfirmed_ || !isVisible()) return;
  const QRect target = asked();
  if (pos() == target.topLeft()) return;
  // fluxbox places a window anew as it takes it when its top lies within a title bar's height of the
  // screen's top (a handle on a seam there, a cover over the whole screen), whatever position it
  // asked for; a window it has taken goes where it is asked. Asked once, so that no refusal loops.
  unconfirmed_ = false;
  place(target);
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  shapeChanged();
}

// --- Order

void FloatingPanel::setLevel(int level) {
  if (level == level_) return;
  level_ = level;
  restack();
}

void FloatingPanel::orderFront() {
  raisedAt_ = nextRaise();
  if (!isVisible()) {
    unconfirmed_ = true;
    applyAlpha();
    keepFloating();
    show();
    // Showing a window sends the toolkit's size hints again.
    placeOnPixels(true);
    applyHints();
    if (resizedAfterShow_ && compositing()) resizeOnceShown();
  }
  // The panel is now the newest of its level: only the panels of higher levels go above it again, the
  // others keep their order below.
  raise();
  for (FloatingPanel* p : stackingOrder())
    if (p->level_ > level_) p->raise();
}

void FloatingPanel::orderOut() { hide(); }

std::vector<FloatingPanel*> FloatingPanel::stackingOrder() {
  std::vector<FloatingPanel*> shown;
  for (FloatingPanel* p : allPanels())
    if (p->isVisible()) shown.push_back(p);
  std::sort(shown.begin(), shown.end(), [](const FloatingPanel* a, const FloatingPanel* b) {
    return a->level_ != b->level_ ? a->level_ < b->level_ : a->raisedAt_ < b->raisedAt_;
  });
  return shown;
}

FloatingPanel* FloatingPanel::keepingTrayPanelAt(platform::Point topLeft) {
  const std::vector<FloatingPanel*> shown = stackingOrder();
  for (auto p = shown.rbegin(); p != shown.rend(); ++p) {
    if ((*p)->clickThrough_ || !(*p)->frame_.contains(topLeft)) continue;
    return (*p)->keepsTrayPanel_ ? *p : nullptr;  // the topmost panel there takes the press
  }
  return nullptr;
}

void FloatingPanel::restack() {
  // Raising each in ascending order leaves them in that order above every other window.
  for (FloatingPanel* p : stackingOrder()) p->raise();
}

// --- Alpha

double FloatingPanel::shownAlpha() const {
  if (!fade_) return alpha_;
  const double elapsed = layers::mediaTime() - fade_->begin;
  if (fade_->duration <= 0 || elapsed >= fade_->duration) return fade_->to;
  if (elapsed <= 0) return fade_->from;
  return fade_->from + (fade_->to - fade_->from) * (elapsed / fade_->duration);
}

void FloatingPanel::stopFade() {
  fade_.reset();
  fadeTicks_.cancel();
  ++fadeGeneration_;
}

void FloatingPanel::setAlpha(double alpha) {
  stopFade();
  alpha_ = std::clamp(finite(alpha), 0.0, 1.0);
  applyAlpha();
}

void FloatingPanel::fadeTo(double alpha, double seconds, std::function<void()> completion) {
  const double from = shownAlpha();
  stopFade();
  alpha_ = std::clamp(finite(alpha), 0.0, 1.0);
  platform::MainLoop& loop = platform_->mainLoop();
  if (!(seconds > 0)) {
    applyAlpha();
    if (completion) loop.post(std::move(completion));
    return;
  }
  fade_ = Fade{from, alpha_, layers::mediaTime(), seconds};
  applyAlpha();
  fadeTicks_ = loop.every(kFrameInterval, [this, alive = alive_] {
    if (!*alive) return;
    applyAlpha();
    if (fade_ && layers::mediaTime() - fade_->begin >= fade_->duration) {
      fade_.reset();
      fadeTicks_.cancel();
    }
  });
  const auto delay = std::chrono::ceil<Duration>(std::chrono::duration<double>(seconds));
  loop.after(delay, [this, alive = alive_, generation = fadeGeneration_, completion = std::move(completion)] {
    // The fade ends here, whatever rounding the clock's seconds show.
    if (*alive && fadeGeneration_ == generation) {
      fade_.reset();
      fadeTicks_.cancel();
      applyAlpha();
    }
    if (completion) completion();
  });
}

void FloatingPanel::fadeOut(double seconds, std::function<void()> completion) {
  // fadeTo starts a new generation; a later fade or alpha starts another and keeps the panel in.
  const std::uint64_t mine = fadeGeneration_ + 1;
  fadeTo(0, seconds, [this, alive = alive_, mine, completion = std::move(completion)] {
    if (*alive && fadeGeneration_ == mine) orderOut();
    if (completion) completion();
  });
}

bool FloatingPanel::blended() const { return compositing() && testAttribute(Qt::WA_TranslucentBackground); }

void FloatingPanel::applyAlpha() {
  const double shown = shownAlpha();
  if (blended()) {
    clearMask();
    setWindowOpacity(shown);
  } else {
    setWindowOpacity(1);
    const QRegion shape = shown > kVisibleAlpha ? paintedShape() : QRegion();
    setMask(shape.isEmpty() ? nothingShown() : shape);
  }
}

QRegion FloatingPanel::paintedShape() const { return QRegion(rect()); }

void FloatingPanel::shapeChanged() {
  if (!blended()) applyAlpha();
}

// --- Behaviour

void FloatingPanel::reachServer() {
  // Not QGuiApplication::sync(): it also runs the pending events, and with them any timer, task or input
  // handler, in the middle of whatever walk of panels called this.
  xcb_connection_t* c = toolkitConnection();
  if (!c) return;
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::uint32_t FloatingPanel::windowNumber() { return static_cast<std::uint32_t>(winId()); }

void FloatingPanel::setPlacement(Placement placement) {
  if (placement == placement_) return;
  // Pinning a panel shown on the desktop shown now asks the window manager nothing new: the hints tell
  // only whether it is on every desktop. Setting them again cost a slow link two waits per handle shown.
  const bool hintsChange = (placement == Placement::allDesktops) != (placement_ == Placement::allDesktops);
  placement_ = placement;
  if (isVisible() && hintsChange) applyHints();
}

void FloatingPanel::setClickThrough(bool on) {
  if (on == clickThrough_) return;
  clickThrough_ = on;
  if (!testAttribute(Qt::WA_WState_Created)) {
    // Before the window exists the toolkit shapes its input itself.
    setWindowFlag(Qt::WindowTransparentForInput, on);
    return;
  }
  // Changing the flags of a window makes it again: its input shape changes instead.
  setAttribute(Qt::WA_TransparentForMouseEvents, on);
  applyInputShape();
}

void FloatingPanel::applyInputShape() {
  if (platform::PanelWindows* panels = platform_->panelWindows())
    panels->setInputShape(windowNumber(), clickThrough_ ? std::optional<std::vector<platform::Rect>>(
                                                              std::vector<platform::Rect>{})
                                                        : std::nullopt);
}

void FloatingPanel::applyHints() {
  platform::PanelWindows* panels = platform_->panelWindows();
  if (!panels) return;
  // The window manager learns of the window when the toolkit's own requests reach the server.
  reachServer();
  const std::uint32_t wid = windowNumber();
  platform::PanelHints hints;
  hints.allDesktops = placement_ == Placement::allDesktops;
  panels->setHints(wid, hints);
  applyInputShape();
}

void FloatingPanel::keepFloating() {
  platform::PanelWindows* panels = platform_->panelWindows();
  if (!panels) return;
  // A tiling window manager would otherwise give the panel a tile of its own, squeezing the user's windows.
  const std::uint32_t wid = windowNumber();
  reachServer();
  panels->setRole(wid, platform::PanelWindows::WindowRole::panel);
}

void FloatingPanel::compositingChanged() {
  compositorChanged();
  if (compositing() != testAttribute(Qt::WA_TranslucentBackground) && holdsPress() && isVisible()) {
    // A new window would take the pointer's grab with the old one, ending a drag under way: the window
    // stays until the press ends, cut to its painted shape meanwhile.
    remakeOwed_ = true;
    applyAlpha();
    return;
  }
  remake();
}

void FloatingPanel::pressEnded() {
  if (!remakeOwed_) return;
  // Not inside the toolkit's delivery of the release to the very window that goes.
  platform_->mainLoop().post([this, alive = alive_] {
    if (*alive && remakeOwed_ && !holdsPress()) remake();
  });
}

void FloatingPanel::remake() {
  remakeOwed_ = false;
  const bool want = compositing();
  if (want == testAttribute(Qt::WA_TranslucentBackground)) {
    applyAlpha();
    return;
  }
  // An alpha channel comes only with a new window.
  const bool shown = isVisible();
  if (shown) hide();
  if (testAttribute(Qt::WA_WState_Created)) destroy();
  setAttribute(Qt::WA_TranslucentBackground, want);
  if (!want) setAttribute(Qt::WA_NoSystemBackground, false);
  applyAlpha();
  if (shown) {
    // To the window manager this is a new window, which it may place on its own as it takes it.
    unconfirmed_ = true;
    keepFloating();
    show();
    placeOnPixels(true);
    applyHints();
    if (resizedAfterShow_ && want) resizeOnceShown();
    restack();
  }
}

}  // namespace mosaro::host
