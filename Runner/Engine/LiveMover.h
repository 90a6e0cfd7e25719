#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Engine/AXWindows.h"
#include "common/Timer.h"
#include "platform/Platform.h"

namespace mosaro::host {

// Applies the frames streamed during a divider drag on a serial queue of its own, so that neither the
// caller nor the main thread waits for a slow application. Each window only ever gets the newest frame
// asked for. While a live phase runs, the enhanced user interface of the applications is kept off; it is
// switched back on at the end of the phase: at finish(), after 5 s without frames, or at shutdown.
class LiveMover {
 public:
  struct Frame {
    std::int32_t pid = 0;
    std::uint32_t wid = 0;
    platform::Rect frame;
  };

  // With no queue given, the main loop makes one.
  LiveMover(platform::Platform& platform, AXWindows& windows,
            std::unique_ptr<platform::SerialQueue> queue = nullptr);
  // Shuts down.
  ~LiveMover();
  LiveMover(const LiveMover&) = delete;
  LiveMover& operator=(const LiveMover&) = delete;

  // A window stayed more than 32 points larger than a smaller frame asked of it: its real width and
  // height, 0 in a dimension it took. Main thread; set it there before the first frame.
  std::function<void(std::int32_t pid, double width, double height)> onMinimum;

  // Stores the frames (a later frame of a window replaces an earlier one not yet applied) and makes
  // sure one drain is scheduled. Any thread; never waits on an application.
  void move(const std::vector<Frame>& frames);
  // Ends the live phase once every frame stored before the call is applied: gives back the enhanced
  // user interface and forgets the caches; then `done` runs on the main thread. Any thread.
  void finish(std::function<void()> done);
  // Waits for the queue to finish its work, then gives back what the live phase switched off. Later
  // frames are ignored. Main thread; also done by the destructor.
  void shutdown();

  // How long without frames ends a live phase that never got its finish().
  static constexpr Duration kIdleEnd = std::chrono::seconds(5);

 private:
  struct Pending {
    std::int32_t pid = 0;
    std::uint32_t wid = 0;
    platform::Rect frame;
  };

  void drain();
  // Whether the window was found and written to.
  bool apply(const std::string& key, const Pending& frame);
  // Gives the enhanced user interface back and empties the caches; on the queue.
  void endPhase();
  void restartIdleTimer();

  platform::Platform& platform_;
  AXWindows& windows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::mutex lock_;  // guards the members up to `queue_`
  std::map<std::string, Pending> latest_;
  bool running_ = false;
  std::unique_ptr<platform::SerialQueue> queue_;  // null once shut down

  // Only touched by work on the queue (or after the queue is gone).
  std::map<std::string, platform::AXElement> elements_;
  std::map<std::string, platform::Rect> lastFrames_;
  std::map<std::int32_t, platform::AXElement> enhanced_;

  Timer idleTimer_;  // main thread
};

}  // namespace mosaro::host
