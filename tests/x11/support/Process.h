#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mosaro::testing {

// A program started by an X11 test, talking through its standard input and output.
class Process {
 public:
  struct Options {
    std::vector<std::string> env;  // "NAME=value" entries added to (or replacing in) our environment
    bool talk = false;             // connect standard input and output to pipes
    int passFd = -1;               // one more descriptor the program inherits under the same number
    bool quiet = true;             // standard error to /dev/null
  };
  Process(std::vector<std::string> argv, Options options);
  ~Process();  // stops it (SIGTERM, then SIGKILL)
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  void send(const std::string& line);
  // The next line of output, or nothing when none came within `timeout` or the output ended.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  // Reads lines until one starts with `prefix`; the rest of that line, or nothing.
  std::optional<std::string> expect(const std::string& prefix, std::chrono::milliseconds timeout);
  // Waits for the program to end by itself; its exit status, or nothing when it still runs.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // SIGTERM, waits up to `grace`, then SIGKILL. The exit status or minus the signal.
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
  bool running();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

// Absolute path of a program found on PATH, or the name itself.
std::string findProgram(const std::string& name);

}  // namespace mosaro::testing
