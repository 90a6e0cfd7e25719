/*
 * Starts a child program in its own process group, exchanges lines with it over pipes when asked
 * to, and ends it. Output gathers in buffer_, from which readLine cuts lines and on which expect
 * builds. The calls that watch or end the child reap it with waitpid and keep the result in
 * status_; once that is set, the process id is no longer used.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace mosaro::testing {

namespace {

// Through setpriv the program is killed when the test process dies, also when a test crashes: a
// server left behind would keep the test runner's output pipe open and hang the whole run.
void killWithUs(std::vector<std::string>& argv) {
  static const bool available = access("/usr/bin/setpriv", X_OK) == 0;
  // A program that cannot run is left to fail the start as before.
  if (!available || argv.empty() || access(argv[0].c_str(), X_OK) != 0) return;
  // setpriv replaces itself with the program, so the process id stays that of the program itself.
  argv.insert(argv.begin(), {"/usr/bin/setpriv", "--pdeathsig", "KILL", "--"});
}

}  // namespace

Process::Process(std::vector<std::string> argv, Options options) {
  const std::string name = argv.empty() ? std::string() : argv[0];
  killWithUs(argv);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (auto& entry : options.env) {
    // The name keeps its equals sign: for "A=1" it is "A=", which drops an inherited "A=0" but
    // leaves "AB=2".
    const auto name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(entry);
  }
  // These pointers lead into the strings of argv and environment, so neither vector may change
  // before the spawn.
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  if (options.talk) {
    // Close-on-exec keeps these ends out of other children, where a stray copy would hold back end
    // of file; the dup2 copies below lose the flag.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  }
  if (options.quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (options.passFd >= 0) {
    // dup2 onto itself clears close-on-exec in the child only.
    posix_spawn_file_actions_adddup2(&actions, options.passFd, options.passFd);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that a stop reaches the helpers it starts.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int failed = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (options.talk) {
    // The child's ends must be closed here: while this process held the write end, reading would
    // never meet end of file.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
  }
  if (failed) throw std::runtime_error("cannot start " + name);
}

Process::~Process() {
  stop(std::chrono::seconds(5));
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void Process::send(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (in_ >= 0 && done < text.size()) {
    const ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::optional<std::string> Process::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered lines come first, even with no time left or the pipe closed. After a chunk
    // "a\nb\nc" two calls return "a" and "b", and "c" waits for its newline.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // wait on.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) {
      close(out_);
      out_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> Process::expect(const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped to zero so that lines already buffered are still searched after the deadline. Lines
    // without the prefix are dropped; with prefix "port " the line "port 99" returns "99".
    auto line = readLine(std::max(left, std::chrono::milliseconds(0)));
    if (!line) return std::nullopt;
    if (line->rfind(prefix, 0) == 0) return line->substr(prefix.size());
  }
}

bool Process::running() {
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // An exit code is kept as it is and a signal as its negative: exit(3) gives 3, SIGKILL gives
    // -9.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
  }
  return true;
}

namespace {

// Waits until the child ends, on a descriptor that turns readable then, without polling.
void waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  // The descriptor only reports the end; the caller still has to reap the child.
  const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (exitFd < 0) return;
  pollfd p{exitFd, POLLIN, 0};
  poll(&p, 1, static_cast<int>(timeout.count()));
  close(exitFd);
}

}  // namespace

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  waitForExit(pid_, timeout);
  // Called for its effect: it reaps an ended child and fills status_, which stays empty after a
  // timeout.
  running();
  return status_;
}

int Process::stop(std::chrono::milliseconds grace) {
  // A reaped process id may already belong to another process, so no signal is sent then.
  if (status_ || pid_ <= 0) return status_.value_or(0);
  kill(pid_, SIGTERM);
  waitForExit(pid_, grace);
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) {
    // The child leads its group, so the negative id reaches helpers still in it; the second kill
    // covers a child that has left the group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return *status_;
}

std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // An end position equal to the length still counts: "/bin:" has an empty last entry, which means
  // the current directory.
  while (start <= all.size()) {
    const auto colon = all.find(':', start);
    const std::string dir = all.substr(start, colon - start);
    const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return name;
}

}  // namespace mosaro::testing
