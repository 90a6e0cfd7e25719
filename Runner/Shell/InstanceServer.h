#pragma once

#include <sys/types.h>

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "Shell/SingleInstance.h"

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace mosaro::shell {

// Takes what later starts hand over at the instance's socket, on Qt's main loop, without ever blocking
// it: only peers of this user are heard, a message is what a peer wrote before closing its end, and a
// peer that writes more than kMaxMessage bytes or takes longer than kPatience is dropped unheard. A peer
// whose message was taken gets kHandOverTaken back; one that is turned away or dropped gets nothing.
// Each peer turned away or dropped leaves one line in the log.
class InstanceServer final : public QObject {
 public:
  static constexpr std::size_t kMaxMessage = kMaxHandOver;
  static constexpr std::chrono::milliseconds kPatience{2000};
  static constexpr std::size_t kMaxPeers = 16;
  // How long the socket's folder must stay still before a deleted socket is made again.
  static constexpr std::chrono::milliseconds kSettle{100};

  // Takes `listenFd` (non-blocking). `socketPath` is removed at the end while it is still this socket, and
  // made again while the server runs when something deletes it.
  // `onMessage` answers whether it took the message. `display`, the X display this instance runs on,
  // follows each kHandOverTaken, so that a start on another one can tell its user where to look.
  InstanceServer(int listenFd, std::string socketPath, std::function<bool(const std::string&)> onMessage,
                 QObject* parent = nullptr, const std::string& display = {});
  ~InstanceServer() override;

  // The last turn: hands on every message that is whole by now (starts still waiting to be accepted
  // included) and drops the rest, then stops listening. For the quit, when the loop runs no more.
  void finish();

 private:
  struct Peer {
    int fd = -1;
    pid_t pid = 0;
    std::string bytes;
    QSocketNotifier* notifier = nullptr;  // children of the server, deleted later: they may be the sender
    QTimer* patience = nullptr;
  };

  void acceptPeers();
  // The socket deleted under the running instance (a clean-up of its folder) would let the next start
  // run a second program on the same data folder: it is made again at the same place.
  void listenAgainIfGone();
  // Makes the socket's folder again with the rights it had at the start when it is gone, and watches it
  // again. False, with `error` set, when no folder of this user's can be had there.
  bool remakeFolder(std::string& error);
  void watchFolder();
  // Reads what the peer sent; when it is whole, hands it on. False while more may come.
  bool readPeer(int fd);
  void drop(int fd);

  int listenFd_;
  std::string socketPath_;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  std::function<bool(const std::string&)> onMessage_;
  std::string taken_;  // the answer to a start whose message was taken
  QSocketNotifier* listening_ = nullptr;
  QFileSystemWatcher* folderWatch_ = nullptr;  // the socket's folder
  QTimer* settle_ = nullptr;
  std::string folder_;
  mode_t folderMode_ = 0700;  // the folder's rights at the start, which a folder made again gets
  dev_t folderDevice_ = 0;    // the folder being watched
  ino_t folderInode_ = 0;
  bool relistenFailed_ = false;                 // told once
  std::map<int, Peer> peers_;
  bool finished_ = false;
};

}  // namespace mosaro::shell
