/*
 * Learns the desktop's light or dark preference over D-Bus and reports changes. One watcher
 * object, made by the first watch(), subscribes to the change signal and then sends an
 * asynchronous read; both answers are decoded by the same function and stored in one place, which
 * runs the callback only when the value differs. dark() just returns the stored value, so it is
 * none until an answer has arrived through the event loop.
 */
#include "ui/kit/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <utility>

namespace mosaro::kit {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

class SchemeWatcher : public QObject {
  Q_OBJECT

 public:
  std::function<void()> onChange;
  std::optional<bool> dark;

  void start() {
    // Without an address libdbus would try to launch a bus through X11: never do that for a colour.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    qRegisterMetaType<QDBusVariant>();  // else the slot below is never matched and no change is heard
    // Subscribed before the read is sent, so a change between the two is not missed. The slot is
    // matched by its text at run time, so its name and argument types must follow
    // settingChanged().
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
      const QDBusMessage reply = done->reply();
      // An error or the 2000 ms timeout also ends up here. The value then stays as it was, and a
      // later signal can still set it.
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        take(colorSchemeDark(reply.arguments().first()));
      }
      done->deleteLater();
    });
  }

 public slots:
  void settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
    // The signal names the setting it is about, so changes to other settings are dropped here.
    if (space == kNamespace && key == kKey) take(colorSchemeDark(value.variant()));
  }

 private:
  void take(std::optional<bool> value) {
    // The value starts as none, so a first answer without a preference runs no callback.
    if (value == dark) return;
    // Stored before the callback runs, so that a callback which asks dark() sees the new value.
    dark = value;
    if (onChange) onChange();
  }
};

SchemeWatcher*& instanceSlot() {
  static SchemeWatcher* instance = nullptr;
  return instance;
}

}  // namespace

std::optional<bool> colorSchemeDark(const QVariant& value) {
  QVariant inner = value;
  // Peels off nested wrappers, at most four: a 1 wrapped twice takes two passes and gives true.
  for (int depth = 0; depth < 4 && inner.canConvert<QDBusVariant>() &&
                      inner.metaType() == QMetaType::fromType<QDBusVariant>();
       ++depth) {
    inner = qvariant_cast<QDBusVariant>(inner).variant();
  }
  bool ok = false;
  const uint scheme = inner.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return true;
  if (scheme == 2) return false;
  return std::nullopt;
}

void DesktopColorScheme::watch(std::function<void()> onChange) {
  SchemeWatcher*& slot = instanceSlot();
  if (slot == nullptr) {
    // Kept for the rest of the run, like the bus connection it listens on.
    slot = new SchemeWatcher();
    // The slot is filled even when start() finds no session bus, so later calls do not try again
    // and dark() stays none.
    slot->onChange = std::move(onChange);
    slot->start();
    return;
  }
  slot->onChange = std::move(onChange);
}

std::optional<bool> DesktopColorScheme::dark() {
  SchemeWatcher* slot = instanceSlot();
  return slot ? slot->dark : std::nullopt;
}

}  // namespace mosaro::kit

#include "DesktopColorScheme.moc"
