/*
 * Picks the screen a rectangle belongs to and gives an application a repeatable colour slot; both
 * are plain functions that keep no state.
 */
#include "model/Geometry.h"

#include <cstdint>

#include "model/UnicodeText.h"

namespace mosaro {

std::optional<ScreenInfo> screenFor(const Bounds& rect, const std::vector<ScreenInfo>& screens) {
  if (screens.empty()) return std::nullopt;
  const ScreenInfo* best = nullptr;
  double bestArea = 0;
  for (const ScreenInfo& screen : screens) {
    const double area = screen.frame.overlap(rect);
    // Starting from 0 with a strict comparison, a screen without any overlap is not picked here.
    if (area > bestArea) {
      bestArea = area;
      best = &screen;
    }
  }
  if (best) return *best;
  for (const ScreenInfo& screen : screens) {
    if (screen.main) return screen;
  }
  return screens.front();
}

int appTintIndex(std::string_view bundle) {
  std::uint64_t h = 0;
  // Masking each round keeps the next product well inside 64 bits. "ab" gives 97, then 97 * 31 +
  // 98 = 3105, slot 0.
  for (const char16_t unit : unicode::utf16Units(bundle)) h = (h * 31 + unit) & 0x7FFFFFFFu;
  return static_cast<int>(h % 5);
}

}  // namespace mosaro
