#pragma once

#include "common/QtScheduler.h"
#include "platform/MainLoop.h"

namespace mosaro::platform {

// The host's main loop on Qt's event loop. Create it on the main thread after the QCoreApplication.
class QtMainLoop final : public MainLoop {
 public:
  bool isMainThread() const override;
  void post(Task task) override { scheduler_.post(std::move(task)); }
  void runSync(const Task& task) override;
  Timer after(Duration delay, Task task) override { return scheduler_.after(delay, std::move(task)); }
  Timer every(Duration interval, Task task) override { return scheduler_.every(interval, std::move(task)); }
  MonoTime now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  std::unique_ptr<SerialQueue> makeSerialQueue(const std::string& name) override;
  // A socket notifier, and the event dispatcher's about-to-block signal.
  Subscription watchInput(int fd, Task readable, Task beforeWaiting) override;

 private:
  QtScheduler scheduler_;
};

// True on the process's main thread (the one whose thread id is the process id).
bool onProcessMainThread();

}  // namespace mosaro::platform
