/*
 * Runs the main-loop interface on Qt and on kernel thread ids; watching a descriptor builds a
 * notifier whose lifetime the returned subscription controls.
 */
#include "platform/qt/QtMainLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <memory>

#include "platform/ThreadQueue.h"

namespace mosaro::platform {

bool onProcessMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

bool QtMainLoop::isMainThread() const { return onProcessMainThread(); }

void QtMainLoop::runSync(const Task& task) { runSyncByPosting(*this, task); }

std::unique_ptr<SerialQueue> QtMainLoop::makeSerialQueue(const std::string& name) {
  return std::make_unique<ThreadQueue>(name);
}

Subscription QtMainLoop::watchInput(int fd, Task readable, Task beforeWaiting) {
  // Both callbacks check this shared flag, so cancelling silences them at once although the
  // notifier is deleted only later.
  auto active = std::make_shared<bool>(true);
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [active, readable = std::move(readable)] {
    if (*active) readable();
  });
  // Without a dispatcher on the calling thread, beforeWaiting is never called.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    // The notifier is the context object here, so its deletion also drops the connection to the
    // dispatcher.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier,
                     [active, beforeWaiting = std::move(beforeWaiting)] {
                       if (*active) beforeWaiting();
                     });
  }
  return Subscription([active, notifier] {
    *active = false;
    notifier->setEnabled(false);
    // It may be the one whose signal runs now.
    notifier->deleteLater();
  });
}

}  // namespace mosaro::platform
