// What the arrange benchmark reads of the program from outside: its X traffic, its processor time and
// wakeups, how fast it answers a command link, and the gaps between its heartbeats.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClaimedDisplay.h"

namespace mosaro::platform::x11 {
class XConnection;
}

namespace mosaro::bench {

// A stand-in X display between the programs started on it and the real server: it passes every byte
// on and counts, per client process, the requests sent and the replies received.
class XTrafficCounter {
 public:
  static constexpr int kPropertyRead = 1 << 20;
  static constexpr int kPropertyWritten = 2 << 20;
  static constexpr int kError = 3 << 20;
  struct Counts {
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;
    // Requests by kind: the major opcode, times 256 plus the minor one for an extension's requests.
    // GetProperty requests count also under kPropertyRead plus the atom of the property read, and
    // ChangeProperty requests under kPropertyWritten plus the atom of the property written. Errors
    // count under kError plus the kind of the request that failed.
    std::map<int, std::uint64_t> kinds;
  };

  // Stands in for the server of `serverDisplay` (":N"); throws when no display number is free.
  explicit XTrafficCounter(const std::string& serverDisplay);
  ~XTrafficCounter();
  XTrafficCounter(const XTrafficCounter&) = delete;
  XTrafficCounter& operator=(const XTrafficCounter&) = delete;

  // ":M", for DISPLAY.
  const std::string& display() const { return claimed_.display(); }
  // What the connections of process `pid` sent and got so far, closed ones included.
  Counts of(pid_t pid) const;

 private:
  struct Link;
  void run();

  std::string serverPath_;
  testing::ClaimedDisplay claimed_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<pid_t, Counts> counts_;
};

// Processor time and wakeups of one process, all its threads together.
struct ProcessMeter {
  double cpuSeconds = 0;     // user and system time
  std::uint64_t wakeups = 0;  // times a thread went to sleep and was woken (voluntary switches)

  static ProcessMeter read(pid_t pid);
};

// Signs a command link with the key the program wrote into `dataFolder` and hands it to the running
// program as a second start would; then waits until the program logs it in native.log. The time from
// the hand-over to the log line, or nothing when no answer came within `limit`.
std::optional<std::chrono::duration<double, std::milli>> answerLink(const std::string& dataFolder,
                                                                     const std::string& runtimeFolder,
                                                                     std::chrono::milliseconds limit);

// Follows the reads of a process's standard input through strace, to see the heartbeats it gets.
class HeartbeatTrace {
 public:
  // Nothing when strace is missing or cannot follow the process.
  static std::unique_ptr<HeartbeatTrace> follow(pid_t pid);
  ~HeartbeatTrace();
  // The longest time between two heartbeats seen so far, and how many were seen.
  std::chrono::duration<double, std::milli> longestGap();
  int beats();

 private:
  HeartbeatTrace() = default;
  void scan();
  pid_t strace_ = -1;
  std::string log_;
  std::size_t read_ = 0;
  std::optional<double> last_;
  double longest_ = 0;
  int beats_ = 0;
};

// Prints to standard error the kinds of request made between two counts, `per` one of what was counted,
// most made first (opcodes of the core protocol, or 256 times an extension's opcode plus the minor one),
// then the properties read and those written, then the errors by the kind of request that failed.
// `x` names the atoms.
void tellKinds(platform::x11::XConnection& x, const char* what, const XTrafficCounter::Counts& before,
               const XTrafficCounter::Counts& after, double per);

// The process id of the child of `parent` whose command name is `name`, if there is one.
std::optional<pid_t> childNamed(pid_t parent, const std::string& name);

}  // namespace mosaro::bench
