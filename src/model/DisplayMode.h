#pragma once

#include <cstdint>
#include <string>

#include "json/Json.h"

namespace mosaro {

namespace json {
class Reader;
}

// One mode a display can be switched to.
struct DisplayMode {
  std::int64_t id = 0;
  std::int64_t w = 0;   // points
  std::int64_t h = 0;   // points
  std::int64_t pw = 0;  // pixels; greater than w for a high-resolution mode
  double hz = 0;        // 0 when the display does not tell
  bool current = false;

  // `id`, `w` and `h` are required integers; `pw` defaults to `w`, `hz` to 0.
  static DisplayMode fromJson(const json::Reader& object);

  // The menu text: "1920 × 1080", followed by " · " and the rate when it is known.
  std::string label() const;
  // Tells the mode apart among a display's modes: "1440×900@60hi".
  std::string choiceKey() const;
};

// The refresh rate as a whole number, halves away from zero; 0 for a rate that is not a finite number
// or does not fit an int.
int roundedHz(double hz);

}  // namespace mosaro
