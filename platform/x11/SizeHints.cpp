/*
 * Decodes the words of a window's size hints and fits a requested size to them. parseSizeHints()
 * limits the values and fills in a missing minimum or base, and constrain() then treats width and
 * height separately by the same rules.
 */
#include "platform/x11/SizeHints.h"

#include <algorithm>
#include <limits>

namespace mosaro::platform::x11 {

namespace {

enum : std::uint32_t { minSizeFlag = 16, maxSizeFlag = 32, resizeIncFlag = 64, baseSizeFlag = 256 };

// Hints are signed 32-bit on the wire; bad clients send negatives or huge values.
int sane(std::uint32_t word) {
  const auto value = static_cast<std::int32_t>(word);
  // 0xFFFFFFFF reads as -1 and becomes 0; the upper limit keeps later sums of hints far from
  // overflow.
  return std::clamp(value, 0, 1 << 20);
}

int constrainOne(int size, int min, int max, int base, int inc) {
  size = std::max(size, min);
  // A maximum of 0 means no limit, and one below the minimum gives way to it.
  if (max > 0) size = std::min(size, std::max(max, min));
  if (inc > 1 && size > base) {
    // With base 4 and step 10, 57 becomes 4 + 5 * 10 = 54; a minimum of 55 then lifts it to 64.
    size = base + (size - base) / inc * inc;
    while (size < min) size += inc;
  }
  return std::max(size, 1);
}

}  // namespace

std::pair<int, int> SizeHints::constrain(int w, int h) const {
  return {constrainOne(w, minW, maxW, baseW, incW), constrainOne(h, minH, maxH, baseH, incH)};
}

std::optional<SizeHints> parseSizeHints(const std::uint32_t* words, std::size_t count) {
  if (!words || count < 15) return std::nullopt;  // old clients write 15 words, without base and gravity
  const std::uint32_t flags = words[0];
  SizeHints hints;
  const bool hasMin = flags & minSizeFlag;
  // The base size is in words 15 and 16, so the flag alone is not enough.
  const bool hasBase = (flags & baseSizeFlag) && count >= 17;
  if (hasMin) {
    hints.minW = sane(words[5]);
    hints.minH = sane(words[6]);
  }
  if (flags & maxSizeFlag) {
    hints.maxW = sane(words[7]);
    hints.maxH = sane(words[8]);
  }
  if (flags & resizeIncFlag) {
    hints.incW = std::max(1, sane(words[9]));
    hints.incH = std::max(1, sane(words[10]));
  }
  if (hasBase) {
    hints.baseW = sane(words[15]);
    hints.baseH = sane(words[16]);
  }
  if (!hasMin && hasBase) {
    hints.minW = hints.baseW;
    hints.minH = hints.baseH;
  }
  if (hasMin && !hasBase) {
    hints.baseW = hints.minW;
    hints.baseH = hints.minH;
  }
  return hints;
}

}  // namespace mosaro::platform::x11
