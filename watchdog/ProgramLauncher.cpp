#include "ProgramLauncher.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace mosaro::guard {
namespace {

// After fork only async-signal-safe calls: the watchdog may have other threads (the X connection's).

// Reports `error` to the waiting watchdog and ends the child.
[[noreturn]] void fail(int report, int error) {
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Every descriptor from 3 up closes at exec; the report pipe stays usable until then.
void closeOnExecFromThree() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  rlimit limit{};
  const int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (1u << 20)
                      ? static_cast<int>(limit.rlim_cur)
                      : 65536;
  for (int fd = 3; fd < top; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void becomeProgram(char* const argv[], int report) {
  ::setsid();
  // The watchdog ignores SIGPIPE, and an ignored signal stays ignored across exec.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &plain, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) fail(report, errno);
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(null, fd) < 0) fail(report, errno);
  }
  if (null > 2) ::close(null);
  closeOnExecFromThree();
  ::execve(argv[0], argv, environ);
  fail(report, errno);
}

}  // namespace

ProgramLauncher::ProgramLauncher(std::string program) : program_(std::move(program)) {}

std::optional<std::string> ProgramLauncher::start() {
  std::string path = program_;
  char* const argv[] = {path.data(), nullptr};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);
  // The child puts the null device on 0, 1 and 2: the report's write end must lie above them even when
  // we were started with one of them closed.
  if (report[1] <= STDERR_FILENO) {
    const int above = ::fcntl(report[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (above < 0) {
      const int error = errno;
      ::close(report[0]);
      ::close(report[1]);
      return std::strerror(error);
    }
    ::close(report[1]);
    report[1] = above;
  }

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::strerror(error);
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t program = ::fork();
    if (program < 0) fail(report[1], errno);
    if (program > 0) ::_exit(0);
    becomeProgram(argv, report[1]);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe ends when the program's exec succeeded (close-on-exec) or after it reported why not.
  int error = 0;
  std::size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(report[0]);
  if (got == sizeof error) return std::strerror(error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the starter process failed";
  return std::nullopt;
}

}  // namespace mosaro::guard
