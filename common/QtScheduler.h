#pragma once

#include "common/Timer.h"

class QObject;

namespace mosaro {

// Posting and timers on the Qt event loop of the thread that creates the scheduler.
class QtScheduler {
 public:
  QtScheduler();
  ~QtScheduler();
  QtScheduler(const QtScheduler&) = delete;
  QtScheduler& operator=(const QtScheduler&) = delete;

  // Any thread.
  void post(Task task);
  // The scheduler's thread only.
  Timer after(Duration delay, Task task);
  // A whole number of seconds ticks on the clock's whole seconds, together with every other such timer
  // of the thread (the first tick comes within half a second of the interval); other intervals tick precisely.
  Timer every(Duration interval, Task task);

 private:
  QObject* context_;  // parent of the timers
};

}  // namespace mosaro
