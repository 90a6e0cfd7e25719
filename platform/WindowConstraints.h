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
  // Nothing when the query for that window fails.
  virtual std::optional<SizeLimits> limits(std::uint32_t wid) = 0;
};

}  // namespace mosaro::platform
