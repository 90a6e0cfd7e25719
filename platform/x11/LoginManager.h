#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>

namespace mosaro::platform::x11 {

// The login manager's word (systemd-logind on the system bus) that the computer is about to sleep or
// has just woken.
class LoginManager final : public QObject {
  Q_OBJECT

 public:
  using SleepHandler = std::function<void(bool sleeping)>;

  // Watches logind on `bus`. Null when the bus is not connected or nobody owns logind's name there, so
  // that the caller keeps its own way of telling sleep; never waits long for a bus that does not answer.
  // Only the owner of logind's name is heard. The handler runs on the thread whose Qt event loop
  // delivers the bus's messages (the main thread).
  static std::unique_ptr<LoginManager> watch(QDBusConnection bus, SleepHandler onSleep);
  ~LoginManager() override;

 private Q_SLOTS:
  void prepareForSleep(bool sleeping);

 private:
  LoginManager(QDBusConnection bus, SleepHandler onSleep);

  QDBusConnection bus_;
  SleepHandler onSleep_;
};

}  // namespace mosaro::platform::x11
