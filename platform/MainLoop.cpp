/*
 * Runs a task on the main thread and blocks the caller until a promise reports its end or its
 * exception; that wait keeps the captured references alive.
 */
#include "platform/MainLoop.h"

#include <future>

namespace mosaro::platform {

void runSyncByPosting(MainLoop& loop, const Task& task) {
  if (loop.isMainThread()) {
    task();
    return;
  }
  std::promise<void> ran;
  auto done = ran.get_future();
  loop.post([&] {
    try {
      task();
      ran.set_value();
    } catch (...) {
      ran.set_exception(std::current_exception());
    }
  });
  done.get();
}

}  // namespace mosaro::platform
