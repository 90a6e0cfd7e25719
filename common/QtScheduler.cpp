#include "common/QtScheduler.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace mosaro {
namespace {

int toMilliseconds(Duration delay) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000));
}

// Cancelling stops and deletes the QTimer; the guarded pointer notices a timer deleted with its loop.
struct QtTimerState final : Timer::State {
  QPointer<QTimer> timer;
  bool repeating = false;
  bool fired = false;

  void cancel() override {
    // While the application goes, the timer never fires again and is deleted with its parent: a deleteLater
    // now would wait on the lock Qt holds while it drops what was left posted.
    if (timer && !QCoreApplication::closingDown()) {
      timer->stop();
      timer->deleteLater();
    }
    timer = nullptr;
  }
  bool active() const override { return timer && (repeating || !fired); }
};

// Keeps a task that will never run, without destroying it.
void keepForGood(Task task) {
  static std::mutex lock;
  static auto* kept = new std::vector<Task>();
  std::lock_guard guard(lock);
  kept->push_back(std::move(task));
}

}  // namespace

// Single-shot timers due at a moment, woken by one timer descriptor of the kernel's: Qt rounds each wait
// of its timers up to the next whole millisecond, which made every debounce end late by up to one.
class QtScheduler::Deadlines : public std::enable_shared_from_this<Deadlines> {
 public:
  using Key = std::pair<MonoTime, std::uint64_t>;  // due time, then the order of adding

  struct State final : Timer::State {
    std::weak_ptr<Deadlines> owner;
    Key key;
    bool fired = false;
    bool cancelled = false;

    void cancel() override {
      if (fired || std::exchange(cancelled, true)) return;
      if (auto deadlines = owner.lock()) deadlines->remove(key);
    }
    bool active() const override { return !fired && !cancelled; }
  };

  explicit Deadlines(QObject* parent)
      : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read, parent);
  }

  void start() {
    if (!notifier_) return;
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->runDue();
    });
  }

  ~Deadlines() {
    close();
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
  }

  // The scheduler goes: no task runs any more, not even one due in an activation running now (the one
  // whose task destroyed the scheduler keeps this alive until it returns), as its timers' owners go too.
  void close() {
    closed_ = true;
    for (auto& entry : tasks_) {
      if (auto state = entry.second.state.lock()) state->cancelled = true;
    }
    // Tasks dropped now may cancel other timers: they find the list empty.
    auto left = std::exchange(tasks_, {});
  }

  bool usable() const { return !notifier_.isNull(); }

  Timer add(MonoTime due, Task task) {
    auto state = std::make_shared<State>();
    state->owner = weak_from_this();
    state->key = {due, next_++};
    const bool first = tasks_.empty() || state->key < tasks_.begin()->first;
    tasks_.emplace(state->key, Entry{std::move(task), state});
    if (first) arm();
    return Timer(state);
  }

 private:
  struct Entry {
    Task task;
    std::weak_ptr<State> state;
  };

  void remove(const Key& key) {
    const auto it = tasks_.find(key);
    if (it == tasks_.end()) return;
    const bool first = it == tasks_.begin();
    tasks_.erase(it);
    if (first) arm();
  }

  // Runs what is due, earliest first; a task may add or cancel timers meanwhile.
  void runDue() {
    std::uint64_t expirations = 0;
    (void)!::read(fd_, &expirations, sizeof expirations);
    for (;;) {
      if (closed_ || tasks_.empty() || tasks_.begin()->first.first > std::chrono::steady_clock::now()) break;
      auto node = tasks_.extract(tasks_.begin());
      if (auto state = node.mapped().state.lock()) state->fired = true;
      node.mapped().task();
    }
    arm();
  }

  // Sets the descriptor to the earliest due time, or stops it when nothing waits.
  void arm() {
    itimerspec when{};
    if (!tasks_.empty()) {
      const auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(tasks_.begin()->first.first.time_since_epoch());
      // A zero value would stop the descriptor: a time already past fires at once.
      const auto at = std::max(due, std::chrono::nanoseconds(1));
      when.it_value.tv_sec = static_cast<time_t>(at.count() / 1'000'000'000);
      when.it_value.tv_nsec = static_cast<long>(at.count() % 1'000'000'000);
    }
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
  }

  int fd_ = -1;
  QPointer<QSocketNotifier> notifier_;  // a child of the scheduler's context, which may go first
  std::map<Key, Entry> tasks_;
  std::uint64_t next_ = 0;
  bool closed_ = false;
};

QtScheduler::QtScheduler() : context_(new QObject) {}

QtScheduler::~QtScheduler() {
  if (deadlines_) deadlines_->close();
  deadlines_.reset();
  delete context_;
}

void QtScheduler::post(Task task) {
  // Nothing runs a task once the application goes. Qt drops what is left posted under a lock that a post
  // from a dropped task's destructor waits on for good, so this task is kept, never run.
  if (QCoreApplication::closingDown()) {
    keepForGood(std::move(task));
    return;
  }
  QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

Timer QtScheduler::after(Duration delay, Task task) {
  // The steady clock is the monotonic one the descriptor counts in.
  static_assert(std::is_same_v<MonoTime::clock, std::chrono::steady_clock>);
  if (delay >= std::chrono::milliseconds(1) && !QCoreApplication::closingDown()) {
    if (!deadlines_) {
      deadlines_ = std::make_shared<Deadlines>(context_);
      deadlines_->start();
    }
    if (deadlines_->usable()) return deadlines_->add(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  // Shorter delays, a task to run once the loop has looked at its sockets, stay with Qt.
  auto state = std::make_shared<QtTimerState>();
  auto* timer = new QTimer(context_);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  state->timer = timer;
  std::weak_ptr<QtTimerState> weak = state;
  QObject::connect(timer, &QTimer::timeout, timer, [weak, timer, task = std::move(task)] {
    if (auto s = weak.lock()) s->fired = true;
    timer->deleteLater();
    task();
  });
  timer->start(toMilliseconds(delay));
  return Timer(state);
}

Timer QtScheduler::every(Duration interval, Task task) {
  auto state = std::make_shared<QtTimerState>();
  state->repeating = true;
  auto* timer = new QTimer(context_);
  // Timers of whole seconds tick on the clock's whole seconds, the same marks for all of them, so that an
  // idle program wakes once a second for all its once-a-second work (and realigns after a stall).
  const bool wholeSeconds = interval >= std::chrono::seconds(1) && interval % std::chrono::seconds(1) == Duration::zero();
  timer->setTimerType(wholeSeconds ? Qt::VeryCoarseTimer : Qt::PreciseTimer);
  state->timer = timer;
  QObject::connect(timer, &QTimer::timeout, timer, std::move(task));
  timer->start(std::max(1, toMilliseconds(interval)));
  return Timer(state);
}

}  // namespace mosaro
