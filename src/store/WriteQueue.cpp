#include "store/WriteQueue.h"

namespace mosaro {

Completion WriteQueue::inTurn(std::function<void()> job) {
  Promise<Done> promise(loop_);
  JobRunner& runner = runner_;
  auto start = [&runner, promise, job = std::move(job)]() mutable {
    runner.run([promise, job = std::move(job)]() mutable {
      try {
        job();
        promise.fulfil(Done{});
      } catch (...) {
        promise.fail(std::current_exception());
      }
    });
  };
  std::optional<Completion> previous;
  {
    std::lock_guard lock(mutex_);
    previous = tail_;
    tail_ = promise.pending();
  }
  if (previous) {
    previous->onReady(std::move(start));
  } else {
    start();
  }
  return promise.pending();
}

}  // namespace mosaro
