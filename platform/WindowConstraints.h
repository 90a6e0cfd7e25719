#pragma once

#include <cstdint>
#include <optional>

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
};

}  // namespace mosaro::platform
