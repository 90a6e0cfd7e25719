#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mosaro::json {

// `value` in base 36: digits 0-9 then a-z, no padding ("0" for zero).
std::string base36(std::uint64_t value);

// A new identifier: the time in microseconds since the Unix epoch in base 36, followed by a process-wide
// running counter in base 36, so two ids made in the same microsecond still differ. Thread-safe.
std::string newId(std::int64_t unixMicros);
// The same with the time of the id clock.
std::string newId();

// Replaces the clock that newId() reads (microseconds since the Unix epoch); null restores the system
// clock. For tests that need repeatable ids.
void setIdClock(std::function<std::int64_t()> clock);

}  // namespace mosaro::json
