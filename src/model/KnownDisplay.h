#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/Json.h"
#include "model/DisplayMode.h"

namespace mosaro {

namespace json {
class Reader;
}

// The display mode the user prefers for a display.
struct PreferredMode {
  std::int64_t w = 0;   // points
  std::int64_t h = 0;   // points
  std::int64_t pw = 0;  // pixels
  double hz = 0;        // 0 when the display reports none

  static PreferredMode of(const DisplayMode& mode);
  // Same size in points and pixels, and a refresh rate less than 0.5 Hz away.
  bool matches(const DisplayMode& mode) const;
  // "2560 × 1440", then " · " and the rate when it is known.
  std::string label() const;

  // {"w", "h", "pw", "hz"} in this order.
  json::Json toJson() const;
  // `w` and `h` are required integers; `pw` defaults to `w`, `hz` to 0.
  static PreferredMode fromJson(const json::Reader& object);

  bool operator==(const PreferredMode&) const = default;
};

// A display met so far, keyed by its screen uuid in the configuration.
struct KnownDisplay {
  std::string name;
  bool builtin = false;
  double w = 0;  // points
  double h = 0;
  std::optional<PreferredMode> mode;
  std::optional<bool> laptopOff;  // nothing: the user was not asked yet

  // The name, or for a display without one the sized monitor text with the size rounded.
  std::string title() const;
  KnownDisplay withMode(std::optional<PreferredMode> value) const;
  KnownDisplay withLaptopOff(std::optional<bool> value) const;

  // {"name", "builtin", "w", "h"}, then "mode" and "laptopOff" only when set.
  json::Json toJson() const;
  // Everything defaults; a "mode" that is not an object reads as none.
  static KnownDisplay fromJson(const json::Reader& object);

  bool operator==(const KnownDisplay&) const = default;
};

}  // namespace mosaro
