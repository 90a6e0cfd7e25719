#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Timer.h"

namespace mosaro {

// A loop whose clock moves only when the owner says so. Tasks may be posted from any thread; timers and
// the pumping calls belong to the owner thread (the one that created it). Used by tests and by the
// simulated desktop, so that nothing waits on real time.
class VirtualScheduler {
 public:
  VirtualScheduler();
  ~VirtualScheduler();
  VirtualScheduler(const VirtualScheduler&) = delete;
  VirtualScheduler& operator=(const VirtualScheduler&) = delete;

  bool isOwnerThread() const { return std::this_thread::get_id() == owner_; }
  MonoTime now() const;
  WallTime wallNow() const;
  void setWallTime(WallTime time);

  void post(Task task);
  Timer after(Duration delay, Task task);
  Timer every(Duration interval, Task task);

  // Runs posted tasks, including those they post, until none is left; answers how many ran.
  std::size_t runPending();
  // Moves the clock forward by `span`, firing due timers in time order (equal times in the order they
  // were scheduled) and running posted tasks after each.
  void advance(Duration span);
  // Runs posted tasks as they arrive until `done()` holds or `realTimeout` of real time has passed;
  // answers whether `done()` held. For tests in which other threads wait on the owner.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout);
  std::size_t pendingTimers() const;
  std::size_t pendingTasks() const;

 private:
  struct Entry;
  bool fireNextDue(MonoTime limit);

  const std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
  MonoTime now_;
  WallTime wall_;      // wall time at the moment wallSetAt_
  MonoTime wallSetAt_;
  std::uint64_t sequence_ = 0;
  std::map<std::pair<MonoTime, std::uint64_t>, std::shared_ptr<Entry>> timers_;
};

}  // namespace mosaro
