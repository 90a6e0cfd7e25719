#pragma once

#include <optional>

#include "json/Json.h"
#include "model/Bounds.h"

namespace mosaro {

// Where a window sits inside its zone, as fractions of the zone's rectangle: left and right in units of
// its width from its left edge, top and bottom in units of its height from its top edge. A window
// filling the zone is (0, 0, 1, 1).
struct WindowPlace {
  double left = 0;
  double top = 0;
  double right = 1;
  double bottom = 1;

  WindowPlace() = default;
  WindowPlace(double left, double top, double right, double bottom)
      : left(left), top(top), right(right), bottom(bottom) {}

  // The place of `frame` within `zone`, unclamped (a frame larger than the zone gives fractions
  // outside 0 to 1). Absent when the zone has no width or height, or the result is not finite.
  static std::optional<WindowPlace> of(const Bounds& frame, const Bounds& zone);

  // The rectangle this place gives within `slot`.
  Bounds applyTo(const Bounds& slot) const;

  // [left, top, right, bottom]: at least four numbers; further elements are ignored.
  static WindowPlace fromJson(const json::Reader& list);
  json::Json toJson() const;

  bool operator==(const WindowPlace&) const = default;
};

}  // namespace mosaro
