#include "model/DisplayMode.h"

#include <cmath>

#include "json/Reader.h"
#include "model/Decoding.h"

namespace mosaro {

std::int64_t roundedHz(double hz) {
  // The clamp keeps the conversion defined for absurd rates a host might report.
  if (!std::isfinite(hz)) return 0;
  const double rounded = std::round(hz);
  if (rounded >= 9.2e18 || rounded <= -9.2e18) return 0;
  return static_cast<std::int64_t>(rounded);
}

DisplayMode DisplayMode::fromJson(const json::Reader& object) {
  object.requireObject();
  DisplayMode mode;
  mode.id = decoding::requiredInteger(object, "id");
  mode.w = decoding::requiredInteger(object, "w");
  mode.h = decoding::requiredInteger(object, "h");
  mode.pw = object.integer<std::int64_t>("pw", mode.w);
  mode.hz = object.number("hz");
  mode.current = object.boolean("current");
  return mode;
}

std::string DisplayMode::choiceKey() const {
  return std::to_string(w) + "\u00D7" + std::to_string(h) + "@" + std::to_string(roundedHz(hz)) +
         (pw > w ? "hi" : "");
}

}  // namespace mosaro
