#pragma once

#include <string>

namespace mosaro {

// How many stack lines the log line of an uncaught error carries at most.
inline constexpr int kUncaughtStackLines = 8;

// The log text of the exception being handled (call it only inside a catch block): "Mosaro: uncaught
// error: " and its message, then up to kUncaughtStackLines lines of the stack where it was thrown (or,
// when that is not known, where it was caught), one per line.
std::string describeCurrentException();

}  // namespace mosaro
