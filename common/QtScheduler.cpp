#include "common/QtScheduler.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <mutex>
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

QtScheduler::QtScheduler() : context_(new QObject) {}

QtScheduler::~QtScheduler() { delete context_; }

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
