#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>
#include <vector>

#include "loop/ManualLoop.h"
#include "loop/QtLoop.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro {
namespace {

using namespace std::chrono_literals;

TEST(VirtualScheduler, TimersFireInTimeOrderAndOnlyWhenTheClockReachesThem) {
  ManualLoop loop;
  std::vector<std::string> fired;
  loop.after(300ms, [&] { fired.push_back("c"); });
  loop.after(100ms, [&] { fired.push_back("a"); });
  loop.after(100ms, [&] { fired.push_back("b"); });
  loop.advance(99ms);
  EXPECT_TRUE(fired.empty());
  loop.advance(1ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
  loop.advance(1s);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(VirtualScheduler, ATimerSeesTheClockAtItsOwnTime) {
  ManualLoop loop;
  const MonoTime start = loop.now();
  Duration seen{};
  loop.after(250ms, [&] { seen = std::chrono::duration_cast<Duration>(loop.now() - start); });
  loop.advance(10s);
  EXPECT_EQ(seen, 250ms);
  EXPECT_EQ(loop.now() - start, 10s);
}

TEST(VirtualScheduler, CancelRepeatAndDebounce) {
  ManualLoop loop;
  int ticks = 0, cancelled = 0, debounced = 0;
  Timer repeating = loop.every(1s, [&] { ++ticks; });
  Timer gone = loop.after(1s, [&] { ++cancelled; });
  gone.cancel();
  EXPECT_FALSE(gone.active());
  Debouncer debounce(loop, 250ms);
  for (int i = 0; i < 5; ++i) {
    debounce.schedule([&] { ++debounced; });
    loop.advance(100ms);
  }
  EXPECT_EQ(debounced, 0);
  loop.advance(150ms);
  EXPECT_EQ(debounced, 1);
  loop.advance(3s - 650ms);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(repeating.active());
  repeating.cancel();
  loop.advance(5s);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(cancelled, 0);
}

TEST(VirtualScheduler, TasksPostedFromOtherThreadsRunOnTheOwnerInOrder) {
  ManualLoop loop;
  std::vector<int> order;
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) loop.post([&order, i] { order.push_back(i); });
  });
  other.join();
  EXPECT_EQ(loop.runPending(), 100u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(order[i], i);
}

TEST(VirtualScheduler, WallClockMovesWithTheVirtualClock) {
  ManualLoop loop;
  const WallTime start = loop.wallNow();
  loop.advance(90min);
  EXPECT_EQ(loop.wallNow() - start, 90min);
}

TEST(VirtualMainLoop, RunSyncFromAnotherThreadWaitsForTheMainThread) {
  platform::sim::VirtualMainLoop loop;
  bool ranOnMain = false;
  std::atomic<bool> returned = false;
  std::thread caller([&] {
    loop.runSync([&] { ranOnMain = loop.isMainThread(); });
    returned = true;
  });
  EXPECT_TRUE(loop.scheduler().pumpUntil([&] { return returned.load(); }, 10s));
  caller.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(VirtualMainLoop, RunSyncPassesExceptionsBackToTheCaller) {
  platform::sim::VirtualMainLoop loop;
  std::atomic<bool> threw = false;
  std::thread caller([&] {
    try {
      loop.runSync([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
  });
  loop.scheduler().pumpUntil([&] { return threw.load(); }, 10s);
  caller.join();
  EXPECT_TRUE(threw);
}

// The Qt loops run for real, so these only check that work arrives on the right thread, that a cancelled
// timer never fires and that a timer waits at least its delay; the loop ends when everything arrived.
TEST(QtLoops, PostTimersAndRunSyncOnTheMainThread) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QtLoop loop;
  platform::QtMainLoop mainLoop;
  std::vector<std::string> arrived;
  const auto arrive = [&](std::string what) {
    arrived.push_back(std::move(what));
    if (arrived.size() == 3) mainLoop.after(20ms, [] { QCoreApplication::quit(); });
  };
  QElapsedTimer elapsed;
  elapsed.start();
  qint64 timerAfter = -1;
  loop.after(30ms, [&] {
    timerAfter = elapsed.elapsed();
    arrive("timer");
  });
  Timer cancelled = loop.after(10ms, [&] { arrive("cancelled"); });
  cancelled.cancel();
  loop.post([&] { arrive("posted"); });
  std::thread worker([&] { mainLoop.runSync([&] { arrive(mainLoop.isMainThread() ? "sync on main" : "sync elsewhere"); }); });
  mainLoop.after(30s, [] { QCoreApplication::quit(); });  // a safety net, never reached when all is well
  QCoreApplication::exec();
  worker.join();
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<std::string>{"posted", "sync on main", "timer"}));
  EXPECT_GE(timerAfter, 30);
}

// Timers fire in the order they fall due, those of one delay in the order they were made; one cancelled
// before it fell due, also by another timer's task, never fires, and one a task makes fires in its turn.
// The delays lie far apart, so a slow machine cannot change the order.
TEST(QtLoops, TimersFireInTheOrderTheyFallDue) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QtLoop loop;
  std::vector<std::string> fired;
  Timer doomed;
  loop.after(300ms, [&] { fired.push_back("300"); });
  loop.after(20ms, [&] {
    fired.push_back("20");
    doomed.cancel();
    loop.after(40ms, [&] { fired.push_back("20 then 40"); });
  });
  loop.after(20ms, [&] { fired.push_back("20, made later"); });
  doomed = loop.after(200ms, [&] { fired.push_back("cancelled by a task"); });
  Timer early = loop.after(10ms, [&] { fired.push_back("cancelled"); });
  early.cancel();
  Timer last = loop.after(500ms, [&] {
    fired.push_back("500");
    QCoreApplication::quit();
  });
  EXPECT_TRUE(last.active());
  EXPECT_FALSE(early.active());
  loop.after(30s, [] { QCoreApplication::quit(); });  // a safety net, never reached when all is well
  QCoreApplication::exec();
  EXPECT_EQ(fired, (std::vector<std::string>{"20", "20, made later", "20 then 40", "300", "500"}));
  EXPECT_FALSE(last.active());
  EXPECT_FALSE(doomed.active());
}

// A task may destroy its own loop, as a shutdown started by a timer does. Nothing of that loop runs
// afterwards, not even a timer already due in the same wakeup: its owner is gone with the loop.
TEST(QtLoops, ALoopDestroyedByItsOwnTimerRunsNothingMore) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  platform::QtMainLoop mainLoop;
  std::optional<QtLoop> loop(std::in_place);
  std::vector<std::string> fired;
  Timer second;
  MonoTime secondDue;
  loop->after(5ms, [&] {
    fired.push_back("first");
    // Both are due in this one wakeup.
    while (std::chrono::steady_clock::now() < secondDue) {
    }
    loop.reset();
    mainLoop.after(20ms, [] { QCoreApplication::quit(); });
  });
  second = loop->after(5ms, [&] { fired.push_back("second"); });
  secondDue = std::chrono::steady_clock::now() + 5ms;
  mainLoop.after(30s, [] { QCoreApplication::quit(); });  // a safety net, never reached when all is well
  QCoreApplication::exec();
  EXPECT_EQ(fired, std::vector<std::string>{"first"});
  EXPECT_FALSE(second.active());
}

