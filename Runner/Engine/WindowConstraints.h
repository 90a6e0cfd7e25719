#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::host {

// The size limits the window server knows for windows. Keeps nothing between calls; without the
// platform's size-limit capability every answer is empty. Any thread.
class WindowConstraints {
 public:
  // A side of a limit counts only between 0 and 10000 points, both excluded.
  static constexpr double kLargestUsable = 10000;

  explicit WindowConstraints(platform::Platform& platform) : platform_(platform) {}

  // The windows with a usable minimum (both sides usable), with that minimum.
  std::map<std::uint32_t, platform::Size> minimums(const std::vector<std::uint32_t>& wids);
  // Every window the server answered for, with each side of its maximum that is not usable as 0.
  std::map<std::uint32_t, platform::Size> maximums(const std::vector<std::uint32_t>& wids);

 private:
  platform::Platform& platform_;
};

// A size map as the JSON object {"<window number>": [width, height], ...}.
JsonValue sizeMapJSON(const std::map<std::uint32_t, platform::Size>& sizes);

}  // namespace mosaro::host
