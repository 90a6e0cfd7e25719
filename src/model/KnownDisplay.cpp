/*
 * Stores what is remembered about a display and the mode preferred for it, and turns both into
 * labels and JSON. A PreferredMode is taken from a DisplayMode and later compared with the modes
 * on offer. KnownDisplay is changed by copying: the with methods leave the original as it was.
 */
#include "model/KnownDisplay.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/Decoding.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// Halves away from zero; a size that is not a finite int-sized number shows as 0.
int roundedSize(double value) {
  const double rounded = std::round(value);
  // The range must be checked before the cast, since converting a double that does not fit an int
  // is undefined. NaN and infinity fail the first test.
  if (!std::isfinite(rounded) || rounded > std::numeric_limits<int>::max() ||
      rounded < std::numeric_limits<int>::min()) {
    return 0;
  }
  return static_cast<int>(rounded);
}

}  // namespace

PreferredMode PreferredMode::of(const DisplayMode& mode) { return {mode.w, mode.h, mode.pw, mode.hz}; }

bool PreferredMode::matches(const DisplayMode& mode) const {
  // The tolerance lets 59.94 Hz match a stored 60 (0.06 apart); exactly 0.5 apart is no match.
  return mode.w == w && mode.h == h && mode.pw == pw && std::abs(mode.hz - hz) < 0.5;
}

std::string PreferredMode::label() const {
  std::string text = std::to_string(w) + " × " + std::to_string(h);
  if (hz > 0) text += " · " + texts().hz(roundedHz(hz));
  return text;
}

json::Json PreferredMode::toJson() const {
  json::Json object = json::Json::object();
  object["w"] = w;
  object["h"] = h;
  object["pw"] = pw;
  object["hz"] = json::jd(hz);
  return object;
}

PreferredMode PreferredMode::fromJson(const json::Reader& object) {
  object.requireObject();
  PreferredMode mode;
  mode.w = decoding::requiredInteger(object, "w");
  mode.h = decoding::requiredInteger(object, "h");
  // Without a pixel width the mode counts as one pixel per point: w = 1920 gives pw = 1920.
  mode.pw = object.integer<std::int64_t>("pw", mode.w);
  mode.hz = object.number("hz", 0.0);
  return mode;
}

std::string KnownDisplay::title() const {
  if (!name.empty()) return name;
  return texts().monitorSized(roundedSize(w), roundedSize(h));
}

KnownDisplay KnownDisplay::withMode(std::optional<PreferredMode> value) const {
  KnownDisplay copy = *this;
  // An empty value clears the preference, and toJson then leaves the member out.
  copy.mode = value;
  return copy;
}

KnownDisplay KnownDisplay::withLaptopOff(std::optional<bool> value) const {
  KnownDisplay copy = *this;
  copy.laptopOff = value;
  return copy;
}

json::Json KnownDisplay::toJson() const {
  json::Json object = json::Json::object();
  object["name"] = name;
  object["builtin"] = builtin;
  object["w"] = json::jd(w);
  object["h"] = json::jd(h);
  if (mode) object["mode"] = mode->toJson();
  // Tests for presence, not truth: an answer of false is written too, so it stays distinct from
  // not having been asked.
  if (laptopOff) object["laptopOff"] = *laptopOff;
  return object;
}

KnownDisplay KnownDisplay::fromJson(const json::Reader& object) {
  object.requireObject();
  KnownDisplay display;
  display.name = decoding::text(object, "name");
  display.builtin = object.boolean("builtin");
  display.w = object.number("w");
  display.h = object.number("h");
  const json::Reader mode = object.member("mode");
  // Only a mode that is not an object is ignored. An object goes through PreferredMode::fromJson,
  // where w and h are required.
  if (mode.isObject()) display.mode = PreferredMode::fromJson(mode);
  display.laptopOff = object.optionalBoolean("laptopOff");
  return display;
}

}  // namespace mosaro
