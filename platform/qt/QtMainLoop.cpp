#include "platform/qt/QtMainLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/ThreadQueue.h"

namespace mosaro::platform {

bool onProcessMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

bool QtMainLoop::isMainThread() const { return onProcessMainThread(); }

void QtMainLoop::runSync(const Task& task) { runSyncByPosting(*this, task); }

std::unique_ptr<SerialQueue> QtMainLoop::makeSerialQueue(const std::string& name) {
  return std::make_unique<ThreadQueue>(name);
}

}  // namespace mosaro::platform
