/*
 * Makes identifiers by joining a time and an atomic counter in base 36, with the time coming from
 * the caller or from a replaceable clock guarded by a mutex.
 */
#include "json/Ids.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace mosaro::json {
namespace {

std::atomic<std::uint64_t> counter{0};
std::mutex clockMutex;
std::function<std::int64_t()> idClock;

}  // namespace

std::string base36(std::uint64_t value) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  // The body runs once even for zero, which gives "0". Digits come out lowest first: 71 yields
  // "z1", reversed to "1z".
  do {
    out.push_back(digits[value % 36]);
    value /= 36;
  } while (value != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

std::string newId(std::int64_t unixMicros) {
  // A cast alone would turn a negative time into a huge number.
  const std::uint64_t time = unixMicros < 0 ? 0 : static_cast<std::uint64_t>(unixMicros);
  return base36(time) + base36(counter.fetch_add(1));
}

std::string newId() {
  std::int64_t micros = 0;
  {
    std::lock_guard lock(clockMutex);
    if (idClock) {
      // Runs with the mutex held, so the clock must not call newId() or setIdClock() itself.
      micros = idClock();
    } else {
      using namespace std::chrono;
      micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
  }
  return newId(micros);
}

void setIdClock(std::function<std::int64_t()> clock) {
  std::lock_guard lock(clockMutex);
  idClock = std::move(clock);
}

}  // namespace mosaro::json
