#include "common/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

}  // namespace

bool appendLogEntry(const std::string& path, std::string_view entry, MissingLog missing) noexcept {
  try {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (missing == MissingLog::create) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLogSizeLimit) {
      ::close(fd);
      return startAgain(path, entry);
    }
    const bool written = writeAll(fd, entry);
    ::close(fd);
    return written;
  } catch (...) {
    return false;
  }
}

}  // namespace mosaro::files
