/*
 * Reads facts about processes from a /proc tree and file identities from stat(). readProcess()
 * needs only the process's stat text to succeed; the other sources fill in what they can and leave
 * the defaults otherwise. The start time joins two parts: the ticks since boot from that text and
 * the moment of boot worked out from two system clocks.
 */
#include "platform/x11/ProcessInfo.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "common/FileRead.h"

namespace mosaro::platform::x11 {

namespace {

std::optional<std::string> readFile(const std::string& path) {
  files::FileRead file = files::readFile(path, files::limit::systemFile);
  if (!file.ok()) return std::nullopt;
  return std::move(file.bytes);
}

// The moment of boot on the wall clock: /proc counts process starts on the clock that goes on during
// suspend. Taken from the clocks rather than "btime", which is cut to whole seconds.
std::optional<WallTime> bootTime() {
  timespec wall{}, sinceBoot{};
  if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
    return std::nullopt;
  }
  const auto nanos = [](const timespec& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  // Subtracted in nanoseconds and only then converted: a wall clock of 1000.5 s with 200.2 s since
  // boot gives 800.3 s.
  return WallTime(std::chrono::duration_cast<WallTime::duration>(nanos(wall) - nanos(sinceBoot)));
}

// The fields after the command name: "pid (comm) state ppid ..." where comm may hold blanks and
// parentheses, so they start after the last ')'.
std::optional<std::string_view> fieldsAfterName(std::string_view statText) {
  // For "7 (a) b) S 1" the last parenthesis leaves " S 1"; the first would leave part of the name.
  const std::size_t close = statText.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  return statText.substr(close + 1);
}

}  // namespace

std::optional<char> stateLetter(std::string_view statText) {
  const auto rest = fieldsAfterName(statText);
  if (!rest) return std::nullopt;
  const std::size_t at = rest->find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  return (*rest)[at];
}

std::optional<double> startSecondsAfterBoot(std::string_view statText, long ticksPerSecond) {
  auto fields = fieldsAfterName(statText);
  if (!fields || ticksPerSecond <= 0) return std::nullopt;
  std::string_view rest = *fields;
  // Field 22 of the whole line is the 20th after the closing parenthesis (state is the 1st).
  for (int field = 1; field <= 20; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    // For the last field on the line `end` is npos and substr() takes the rest. That is fine for
    // field 20; an earlier field ending the line means the text is too short.
    const std::string_view value = rest.substr(0, end);
    if (field == 20) {
      unsigned long long ticks = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), ticks).ec != std::errc()) return std::nullopt;
      // For example, 12345 ticks at 100 per second are 123.45 seconds.
      return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
    }
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<ProcessFacts> readProcess(int pid, const std::string& procRoot) {
  if (pid <= 0) return std::nullopt;
  const std::string dir = procRoot + "/" + std::to_string(pid);
  auto stat = readFile(dir + "/stat");
  // No stat text means no process to report; it may also have ended since its id was listed.
  if (!stat) return std::nullopt;
  ProcessFacts facts;
  facts.pid = pid;
  facts.state = stateLetter(*stat).value_or('?');
  if (auto comm = readFile(dir + "/comm")) {
    facts.name = *comm;
    while (!facts.name.empty() && facts.name.back() == '\n') facts.name.pop_back();
  }
  struct stat info {};
  // The user is taken from the owner of the process's directory.
  if (::stat(dir.c_str(), &info) == 0) facts.owner = info.st_uid;
  std::error_code error;
  const auto exe = std::filesystem::read_symlink(dir + "/exe", error);
  if (!error) facts.executable = exe.string();
  // Goes through the link itself, not the path text read above, so under /proc it finds the
  // running program even after its file was renamed or replaced.
  facts.executableFile = fileIdentity(dir + "/exe");
  const auto boot = bootTime();
  const auto after = startSecondsAfterBoot(*stat, sysconf(_SC_CLK_TCK));
  if (boot && after) {
    facts.started = *boot + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(*after));
  }
  return facts;
}

std::vector<int> processIds(const std::string& procRoot) {
  std::vector<int> out;
  std::error_code error;
  // The error-code forms do not throw for a directory that cannot be read; the loop ends and the
  // ids found so far are returned.
  for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    int pid = 0;
    const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: "12" counts, while "self" and "12a" do not.
    if (ec == std::errc() && ptr == name.data() + name.size() && pid > 0) out.push_back(pid);
  }
  return out;
}

}  // namespace mosaro::platform::x11
