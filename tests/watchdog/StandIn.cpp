// A stand-in for the main program, for the watchdog's tests: it records each start in the file that
// MOSARO_STANDIN_RECORD names, starts libexec/MosaroGuard of its folder as the main program does (its
// process id and the folder on the command line, a pipe on its standard input), beats every second
// and sends "q" on SIGTERM. It ends on its own after two minutes, so that a test that died leaves
// nothing running for long.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void record(const std::string& line) {
  const char* path = std::getenv("MOSARO_STANDIN_RECORD");
  if (!path || !*path) return;
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

std::string target(int fd) {
  std::error_code error;
  const auto link = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  return error ? "closed" : link.string();
}

// The descriptors open besides 0, 1 and 2, leaving out the one that lists them.
int otherDescriptors() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    if (fd > 2 && target(fd).find("/proc/") == std::string::npos) ++count;
  }
  return count;
}

double wallSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main() {
  const pid_t me = ::getpid();
  record("start " + std::to_string(me) + " parent=" + std::to_string(::getppid()) + " session=" +
         std::to_string(::getsid(0)) + " at=" + std::to_string(wallSeconds()) + " in=" + target(0) + " out=" +
         target(1) + " err=" + target(2) + " others=" + std::to_string(otherDescriptors()));

  sigset_t term;
  ::sigemptyset(&term);
  ::sigaddset(&term, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &term, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::error_code error;
  const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path();
  const std::string guard = (folder / "libexec/MosaroGuard").string();
  int beat = -1;
  int pipe[2];
  if (::access(guard.c_str(), X_OK) == 0 && ::pipe2(pipe, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    ::sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t plain;
    ::sigemptyset(&plain);
    ::sigaddset(&plain, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &plain);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string pid = std::to_string(me);
    const std::string folderText = folder.string();
    const char* argv[] = {guard.c_str(), pid.c_str(), folderText.c_str(), nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, guard.c_str(), &actions, &attributes, const_cast<char* const*>(argv), environ) == 0) {
      beat = pipe[1];
      ::fcntl(beat, F_SETFL, ::fcntl(beat, F_GETFL) | O_NONBLOCK);
      record("guard " + std::to_string(me) + " " + std::to_string(child));
    } else {
      ::close(pipe[1]);
    }
    ::close(pipe[0]);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }

  const auto send = [&](char byte) {
    if (beat >= 0) [[maybe_unused]] const ssize_t n = ::write(beat, &byte, 1);
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < end) {
    const timespec second{1, 0};
    if (::sigtimedwait(&term, nullptr, &second) == SIGTERM) break;
    send('.');
  }
  send('q');
  return 0;
}
