#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace mosaro::platform {

namespace WindowListOption {
inline constexpr std::uint32_t all = 0;
inline constexpr std::uint32_t onScreenOnly = 1;
inline constexpr std::uint32_t excludeDesktopElements = 16;
}  // namespace WindowListOption

// One window of the window server's list. Members the server does not give are absent.
struct WindowListEntry {
  std::optional<std::int64_t> number;
  std::optional<std::int64_t> layer;  // 0 for normal application windows
  std::optional<std::int64_t> ownerPid;
  std::optional<double> alpha;
  std::optional<Rect> bounds;  // points, top-left origin of the main screen
  std::string ownerName;
  bool onScreen = false;
};

// The window server's list of windows, front to back. Any thread.
class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // Nothing when the server gives no list. `options` combines WindowListOption values.
  virtual std::optional<std::vector<WindowListEntry>> windowList(std::uint32_t options) = 0;
  // Counts the changes of what the list shows and of the windows' desktops, the desktops and the
  // screens: while it stands, a list read again says the same. Nothing where the server cannot tell
  // (then every look must read). Any thread.
  virtual std::optional<std::uint64_t> changeCount() { return std::nullopt; }
};

}  // namespace mosaro::platform
