// The display-mode queries of SystemInfo.
#include <cmath>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/SystemInfo.h"

namespace mosaro::host {

JsonValue DisplayModeRecord::toJson() const {
  JsonValue out = JsonValue::object();
  out["id"] = id;
  out["w"] = w;
  out["h"] = h;
  out["pw"] = pw;
  out["ph"] = ph;
  // JSON has no form for infinity or NaN, so such a rate is written as 0 and the field stays a
  // number.
  out["hz"] = std::isfinite(hz) ? hz : 0.0;
  out["current"] = current;
  return out;
}

std::vector<DisplayModeRecord> SystemInfo::displayModes(std::uint32_t display) {
  platform::Displays& displays = engine_.platform().displays();
  const auto modes = displays.modes(display);
  if (!modes) return {};
  // Stays empty when the display is not online or reports no mode. An empty optional equals no id,
  // so no record is then marked current. The same happens when the current mode is one that the
  // loop below leaves out.
  std::optional<std::int32_t> current;
  for (const auto& d : displays.onlineDisplays()) {
    if (d.id == display && d.currentMode) current = d.currentMode->id;
  }
  std::vector<DisplayModeRecord> out;
  for (const platform::DisplayMode& m : *modes) {
    if (!m.usableForDesktop) continue;
    out.push_back({m.id, m.width, m.height, m.pixelWidth, m.pixelHeight, m.refreshRate, current == m.id});
  }
  return out;
}

bool SystemInfo::setDisplayMode(std::uint32_t display, std::int32_t modeId) {
  platform::Displays& displays = engine_.platform().displays();
  const auto modes = displays.modes(display);
  // Any mode of the display may be asked for, also one the desktop cannot use.
  if (!modes || std::none_of(modes->begin(), modes->end(), [&](const auto& m) { return m.id == modeId; })) return false;
  const auto configuration = displays.beginConfiguration();
  if (!configuration) return false;
  // Zero means success. The mode takes effect through complete(), so a refused mode cancels the
  // opened configuration and leaves the display unchanged.
  if (configuration->setMode(display, modeId) != 0) {
    configuration->cancel();
    return false;
  }
  return configuration->complete(platform::ConfigurationScope::permanently) == 0;
}

}  // namespace mosaro::host
