#include "Shell/Tray.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "Engine/MosaroEngine.h"
#include "common/MenuLabels.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Overlays/PanelPalette.h"
#include "Overlays/WindowSpace.h"
#include "platform/Screens.h"
#include "Shell/AppAppearance.h"
#include "Shell/AppDelegate.h"
#include "Shell/NativeTexts.h"

namespace mosaro::shell {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48};
// Where a StatusNotifierItem host does not say where the icon is: a square round the click.
constexpr int kClickSquare = 24;

void emitEvent(const host::JsonValue& event) {
  if (const auto engine = host::MosaroEngine::shared()) engine->emit(event);
}

QKeySequence keyEquivalent(const host::TrayMenuItem& item) {
  const QString key = QString::fromStdString(item.key);
  if (key.isEmpty()) return {};
  int modifiers = 0;
  for (const std::string& mod : item.mods) {
    if (mod == "cmd") modifiers |= Qt::META;  // Super, as the global hot keys it names
    if (mod == "opt") modifiers |= Qt::ALT;
    if (mod == "ctrl") modifiers |= Qt::CTRL;
    if (mod == "shift") modifiers |= Qt::SHIFT;
  }
  const uint code = key.toUpper().toUcs4().value(0);
  return QKeySequence(static_cast<int>(code) | modifiers);
}

// A pop-up menu holds the keyboard while it is open, so the keys it shows beside its items reach it rather
// than the window or the global hot keys: it carries them out itself.
class TrayMenu final : public QMenu {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QKeySequence pressed(event->keyCombination());
    for (QAction* action : actions()) {
      if (action->isSeparator() || !action->isEnabled() || action->shortcut().isEmpty()) continue;
      if (action->shortcut().matches(pressed) != QKeySequence::ExactMatch) continue;
      // Closed first, as a click would: the action may open a window that should take the focus.
      close();
      action->trigger();
      return;
    }
    QMenu::keyPressEvent(event);
  }
};

// Qt makes the icon a StatusNotifierItem when this holds as the icon is made, else an XEmbed icon.
bool statusNotifierHost() {
  QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus());
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

// The mark drawn afresh at the size of whatever it is painted into, so that it is sharp in a tray slot
// of any size (trays give slots of 14, 22, 30 or 46 pixels), centred in the slot's largest square.
class MarkEngine final : public QIconEngine {
 public:
  MarkEngine(bool badge, QColor color, std::function<void(const QRect&, QWindow*)> painted)
      : badge_(badge), color_(std::move(color)), painted_(std::move(painted)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawImage(square, Tray::mark(side, badge_, ratio, color_));
    // Qt's XEmbed icon is a widget in the tray; a StatusNotifierItem host asks for pixmaps instead.
    if (painted_ && painter->device() && painter->device()->devType() == QInternal::Widget) {
      const auto* widget = static_cast<const QWidget*>(painter->device());
      painted_(QRect(widget->mapToGlobal(rect.topLeft()), rect.size()), widget->windowHandle());
    }
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    MarkEngine(badge_, color_, nullptr).paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int size : kIconSizes) sizes.append(QSize(size, size));
    return sizes;
  }
  QIconEngine* clone() const override { return new MarkEngine(*this); }
  QString key() const override { return QStringLiteral("MosaroMark"); }

 private:
  bool badge_;
  QColor color_;
  std::function<void(const QRect&, QWindow*)> painted_;
};

}  // namespace

// What it takes to find the screen's XEmbed tray manager on Qt's own connection; no connection off X.
struct TrayAtoms {
  xcb_connection_t* c = nullptr;
  xcb_atom_t selection = XCB_ATOM_NONE;
  xcb_atom_t colors = XCB_ATOM_NONE;
  xcb_atom_t manager = XCB_ATOM_NONE;
};

