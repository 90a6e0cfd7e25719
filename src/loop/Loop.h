#pragma once

#include "common/Debouncer.h"
#include "common/Timer.h"

namespace mosaro {

// The library's event loop: every piece of library code runs on it. post() may be called from any
// thread; the rest belongs to the loop's own thread.
class Loop {
 public:
  virtual ~Loop() = default;

  virtual void post(Task task) = 0;
  virtual Timer after(Duration delay, Task task) = 0;
  virtual Timer every(Duration interval, Task task) = 0;
  // Monotonic time, for intervals.
  virtual MonoTime now() const = 0;
  // Calendar time, for dates written to files.
  virtual WallTime wallNow() const = 0;
};

using Debouncer = BasicDebouncer<Loop>;

}  // namespace mosaro
