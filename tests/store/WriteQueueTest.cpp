/*
 * Drives WriteQueue, Pending and WorkerThread through two kinds of runner. Tests built on
 * ManualLoop and LoopRunner hold each job back until runPending, so they can look at the state
 * before and after a known point. Tests built on WorkerThread pass a null loop, run jobs on a real
 * second thread and wait for them with locks, Completion::wait or the end of a scope. Runner and
 * queue are declared in that order, so the queue goes away before the runner it refers to.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loop/ManualLoop.h"
#include "store/JobRunner.h"
#include "store/Pending.h"
#include "store/WriteQueue.h"

namespace mosaro {
namespace {

TEST(WriteQueue, RunsJobsInCallOrderAndAFailureStopsOnlyItsOwnJob) {
  ManualLoop loop;
  LoopRunner runner(loop);
  WriteQueue queue(runner, &loop);
  std::vector<std::string> ran;
  // The job records itself before it throws, so the list shows that it ran and the completion
  // shows that it failed.
  const Completion first = queue.inTurn([&] {
    ran.push_back("first");
    throw std::runtime_error("disk full");
  });
  const Completion second = queue.inTurn([&] { ran.push_back("second"); });
  const Completion third = queue.inTurn([&] { ran.push_back("third"); });
  // Giving a job only queues it: until the loop is run, no job has started and no completion is
  // ready.
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(first.ready());

  std::vector<std::string> reported;
  // Callbacks are attached before the loop runs, and the single runPending below must deliver both
  // the jobs and these reports.
  first.then([&](const Completion& done) { reported.push_back("first: " + done.errorMessage()); });
  third.then([&](const Completion& done) { reported.push_back(done.failed() ? "third failed" : "third ok"); });
  loop.runPending();

  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(first.failed());
  // get hands the job's own exception to the caller, with its type kept.
  EXPECT_THROW(first.get(), std::runtime_error);
  EXPECT_FALSE(second.failed());
  EXPECT_EQ(reported, (std::vector<std::string>{"first: disk full", "third ok"}));
}

TEST(WriteQueue, JobGivenWhileAnotherRunsWaitsForIt) {
  ManualLoop loop;
  LoopRunner runner(loop);
  WriteQueue queue(runner, &loop);
  std::vector<int> ran;
  // The order 1, 2, 3 proves the nesting rule: a nested job run at once would give 1, 3, 2. The
  // single runPending must also pick up the job that was added while it was running.
  queue.inTurn([&] {
    ran.push_back(1);
    // Given from inside a running job: it must not start before this one ended.
    queue.inTurn([&] { ran.push_back(3); });
    ran.push_back(2);
  });
  loop.runPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// Jobs of one file given before the first of them starts: only the newest runs, and the older ones
// complete as it does. A job without a file in between keeps the ones before it; other files are apart.
TEST(WriteQueue, QueuedWritesOfOneFileCollapseToTheNewest) {
  struct Case {
    const char* name;
    std::vector<std::string> given;  // "<file>:<label>", or "-:<label>" for a job without a file
    std::vector<std::string> ran;
  };
  // In the last row a:1 survives because x stands between it and the later writes, while a:2 and
  // a:3 have nothing between them and collapse to a:3.
  const std::vector<Case> cases = {
      {"same file", {"a:1", "a:2", "a:3"}, {"3"}},
      {"other files apart", {"a:1", "b:1", "a:2", "b:2"}, {"a2", "b2"}},
      {"a job without a file keeps the ones before it", {"a:1", "-:x", "a:2", "a:3"}, {"1", "x", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualLoop loop;
    LoopRunner runner(loop);
    WriteQueue queue(runner, &loop);
    std::vector<std::string> ran;
    std::vector<Completion> completions;
    for (const std::string& given : c.given) {
      const std::string file = given.substr(0, given.find(':'));
      const std::string label = given.substr(given.find(':') + 1);
      // Labels repeat across files only in this case, so the file is put in front: b:2 is recorded
      // as b2. Wrapping the literal in std::string compares characters, not pointers.
      const std::string shown = c.name == std::string("other files apart") ? file + label : label;
      if (file == "-") {
        completions.push_back(queue.inTurn([&ran, shown] { ran.push_back(shown); }));
      } else {
        completions.push_back(queue.inTurn(file, [&ran, shown](const WriteTurn&) { ran.push_back(shown); }));
      }
    }
    loop.runPending();
    EXPECT_EQ(ran, c.ran);
    // Replaced writes are checked too: they must complete without failure although their own
    // function did not run.
    for (const Completion& done : completions) {
      EXPECT_TRUE(done.ready());
      EXPECT_FALSE(done.failed());
    }
  }
}

TEST(WriteQueue, AReplacedWriteFailsAsTheNewerOneDoes) {
  ManualLoop loop;
  LoopRunner runner(loop);
  WriteQueue queue(runner, &loop);
  bool olderRan = false;
  const Completion older = queue.inTurn("a", [&](const WriteTurn&) { olderRan = true; });
  const Completion newer = queue.inTurn("a", [](const WriteTurn&) { throw std::runtime_error("disk full"); });
  loop.runPending();
  EXPECT_FALSE(olderRan);
  // Stops the test if the replaced write is still open, so the messages below are read from a
  // finished completion.
  ASSERT_TRUE(older.ready());
  EXPECT_EQ(older.errorMessage(), "disk full");
  EXPECT_EQ(newer.errorMessage(), "disk full");
}

// A write already running learns that a newer one of its file was given, stops at its next step, and
// the newer one runs after it, never beside it.
TEST(WriteQueue, ARunningWriteStopsWhenANewerOneOfItsFileIsGiven) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool given = false;
  std::vector<std::string> steps;
  // Placeholders that let both completions outlive the inner scope, where the real ones are
  // assigned.
  Completion older = completed(Done{});
  Completion newer = completed(Done{});
  {
    WorkerThread worker;
    WriteQueue queue(worker, nullptr);
    older = queue.inTurn("a", [&](const WriteTurn& turn) {
      std::unique_lock lock(mutex);
      started = true;
      changed.notify_all();
      // Waiting releases the mutex, which lets the test thread set the flag. The predicate also
      // covers a notification sent before the wait begins.
      changed.wait(lock, [&] { return given; });
      steps.push_back("older step");
      // The mutex is not recursive, so it must be free before the job locks it again below.
      lock.unlock();
      // The rename step must be skipped, so this call has to leave the job by throwing when a
      // newer write is waiting.
      turn.stopIfReplaced();
      std::lock_guard relock(mutex);
      steps.push_back("older rename");
    });
    {
      std::unique_lock lock(mutex);
      // The newer write may be given only once the older one is running; earlier, the two would
      // collapse in the queue and the older step would be missing.
      changed.wait(lock, [&] { return started; });
    }
    newer = queue.inTurn("a", [&](const WriteTurn& turn) {
      turn.stopIfReplaced();
      std::lock_guard lock(mutex);
      steps.push_back("newer");
    });
    {
      // Set after the newer write is queued, so the older one is already replaced when it reaches
      // its check.
      std::lock_guard lock(mutex);
      given = true;
    }
    changed.notify_all();
    newer.wait();
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"older step", "newer"}));
  EXPECT_TRUE(older.ready());
  EXPECT_FALSE(older.failed());
}

TEST(Pending, ThenRunsOnTheLoopEvenWhenAlreadyComplete) {
  ManualLoop loop;
  const Pending<int> done = completed(7, &loop);
  int seen = 0;
  // The value is there already, yet the callback must wait for the loop: seen stays 0 until
  // runPending and then becomes 7.
  done.then([&](const Pending<int>& result) { seen = result.get(); });
  EXPECT_EQ(seen, 0);
  loop.runPending();
  EXPECT_EQ(seen, 7);
}

TEST(WorkerThread, RunsJobsInOrderOffTheCallingThreadAndFinishesThemBeforeItEnds) {
  std::vector<int> ran;
  std::mutex mutex;
  std::vector<Completion> completions;
  const auto caller = std::this_thread::get_id();
  bool offThread = true;
  {
    WorkerThread worker;
    WriteQueue queue(worker, nullptr);
    for (int i = 0; i < 50; ++i) {
      // The index is captured by value because the loop variable changes while jobs are still
      // queued; the rest is shared by reference and outlives the worker.
      completions.push_back(queue.inTurn([&, i] {
        std::lock_guard lock(mutex);
        offThread = offThread && std::this_thread::get_id() != caller;
        ran.push_back(i);
      }));
    }
  }
  // The worker's scope has closed, so the list is read without the lock. A wrong size stops the
  // test before the loop indexes past the end.
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_TRUE(offThread);
  for (const auto& completion : completions) EXPECT_TRUE(completion.ready());
}

}  // namespace
}  // namespace mosaro
