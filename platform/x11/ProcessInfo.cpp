#include "platform/x11/ProcessInfo.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <sstream>

#include "common/FileRead.h"

namespace mosaro::platform::x11 {

namespace {

std::optional<std::string> readFile(const std::string& path) {
  files::FileRead file = files::readFile(path, files::limit::systemFile);
  if (!file.ok()) return std::nullopt;
  return std::move(file.bytes);
}

std::optional<long long> bootTime(const std::string& procRoot) {
  auto stat = readFile(procRoot + "/stat");
  if (!stat) return std::nullopt;
  std::istringstream lines(*stat);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("btime ", 0) == 0) {
      long long value = 0;
      const auto* begin = line.data() + 6;
      if (std::from_chars(begin, line.data() + line.size(), value).ec == std::errc()) return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> startSecondsAfterBoot(std::string_view statText, long ticksPerSecond) {
  // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so fields count from the last ')'.
  const std::size_t close = statText.rfind(')');
  if (close == std::string_view::npos || ticksPerSecond <= 0) return std::nullopt;
  std::string_view rest = statText.substr(close + 1);
  // Field 22 of the whole line is the 20th after the closing parenthesis (state is the 1st).
  for (int field = 1; field <= 20; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    const std::string_view value = rest.substr(0, end);
    if (field == 20) {
      unsigned long long ticks = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), ticks).ec != std::errc()) return std::nullopt;
      return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
    }
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::optional<ProcessFacts> readProcess(int pid, const std::string& procRoot) {
  if (pid <= 0) return std::nullopt;
  const std::string dir = procRoot + "/" + std::to_string(pid);
  auto stat = readFile(dir + "/stat");
  if (!stat) return std::nullopt;
  ProcessFacts facts;
  facts.pid = pid;
  if (auto comm = readFile(dir + "/comm")) {
    facts.name = *comm;
    while (!facts.name.empty() && facts.name.back() == '\n') facts.name.pop_back();
  }
  std::error_code error;
  const auto exe = std::filesystem::read_symlink(dir + "/exe", error);
  if (!error) facts.executable = exe.string();
  const auto boot = bootTime(procRoot);
  const auto after = startSecondsAfterBoot(*stat, sysconf(_SC_CLK_TCK));
  if (boot && after) {
    facts.started = WallTime(std::chrono::duration_cast<WallTime::duration>(
        std::chrono::duration<double>(static_cast<double>(*boot) + *after)));
  }
  return facts;
}

}  // namespace mosaro::platform::x11
