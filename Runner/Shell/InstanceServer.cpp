#include "Shell/InstanceServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "Engine/NativeLog.h"
#include "Shell/SingleInstance.h"

namespace mosaro::shell {
namespace {

std::string fromPid(pid_t pid) { return pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string(); }

}  // namespace

InstanceServer::InstanceServer(int listenFd, std::string socketPath, std::function<bool(const std::string&)> onMessage,
                               QObject* parent, const std::string& display)
    : QObject(parent),
      listenFd_(listenFd),
      socketPath_(std::move(socketPath)),
      onMessage_(std::move(onMessage)),
      taken_(1, kHandOverTaken) {
  if (display.size() <= kMaxDisplayName && display.find('\n') == std::string::npos) taken_ += display;
  struct stat info {};
  if (::stat(socketPath_.c_str(), &info) == 0) {
    socketDevice_ = info.st_dev;
    socketInode_ = info.st_ino;
  }
  listening_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
  QObject::connect(listening_, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
  const std::size_t slash = socketPath_.rfind('/');
  if (socketInode_ != 0 && slash != std::string::npos && slash > 0) {
    folder_ = socketPath_.substr(0, slash);
    if (::stat(folder_.c_str(), &info) == 0) folderMode_ = info.st_mode & 07777;
    // A clean-up that empties the folder and then removes it is let finish first: a socket made again
    // at once would keep its folder from going and fail the clean-up.
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettle);
    QObject::connect(settle_, &QTimer::timeout, this, [this] { listenAgainIfGone(); });
    watchFolder();
  }
}

void InstanceServer::watchFolder() {
  // The old watch may be the one whose signal runs now.
  if (folderWatch_) folderWatch_->deleteLater();
  folderWatch_ = new QFileSystemWatcher(this);
  struct stat info {};
  if (::stat(folder_.c_str(), &info) == 0) {
    folderDevice_ = info.st_dev;
    folderInode_ = info.st_ino;
  }
  folderWatch_->addPath(QString::fromStdString(folder_));
  QObject::connect(folderWatch_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_->start(); });
}

bool InstanceServer::remakeFolder(std::string& error) {
  struct stat info {};
  bool made = false;
  if (::lstat(folder_.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = "cannot reach " + folder_ + ": " + std::strerror(errno);
      return false;
    }
    // Only the folder itself: a parent gone too means the session's runtime folder went with it.
    if (::mkdir(folder_.c_str(), 0700) == 0) {
      ::chmod(folder_.c_str(), folderMode_);  // mkdir's rights pass through the umask
      made = true;
      host::debugLog("instance: the socket's folder was deleted: made " + folder_ + " again");
    } else if (errno != EEXIST) {
      error = "cannot make " + folder_ + " again: " + std::strerror(errno);
      return false;
    }
    if (::lstat(folder_.c_str(), &info) != 0) {
      error = "cannot reach " + folder_ + ": " + std::strerror(errno);
      return false;
    }
  }
  // What someone else put in its place is not a private folder.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    error = folder_ + " is no longer a folder of this user's";
    return false;
  }
  // A deleted folder takes its watch with it: the one there now is watched afresh. (A new folder may
  // get the old one's inode number, so one made here is always.)
  if (made || info.st_dev != folderDevice_ || info.st_ino != folderInode_) watchFolder();
  return true;
}

void InstanceServer::listenAgainIfGone() {
  if (finished_) return;
  struct stat info {};
  // Whatever lies there (this socket, or a later instance's) answers a start or is taken over by it.
  if (::lstat(socketPath_.c_str(), &info) == 0 || errno != ENOENT) return;
  std::string error;
  // The whole folder cleaned away takes the socket with it: the folder is made again first, as it was.
  const int fd = remakeFolder(error) ? listenAt(socketPath_, error) : -1;
  if (fd < 0) {
    if (!relistenFailed_) host::debugLog("instance: the socket was deleted and " + error);
    relistenFailed_ = true;
    return;
  }
  relistenFailed_ = false;
  // Starts that reached the old socket before it went are still heard.
  acceptPeers();
  listening_->setEnabled(false);
  listening_->deleteLater();
  ::close(listenFd_);
  listenFd_ = fd;
  if (::stat(socketPath_.c_str(), &info) == 0) {
    socketDevice_ = info.st_dev;
    socketInode_ = info.st_ino;
  }
  listening_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
  QObject::connect(listening_, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
  host::debugLog("instance: the socket was deleted: listening at " + socketPath_ + " again");
}

InstanceServer::~InstanceServer() {
  listening_->setEnabled(false);
  while (!peers_.empty()) drop(peers_.begin()->first);
  if (listenFd_ >= 0) ::close(listenFd_);
  // A later instance may have put its own socket there already.
  struct stat info {};
  if (socketInode_ != 0 && ::stat(socketPath_.c_str(), &info) == 0 && info.st_dev == socketDevice_ &&
      info.st_ino == socketInode_) {
    ::unlink(socketPath_.c_str());
  }
}

void InstanceServer::finish() {
  if (finished_) return;
  finished_ = true;
  listening_->setEnabled(false);
  acceptPeers();
  std::vector<int> open;
  for (const auto& [fd, peer] : peers_) open.push_back(fd);
  for (int fd : open) {
    if (peers_.count(fd) && !readPeer(fd)) {
      host::debugLog("instance: dropped a start cut short by the quit" + fromPid(peers_.at(fd).pid));
      drop(fd);
    }
  }
  // Starts from now on find no one listening and run the program themselves.
  ::close(listenFd_);
  listenFd_ = -1;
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
    const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (!known || peer.uid != ::getuid()) {
      ::close(fd);
      host::debugLog(known ? "instance: turned away a start of user " + std::to_string(peer.uid) + fromPid(peer.pid)
                           : std::string("instance: turned away a start whose user is unknown"));
      continue;
    }
    if (peers_.size() >= kMaxPeers) {
      ::close(fd);
      host::debugLog("instance: turned away a start" + fromPid(peer.pid) + ": " + std::to_string(kMaxPeers) +
                     " are heard already");
      continue;
    }
    Peer& p = peers_[fd];
    p.fd = fd;
    p.pid = peer.pid;
    p.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(p.notifier, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
    p.patience = new QTimer(this);
    p.patience->setSingleShot(true);
    QObject::connect(p.patience, &QTimer::timeout, this, [this, fd] {
      auto it = peers_.find(fd);
      if (it == peers_.end()) return;
      host::debugLog("instance: dropped a start that sent nothing whole within " + std::to_string(kPatience.count()) +
                     " ms" + fromPid(it->second.pid));
      drop(fd);
    });
    p.patience->start(kPatience);
    // A start usually sends its whole message before it is accepted: taking it now spares it a turn of
    // the loop, which a busy loop makes long.
    readPeer(fd);
  }
}

bool InstanceServer::readPeer(int fd) {
  auto it = peers_.find(fd);
  if (it == peers_.end()) return true;
  Peer& p = it->second;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      p.bytes.append(buffer, static_cast<std::size_t>(n));
      if (p.bytes.size() > kMaxMessage) {
        host::debugLog("instance: dropped a start that sent more than " + std::to_string(kMaxMessage / 1024) + " KiB" +
                       fromPid(p.pid));
        drop(fd);
        return true;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n < 0) {
      drop(fd);
      return true;
    }
    // The peer closed its end: the message is whole. The answer goes before the peer is let go.
    const std::string message = std::move(p.bytes);
    const bool taken = onMessage_ && onMessage_(message);
    if (taken) {
      const ssize_t sent = ::send(fd, taken_.data(), taken_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)sent;
    }
    drop(fd);
    return true;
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
