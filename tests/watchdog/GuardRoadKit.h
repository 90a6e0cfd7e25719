/*
 * Lets a test drive a watchdog from outside: poll for a condition up to a time limit, ask whether
 * a process has ended, and run a watchdog as a direct child whose standard input is a pipe held by
 * the test. environmentWith builds an environment to hand to such a child, and DirectGuard
 * collects the exit status by polling with waitUntil.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/x11/ProcessInfo.h"

extern char** environ;

// Helpers of the tests that run the real watchdog.
namespace mosaro::guard::testing {

using namespace std::chrono_literals;

// Looks at `condition` every 20 ms until it holds or `timeout` passed.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tried before the clock is read, so it runs at least once even with a timeout
  // of 0 ms.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Ended, or ended and waiting to be reaped.
inline bool gone(pid_t pid) {
  const auto facts = platform::x11::readProcess(pid);
  return !facts || facts->terminated();
}

inline double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The watchdog started by the test itself, which holds the other end of its heartbeat pipe.
class DirectGuard {
 public:
  DirectGuard(std::vector<std::string> argv, const std::vector<std::string>& env) {
    int fds[2];
    // Close-on-exec keeps the writing end out of the watchdog; otherwise it would hold its own
    // input open and closeInput() would bring no end of file. dup2() clears the flag on the copy
    // that becomes standard input.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> entries(env);
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(fds[0], STDIN_FILENO);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::close(fds[0]);
    input_ = fds[1];
  }
  ~DirectGuard() {
    closeInput();
    // A stored status means the child was reaped, and its pid may belong to another process by
    // then, so no signal goes out.
    if (!status_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  void send(std::string_view bytes) { ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    waitUntil(
        [&] {
          int status = 0;
          // An exit status of 2 is stored as 2, a death by SIGKILL as -9. Once reaped, waitpid()
          // no longer returns the pid and the stored value stays.
          if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
          return status_.has_value();
        },
        timeout);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
};

// Our environment with `entries` ("NAME=value") added or put in place of ours.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // The comparison includes the "=", so "HOME=/x" replaces our HOME but leaves a variable such
    // as HOMEPAGE alone.
    for (const auto& mine : entries) replaced = replaced || entry.rfind(mine.substr(0, mine.find('=') + 1), 0) == 0;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), entries.begin(), entries.end());
  return out;
}

}  // namespace mosaro::guard::testing
