#pragma once

#include <memory>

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
  // The scheduler's thread only. A delay of a millisecond or more ends when it is due, not up to a
  // millisecond later as Qt's own timers round their waits.
  Timer after(Duration delay, Task task);
  // A whole number of seconds ticks on the clock's whole seconds, together with every other such timer
  // of the thread (the first tick comes within half a second of the interval); other intervals tick precisely.
  Timer every(Duration interval, Task task);

 private:
  class Deadlines;

  QObject* context_;  // parent of the timers
  std::shared_ptr<Deadlines> deadlines_;  // made on first use
};

}  // namespace mosaro
