#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/ShellComponents.h"
#include "platform/MainLoop.h"

namespace mosaro::shell {

// The program's side of the link to its watchdog: it starts the watchdog with our process id and the
// install folder, feeds its standard input a "." every second and a "q" at a normal quit, and starts it
// again when it ends on its own, at most three starts in 60 s. The pipe's end of ours is close-on-exec
// (no other child keeps it open and hides our end) and non-blocking (a beat that would block is
// dropped). Main thread, but for the waiters that reap each watchdog and post its end.
class GuardLink final : public host::GuardLink {
 public:
  // `folder`: the install folder holding bin/, lib/ and libexec/; `helper`: the watchdog program.
  GuardLink(platform::MainLoop& loop, std::string folder, std::string helper);
  // Closes our end and stops the watchdogs still running, then reaps them. After quit() a watchdog has
  // two seconds to end by itself first.
  ~GuardLink() override;

  void start() override;
  void quit() override;

  pid_t watchdog() const { return child_ ? child_->pid : -1; }
  // For tests: the waiters not joined yet.
  std::size_t waitersKept();

 private:
  struct Child {
    pid_t pid = -1;
    int input = -1;  // our end of the pipe
    std::uint64_t serial = 0;
  };

  void launch();
  void ended(std::uint64_t serial, int status);
  void send(char byte);
  // Joins the waiters whose watchdog was reaped: each new start would otherwise keep one more thread.
  void joinReapedWaiters();

  platform::MainLoop& loop_;
  std::string folder_;
  std::string helper_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Child> child_;
  std::uint64_t nextSerial_ = 1;
  std::deque<MonoTime> starts_;
  Timer beat_;
  bool started_ = false;
  bool quitting_ = false;
  std::mutex waitersMutex_;
  std::condition_variable reaped_;
  std::vector<std::pair<pid_t, std::thread>> waiters_;
  std::vector<pid_t> spawned_;
};

}  // namespace mosaro::shell
