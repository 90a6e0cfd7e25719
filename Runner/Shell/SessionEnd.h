#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace mosaro::shell {

// Hears from logind (on the system bus) that the computer shuts down or that this login session went
// away, and asks the program to quit then.
class SessionEnd final : public QObject {
  Q_OBJECT

 public:
  // Null when the bus is not connected; `session` is this session's id (XDG_SESSION_ID), "" for none.
  static std::unique_ptr<SessionEnd> watch(QDBusConnection bus, QString session, std::function<void()> onEnd);
  ~SessionEnd() override;

 private Q_SLOTS:
  void prepareForShutdown(bool starting);
  void sessionRemoved(const QString& id, const QDBusObjectPath& path);

 private:
  SessionEnd(QDBusConnection bus, QString session, std::function<void()> onEnd);

  QDBusConnection bus_;
  QString session_;
  std::function<void()> onEnd_;
};

}  // namespace mosaro::shell
