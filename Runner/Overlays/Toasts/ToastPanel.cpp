/*
 * Builds one toast panel from a computed card layout, finds its place and desktop, and runs its
 * count-down. The constructor sets the size; placing it later only moves it, reckoned in
 * bottom-left screen coordinates that moveTo() turns into top-left ones. The count-down switches
 * between count(), which sets a deadline and a timer, and hold(), which stores the time left, as
 * the pointer leaves and enters the card. retire() ends the presses and the count-down while the
 * panel may still be fading out.
 */
#include "Overlays/Toasts/ToastPanel.h"

#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>
#include <chrono>

#include "Engine/Desktops.h"
#include "Engine/PanelTexts.h"
#include "Overlays/Toasts/CardButtons.h"
#include "Overlays/Toasts/CardParts.h"
#include "Overlays/Toasts/TimerBar.h"
#include "platform/Platform.h"

namespace mosaro::host {
namespace {

// The longest wait the main loop's timers keep.
constexpr double kLongest = 24 * 3600.0;

QRect whole(const QRectF& r) { return r.toRect(); }

// The first screen whose frame holds the point, in the screens' bottom-left coordinates.
const platform::Screen* screenAt(const std::vector<platform::Screen>& screens, platform::Point p) {
  for (const auto& s : screens)
    if (s.frame.contains(p)) return &s;
  return nullptr;
}

// Lets a display's identity match a screen's in stayOnShownDesktop() when they differ only in
// letter case.
bool sameText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

ToastPanel::ToastPanel(std::shared_ptr<platform::Platform> platform, const ToastCard& card, bool timed,
                       std::function<void(const std::string&)> pressed, const TextMeasure& measure, double mostHeight)
    : FloatingPanel(std::move(platform), kPopUpLevel),
      pressed_(std::move(pressed)),
      layout_(layOutCard(card, timed, measure, mostHeight)) {
  // Its buttons and options act on the toast alone.
  setKeepsTrayPanel(true);
  // Screen readers name the toast's window by its title (its text when it has none); the window
  // manager's title stays empty.
  setAccessibleName(QString::fromStdString(card.title.empty() ? card.text : card.title));
  // Without a title the text is already the name, and a description would repeat it.
  if (!card.title.empty()) setAccessibleDescription(QString::fromStdString(card.text));
  // Rounded up so that no part of a row is lost: 83.2 gives 84.
  const int height = static_cast<int>(std::ceil(layout_.height));
  face_ = new CardFace(this);
  face_->setGeometry(0, 0, static_cast<int>(CardLayout::kWidth), height);
  face_->pointer = [this, alive = alive_](bool inside) {
    if (!*alive || retired_) return;
    // Both calls do nothing before startCountDown(): hold() finds no deadline and count() no
    // expired_.
    inside ? hold() : count();
  };
  if (layout_.badge) (new IconBadge(card.icon, face_))->setGeometry(whole(*layout_.badge));
  if (layout_.title) {
    // Text and width are copied into the builder, which then does not depend on `card`, a
    // reference to the caller's object.
    const auto width = layout_.title->width();
    (new WrappedText([text = card.title, width] { return titleDocument(text, width); }, face_))->setGeometry(whole(*layout_.title));
  }
  if (layout_.body) {
    const auto width = layout_.body->width();
    const bool underTitle = layout_.title.has_value();
    (new WrappedText([text = card.text, width, underTitle] { return bodyDocument(text, width, underTitle); }, face_))
        ->setGeometry(whole(*layout_.body));
  }
  if (layout_.close) {
    close_ = new CardButton(CardButtonKind::close, QString::fromStdString(PanelTexts::text("close")), face_);
    close_->setGeometry(whole(*layout_.close));
    // The empty id is also what PanelToasts reports when the time runs out.
    buttonIds_[close_] = "";
    QObject::connect(close_, &QAbstractButton::clicked, close_, [this] { tapped(close_); });
  }
  if (layout_.options) {
    options_ = new OptionList(card.options, layout_.options->width(),
                              [this, alive = alive_](const std::string& id) {
                                if (*alive && !retired_ && pressed_) pressed_(id);
                              },
                              face_, layout_.options->height());
    options_->move(whole(*layout_.options).topLeft());
  }
  if (layout_.picture) (new TilesPicture(card.picture, face_))->setGeometry(whole(*layout_.picture));
  // b.index points into card.buttons, so title and id stay paired whatever order the layout gives.
  for (const CardLayout::Button& b : layout_.buttons) {
    auto* button = new CardButton(b.kind, QString::fromStdString(card.buttons[b.index].title), face_);
    button->setGeometry(whole(b.frame));
    buttonIds_[button] = card.buttons[b.index].id;
    buttons_.push_back(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { tapped(button); });
  }
  if (layout_.tickBox && card.check) {
    auto* box = new TickBox(QString::fromStdString(card.check->title), face_);
    box->setGeometry(whole(*layout_.tickBox));
    check_ = std::make_pair(card.check->id, box);
  }
  if (layout_.timer) bar_ = new TimerBar(whole(*layout_.timer), face_);
  // The widgets inside are laid out in units, the panel's frame in pixels: at a ratio of 2, a
  // height of 84 becomes 168.
  const double ratio = pixelsPerUnit();
  setFrame(platform::Rect::make(frame().origin.x, frame().origin.y, CardLayout::kWidth * ratio, height * ratio));
}

// The pointer, option and timer callbacks test this flag, so a late one returns before it touches
// the panel.
ToastPanel::~ToastPanel() {
  *alive_ = false;
  timer_.cancel();
}

QRegion ToastPanel::paintedShape() const {
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 16, 16);
  return QRegion(card.toFillPolygon().toPolygon());
}

void ToastPanel::appearanceChanged() {
  if (bar_) bar_->colour();
  update();
}

// --- Places

void ToastPanel::moveTo(double x, double y, double screenHeight) {
  const platform::Rect bottomLeft = platform::Rect::make(x, y, frame().size.width, frame().size.height);
  setFrame(platform::toTopLeft(bottomLeft, screenHeight));
}

void ToastPanel::placeOver(const platform::Rect& anchor) {
  // Keeps the toast out of the stack: PanelToasts::layOut() skips anchored ones.
  anchored_ = true;
  const auto screens = platform().screens().screens();
  const double H = platform::mainScreenHeight(screens);
  const double w = frame().size.width, h = frame().size.height;
  // The card's top edge goes 52 below the anchor's top. With H = 1000, an anchor at 100 and h =
  // 80, y is 1000 - 152 - 80 = 768.
  double x = anchor.midX() - w / 2, y = H - (anchor.origin.y + 52) - h;
  const platform::Screen* screen = screenAt(screens, {x, y});
  if (!screen && !screens.empty()) screen = &screens.front();
  if (screen) {
    const platform::Rect& v = screen->visibleFrame;
    // The outer min wins when the card does not fit: the right margin is kept here, and the top
    // one in the next line.
    x = std::min(std::max(x, v.minX() + 8), v.maxX() - w - 8);
    y = std::min(std::max(y, v.minY() + 8), v.maxY() - h - 8);
  }
  moveTo(x, y, H);
}

// Places the toast at the free edge of its stack and returns the edge for the next one; no `edge`
// means it is the first. Without screens it returns 0 and moves nothing.
double ToastPanel::hang(std::optional<double> edge, const std::optional<platform::Rect>& trayIcon) {
  const auto screens = platform().screens().screens();
  const platform::Screen* screen = nullptr;
  // Tray icon, pointer, first screen: the same order as in PanelToasts::roomOnScreen(), whose
  // height limit is meant for the screen chosen here.
  if (trayIcon) screen = screenAt(screens, {trayIcon->midX(), trayIcon->midY()});
  if (!screen) screen = screenAt(screens, platform().input().mouseLocation());
  if (!screen && !screens.empty()) screen = &screens.front();
  if (!screen) return 0;
  const platform::Rect& v = screen->visibleFrame;
  const double w = frame().size.width, h = frame().size.height;
  double x = trayIcon ? trayIcon->midX() - w / 2 : v.maxX() - w - 8;
  x = std::max(x, v.minX() + 8);
  x = std::min(x, v.maxX() - w - 8);
  const double H = platform::mainScreenHeight(screens);
  // A tray in a panel at the bottom of the screen (fluxbox's toolbar, a taskbar): hanging down from it
  // would pile every toast on the same spot at the bottom, so the stack grows upwards instead.
  if (trayIcon && trayIcon->midY() < screen->frame.midY()) {
    // Here the edge is the card's bottom. An icon ending at 40 and a card 80 high give y = 46, and
    // the next card starts at 46 + 80 + 8 = 134.
    const double bottom = edge ? *edge : trayIcon->maxY() + 6;
    const double y = std::min(bottom, v.maxY() - h - 8);
    moveTo(x, y, H);
    return y + h + 8;
  }
  // Here the edge is the card's top. With no icon and a work area up to 1000, a card 80 high gets
  // y = 994 - 80 = 914 and returns 906 as the next top.
  const double top = edge ? *edge : (trayIcon ? trayIcon->minY() - 6 : v.maxY() - 6);
  const double y = std::max(top - h, v.minY() + 8);
  moveTo(x, y, H);
  return y - 8;
}

void ToastPanel::stayOnShownDesktop() {
  const auto screens = platform().screens().screens();
  const double H = platform::mainScreenHeight(screens);
  // frame() is top-left while the screens' frames are bottom-left, so it is turned before the
  // lookup.
  const platform::Rect mine = platform::toBottomLeft(frame(), H);
  const platform::Screen* screen = screenAt(screens, {mine.midX(), mine.midY()});
  if (!screen && !screens.empty()) screen = &screens.front();
  const std::string identity = screen && screen->uuid ? *screen->uuid : "";
  Desktops desktops(platform());
  std::vector<DesktopRecord> current;
  for (auto& d : desktops.list())
    if (d.current) current.push_back(std::move(d));
  if (!current.empty()) {
    // Several desktops can be current at once; the one on the toast's own display is preferred,
    // else the first is taken.
    const auto match = std::find_if(current.begin(), current.end(), [&](const auto& d) { return sameText(d.display, identity); });
    const DesktopRecord& chosen = match != current.end() ? *match : current.front();
    // desktop_ is set only once the pin succeeded, because PanelToasts stacks by it and looks for
    // strays with it. In the other cases the toast shows on all desktops.
    if (!chosen.key.empty() && desktops.pin({windowNumber()}, chosen.key)) {
      desktop_ = chosen.key;
      setPlacement(Placement::pinned);
      return;
    }
  }
  setPlacement(Placement::allDesktops);
}

// --- Count-down

void ToastPanel::startCountDown(double seconds, std::function<void()> expired) {
  // total_ stays the whole that the bar's share is measured against, while left_ shrinks with each
  // hold.
  total_ = left_ = std::min(seconds, kLongest);
  expired_ = std::move(expired);
  count();
}

void ToastPanel::count() {
  // Without expired_ there is no count-down, or it was cancelled; with a deadline it already runs,
  // and a second start would reset it.
  if (!expired_ || deadline_) return;
  // A toast held near its end still gets kLeast after the pointer leaves. The bar starts from the
  // true share: 2 s left of 8 gives a quarter.
  const double d = std::min(std::max(left_, kLeast), kLongest);
  platform::MainLoop& loop = platform().mainLoop();
  const auto span = std::chrono::ceil<Duration>(std::chrono::duration<double>(d));
  deadline_ = loop.now() + span;
  if (bar_) bar_->run(total_ > 0 ? left_ / total_ : 0, d);
  timer_ = loop.after(span, [this, alive = alive_] {
    if (*alive) expiry();
  });
}

void ToastPanel::expiry() {
  // Cleared first, since count() returns at once while a deadline is set. With the pointer still
  // on the card, the wait starts again with nothing left, so it lasts kLeast.
  deadline_.reset();
  left_ = 0;
  if (pointerInside()) {
    count();
  } else if (expired_) {
    // A copy is called because the callback may clear expired_ while it runs: PanelToasts hides
    // the toast, and retire() reaches cancelTimer().
    const auto expired = expired_;
    expired();
  }
}

void ToastPanel::hold() {
  if (!deadline_) return;
  timer_.cancel();
  // When the timer is late the deadline may already have passed; that counts as 0, not as a
  // negative time.
  left_ = std::max(0.0, std::chrono::duration<double>(*deadline_ - platform().mainLoop().now()).count());
  deadline_.reset();
  if (bar_) bar_->hold();
}

void ToastPanel::cancelTimer() {
  timer_.cancel();
  deadline_.reset();
  // Makes the cancel final: a later count(), as when the pointer leaves, finds nothing to run.
  expired_ = nullptr;
}

bool ToastPanel::pointerInside() {
  const double H = platform::mainScreenHeight(platform().screens().screens());
  return platform::toBottomLeft(frame(), H).contains(platform().input().mouseLocation());
}

// --- Presses

void ToastPanel::tapped(QAbstractButton* button) {
  if (retired_ || !pressed_) return;
  auto* card = dynamic_cast<CardButton*>(button);
  // A ticked box changes what the main button reports: the box's id in place of the button's.
  // Other kinds, the close button among them, keep their own.
  if (check_ && check_->second->isChecked() && card && card->kind() == CardButtonKind::main) {
    pressed_(check_->first);
    return;
  }
  const auto it = buttonIds_.find(button);
  pressed_(it == buttonIds_.end() ? std::string() : it->second);
}

void ToastPanel::retire() {
  // Set before the rest, so that a press or pointer change from here on is ignored.
  retired_ = true;
  cancelTimer();
  face_->setEnabled(false);
  setClickThrough(true);
}

}  // namespace mosaro::host
