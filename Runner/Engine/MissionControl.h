#pragma once

#include <functional>
#include <memory>

#include "common/Timer.h"
#include "platform/Platform.h"

namespace mosaro::host {

// Tells when Mission Control opens and closes. The system says nothing about it, so the watch polls:
// Mission Control is up while the Dock owns a window of at least 600 by 400 points on layer 20. A backend
// without a Dock never reports. Main thread.
class MissionControl {
 public:
  explicit MissionControl(platform::Platform& platform);
  ~MissionControl();
  MissionControl(const MissionControl&) = delete;
  MissionControl& operator=(const MissionControl&) = delete;

  // Called once per change of the state, after its log line.
  std::function<void(bool up)> onChange;

  // Starts polling every 0.15 s; nothing when it polls already.
  void start();
  bool up() const { return up_; }

  static constexpr Duration kPeriod = std::chrono::milliseconds(150);

 private:
  void check();
  bool dockCoversScreen();

  platform::Platform& platform_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Timer timer_;
  bool up_ = false;
};

}  // namespace mosaro::host
