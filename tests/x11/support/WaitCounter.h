#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "ClaimedDisplay.h"

namespace mosaro::testing {

// A stand-in X display in front of a real server that counts how often its clients waited for the
// server: each time the server replies after a client sent requests (events, and errors of requests
// nobody waits for, come unasked). Over a slow connection every such turn costs the connection's
// latency once, so a query that batches its requests shows few turns. Clients make no shared memory
// requests through it (no descriptors are passed on) and speak the server's byte order.
class WaitCounter {
 public:
  // Stands in for the server of `serverDisplay` (":N"); throws when no display number is free.
  explicit WaitCounter(const std::string& serverDisplay);
  ~WaitCounter();
  WaitCounter(const WaitCounter&) = delete;
  WaitCounter& operator=(const WaitCounter&) = delete;

  const std::string& display() const { return claimed_.display(); }  // ":M", for a connection through it
  // The turns of every client so far. Read after a call returned, it counts every wait of that call: each
  // reply is counted before it reaches the client. Make a round trip before reading it ahead of a call,
  // so that replies still under way to earlier requests are counted before.
  int turns() const { return turns_.load(); }

 private:
  void run();

  std::string serverPath_;
  ClaimedDisplay claimed_;
  int stop_[2] = {-1, -1};
  std::atomic<int> turns_{0};
  std::thread thread_;
};

}  // namespace mosaro::testing
