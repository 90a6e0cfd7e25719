#include "common/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace mosaro::files {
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

// Replaces the file in one step with one that holds only `entry`.
bool startAgain(const std::string& path, std::string_view entry) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = writeAll(fd, entry);
  ::fchmod(fd, 0644);
  ::close(fd);
  if (written && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// Writers of one log (the program's threads, the watchdog) take turns: an entry another is writing, seen
// half there, would pass for one cut short. A writer that keeps the lock for long is not waited for.
void takeTurn(int fd) {
  for (int tries = 0; tries < 100; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    ::usleep(200);
  }
}

}  // namespace

bool appendLogEntry(const std::string& path, std::string_view entry, MissingLog missing) noexcept {
  try {
    int flags = O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (missing == MissingLog::create) flags |= O_CREAT;
    // Read too, to see how the last entry ended; a file this user may only write still takes entries.
    int fd = ::open(path.c_str(), flags | O_RDWR, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), flags | O_WRONLY, 0644);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return false;
    }
    takeTurn(fd);  // the lock goes with the descriptor
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLogSizeLimit) {
      ::close(fd);
      return startAgain(path, entry);
    }
    // An entry cut short (the disk filled up mid-write) would swallow the next one into its line.
    char last = '\n';
    if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1) last = '\n';
    bool written = false;
    if (last == '\n') {
      written = writeAll(fd, entry);
    } else {
      std::string text;
      text.reserve(entry.size() + 1);
      text += '\n';
      text += entry;
      written = writeAll(fd, text);
    }
    ::close(fd);
    return written;
  } catch (...) {
    return false;
  }
}

}  // namespace mosaro::files
