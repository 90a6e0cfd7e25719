#pragma once

#include <memory>
#include <string>

#include "common/Debouncer.h"
#include "common/Timer.h"
#include "platform/Subscription.h"

namespace mosaro::platform {

// A queue that runs its tasks one after another on a thread of its own.
class SerialQueue {
 public:
  virtual ~SerialQueue() = default;
  // Any thread; never blocks.
  virtual void async(Task task) = 0;
};

// The host's main loop. The main thread is the one that runs the loop.
class MainLoop {
 public:
  virtual ~MainLoop() = default;

  virtual bool isMainThread() const = 0;
  // Any thread; the task runs later on the main thread.
  virtual void post(Task task) = 0;
  // Runs the task on the main thread and returns when it has run: at once on the main thread, else the
  // caller waits. Never call it from a thread the main thread waits for.
  virtual void runSync(const Task& task) = 0;
  // Main thread only.
  virtual Timer after(Duration delay, Task task) = 0;
  virtual Timer every(Duration interval, Task task) = 0;
  virtual MonoTime now() const = 0;
  virtual WallTime wallNow() const = 0;
  virtual std::unique_ptr<SerialQueue> makeSerialQueue(const std::string& name) = 0;
  // Runs `readable` on the main thread whenever `fd` has something to read, and `beforeWaiting` when the
  // loop is about to sleep, so that input already taken off `fd` into a buffer of the reader's own is not
  // left waiting. Until the subscription ends (on the main thread). Main thread.
  virtual Subscription watchInput(int fd, Task readable, Task beforeWaiting) = 0;
};

using Debouncer = BasicDebouncer<MainLoop>;

// runSync() for loops whose tasks run when posted: runs at once on the main thread, otherwise posts the
// task and waits; an exception of the task is thrown again in the caller.
void runSyncByPosting(MainLoop& loop, const Task& task);

}  // namespace mosaro::platform
