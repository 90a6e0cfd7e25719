/*
 * Formats numbers and rectangles through std::to_chars, which ignores the locale, so the decimal
 * separator is a point on every system.
 */
#include "Engine/LogText.h"

#include <array>
#include <charconv>
#include <cmath>

#include "common/Concat.h"

namespace mosaro::host {

std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0";  // also for -0
  std::array<char, 32> buffer{};
  // The longest results, such as -2.2250738585072014e-308, take 24 characters, so 32 are enough.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string rectText(const platform::Rect& rect) {
  return text::concat("(", numberText(rect.origin.x), ", ", numberText(rect.origin.y), ", ",
                      numberText(rect.size.width), ", ", numberText(rect.size.height), ")");
}

}  // namespace mosaro::host
