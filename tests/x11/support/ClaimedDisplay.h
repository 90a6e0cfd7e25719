#pragma once

#include <string>

namespace mosaro::testing {

// A display number claimed as an X server claims one (its lock file, then a listening socket), for a
// stand-in that sits between clients and a real server. Given back when destroyed.
class ClaimedDisplay {
 public:
  // The first free number in [from, to); throws, naming `what` stands there, when none is free.
  ClaimedDisplay(int from, int to, int backlog, const std::string& what);
  ~ClaimedDisplay();
  ClaimedDisplay(const ClaimedDisplay&) = delete;
  ClaimedDisplay& operator=(const ClaimedDisplay&) = delete;

  const std::string& display() const { return display_; }  // ":M"
  int listener() const { return listen_; }

 private:
  std::string display_, socketPath_, lockPath_;
  int listen_ = -1;
};

}  // namespace mosaro::testing
