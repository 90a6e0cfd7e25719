#include "Engine/NativeLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "common/HomeFolder.h"
#include "common/LogLine.h"

namespace mosaro::host {
namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Replaces the file in one step with one that holds only `line`.
void startAgain(const std::string& path, std::string_view line) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return;
  const bool written = writeAll(fd, line);
  ::fchmod(fd, 0644);
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

std::string dataFolder() { return files::dataFolderInHome().path; }

void debugLog(std::string_view message) noexcept { NativeLog::shared().append(message); }

NativeLog& NativeLog::shared() {
  static NativeLog log;
  return log;
}

std::string NativeLog::folder() const {
  std::lock_guard lock(mutex_);
  return folder_ ? *folder_ : dataFolder();
}

std::string NativeLog::path() const {
  const std::string where = folder();
  return where.empty() ? std::string() : where + "/native.log";
}

void NativeLog::useFolder(std::optional<std::string> folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::string NativeLog::line(WallTime time, std::string_view message) { return text::logEntry(time, message); }

void NativeLog::append(std::string_view message) noexcept {
  try {
    const std::string text = line(std::chrono::system_clock::now(), message);
    std::lock_guard lock(mutex_);
    const std::string folder = folder_ ? *folder_ : dataFolder();
    if (folder.empty()) return;  // no home: nowhere to write
    const std::string file = folder + "/native.log";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    struct stat info{};
    if (::stat(file.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) > kSizeLimit) {
      startAgain(file, text);
      return;
    }
    // O_APPEND makes the one write land at the end even while the watchdog appends too; a missing file
    // is created here. O_NONBLOCK: a named pipe in its place must not hold the thread.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) writeAll(fd, text);
    ::close(fd);
  } catch (...) {
  }
}

}  // namespace mosaro::host
