/*
 * Each call asks the platform afresh about a batch of windows and sifts the answer with one test
 * per side; minimums drop a window for one bad side, maximums keep it.
 */
#include "Engine/WindowConstraints.h"

#include <nlohmann/json.hpp>

#include "platform/Platform.h"

namespace mosaro::host {
namespace {

// NaN fails both comparisons, so it is refused like zero or infinity.
bool usable(double side) { return side > 0 && side < WindowConstraints::kLargestUsable; }

std::map<std::uint32_t, platform::SizeLimits> query(platform::Platform& platform,
                                                     const std::vector<std::uint32_t>& wids) {
  platform::WindowConstraints* server = platform.windowConstraints();
  if (!server) return {};
  return server->limitsOf(wids);
}

}  // namespace

std::map<std::uint32_t, platform::Size> WindowConstraints::minimums(const std::vector<std::uint32_t>& wids) {
  std::map<std::uint32_t, platform::Size> out;
  for (const auto& [wid, limits] : query(platform_, wids)) {
    // A minimum of 400 x 0 leaves the window out entirely.
    if (usable(limits.minimum.width) && usable(limits.minimum.height)) out[wid] = limits.minimum;
  }
  return out;
}

std::map<std::uint32_t, platform::Size> WindowConstraints::maximums(const std::vector<std::uint32_t>& wids) {
  std::map<std::uint32_t, platform::Size> out;
  for (const auto& [wid, limits] : query(platform_, wids)) {
    const platform::Size& m = limits.maximum;
    // 800 x 20000 becomes 800 x 0, so 0 means no usable limit on that side.
    out[wid] = {usable(m.width) ? m.width : 0, usable(m.height) ? m.height : 0};
  }
  return out;
}

JsonValue sizeMapJSON(const std::map<std::uint32_t, platform::Size>& sizes) {
  // Made an object first, so an empty map gives {} rather than null.
  JsonValue out = JsonValue::object();
  for (const auto& [wid, size] : sizes) out[std::to_string(wid)] = JsonValue::array({size.width, size.height});
  return out;
}

}  // namespace mosaro::host
