#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace mosaro::platform {

struct SizeLimits {
  Size minimum;
  Size maximum;  // a side of 0 has no known limit
};

// The size limits the window server knows for windows. A capability: backends without it give none.
class WindowConstraints {
 public:
  virtual ~WindowConstraints() = default;
  // The limits of one window, or nothing when the server finds no such single window or the query fails.
  // The backend releases whatever it asked the server for on every path, answered or not.
  virtual std::optional<SizeLimits> limits(std::uint32_t wid) = 0;
  // The limits of each of `wids` that has them, as limits() gives them one by one. A backend that can asks
  // for all together: over a slow link each window asked alone costs a wait for the server.
  virtual std::map<std::uint32_t, SizeLimits> limitsOf(const std::vector<std::uint32_t>& wids) {
    std::map<std::uint32_t, SizeLimits> out;
    for (std::uint32_t wid : wids)
      if (auto found = limits(wid)) out[wid] = *found;
    return out;
  }
};

}  // namespace mosaro::platform
