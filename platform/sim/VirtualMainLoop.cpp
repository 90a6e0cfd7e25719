/*
 * Runs the main loop's work on a virtual scheduler that tests pump. Serial queues post into that
 * same scheduler, and an input watch adds a real thread that polls a descriptor but hands its
 * tasks to the scheduler, so they run where it is pumped.
 */
#include "platform/sim/VirtualMainLoop.h"

#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace mosaro::platform::sim {
namespace {

class PostingQueue final : public SerialQueue {
 public:
  explicit PostingQueue(VirtualScheduler& scheduler) : scheduler_(scheduler) {}
  void async(Task task) override { scheduler_.post(std::move(task)); }

 private:
  VirtualScheduler& scheduler_;
};

// Tests pump the virtual loop themselves: a thread stands in for the loop's own look at the input.
class InputWatch {
 public:
  InputWatch(VirtualScheduler& scheduler, int fd, Task readable, Task beforeWaiting)
      : scheduler_(scheduler), fd_(fd), readable_(std::move(readable)), beforeWaiting_(std::move(beforeWaiting)) {
    if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }

  // Setting the flag and notifying frees a thread that waits for a task the loop may not pump
  // again; the byte in the pipe ends a poll early. Without both, join could hang or lag.
  ~InputWatch() {
    {
      std::lock_guard lock(state_->mutex);
      state_->stopped = true;
    }
    state_->ran.notify_all();
    if (stop_[1] >= 0) (void)!::write(stop_[1], "x", 1);
    thread_.join();
    for (int fd : stop_)
      if (fd >= 0) ::close(fd);
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ran;
    bool stopped = false;
    bool waiting = false;  // a posted task has not run yet
  };

  void run() {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      const int n = ::poll(fds, stop_[0] >= 0 ? 2 : 1, 10);
      if (n > 0 && (fds[1].revents & POLLIN)) return;
      // Any event counts, so a hang-up or error on the descriptor also reaches `readable_`.
      const bool input = n > 0 && fds[0].revents != 0;
      {
        std::lock_guard lock(state_->mutex);
        if (state_->stopped) return;
        // Set before posting: a task that finished first would otherwise leave the thread waiting
        // for good.
        state_->waiting = true;
      }
      // The closure holds its own share of the state and a copy of the task, so it may run after
      // the watch is gone. The lock is released around the task, which may therefore end the watch
      // itself.
      scheduler_.post([state = state_, task = input ? readable_ : beforeWaiting_] {
        {
          std::lock_guard lock(state->mutex);
          if (state->stopped) return;
        }
        task();
        {
          std::lock_guard lock(state->mutex);
          state->waiting = false;
        }
        state->ran.notify_all();
      });
      std::unique_lock lock(state_->mutex);
      state_->ran.wait(lock, [&] { return !state_->waiting || state_->stopped; });
      if (state_->stopped) return;
    }
  }

  VirtualScheduler& scheduler_;
  int fd_;
  Task readable_, beforeWaiting_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace

Subscription VirtualMainLoop::watchInput(int fd, Task readable, Task beforeWaiting) {
  auto watch = std::make_shared<InputWatch>(scheduler_, fd, std::move(readable), std::move(beforeWaiting));
  return Subscription([watch]() mutable { watch.reset(); });
}

void VirtualMainLoop::runSync(const Task& task) { runSyncByPosting(*this, task); }

std::unique_ptr<SerialQueue> VirtualMainLoop::makeSerialQueue(const std::string&) {
  return std::make_unique<PostingQueue>(scheduler_);
}

}  // namespace mosaro::platform::sim
