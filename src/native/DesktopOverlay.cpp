/*
 * Turns one desktop handle into the JSON object that Engine::setOverlays gathers into an array for
 * the host.
 */
#include "native/DesktopOverlay.h"

#include <nlohmann/json.hpp>

namespace mosaro {

json::Json DesktopOverlay::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["kind"] = kind;
  out["frame"] = frame.toJson();
  if (axis) out["axis"] = *axis;
  if (!apps.empty()) {
    json::Json appList = json::Json::array();
    for (const OverlayApp& app : apps) {
      json::Json entry = json::Json::object();
      entry["bundle"] = app.bundle;
      entry["count"] = app.count;
      entry["front"] = app.front;
      appList.push_back(std::move(entry));
    }
    out["apps"] = std::move(appList);
  }
  // Built outside any condition, so a handle without windows still carries an empty array.
  json::Json windowList = json::Json::array();
  for (std::int64_t wid : windows) windowList.push_back(wid);
  out["windows"] = std::move(windowList);
  if (!windowApps.empty()) {
    json::Json map = json::Json::object();
    // JSON member names are text, so window 42 is filed under "42". If a window number occurs
    // twice, the later bundle replaces the earlier one.
    for (const auto& [wid, bundle] : windowApps) map[std::to_string(wid)] = bundle;
    out["windowApps"] = std::move(map);
  }
  if (inside) out["inside"] = true;
  return out;
}

}  // namespace mosaro