static TrayAtoms trayAtoms() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  TrayAtoms atoms;
  atoms.c = x11 ? x11->connection() : nullptr;
  if (!atoms.c) return atoms;
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  // All three asked before the first answer is awaited: one wait, not three, on a slow connection.
  const std::string names[] = {"_NET_SYSTEM_TRAY_S" + std::to_string(screen), "_NET_SYSTEM_TRAY_COLORS", "MANAGER"};
  xcb_atom_t* found[] = {&atoms.selection, &atoms.colors, &atoms.manager};
  xcb_intern_atom_cookie_t asked[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i)
    asked[i] = xcb_intern_atom(atoms.c, 0, static_cast<uint16_t>(names[i].size()), names[i].c_str());
  for (std::size_t i = 0; i < std::size(names); ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(atoms.c, asked[i], nullptr);
    *found[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
  return atoms;
}

static xcb_window_t trayOwner(const TrayAtoms& atoms) {
  if (!atoms.c || atoms.selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(atoms.c, xcb_get_selection_owner(atoms.c, atoms.selection), nullptr);
  const xcb_window_t window = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
  std::free(owner);
  return window;
}

static std::optional<QColor> foregroundOf(const TrayAtoms& atoms);

// A tray often starts with or after the program (both autostarted), and a theme change gives it other
// colours: the icon is drawn again when a tray manager announces itself or its colours change.
class Tray::ManagerWatch final : public QAbstractNativeEventFilter {
 public:
  explicit ManagerWatch(Tray* tray) : tray_(tray), atoms_(trayAtoms()) {}

  // The ink the tray publishes, with the atoms asked once as the watch began: the icon is drawn again at
  // each docking, move and change of colour.
  std::optional<QColor> foreground() const { return foregroundOf(atoms_); }

  // Qt sets its own mask on the manager when it docks the icon, replacing what was there: this comes after,
  // and draws again for colours that changed before it.
  void followLater(std::optional<xcb_window_t> owner = std::nullopt) {
    if (!atoms_.c) return;
    QMetaObject::invokeMethod(
        tray_,
        [this, owner] {
          follow(owner ? *owner : trayOwner(atoms_));
          tray_->draw();
        },
        Qt::QueuedConnection);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !atoms_.c) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (m->type == atoms_.manager && m->format == 32 && m->data.data32[1] == atoms_.selection) {
        followLater(m->data.data32[2]);
      }
    } else if (kind == XCB_PROPERTY_NOTIFY) {
      const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (owner_ != XCB_WINDOW_NONE && p->window == owner_ && p->atom == atoms_.colors) redraw();
    }
    return false;
  }

 private:
  void follow(xcb_window_t owner) {
    owner_ = owner;
    if (owner == XCB_WINDOW_NONE || !atoms_.c) return;
    // The mask is this connection's, shared with Qt, which watches the same window for its end: added to.
    xcb_get_window_attributes_reply_t* now =
        xcb_get_window_attributes_reply(atoms_.c, xcb_get_window_attributes(atoms_.c, owner), nullptr);
    if (!now) return;
    const uint32_t mask = now->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(now);
    xcb_change_window_attributes(atoms_.c, owner, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(atoms_.c);
  }
  // Not from inside the event filter: the icon's update talks to the tray itself.
  void redraw() {
    QMetaObject::invokeMethod(tray_, [tray = tray_] { tray->draw(); }, Qt::QueuedConnection);
  }

  Tray* tray_;
  TrayAtoms atoms_;
  xcb_window_t owner_ = XCB_WINDOW_NONE;
};

static std::optional<QColor> foregroundOf(const TrayAtoms& atoms) {
  const xcb_window_t manager = trayOwner(atoms);
  if (manager == XCB_WINDOW_NONE || atoms.colors == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      atoms.c, xcb_get_property(atoms.c, 0, manager, atoms.colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
  std::optional<QColor> foreground;
  // Twelve 16-bit channels: foreground, error, warning and success colours; the first is the icons' ink.
  if (reply && reply->format == 32 && reply->value_len >= 3) {
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    foreground = QColor::fromRgba64(static_cast<quint16>(values[0]), static_cast<quint16>(values[1]),
                                    static_cast<quint16>(values[2]));
  }
  std::free(reply);
  return foreground;
}

std::optional<QColor> Tray::trayForeground() { return foregroundOf(trayAtoms()); }

Tray::Tray() = default;

Tray::~Tray() {
  if (watch_ && qApp) qApp->removeNativeEventFilter(watch_.get());
  if (menu_) delete menu_.data();
  if (icon_) icon_->setContextMenu(nullptr);
  delete exported_.data();
}

void Tray::install() {
  if (icon_) return;
  const bool notifierItem = statusNotifierHost();
  icon_ = std::make_unique<QSystemTrayIcon>();
  icon_->setToolTip(QStringLiteral("Mosaro"));
  if (qApp) {
    watch_ = std::make_unique<ManagerWatch>(this);
    qApp->installNativeEventFilter(watch_.get());
  }
  draw();
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this,
                   [this](QSystemTrayIcon::ActivationReason reason) { clicked(reason); });
  // Qt docks the icon when a tray appears later.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) host::debugLog("tray: no system tray");
  icon_->show();
  if (watch_) watch_->followLater();
  // Some StatusNotifierItem hosts (xfce4-panel) open the item's published menu on a right click and never
  // ask the item to show one: without a published menu the click opened the host's own menu.
  if (notifierItem) {
    exported_ = new TrayMenu();
    fill(exported_, specs_);
    icon_->setContextMenu(exported_);
    // The host tells no click, only that the menu opens: the pointer is on the icon then, and the panel an
    // entry opens goes there.
    QObject::connect(exported_, &QMenu::aboutToShow, this, [this] { lastClick_ = QCursor::pos(); });
  }
}

void Tray::draw() {
  if (!icon_) return;
  ++drawings_;
  // The ink a tray asks of its icons comes first; else the tiles stand out from the tray's colour seen
  // behind them. Where neither is known (before the icon is docked, or a tray that draws it itself) it is
  // the text colour of the panels.
  const std::optional<QColor> published = watch_ ? watch_->foreground() : trayForeground();
  const QColor color =
      published.value_or(background_ ? markColorOn(*background_) : host::PanelPalette::text().current());
  QPointer<Tray> self(this);
  icon_->setIcon(QIcon(new MarkEngine(badge_, color, [self](const QRect& area, QWindow* slot) {
    if (self) self->painted(area, slot);
  })));
}

QColor Tray::markColorOn(const QColor& background) {
  const double luminance = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
  return host::PanelPalette::text().resolve(luminance < 0.5 ? host::Appearance::dark : host::Appearance::light);
}

void Tray::painted(const QRect& area, QWindow* slot) {
  // The slot is shown again without a paint when a tray docks it: its showing is watched too.
  if (slot && slot != slot_) {
    slot_ = slot;
    slot->installEventFilter(this);
  }
  // Each paint or showing follows a docking, a move or a tray drawn again, perhaps in another colour: the
  // tray is looked at once after those of one turn of the loop, outside of them.
  const bool pending = lookAt_.has_value();
  lookAt_ = area;
  if (pending) return;
  QPointer<Tray> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->lookAt_) return;
    // Where the tray put the icon by now, as the server tells: a slot just docked may have been
    // painted before it reached its place.
    const QRect docked = self->icon_ ? self->icon_->geometry() : QRect();
    const QRect at = docked.isEmpty() ? *self->lookAt_ : docked;
    self->lookAt_.reset();
    self->lookAtBackground(at);
    self->fitSlot();
    // Toasts shown before the tray docked the icon hang where the icon stood undocked, at the corner
    // of the screen.
    if (docked != self->placed_) {
      self->placed_ = docked;
      const auto engine = host::MosaroEngine::shared();
      if (engine && engine->toasts) engine->toasts->trayIconMoved();
    }
  });
}

