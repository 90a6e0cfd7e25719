#include "Shell/SessionEnd.h"

#include <QDBusObjectPath>

namespace mosaro::shell {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

std::unique_ptr<SessionEnd> SessionEnd::watch(QDBusConnection bus, QString session, std::function<void()> onEnd) {
  if (!bus.isConnected()) return nullptr;
  // The bus library matches a slot's arguments by their registered types: without this one a removed
  // session would never be heard.
  qRegisterMetaType<QDBusObjectPath>();
  std::unique_ptr<SessionEnd> watcher(new SessionEnd(bus, std::move(session), std::move(onEnd)));
  // Naming the service makes the bus library take the signals only from the name's owner.
  bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), watcher.get(),
              SLOT(prepareForShutdown(bool)));
  bus.connect(kService, kPath, kManager, QStringLiteral("SessionRemoved"), watcher.get(),
              SLOT(sessionRemoved(QString, QDBusObjectPath)));
  return watcher;
}

SessionEnd::SessionEnd(QDBusConnection bus, QString session, std::function<void()> onEnd)
    : bus_(std::move(bus)), session_(std::move(session)), onEnd_(std::move(onEnd)) {}

SessionEnd::~SessionEnd() {
  bus_.disconnect(kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), this,
                  SLOT(prepareForShutdown(bool)));
  bus_.disconnect(kService, kPath, kManager, QStringLiteral("SessionRemoved"), this,
                  SLOT(sessionRemoved(QString, QDBusObjectPath)));
}

void SessionEnd::prepareForShutdown(bool starting) {
  if (starting && onEnd_) onEnd_();
}

void SessionEnd::sessionRemoved(const QString& id, const QDBusObjectPath&) {
  if (!session_.isEmpty() && id == session_ && onEnd_) onEnd_();
}

}  // namespace mosaro::shell
