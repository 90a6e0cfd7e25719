/*
 * Decides between a light and a dark look and hands it to registered widgets and to the overlays.
 * The user's choice and the desktop's preference both live in one State; a change to either runs
 * update(), which works out the result and repaints the widgets still alive. PortalWatch supplies
 * the preference asynchronously, through one initial read and a change signal, so the look may
 * switch shortly after set() returns.
 */
#include "Shell/AppAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "Overlays/Appearance.h"

namespace mosaro::shell::AppAppearance {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's answer, nested in variants as Read gives it: 1 prefers dark, 2 light, 0 no preference.
std::optional<bool> schemeDark(QVariant value) {
  // Read may wrap the number in more than one variant, while the change signal delivers its own
  // single wrapper; peeling until none is left serves both.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok || scheme == 0 || scheme > 2) return std::nullopt;
  return scheme == 1;
}

class PortalWatch final : public QObject {
  Q_OBJECT

 public:
  void start() {
    // Without an address libdbus would try to launch a bus: never for a colour.
    if (started_ || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    // Set before the connection is checked, so a failed connection is not tried again by later
    // calls.
    started_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    qRegisterMetaType<QDBusVariant>();  // else the slot below is never matched
    // Subscribed before the read below, so a change made between the two is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* done) {
      const QDBusMessage reply = done->reply();
      // An error or a timeout after 2000 ms leaves the stored preference as it was.
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        setDesktopScheme(schemeDark(reply.arguments().first()));
      }
      done->deleteLater();
    });
  }

 public Q_SLOTS:
  void settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
    if (space == kNamespace && key == kKey) setDesktopScheme(schemeDark(value.variant()));
  }

 private:
  bool started_ = false;
};

struct State {
  // 0 follows the desktop, 1 is light and 2 is dark.
  int choice = 0;
  std::optional<bool> desktopDark;
  bool dark = false;
  std::vector<QPointer<QWidget>> widgets;
  PortalWatch* portal = nullptr;
};

State& state() {
  static State* s = new State;  // widgets may still ask during exit
  return *s;
}

QPalette build(bool dark) {
  const QColor window = dark ? QColor(0x2A, 0x2A, 0x2D) : QColor(0xF2, 0xF2, 0xF4);
  const QColor base = dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0xFF, 0xFF, 0xFF);
  const QColor text = dark ? QColor(0xEC, 0xEC, 0xEE) : QColor(0x1C, 0x1C, 0x1E);
  const QColor button = dark ? QColor(0x3A, 0x3A, 0x3E) : QColor(0xE6, 0xE6, 0xEA);
  const QColor highlight = dark ? QColor(0x3D, 0x7E, 0xF0) : QColor(0x2F, 0x6F, 0xDE);
  QPalette p(button, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  QColor faded = text;
  faded.setAlphaF(0.4f);
  // This has to follow the calls above, which set a role for all colour groups and would overwrite
  // the faded text of disabled widgets.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, faded);
  }
  return p;
}

void update() {
  State& s = state();
  // A fixed choice wins over the desktop: 1 stays light even if the desktop prefers dark. With 0
  // and no known preference the result is light.
  const bool dark = s.choice == 2 || (s.choice != 1 && s.desktopDark.value_or(false));
  // Stored before palette() is called below, because palette() reads it from the state.
  s.dark = dark;
  std::erase_if(s.widgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
  const QPalette p = palette();
  for (const QPointer<QWidget>& widget : s.widgets) widget->setPalette(p);
  host::HostAppearance::set(dark ? host::Appearance::dark : host::Appearance::light);
}

}  // namespace

void set(int choice) {
  State& s = state();
  s.choice = choice == 1 || choice == 2 ? choice : 0;
  // The portal is first contacted when the desktop is to be followed. The watch then stays through
  // a later fixed choice and keeps the preference current, so going back to 0 has it at hand.
  if (s.choice == 0) {
    if (!s.portal) s.portal = new PortalWatch;
    s.portal->start();
  }
  // Applies what is known now; the portal's reply runs update() again when it arrives.
  update();
}

bool dark() { return state().dark; }

QPalette palette() { return build(state().dark); }

void apply(QWidget* widget) {
  if (!widget) return;
  State& s = state();
  widget->setPalette(palette());
  // A widget is listed once, however often it is passed in, and gets the current palette each
  // time.
  for (const QPointer<QWidget>& known : s.widgets) {
    if (known == widget) return;
  }
  s.widgets.emplace_back(widget);
}

void setDesktopScheme(std::optional<bool> dark) {
  // Recorded even under a fixed choice, where update() arrives at the same look as before.
  state().desktopDark = dark;
  update();
}

QPalette lightPalette() { return build(false); }
QPalette darkPalette() { return build(true); }

}  // namespace mosaro::shell::AppAppearance

#include "AppAppearance.moc"