void Tray::fitSlot() {
  // Qt asks every tray for a 22-pixel square; a tray thicker or thinner than that stretches the slot
  // along itself and leaves the other side at 22, so the icon is small in a tall bar. The slot is asked
  // once more, as a square of the tray's thickness; a tray that keeps giving the same slot is left so.
  if (!slot_) return;
  QWidget* widget = QWidget::find(slot_->winId());
  if (!widget) return;
  const QSize got = slot_->size(), asked = widget->minimumSize();
  if (got.isEmpty() || got.width() == got.height() || got == asked || got == fittedFrom_) return;
  if (got.width() != asked.width() && got.height() != asked.height()) return;
  const int thickness = got.width() == asked.width() ? got.height() : got.width();
  fittedFrom_ = got;
  widget->setMinimumSize(thickness, thickness);
  widget->resize(thickness, thickness);
}

bool Tray::eventFilter(QObject* watched, QEvent* event) {
  if (watched == slot_ && (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
    if (slot_->isExposed()) painted(slot_->geometry(), slot_);
  }
  return QObject::eventFilter(watched, event);
}

QColor Tray::trayColorIn(const QImage& seen) {
  // The slot's corners outside the tiles (the badge takes the top right one) show the tray; a pixel in,
  // as at a fractional scale the slot's edge may round onto the tray's border or off the screen. The
  // middle one of the three in lightness stands for them.
  const int right = std::max(0, seen.width() - 2), bottom = std::max(0, seen.height() - 2);
  const int left = std::min(1, right), top = std::min(1, bottom);
  std::vector<QColor> corners = {seen.pixelColor(left, top), seen.pixelColor(left, bottom), seen.pixelColor(right, bottom)};
  std::sort(corners.begin(), corners.end(), [](const QColor& a, const QColor& b) { return a.lightnessF() < b.lightnessF(); });
  return corners[1];
}

void Tray::lookAtBackground(const QRect& area) {
  QScreen* screen = QGuiApplication::screenAt(area.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen || area.isEmpty()) return;
  const QImage seen = screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(),
                                         area.width(), area.height())
                          .toImage();
  if (seen.isNull()) return;
  const QColor background = trayColorIn(seen);
  const bool changed = !background_ || markColorOn(*background_) != markColorOn(background);
  background_ = background;
  if (changed) draw();
}

