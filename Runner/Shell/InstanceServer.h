#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <string>

class QSocketNotifier;
class QTimer;

namespace mosaro::shell {

// Takes what later starts hand over at the instance's socket, on Qt's main loop, without ever blocking
// it: only peers of this user are heard, a message is what a peer wrote before closing its end, and a
// peer that writes more than kMaxMessage bytes or takes longer than kPatience is dropped unheard.
class InstanceServer final : public QObject {
 public:
  static constexpr std::size_t kMaxMessage = 64 * 1024;
  static constexpr std::chrono::milliseconds kPatience{2000};
  static constexpr std::size_t kMaxPeers = 16;

  // Takes `listenFd` (non-blocking). `socketPath` is removed at the end while it is still this socket.
  InstanceServer(int listenFd, std::string socketPath, std::function<void(const std::string&)> onMessage,
                 QObject* parent = nullptr);
  ~InstanceServer() override;

 private:
  struct Peer {
    int fd = -1;
    std::string bytes;
    QSocketNotifier* notifier = nullptr;  // children of the server, deleted later: they may be the sender
    QTimer* patience = nullptr;
  };

  void acceptPeers();
  void readPeer(int fd);
  void drop(int fd);

  int listenFd_;
  std::string socketPath_;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  std::function<void(const std::string&)> onMessage_;
  QSocketNotifier* listening_ = nullptr;
  std::map<int, Peer> peers_;
};

}  // namespace mosaro::shell
