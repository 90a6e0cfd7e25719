/*
 * Keeps the open transactions as a stack and runs a transaction's completion on the main loop once
 * its animations have ended. Begin pushes an entry, an added animation raises the end time of the
 * entries on the stack, and commit pops the newest one and schedules its completion by the media
 * clock. A scope object ties begin and commit to its construction and destruction.
 */
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/layers/LayerCanvas.h"

namespace mosaro::layers {
namespace {

struct Open {
  Task completion;
  std::optional<double> lastEnd;
};

std::shared_ptr<platform::MainLoop>& loopSlot() {
  static std::shared_ptr<platform::MainLoop> loop;
  return loop;
}

std::vector<Open>& openTransactions() {
  static std::vector<Open> open;
  return open;
}

}  // namespace

void setMainLoop(std::shared_ptr<platform::MainLoop> loop) { loopSlot() = std::move(loop); }

platform::MainLoop* mainLoop() { return loopSlot().get(); }

double mediaTime() {
  const MonoTime now = loopSlot() ? loopSlot()->now() : std::chrono::steady_clock::now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

void Transaction::begin() { openTransactions().push_back({}); }

void Transaction::setCompletion(Task completion) {
  if (!openTransactions().empty()) openTransactions().back().completion = std::move(completion);
}

void Transaction::animationAdded(double endTime) {
  // The latest end wins: ends of 5.0 and then 4.0 leave 5.0.
  for (Open& open : openTransactions()) open.lastEnd = std::max(open.lastEnd.value_or(endTime), endTime);
}

void Transaction::commit() {
  auto& open = openTransactions();
  if (open.empty()) return;
  // Popped before the completion can run, so a completion that opens transactions finds this one
  // gone.
  Open done = std::move(open.back());
  open.pop_back();
  if (!done.completion) return;
  platform::MainLoop* loop = mainLoop();
  if (!loop) {
    // No loop to wait on: nothing could ever run it later.
    done.completion();
    return;
  }
  // With an end at 12.5 and the clock at 12.2 the wait is 0.3 s; an end already past gives a
  // negative wait and posts at once.
  const double wait = done.lastEnd ? *done.lastEnd - mediaTime() : 0;
  if (wait > 0) {
    // To the nearest microsecond: the seconds of the media clock carry rounding errors far below that.
    const auto delay = std::chrono::round<Duration>(std::chrono::duration<double>(wait));
    loop->after(delay, std::move(done.completion));
  } else {
    loop->post(std::move(done.completion));
  }
}

void Transaction::flush() { LayerCanvas::paintAllPending(); }

TransactionScope::TransactionScope(Task completion) {
  Transaction::begin();
  if (completion) Transaction::setCompletion(std::move(completion));
}

TransactionScope::~TransactionScope() { Transaction::commit(); }

}  // namespace mosaro::layers
