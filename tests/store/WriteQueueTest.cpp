#include <gtest/gtest.h>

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
  const Completion first = queue.inTurn([&] {
    ran.push_back("first");
    throw std::runtime_error("disk full");
  });
  const Completion second = queue.inTurn([&] { ran.push_back("second"); });
  const Completion third = queue.inTurn([&] { ran.push_back("third"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(first.ready());

  std::vector<std::string> reported;
  first.then([&](const Completion& done) { reported.push_back("first: " + done.errorMessage()); });
  third.then([&](const Completion& done) { reported.push_back(done.failed() ? "third failed" : "third ok"); });
  loop.runPending();

  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(first.failed());
  EXPECT_THROW(first.get(), std::runtime_error);
  EXPECT_FALSE(second.failed());
  EXPECT_EQ(reported, (std::vector<std::string>{"first: disk full", "third ok"}));
}

TEST(WriteQueue, JobGivenWhileAnotherRunsWaitsForIt) {
  ManualLoop loop;
  LoopRunner runner(loop);
  WriteQueue queue(runner, &loop);
  std::vector<int> ran;
  queue.inTurn([&] {
    ran.push_back(1);
    // Given from inside a running job: it must not start before this one ended.
    queue.inTurn([&] { ran.push_back(3); });
    ran.push_back(2);
  });
  loop.runPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(Pending, ThenRunsOnTheLoopEvenWhenAlreadyComplete) {
  ManualLoop loop;
  const Pending<int> done = completed(7, &loop);
  int seen = 0;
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
      completions.push_back(queue.inTurn([&, i] {
        std::lock_guard lock(mutex);
        offThread = offThread && std::this_thread::get_id() != caller;
        ran.push_back(i);
      }));
    }
  }
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_TRUE(offThread);
  for (const auto& completion : completions) EXPECT_TRUE(completion.ready());
}

}  // namespace
}  // namespace mosaro
