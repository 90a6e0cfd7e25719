/*
 * Stands in for the real loop where time must be under control: tasks, timers and both clocks go
 * to one VirtualScheduler, so they share one time, and the code driving the loop calls
 * runPending() or advance() on it.
 */
#pragma once

#include "common/VirtualScheduler.h"
#include "loop/Loop.h"

namespace mosaro {

// A loop on a virtual clock that tests move by hand.
class ManualLoop final : public Loop {
 public:
  void post(Task task) override { scheduler_.post(std::move(task)); }
  Timer after(Duration delay, Task task) override { return scheduler_.after(delay, std::move(task)); }
  Timer every(Duration interval, Task task) override { return scheduler_.every(interval, std::move(task)); }
  MonoTime now() const override { return scheduler_.now(); }
  WallTime wallNow() const override { return scheduler_.wallNow(); }

  // Refers to the loop's own member, so it must not outlive the loop.
  VirtualScheduler& scheduler() { return scheduler_; }
  std::size_t runPending() { return scheduler_.runPending(); }
  void advance(Duration span) { scheduler_.advance(span); }

 private:
  VirtualScheduler scheduler_;
};

}  // namespace mosaro
