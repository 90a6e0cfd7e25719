#include "Engine/ExitFlush.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "Engine/NativeLog.h"

namespace mosaro::host {
namespace {

std::atomic<ExitFlush::Flush> flush{nullptr};
std::atomic<bool> endingNormally{false};
std::atomic<bool> ran{false};
std::once_flag installed;

void atExit() { ExitFlush::run(ExitFlush::kLimit); }

}  // namespace

void ExitFlush::set(Flush next) {
  std::call_once(installed, [] { std::atexit(atExit); });
  flush.store(next);
}

void ExitFlush::normalEnd() { endingNormally.store(true); }

void ExitFlush::run(std::chrono::milliseconds limit) {
  const Flush work = flush.load();
  if (!work || endingNormally.load() || ran.exchange(true)) return;
  debugLog("Mosaro: ending without a normal quit; writing what is pending");

  // The flush runs here, on the thread exit() was called on (the main thread, whose state it touches);
  // a guard ends the process if it overstays.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, limit, [&] { return done; })) return;
    debugLog("Mosaro: pending writes did not finish within " + std::to_string(limit.count()) + " ms");
    ::_exit(1);
  });
  try {
    work(static_cast<std::int32_t>(limit.count()));
  } catch (...) {
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  guard.join();
}

}  // namespace mosaro::host
