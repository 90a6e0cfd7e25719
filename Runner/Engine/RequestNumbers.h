#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"

// Numbers taken from the library's JSON requests. A number that does not fit the C type it stands for
// is refused here, never converted with a wrapped or undefined result.
namespace mosaro::host::request {

// A JSON number taken toward zero; nothing when `value` is not a finite number or the whole number does
// not fit.
std::optional<std::int32_t> int32TowardZero(const JsonValue& value);
std::optional<std::uint32_t> uint32TowardZero(const JsonValue& value);

// Whether `value` is a JSON number without a fraction (3 and 3.0, not 3.5).
bool isWholeNumber(const JsonValue& value);

// Whether `value` is an array whose every element passes `test`.
bool isArrayOf(const JsonValue& value, bool (*test)(const JsonValue&));
// Whether `value` is an array of numbers.
bool isNumbers(const JsonValue& value);

// An array of arrays of numbers, each inner array of exactly four finite numbers read as a rectangle
// x, y, w, h; inner arrays of another length, or with a number too large to be finite, are skipped.
// Nothing when `value` is not of that form at all.
std::optional<std::vector<platform::Rect>> rects(const JsonValue& value);

// A JSON array of whole numbers as window numbers: the numbers outside 0 to 4294967295 are skipped; any
// other array, or any other value, gives the empty list.
std::vector<std::uint32_t> windowNumbers(const JsonValue& value);

}  // namespace mosaro::host::request
