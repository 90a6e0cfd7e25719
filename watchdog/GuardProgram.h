#pragma once

namespace mosaro::guard {

// The whole watchdog program: reads the command line, then watches the main program until it is time
// to end. Answers the exit status: 2 for a bad command line, else 0.
int runGuard(int argc, const char* const* argv);

}  // namespace mosaro::guard
