/*
 * Walks the range and keeps the first number for which both the lock file and the listening socket
 * could be made. The destructor removes the lock last, so the number stays taken until its socket
 * file is gone.
 */
#include "ClaimedDisplay.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace mosaro::testing {

ClaimedDisplay::ClaimedDisplay(int from, int to, int backlog, const std::string& what) {
  for (int n = from; n < to && listen_ < 0; ++n) {
    // The lock first, so that no server started later takes the number.
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) continue;
    char text[16];
    // Ten padded characters and a newline: process 4321 gives six spaces, four digits and the
    // newline, the 11 bytes written below.
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    (void)!::write(fd, text, 11);
    ::close(fd);
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(s, backlog) == 0) {
      listen_ = s;
      display_ = ":" + std::to_string(n);
      socketPath_ = path;
      lockPath_ = lock;
      break;
    }
    // When the socket path is already taken, bind fails and the lock goes too, so a failed round
    // holds nothing.
    if (s >= 0) ::close(s);
    ::unlink(lock.c_str());
  }
  if (listen_ < 0) throw std::runtime_error("no free display number for the " + what);
}

ClaimedDisplay::~ClaimedDisplay() {
  ::close(listen_);
  ::unlink(socketPath_.c_str());
  ::unlink(lockPath_.c_str());
}

}  // namespace mosaro::testing