void Tray::setBadge(bool on) {
  if (on == badge_) return;
  badge_ = on;
  draw();
}

void Tray::setMenu(std::vector<host::TrayMenuItem> items) {
  specs_ = std::move(items);
  if (exported_) fill(exported_, specs_);
  if (menu_ && menu_->isVisible()) follow(menu_);
}

void Tray::follow(QMenu* menu) {
  // The menu open now shows what is true now: a preset deleted or renamed behind it, another language,
  // presets turned off. Chosen as it stood, a gone preset's item did nothing without a word.
  const QAction* active = menu->activeAction();
  const QVariant activeId = active ? active->data() : QVariant();
  const QRect shown = menu->geometry();
  fill(menu, specs_);
  // Opened again where it stands: a menu scrolled down measured its rows from the scrolled place and
  // came out too short, its first rows out of reach. Opening resets the scroll.
  menu->popup(shown.topLeft());
  const QScreen* screen = QGuiApplication::screenAt(shown.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect();
  const QRect placed = refitted(shown, menu->size(), icon_ ? icon_->geometry() : QRect(), area);
  if (placed != menu->geometry()) menu->setGeometry(placed);
  if (activeId.isValid()) {
    for (QAction* action : menu->actions()) {
      if (action->data() == activeId && action->isEnabled()) menu->setActiveAction(action);
    }
  }
}

QRect Tray::refitted(const QRect& shown, const QSize& size, const QRect& icon, const QRect& area) {
  QRect placed(shown.topLeft(), size);
  // A menu above the icon keeps its foot by the icon, one under it or by the pointer keeps its head.
  if (!icon.isEmpty() && shown.bottom() < icon.top()) placed.moveBottom(shown.bottom());
  if (area.isEmpty()) return placed;
  // Taller than its screen, the menu scrolls.
  if (placed.height() > area.height()) placed.setHeight(area.height());
  if (placed.right() > area.right()) placed.moveRight(area.right());
  if (placed.left() < area.left()) placed.moveLeft(area.left());
  if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
  if (placed.top() < area.top()) placed.moveTop(area.top());
  return placed;
}

QImage Tray::mark(int size, bool badge, qreal ratio, const QColor& color) {
  QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 24.0, size / 24.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(3, 3, 8, 18), 2, 2);
  painter.drawRoundedRect(QRectF(13, 3, 8, 7), 2, 2);
  painter.drawRoundedRect(QRectF(13, 12, 8, 9), 2, 2);
  if (badge) {
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QPointF(20.5, 3.5), 5, 5);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawEllipse(QPointF(20.5, 3.5), 3.5, 3.5);
  }
  return image;
}

namespace {

}  // namespace

QMenu* Tray::build(const std::vector<host::TrayMenuItem>& items) {
  auto* menu = new TrayMenu();
  fill(menu, items);
  return menu;
}

