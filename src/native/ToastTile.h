#pragma once

#include <optional>

#include "json/Json.h"
#include "model/Bounds.h"

namespace mosaro {

// One rectangle of a preset picture in a toast, in the unit square of the pictured screen.
struct ToastTile {
  Bounds rect;
  std::optional<int> tint;  // colour slot 0-4 of the zone's first application; none for an empty zone

  // The rectangle's members `x`, `y`, `w`, `h` with `tint` added only when there is one.
  json::Json toJson() const;

  bool operator==(const ToastTile& other) const = default;
};

}  // namespace mosaro
