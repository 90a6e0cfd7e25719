#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace mosaro::platform::x11 {

// A client's size rules from WM_NORMAL_HINTS. Sizes are client-area pixels; 0 as a maximum means none.
struct SizeHints {
  int minW = 0, minH = 0;
  int maxW = 0, maxH = 0;
  int baseW = 0, baseH = 0;
  int incW = 1, incH = 1;
  bool operator==(const SizeHints&) const = default;

  bool hasIncrements() const { return incW > 1 || incH > 1; }
  // The client size a window manager gives for a request of w by h: within the minimum and the maximum,
  // rounded down to whole increments over the base, never below the minimum.
  std::pair<int, int> constrain(int w, int h) const;
};

// Reads the WM_SIZE_HINTS words; nothing when there are too few. Missing minimum and base stand in for
// each other, as ICCCM asks.
std::optional<SizeHints> parseSizeHints(const std::uint32_t* words, std::size_t count);

}  // namespace mosaro::platform::x11
