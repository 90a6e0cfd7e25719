#pragma once

#include "common/QtScheduler.h"
#include "loop/Loop.h"

namespace mosaro {

// The library's loop on the Qt event loop of the thread that creates it.
class QtLoop final : public Loop {
 public:
  void post(Task task) override { scheduler_.post(std::move(task)); }
  Timer after(Duration delay, Task task) override { return scheduler_.after(delay, std::move(task)); }
  Timer every(Duration interval, Task task) override { return scheduler_.every(interval, std::move(task)); }
  MonoTime now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }

 private:
  QtScheduler scheduler_;
};

}  // namespace mosaro
