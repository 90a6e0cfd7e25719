#pragma once

#include <string>
#include <vector>

namespace mosaro::testing {

// Collects what AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer find in a program a test
// starts, and in every process that program starts in turn (its watchdog, a program the watchdog starts
// again after a crash): their standard error is read by no one, so each writes its reports into files of
// one folder instead. In a build without the sanitizers nothing reads the variables and nothing is found.
class SanitizerLog {
 public:
  // Reports go to `folder`, which is made when missing.
  explicit SanitizerLog(std::string folder);

  // The environment entries for the program: the sanitizers' options of this process, if any, with the
  // report files in the folder and the leaks of system libraries (lsan.supp) left out.
  std::vector<std::string> env() const;
  // Every report written so far, each after a line naming its file; empty when there is none.
  std::string reports() const;

 private:
  std::string folder_;
};

}  // namespace mosaro::testing
