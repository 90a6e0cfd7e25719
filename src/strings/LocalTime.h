#pragma once

#include <chrono>

namespace mosaro {

// The local date and time of `time` in the process's time zone (TZ), to the second, for texts that show a
// clock. A time the C library cannot convert reads as UTC.
std::chrono::local_seconds toLocalTime(std::chrono::system_clock::time_point time);

}  // namespace mosaro
