#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "store/JobRunner.h"
#include "store/Pending.h"

namespace mosaro {

// What a write of one file learns while it runs: whether a newer write of the same file is queued behind
// it, so that its own result would only be replaced.
class WriteTurn {
 public:
  struct Replaced {};
  struct Shared {
    std::atomic<bool> replaced{false};
    std::mutex mutex;
    std::optional<Completion> newer;  // the write that replaces this one
  };

  WriteTurn() = default;
  explicit WriteTurn(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  bool replaced() const { return shared_ && shared_->replaced.load(); }
  // Ends the job here when a newer write will replace its result: call it before each costly step and
  // before a file is renamed into place, never after, so that nothing half done is ever left.
  void stopIfReplaced() const {
    if (replaced()) throw Replaced{};
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// Runs write jobs strictly in call order, each to its end before the next begins, so that a later save
// is never overtaken by an earlier one. A failed job fails only its own completion.
class WriteQueue {
 public:
  // `runner` must outlive the queue and every job given to it; completions call back on `loop`.
  WriteQueue(JobRunner& runner, Loop* loop) : runner_(runner), loop_(loop) {}

  // Starts `job` once every job given before it has completed. `job` must hold copies of everything it
  // writes: it runs later, possibly on another thread.
  Completion inTurn(std::function<void()> job);
  // The same for a job that writes the whole of `file`. A newer job of the same file given before this
  // one started makes it skip; one given while it runs may stop it through its WriteTurn. A job that
  // was replaced completes as the newer one does. Jobs without a file (moving files aside) are never
  // skipped, and the jobs of a file given before one of them are never replaced by those given after.
  Completion inTurn(const std::string& file, std::function<void(const WriteTurn&)> job);

 private:
  JobRunner& runner_;
  Loop* loop_;
  std::mutex mutex_;
  // Ends the turn of the last job given; its failure does not matter to the next one.
  std::optional<Completion> tail_;
  // The last job of each file given since the last job without a file.
  std::map<std::string, std::shared_ptr<WriteTurn::Shared>> latest_;
};

}  // namespace mosaro
