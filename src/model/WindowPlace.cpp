/*
 * Turns a window's rectangle into fractions of its zone and back, so that a place taken in one
 * zone can be applied to a zone of another size.
 */
#include "model/WindowPlace.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "json/Reader.h"

namespace mosaro {

// In a zone with x 100 and w 200, a frame with x 150 and w 50 gives left 0.25 and right 0.5;
// applyTo on a slot with x 0 and w 400 then gives x 100 and w 100.
std::optional<WindowPlace> WindowPlace::of(const Bounds& frame, const Bounds& zone) {
  if (zone.w == 0 || zone.h == 0) return std::nullopt;
  const WindowPlace place((frame.x - zone.x) / zone.w, (frame.y - zone.y) / zone.h,
                          (frame.x + frame.w - zone.x) / zone.w, (frame.y + frame.h - zone.y) / zone.h);
  // A tiny zone can still push a quotient to infinity, which JSON numbers cannot express.
  if (!std::isfinite(place.left) || !std::isfinite(place.top) || !std::isfinite(place.right) ||
      !std::isfinite(place.bottom)) {
    return std::nullopt;
  }
  return place;
}

Bounds WindowPlace::applyTo(const Bounds& slot) const {
  return Bounds(slot.x + left * slot.w, slot.y + top * slot.h, (right - left) * slot.w, (bottom - top) * slot.h);
}

WindowPlace WindowPlace::fromJson(const json::Reader& list) {
  const auto items = list.asArray();
  if (items.size() < 4) list.fail("expected four numbers");
  return WindowPlace(items[0].asNumber(), items[1].asNumber(), items[2].asNumber(), items[3].asNumber());
}

json::Json WindowPlace::toJson() const {
  json::Json out = json::Json::array();
  for (const double value : {left, top, right, bottom}) out.push_back(json::jd(value));
  return out;
}

}  // namespace mosaro
