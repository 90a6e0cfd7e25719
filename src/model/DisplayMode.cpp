/*
 * Reads display modes and derives their menu text and their key. Both texts take the rate through
 * roundedHz(), so a fractional rate appears as the same whole number in each.
 */
#include "model/DisplayMode.h"

#include <cmath>
#include <limits>

#include "json/Reader.h"
#include "model/Decoding.h"
#include "strings/CurrentTexts.h"

namespace mosaro {

int roundedHz(double hz) {
  // Absurd rates a host might report must not make the conversion undefined.
  const double rounded = std::round(hz);
  // The range is checked after rounding, on the very value that is cast.
  if (!std::isfinite(rounded) || rounded > std::numeric_limits<int>::max() ||
      rounded < std::numeric_limits<int>::min()) {
    return 0;
  }
  return static_cast<int>(rounded);
}

DisplayMode DisplayMode::fromJson(const json::Reader& object) {
  object.requireObject();
  DisplayMode mode;
  mode.id = decoding::requiredInteger(object, "id");
  mode.w = decoding::requiredInteger(object, "w");
  mode.h = decoding::requiredInteger(object, "h");
  // Read after w, which is its default: without "pw" the mode does not count as high-resolution.
  mode.pw = object.integer<std::int64_t>("pw", mode.w);
  mode.hz = object.number("hz");
  mode.current = object.boolean("current");
  return mode;
}

std::string DisplayMode::label() const {
  std::string text = std::to_string(w) + " \u00D7 " + std::to_string(h);
  if (hz > 0) text += " \u00B7 " + texts().hz(roundedHz(hz));
  return text;
}

std::string DisplayMode::choiceKey() const {
  // With w = 1440, h = 900, hz = 59.94 and pw = 2880 this gives "1440×900@60hi"; an unknown rate
  // gives "@0".
  return std::to_string(w) + "\u00D7" + std::to_string(h) + "@" + std::to_string(roundedHz(hz)) +
         (pw > w ? "hi" : "");
}

}  // namespace mosaro
