/*
 * Subscribes to one signal of the login service on a given bus and passes its flag to the caller's
 * handler. watch() first asks the bus daemon whether the service's name has an owner and then
 * connects the slot. The object it returns carries the subscription, which ends when that object
 * is destroyed.
 */
#include "platform/x11/LoginManager.h"

#include <QDBusMessage>

namespace mosaro::platform::x11 {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kAskTimeoutMs = 1000;

bool ownerPresent(QDBusConnection& bus) {
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  ask << kService;
  const QDBusMessage reply = bus.call(ask, QDBus::Block, kAskTimeoutMs);
  // An error reply, such as the one for a timeout after 1000 ms, counts as no owner.
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().front().toBool();
}

}  // namespace

std::unique_ptr<LoginManager> LoginManager::watch(QDBusConnection bus, SleepHandler onSleep) {
  if (!bus.isConnected() || !ownerPresent(bus)) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<LoginManager> watcher(new LoginManager(bus, std::move(onSleep)));
  // Naming the service makes the bus library take the signal only from the name's owner.
  if (!bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), watcher.get(),
                   SLOT(prepareForSleep(bool)))) {
    return nullptr;
  }
  return watcher;
}

LoginManager::LoginManager(QDBusConnection bus, SleepHandler onSleep)
    : bus_(std::move(bus)), onSleep_(std::move(onSleep)) {}

LoginManager::~LoginManager() {
  // The arguments must match those in watch(), or the signal is not disconnected.
  bus_.disconnect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LoginManager::prepareForSleep(bool sleeping) {
  // Calling an empty std::function would throw.
  if (onSleep_) onSleep_(sleeping);
}

}  // namespace mosaro::platform::x11
