/*
 * Links jobs into a chain: each call makes its own completion the new tail and hooks its start
 * onto the previous one, so a job reaches the runner only after the job before it has ended. The
 * mutex covers the tail and the map of last writes, never a running job. A write of a file keeps
 * two promises, one that lets the next job start and one that the caller sees, because a replaced
 * write passes its turn on before its result is known.
 */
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
    // With the map empty, a later write finds no older one to replace: save, move aside, save
    // again runs all three jobs.
    latest_.clear();
  }
  // `start` is called with the lock released: onReady() may call it at once, and a runner may run
  // the job inside run(), where the job could call inTurn() again.
  if (previous) {
    previous->onReady(std::move(start));
  } else {
    start();
  }
  return promise.pending();
}

Completion WriteQueue::inTurn(const std::string& file, std::function<void(const WriteTurn&)> job) {
  // The turn orders the jobs; the result is what the caller sees, which for a replaced job is the newer
  // job's result and so comes only after the turn has passed on.
  Promise<Done> turn;
  Promise<Done> result(loop_);
  auto shared = std::make_shared<WriteTurn::Shared>();
  JobRunner& runner = runner_;
  auto start = [&runner, turn, result, shared, job = std::move(job)]() mutable {
    runner.run([turn, result, shared, job = std::move(job)]() mutable {
      bool replaced = shared->replaced.load();
      if (!replaced) {
        try {
          job(WriteTurn(shared));
          result.fulfil(Done{});
        } catch (const WriteTurn::Replaced&) {
          replaced = true;
        } catch (...) {
          result.fail(std::current_exception());
        }
      }
      // If A, B and C write one file and all are given before A starts, A and B skip their jobs.
      // C's result then completes B, and B's completes A.
      if (replaced) {
        std::optional<Completion> newer;
        {
          std::lock_guard lock(shared->mutex);
          newer = shared->newer;
        }
        // Hooked on rather than waited for: the newer job cannot start until this turn ends, so
        // blocking here would stop the queue for good.
        newer->onReady([result, done = *newer]() mutable {
          if (done.failed()) {
            result.fail(done.error());
          } else {
            result.fulfil(Done{});
          }
        });
      }
      // Reached after success, failure and replacement alike; without it every later job would
      // stay in line.
      turn.fulfil(Done{});
    });
  };
  std::optional<Completion> previous;
  std::shared_ptr<WriteTurn::Shared> older;
  {
    std::lock_guard lock(mutex_);
    previous = tail_;
    tail_ = turn.pending();
    // The first write of a file creates a null entry here, so `older` stays null and nothing is
    // replaced.
    std::shared_ptr<WriteTurn::Shared>& last = latest_[file];
    older = std::move(last);
    last = shared;
  }
  if (older) {
    {
      std::lock_guard lock(older->mutex);
      older->newer = result.pending();
    }
    // Raised only after `newer` is set, because a job that sees the flag uses `newer` without
    // checking it. A write that has already finished is not affected.
    older->replaced.store(true);
  }
  if (previous) {
    previous->onReady(std::move(start));
  } else {
    start();
  }
  return result.pending();
}

}  // namespace mosaro
