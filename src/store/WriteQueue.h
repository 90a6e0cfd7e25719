#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "store/JobRunner.h"
#include "store/Pending.h"

namespace mosaro {

// Runs write jobs strictly in call order, each to its end before the next begins, so that a later save
// is never overtaken by an earlier one. A failed job fails only its own completion.
class WriteQueue {
 public:
  // `runner` must outlive the queue and every job given to it; completions call back on `loop`.
  WriteQueue(JobRunner& runner, Loop* loop) : runner_(runner), loop_(loop) {}

  // Starts `job` once every job given before it has completed. `job` must hold copies of everything it
  // writes: it runs later, possibly on another thread.
  Completion inTurn(std::function<void()> job);

 private:
  JobRunner& runner_;
  Loop* loop_;
  std::mutex mutex_;
  // The completion of the last job given; its failure does not matter to the next one.
  std::optional<Completion> tail_;
};

}  // namespace mosaro
