#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/AXWindows.h"
#include "common/Timer.h"
#include "platform/Platform.h"

namespace mosaro::host {

// Keeps the windows this program placed where it placed them, against the system's own tiling: a placed
// window that moves, without the user's hand, onto one of the system's tile frames or back to where it
// was before, is put back (at most twice within 3 s), and a window that still carries the system's tile
// state is untiled when its application comes to the front. Main thread.
class SystemTiling {
 public:
  struct Placement {
    platform::Rect target;    // the frame last asked for
    platform::Rect actual;    // the frame the window took then
    platform::Rect original;  // the frame before the program first placed it
    std::vector<MonoTime> restores;  // recent put-backs
  };

  SystemTiling(platform::Platform& platform, AXWindows& windows);
  ~SystemTiling();
  SystemTiling(const SystemTiling&) = delete;
  SystemTiling& operator=(const SystemTiling&) = delete;

  // The program set a window's frame: a known placement takes the new target and actual frames and
  // keeps its original frame and put-backs; a new one starts with the three frames.
  void record(std::int32_t pid, std::uint32_t wid, const platform::Rect& target, const platform::Rect& actual,
              const platform::Rect& before);
  // After a batch of moves: windows without a placement are placed where they stand now; then the
  // front application among them is checked for a stale tile state.
  void settle(const std::vector<std::pair<std::int32_t, std::uint32_t>>& windows);
  // A placed window moved or resized: the guard looks at it 0.3 s after the last such report.
  void windowChanged(std::int32_t pid, std::uint32_t wid);
  // 0.3 s later, if the application is still in front, untiles its main window when the system's tile
  // state lingers on it.
  void check(std::int32_t pid);
  // Watches the user's presses and keys, so that moves right after them count as the user's.
  void start();

  // The application's window set changed: placements of windows it no longer has are forgotten, so a
  // window number used again never inherits them. Nothing is forgotten while the set cannot be read.
  void windowsChanged(std::int32_t pid);
  // The application ended: every placement and pending guard of it is forgotten.
  void forgetApplication(std::int32_t pid);

  // The windows whose last move left them away from their target, each with that target, in key order.
  std::vector<std::tuple<std::int32_t, std::uint32_t, platform::Rect>> missed() const;

  // Where the system's own tiling puts windows: the whole visible area, its halves and quarters, for
  // each screen.
  std::vector<platform::Rect> systemTileFrames();
  // Left and top edges, widths and heights each within 4 points.
  static bool close(const platform::Rect& a, const platform::Rect& b);
  static std::string key(std::int32_t pid, std::uint32_t wid);

  std::map<std::string, Placement> placed;
  std::map<std::string, Timer> pendingChecks;
  std::optional<MonoTime> lastUserInput;  // none: never
  std::optional<platform::Subscription> inputMonitor;

 private:
  void guardPlacement(std::int32_t pid, std::uint32_t wid);
  void clearIfStale(std::int32_t pid, std::uint32_t wid);
  std::int32_t frontmostPid();
  void forget(const std::string& key);

  platform::Platform& platform_;
  AXWindows& windows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::host