void Tray::fill(QMenu* menu, const std::vector<host::TrayMenuItem>& items) {
  menu->clear();
  AppAppearance::apply(menu);
  menu->setToolTipsVisible(true);
  for (const host::TrayMenuItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    // A title is shown as given: an ampersand is no mnemonic, and a very long preset name is cut, the whole
    // name in its tip, rather than widening the menu across the screen.
    const QString title = menuLine(QString::fromStdString(item.title));
    QString shown = elidedMenuLabel(QFontMetricsF(menu->font()), title, kLongestTitle);
    const bool cut = shown != title;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = menu->addAction(shown);
    if (cut) action->setToolTip(wholeNameTip(title, QFontMetricsF(menu->font()), kLongestTitle));
    action->setShortcut(keyEquivalent(item));
    action->setEnabled(item.enabled);
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (item.id) {
      action->setData(QString::fromStdString(*item.id));
      QObject::connect(action, &QAction::triggered, action, [id = *item.id] { emitEvent(host::events::menu(id)); });
    }
  }
  if (!items.empty()) menu->addSeparator();
  QAction* quit = menu->addAction(QString::fromStdString(NativeTexts::text("quit")));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(quit, &QAction::triggered, quit, [] { requestQuit(); });
}

void Tray::clicked(QSystemTrayIcon::ActivationReason reason) {
  lastClick_ = QCursor::pos();
  // An XEmbed icon gets the click itself, with the modifiers held then; a StatusNotifierItem is told of it
  // over the bus, and the keyboard is asked.
  const bool embedded = icon_ && !icon_->geometry().isEmpty();
  const Qt::KeyboardModifiers held =
      embedded ? QGuiApplication::keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
  if (reason == QSystemTrayIcon::Context || (reason == QSystemTrayIcon::Trigger && (held & Qt::ControlModifier))) {
    showMenu();
  } else if (reason == QSystemTrayIcon::Trigger) {
    emitEvent(host::events::tray());
  }
}

void Tray::showMenu() {
  if (menu_) menu_->close();
  QMenu* menu = build(specs_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu_ = menu;
  menu->popup(menuCorner(icon_ ? icon_->geometry() : QRect(), menu->sizeHint(), QCursor::pos()));
}

QPoint Tray::menuCorner(const QRect& icon, const QSize& menu, const QPoint& pointer) {
  // A tray that does not say where the icon is: at the pointer, as its own menus open.
  if (icon.isEmpty()) return pointer;
  const QScreen* screen = QGuiApplication::screenAt(icon.center());
  const QRect area = screen ? screen->geometry() : QRect();
  // Below an icon in the upper half of its screen, else above it, from its left edge; Qt keeps the
  // menu on the screen sideways.
  if (!screen || icon.center().y() < area.center().y()) return QPoint(icon.left(), icon.bottom() + 1);
  return QPoint(icon.left(), icon.top() - menu.height());
}

std::optional<platform::Rect> Tray::buttonScreenRect() const {
  if (!icon_ || !icon_->isVisible()) return std::nullopt;
  QRect area = icon_->geometry();
  if (area.isEmpty()) {
    if (!lastClick_ || !QSystemTrayIcon::isSystemTrayAvailable()) return std::nullopt;
    area = QRect(*lastClick_ - QPoint(kClickSquare / 2, kClickSquare / 2), QSize(kClickSquare, kClickSquare));
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  // From Qt's coordinates to the root window's pixels, to the top-left space of the primary screen, then to
  // the screens'. Qt keeps a screen's corner where the root window has it.
  const host::WindowSpace root(nullptr);
  const QRect main = primary->geometry();
  const platform::Point corner = root.fromWidgets(QPointF(main.topLeft()));
  const platform::Point low = root.fromWidgets(QPointF(area.topLeft()));
  const platform::Point high = root.fromWidgets(QPointF(area.topLeft()) + QPointF(area.width(), area.height()));
  const auto topLeft = platform::Rect::make(low.x - corner.x, low.y - corner.y, high.x - low.x, high.y - low.y);
  return platform::toBottomLeft(topLeft, main.height() * primary->devicePixelRatio());
}

}  // namespace mosaro::shell
