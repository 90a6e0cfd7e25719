/*
 * Keeps a virtual clock, a queue of posted tasks and a map of timers, all under one mutex.
 * advance() drains the queue, then has fireNextDue() take the earliest timer within the limit,
 * move the clock to its due time, run its task and drain the queue again. Tasks run with the mutex
 * released, because they may post, schedule or read the clock, and each of those locks it.
 * Cancelling only sets a flag in the Entry; the map drops it later.
 */
#include "VirtualScheduler.h"

#include <atomic>

namespace mosaro {

// Flags are atomic so that a handle stays usable after its scheduler is gone.
struct VirtualScheduler::Entry : Timer::State {
  Task task;
  Duration interval{0};  // zero for a one-shot timer
  std::atomic<bool> cancelled = false;
  std::atomic<bool> fired = false;

  void cancel() override { cancelled = true; }
  bool active() const override { return !cancelled && (!fired || interval.count() > 0); }
};

VirtualScheduler::VirtualScheduler()
    : owner_(std::this_thread::get_id()),
      now_(MonoTime{} + std::chrono::hours(1)),
      wall_(std::chrono::sys_days{std::chrono::year{2026} / 1 / 15} + std::chrono::hours(12)),
      wallSetAt_(now_) {}

VirtualScheduler::~VirtualScheduler() {
  // Timers may outlive the scheduler through their handles; make them inert.
  std::lock_guard lock(mutex_);
  for (auto& [key, entry] : timers_) entry->cancelled = true;
}

MonoTime VirtualScheduler::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

WallTime VirtualScheduler::wallNow() const {
  std::lock_guard lock(mutex_);
  // Wall time follows the virtual clock from the last setting: set to 12:00:00 and advanced by 90
  // seconds, it reads 12:01:30.
  return wall_ + std::chrono::duration_cast<WallTime::duration>(now_ - wallSetAt_);
}

void VirtualScheduler::setWallTime(WallTime time) {
  std::lock_guard lock(mutex_);
  wall_ = time;
  wallSetAt_ = now_;
}

void VirtualScheduler::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

Timer VirtualScheduler::after(Duration delay, Task task) {
  auto entry = std::make_shared<Entry>();
  entry->task = std::move(task);
  std::lock_guard lock(mutex_);
  // A negative delay counts as zero. The task still waits for advance(), since runPending() looks
  // at no timers. The sequence number keeps keys unique, so timers due at the same moment do not
  // displace each other.
  timers_.emplace(std::pair{now_ + std::max(delay, Duration{0}), sequence_++}, entry);
  return Timer(entry);
}

Timer VirtualScheduler::every(Duration interval, Task task) {
  auto entry = std::make_shared<Entry>();
  entry->task = std::move(task);
  // At least one tick: zero marks a one-shot timer, and a repeat that never moved forward would
  // keep advance() looping.
  entry->interval = std::max(interval, Duration{1});
  std::lock_guard lock(mutex_);
  timers_.emplace(std::pair{now_ + entry->interval, sequence_++}, entry);
  return Timer(entry);
}

std::size_t VirtualScheduler::runPending() {
  std::size_t count = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return count;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++count;
  }
}

bool VirtualScheduler::fireNextDue(MonoTime limit) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    while (!timers_.empty()) {
      auto first = timers_.begin();
      if (first->first.first > limit) return false;
      entry = first->second;
      const MonoTime due = first->first.first;
      timers_.erase(first);
      if (entry->cancelled) {
        // Without the reset, a cancelled timer that was last in the map would pass the null check
        // below and run.
        entry.reset();
        continue;
      }
      now_ = std::max(now_, due);
      if (entry->interval.count() > 0) {
        // Counted from the due time, so repeats do not drift: an interval of 10 advanced by 35
        // fires at 10, 20 and 30, and next at 40. Re-arming the same entry before the task runs
        // lets the task cancel its own repeats.
        timers_.emplace(std::pair{due + entry->interval, sequence_++}, entry);
      } else {
        entry->fired = true;
      }
      break;
    }
    if (!entry) return false;
  }
  // Copy: the task may cancel its own timer or schedule others.
  Task task = entry->task;
  task();
  runPending();
  return true;
}

void VirtualScheduler::advance(Duration span) {
  runPending();
  MonoTime limit;
  {
    std::lock_guard lock(mutex_);
    limit = now_ + span;
  }
  while (fireNextDue(limit)) {
  }
  std::lock_guard lock(mutex_);
  // The last timer may have fired before the limit, or none at all, so the rest of the span is
  // added here.
  now_ = limit;
}

bool VirtualScheduler::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  for (;;) {
    runPending();
    if (done()) return true;
    // Tested after `done`, so even a zero time-out runs the pending tasks and asks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wake on a post, or soon anyway: `done` may turn true without anything being posted.
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !tasks_.empty(); });
  }
}

std::size_t VirtualScheduler::pendingTimers() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  // Cancelled entries stay in the map until their due time comes up, so they are skipped here.
  for (const auto& [key, entry] : timers_) count += entry->cancelled ? 0 : 1;
  return count;
}

std::size_t VirtualScheduler::pendingTasks() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace mosaro
