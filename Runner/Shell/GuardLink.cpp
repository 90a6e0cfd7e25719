#include "Shell/GuardLink.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "Engine/NativeLog.h"

extern char** environ;

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;

constexpr auto kWindow = 60s;
constexpr std::size_t kMaxStarts = 3;
constexpr auto kBeat = 1s;
constexpr auto kQuitGrace = 2s;

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

GuardLink::GuardLink(platform::MainLoop& loop, std::string folder, std::string helper)
    : loop_(loop), folder_(std::move(folder)), helper_(std::move(helper)) {}

GuardLink::~GuardLink() {
  {
    // The waiters read it under the same lock.
    std::lock_guard lock(waitersMutex_);
    *alive_ = false;
  }
  beat_.cancel();
  if (child_ && child_->input >= 0) ::close(child_->input);
  std::vector<std::pair<pid_t, std::thread>> waiters;
  {
    std::unique_lock lock(waitersMutex_);
    // After a normal quit the watchdog reads the end of its input, notes the quit and ends by itself:
    // killing it at once would cut that short. Otherwise, or when it takes too long, it is stopped.
    if (quitting_) reaped_.wait_for(lock, kQuitGrace, [this] { return spawned_.empty(); });
    for (pid_t pid : spawned_) ::kill(pid, SIGKILL);
    waiters.swap(waiters_);
  }
  for (auto& [pid, waiter] : waiters) waiter.join();
}

std::size_t GuardLink::waitersKept() {
  std::lock_guard lock(waitersMutex_);
  return waiters_.size();
}

void GuardLink::joinReapedWaiters() {
  std::vector<std::pair<pid_t, std::thread>> reaped;
  {
    std::lock_guard lock(waitersMutex_);
    // A reaped watchdog's waiter has left spawned_ under this lock and does nothing more after it.
    auto done = std::stable_partition(waiters_.begin(), waiters_.end(), [this](const auto& waiter) {
      return std::find(spawned_.begin(), spawned_.end(), waiter.first) != spawned_.end();
    });
    std::move(done, waiters_.end(), std::back_inserter(reaped));
    waiters_.erase(done, waiters_.end());
  }
  for (auto& [pid, waiter] : reaped) waiter.join();
}

void GuardLink::start() {
  if (started_) return;
  started_ = true;
  // A write into a pipe whose reader is gone then fails instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  launch();
  beat_ = loop_.every(kBeat, [this, alive = std::weak_ptr<bool>(alive_)] {
    const auto living = alive.lock();
    if (living && *living) send('.');
  });
}

void GuardLink::quit() {
  if (quitting_) return;
  quitting_ = true;
  beat_.cancel();
  send('q');
}

void GuardLink::send(char byte) {
  if (!child_ || child_->input < 0) return;
  const ssize_t written = ::write(child_->input, &byte, 1);  // a full pipe drops the beat
  (void)written;
}

void GuardLink::launch() {
  joinReapedWaiters();
  if (!isExecutableFile(helper_)) {
    host::debugLog("guard: not in this build");
    return;
  }
  const MonoTime now = loop_.now();
  while (!starts_.empty() && now - starts_.front() >= kWindow) starts_.pop_front();
  starts_.push_back(now);
  if (starts_.size() > kMaxStarts) {
    host::debugLog("guard: keeps ending, not starting it again");
    return;
  }

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    host::debugLog(std::string("guard: could not start: ") + std::strerror(errno));
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string pid = std::to_string(::getpid());
  const char* argv[] = {helper_.c_str(), pid.c_str(), folder_.c_str(), nullptr};
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, helper_.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[0]);
  if (failed != 0) {
    ::close(pipe[1]);
    host::debugLog(std::string("guard: could not start: ") + std::strerror(failed));
    return;
  }
  ::fcntl(pipe[1], F_SETFL, ::fcntl(pipe[1], F_GETFL) | O_NONBLOCK);
  child_ = std::make_unique<Child>(Child{child, pipe[1], nextSerial_++});

  // Each watchdog has a waiter that reaps it and tells the main loop its status.
  const std::uint64_t serial = child_->serial;
  std::lock_guard lock(waitersMutex_);
  spawned_.push_back(child);
  waiters_.emplace_back(child, [this, child, serial, alive = std::weak_ptr<bool>(alive_)] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
    std::lock_guard lock(waitersMutex_);
    std::erase(spawned_, child);
    reaped_.notify_all();
    const auto living = alive.lock();
    if (!living || !*living) return;
    loop_.post([this, serial, code, alive] {
      const auto still = alive.lock();
      if (still && *still) ended(serial, code);
    });
  });
}

void GuardLink::ended(std::uint64_t serial, int status) {
  if (!child_ || child_->serial != serial || quitting_) return;
  if (child_->input >= 0) ::close(child_->input);
  child_.reset();
  // While this program runs the watchdog ends cleanly only when its X session is over: this program
  // is on its way out too, and a new watchdog would find it gone and start it again in no session.
  if (status == 0) {
    host::debugLog("guard: ended by itself (its session is over), not starting it again");
    return;
  }
  host::debugLog("guard: ended (" + std::to_string(status) + "), starting it again");
  launch();
}

}  // namespace mosaro::shell
