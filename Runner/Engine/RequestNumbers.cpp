/*
 * Reads numbers, frames and window numbers out of JSON requests. The type tests run before values
 * are converted, so a value of another form gives an empty result and not an exception. Lists are
 * checked whole first, then entry by entry.
 */
#include "Engine/RequestNumbers.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace mosaro::host::request {
namespace {

// Cuts the fraction before testing the range: 7.9 gives 7, and -0.5 gives 0 even for an unsigned
// type, while -1 gives nothing there.
template <class T>
std::optional<T> towardZero(const JsonValue& value) {
  if (!value.is_number()) return std::nullopt;
  // Any value beyond the 32-bit ranges stays beyond them as a double, so the range test is exact.
  const double number = value.get<double>();
  // NaN would pass both range comparisons below, and casting it to an integer is undefined.
  if (!std::isfinite(number)) return std::nullopt;
  const double whole = std::trunc(number);
  if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
      whole > static_cast<double>(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(whole);
}

}  // namespace

std::optional<std::int32_t> int32TowardZero(const JsonValue& value) { return towardZero<std::int32_t>(value); }

std::optional<std::uint32_t> uint32TowardZero(const JsonValue& value) { return towardZero<std::uint32_t>(value); }

// Accepts 3 and 3.0 but not 3.5; size is not limited here, so 1e300 passes and is left to the
// range test.
bool isWholeNumber(const JsonValue& value) {
  if (value.is_number_integer()) return true;
  if (!value.is_number_float()) return false;
  const double number = value.get<double>();
  return std::isfinite(number) && std::trunc(number) == number;
}

// An empty array passes, as no element fails the test.
bool isArrayOf(const JsonValue& value, bool (*test)(const JsonValue&)) {
  if (!value.is_array()) return false;
  for (const JsonValue& element : value) {
    if (!test(element)) return false;
  }
  return true;
}

bool isNumbers(const JsonValue& value) {
  return isArrayOf(value, [](const JsonValue& n) { return n.is_number(); });
}

// A non-number anywhere refuses the whole list, while a wrong length costs only its entry:
// [[0,0,10,10],[1,2]] gives one frame, [[0,0,10,"a"]] gives nullopt.
std::optional<std::vector<platform::Rect>> rects(const JsonValue& value) {
  if (!isArrayOf(value, isNumbers)) return std::nullopt;
  std::vector<platform::Rect> out;
  for (const JsonValue& entry : value) {
    if (entry.size() != 4) continue;
    const platform::Rect r = platform::Rect::make(entry[0].get<double>(), entry[1].get<double>(),
                                                  entry[2].get<double>(), entry[3].get<double>());
    if (r.isFinite()) out.push_back(r);
  }
  return out;
}

// [7, 8.0, -1] gives 7 and 8, as -1 is out of range; [7, 1.5] gives an empty list, as 1.5 is not
// whole.
std::vector<std::uint32_t> windowNumbers(const JsonValue& value) {
  if (!isArrayOf(value, isWholeNumber)) return {};
  std::vector<std::uint32_t> out;
  for (const JsonValue& entry : value) {
    if (auto wid = uint32TowardZero(entry)) out.push_back(*wid);
  }
  return out;
}

}  // namespace mosaro::host::request
