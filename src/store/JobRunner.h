#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/Timer.h"
#include "loop/Loop.h"

namespace mosaro {

// Runs file jobs in the order they are given, one at a time. run() may be called from any thread.
class JobRunner {
 public:
  virtual ~JobRunner() = default;
  virtual void run(Task job) = 0;
};

// Runs the jobs on a thread of its own, so that file writes and their flushes never stall the loop.
// Destruction finishes every job already given (and the ones they give), then joins the thread.
class WorkerThread final : public JobRunner {
 public:
  WorkerThread();
  ~WorkerThread() override;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void run(Task job) override;

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// Runs each job as a task of the loop. With a manual loop, tests decide exactly when jobs run.
class LoopRunner final : public JobRunner {
 public:
  explicit LoopRunner(Loop& loop) : loop_(loop) {}
  void run(Task job) override { loop_.post(std::move(job)); }

 private:
  Loop& loop_;
};

}  // namespace mosaro