// A task still posted when the application goes is dropped by Qt under a lock; one whose destructor cancels
// a timer and posts again must not wait on that lock.
TEST(QtLoops, ATaskDroppedWithTheApplicationMayCancelAndPost) {
  int argc = 0;
  auto app = std::make_unique<QCoreApplication>(argc, nullptr);
  platform::QtMainLoop mainLoop;
  struct Tidy {
    platform::QtMainLoop& loop;
    Timer timer;
    ~Tidy() {
      timer.cancel();
      loop.post([] {});
    }
  };
  auto tidy = std::shared_ptr<Tidy>(new Tidy{mainLoop, mainLoop.after(1h, [] {})});
  mainLoop.post([tidy = std::move(tidy)] {});
  app.reset();
  SUCCEED() << "the application went";
}

// Once-a-second timers started apart, in the host's loop and the library's, tick in the same wakeup; a
// timer of another interval keeps its own time.
TEST(QtLoops, WholeSecondTimersTickTogether) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QtLoop loop;
  platform::QtMainLoop mainLoop;
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> first, second, odd;
  Timer a, b, c;
  const auto check = [&] {
    if (first.size() >= 3 && second.size() >= 2) QCoreApplication::quit();
  };
  const Clock::time_point start = Clock::now();
  a = mainLoop.every(1s, [&] {
    first.push_back(Clock::now());
    check();
  });
  mainLoop.after(370ms, [&] {
    b = loop.every(1s, [&] {
      second.push_back(Clock::now());
      check();
    });
    c = loop.every(700ms, [&] { odd.push_back(Clock::now()); });
  });
  mainLoop.after(30s, [] { QCoreApplication::quit(); });  // a safety net, never reached when all is well
  QCoreApplication::exec();
  ASSERT_GE(first.size(), 3u);
  ASSERT_GE(second.size(), 2u);
  const auto ms = [](Clock::duration d) -> std::int64_t { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  // Each tick of the later timer falls in the same wakeup as one of the earlier's.
  for (const Clock::time_point t : second) {
    std::int64_t nearest = 1000;
    for (const Clock::time_point f : first) nearest = std::min(nearest, std::abs(ms(t - f)));
    EXPECT_LE(nearest, 5) << "a tick " << ms(t - start) << " ms after the start";
  }
  EXPECT_NEAR(ms(first[2] - first[1]), 1000, 100);
  ASSERT_GE(odd.size(), 2u);
  EXPECT_NEAR(ms(odd[1] - odd[0]), 700, 150);
  a.cancel();
  b.cancel();
  c.cancel();
}

}  // namespace
}  // namespace mosaro
