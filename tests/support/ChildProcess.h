#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mosaro::testing {

// A program started by a test, with its standard output and error read through one pipe.
class ChildProcess {
 public:
  // Starts `argv[0]` with `argv` and the current environment plus `env` ("NAME=value" entries).
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Reads standard error until it contains `text`, the pipe closes or `timeout` passes.
  bool waitForError(const std::string& text, std::chrono::milliseconds timeout);
  const std::string& errorOutput() const { return error_; }
  void signal(int number);
  // The exit status, or -(signal number) when a signal ended it; nothing if it did not end in time.
  std::optional<int> wait(std::chrono::milliseconds timeout);

 private:
  bool readSome(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int errorFd_ = -1;
  std::string error_;
  std::optional<int> status_;
};

// The processes, this one aside, whose environment holds `entry` ("NAME=value"): what a test started
// and everything those started in turn, detached or not.
std::vector<pid_t> processesWith(const std::string& entry);
// Waits until no process holds `entry` in its environment (each one's end is waited for, then the
// processes are listed again, as a process may start another while it goes); false when some still do
// after `timeout`.
bool untilNoProcessWith(const std::string& entry, std::chrono::milliseconds timeout);

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempDir {
 public:
  // Under `base`, or the system's temporary folder when empty.
  explicit TempDir(const std::string& base = {});
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace mosaro::testing
