#include "WaitCounter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mosaro::testing {
namespace {

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 1000);
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

WaitCounter::WaitCounter(const std::string& serverDisplay)
    : serverPath_("/tmp/.X11-unix/X" + serverDisplay.substr(1)), claimed_(400, 600, 8, "wait counter") {
  if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  thread_ = std::thread([this] { run(); });
}

WaitCounter::~WaitCounter() {
  (void)!::write(stop_[1], "x", 1);
  thread_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
}

void WaitCounter::run() {
  struct Link {
    int client = -1, server = -1;
    bool spoke = false;     // the client sent requests since the server last replied
    bool setUp = false;     // the server's answer to the connection setup has passed
    std::string unread;     // the server's bytes not yet cut into whole messages
  };
  // Cuts the server's bytes into messages: replies answer the client; events (a property changed, a
  // window moved) and the errors of requests nobody waits for come unasked and answer nothing.
  const auto heard = [this](Link& l, const char* data, std::size_t size) {
    l.unread.append(data, size);
    std::size_t at = 0;
    for (;;) {
      const auto* m = reinterpret_cast<const unsigned char*>(l.unread.data() + at);
      const std::size_t left = l.unread.size() - at;
      if (!l.setUp) {
        if (left < 8) break;
        const std::size_t whole = 8 + 4 * std::size_t(m[6] | m[7] << 8);
        if (left < whole) break;
        l.setUp = true;
        at += whole;
        continue;
      }
      if (left < 32) break;
      const bool sized = m[0] == 1 || (m[0] & 0x7f) == 35;  // a reply, or a generic event
      const std::size_t whole =
          32 + (sized ? 4 * std::size_t(m[4] | m[5] << 8 | m[6] << 16 | std::uint32_t(m[7]) << 24) : 0);
      if (left < whole) break;
      // The first reply after the client spoke ends its wait; the rest of its batch came with it.
      if (m[0] == 1 && std::exchange(l.spoke, false)) ++turns_;
      at += whole;
    }
    l.unread.erase(0, at);
  };
  std::vector<Link> links;
  char buffer[65536];
  for (;;) {
    std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {claimed_.listener(), POLLIN, 0}};
    for (const Link& l : links) {
      fds.push_back({l.client, POLLIN, 0});
      fds.push_back({l.server, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    for (std::size_t i = 0; i < links.size(); ++i) {
      Link& l = links[i];
      for (const bool fromClient : {true, false}) {
        if (!(fds[2 + 2 * i + (fromClient ? 0 : 1)].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::recv(fromClient ? l.client : l.server, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // Counted before it is passed on: the client, once answered, may read the count at once. The
        // client's bytes are taken first: what it sent in the same turn of the poll went out before the
        // reply read here reached it.
        if (n > 0 && fromClient) l.spoke = true;
        if (n > 0 && !fromClient) heard(l, buffer, static_cast<std::size_t>(n));
        if (n <= 0 || !writeAll(fromClient ? l.server : l.client, buffer, static_cast<std::size_t>(n))) {
          ::close(l.client);
          ::close(l.server);
          l.client = l.server = -1;
          break;
        }
      }
    }
    std::erase_if(links, [](const Link& l) { return l.client < 0; });
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(claimed_.listener(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_un address = addressOf(serverPath_);
      if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        continue;
      }
      Link link;
      link.client = client;
      link.server = server;
      links.push_back(std::move(link));
    }
  }
  for (const Link& l : links) {
    ::close(l.client);
    ::close(l.server);
  }
}

}  // namespace mosaro::testing
