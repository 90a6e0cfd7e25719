#include "Shell/InstanceServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

namespace mosaro::shell {

InstanceServer::InstanceServer(int listenFd, std::string socketPath, std::function<void(const std::string&)> onMessage,
                               QObject* parent)
    : QObject(parent), listenFd_(listenFd), socketPath_(std::move(socketPath)), onMessage_(std::move(onMessage)) {
  struct stat info {};
  if (::stat(socketPath_.c_str(), &info) == 0) {
    socketDevice_ = info.st_dev;
    socketInode_ = info.st_ino;
  }
  listening_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
  QObject::connect(listening_, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
}

InstanceServer::~InstanceServer() {
  listening_->setEnabled(false);
  while (!peers_.empty()) drop(peers_.begin()->first);
  ::close(listenFd_);
  // A later instance may have put its own socket there already.
  struct stat info {};
  if (socketInode_ != 0 && ::stat(socketPath_.c_str(), &info) == 0 && info.st_dev == socketDevice_ &&
      info.st_ino == socketInode_) {
    ::unlink(socketPath_.c_str());
  }
}

void InstanceServer::acceptPeers() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: all taken; other errors: the notifier tells again
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
    if (!ours || peers_.size() >= kMaxPeers) {
      ::close(fd);
      continue;
    }
    Peer& p = peers_[fd];
    p.fd = fd;
    p.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(p.notifier, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
    p.patience = new QTimer(this);
    p.patience->setSingleShot(true);
    QObject::connect(p.patience, &QTimer::timeout, this, [this, fd] { drop(fd); });
    p.patience->start(kPatience);
  }
}

void InstanceServer::readPeer(int fd) {
  auto it = peers_.find(fd);
  if (it == peers_.end()) return;
  Peer& p = it->second;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      p.bytes.append(buffer, static_cast<std::size_t>(n));
      if (p.bytes.size() > kMaxMessage) return drop(fd);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) return drop(fd);
    // The peer closed its end: the message is whole.
    std::string message = std::move(p.bytes);
    drop(fd);
    if (onMessage_) onMessage_(message);
    return;
  }
}

void InstanceServer::drop(int fd) {
  auto it = peers_.find(fd);
  if (it == peers_.end()) return;
  it->second.notifier->setEnabled(false);
  it->second.notifier->deleteLater();
  it->second.patience->stop();
  it->second.patience->deleteLater();
  ::close(fd);
  peers_.erase(it);
}

}  // namespace mosaro::shell
