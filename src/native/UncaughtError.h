#pragma once

#include <string>

namespace mosaro {

// How many stack lines the log line of an uncaught error carries at most.
inline constexpr int kUncaughtStackLines = 8;

// The log entry of a failure: "app error: " and the error's text, then the first kUncaughtStackLines
// lines of `stack` that are not blank, each after a line break and two blanks.
std::string failureReport(const std::string& error, const std::string& stack);

// The failure report of the exception being handled (call it only inside a catch block), with the stack
// where it was thrown (or, when that is not known, where it was caught).
std::string describeCurrentException();

}  // namespace mosaro
