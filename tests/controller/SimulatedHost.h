#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/Bounds.h"

namespace mosaro::testing {

// The real host engine over the simulated desktop: one 1440 x 900 screen "SCREEN-1" under a 25-point
// menu bar, the host's log in `logFolder`. Its own file keeps the platform's headers apart from the
// library's, whose names clash.
class SimulatedHost {
 public:
  explicit SimulatedHost(const std::string& logFolder);
  ~SimulatedHost();
  SimulatedHost(const SimulatedHost&) = delete;
  SimulatedHost& operator=(const SimulatedHost&) = delete;

  // A running application, and a window of it; answers the process id and the window number.
  std::int32_t launch(const std::string& bundle, const std::string& name);
  std::uint32_t open(std::int32_t pid, const Bounds& frame, const std::string& title);
  // The window becomes the focused one, its application the one in front.
  void focus(std::int32_t pid, std::uint32_t wid);

  // Events the shell raises.
  void hotkey(std::int64_t id);
  void menu(const std::string& id);
  void url(const std::string& url);

  // Runs the host's due tasks; answers how many ran.
  std::size_t runPending();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace mosaro::testing
