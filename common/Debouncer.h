#pragma once

#include "common/Timer.h"

namespace mosaro {

// Runs the last task given to it once `delay` has passed without another being given. `LoopT` is any
// loop with after(Duration, Task) -> Timer; use it on that loop's thread.
template <class LoopT>
class BasicDebouncer {
 public:
  BasicDebouncer(LoopT& loop, Duration delay) : loop_(loop), delay_(delay) {}
  ~BasicDebouncer() { timer_.cancel(); }
  BasicDebouncer(const BasicDebouncer&) = delete;
  BasicDebouncer& operator=(const BasicDebouncer&) = delete;

  void schedule(Task task) {
    timer_.cancel();
    timer_ = loop_.after(delay_, std::move(task));
  }
  void cancel() { timer_.cancel(); }
  bool pending() const { return timer_.active(); }

 private:
  LoopT& loop_;
  Duration delay_;
  Timer timer_;
};

}  // namespace mosaro
