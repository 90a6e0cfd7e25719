#pragma once

#include "common/VirtualScheduler.h"
#include "platform/MainLoop.h"

namespace mosaro::platform::sim {

// The host's main loop on a virtual clock. The thread that creates it is the main thread; tests pump it
// with runPending(), advance() or pumpUntil(). Serial queues run their tasks on the main thread when it
// pumps, so that everything happens in a repeatable order.
class VirtualMainLoop final : public MainLoop {
 public:
  bool isMainThread() const override { return scheduler_.isOwnerThread(); }
  void post(Task task) override { scheduler_.post(std::move(task)); }
  void runSync(const Task& task) override;
  Timer after(Duration delay, Task task) override { return scheduler_.after(delay, std::move(task)); }
  Timer every(Duration interval, Task task) override { return scheduler_.every(interval, std::move(task)); }
  MonoTime now() const override { return scheduler_.now(); }
  WallTime wallNow() const override { return scheduler_.wallNow(); }
  std::unique_ptr<SerialQueue> makeSerialQueue(const std::string& name) override;
  // A thread of the watch's own looks at `fd` and posts `readable` when it has something to read, and
  // `beforeWaiting` every few milliseconds of real time otherwise; one task at a time.
  Subscription watchInput(int fd, Task readable, Task beforeWaiting) override;

  VirtualScheduler& scheduler() { return scheduler_; }
  std::size_t runPending() { return scheduler_.runPending(); }
  void advance(Duration span) { scheduler_.advance(span); }

 private:
  VirtualScheduler scheduler_;
};

}  // namespace mosaro::platform::sim
