#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/FrameGeometry.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {

class XConnection;

// One RandR monitor (a logical screen), in root coordinates.
struct Monitor {
  std::string name;          // the monitor's name: "HDMI-1", or what `xrandr --setmonitor` gave
  std::uint32_t id = 0;      // its first output, else the atom of its name; stable while the server runs
  std::string product;       // the display's own name from its EDID, or empty
  bool primary = false;
  bool builtin = false;      // a laptop panel
  Box area;
  bool operator==(const Monitor&) const = default;
};

// The monitors, the primary first and the rest in the server's order. Without RandR monitors the whole
// root window is one monitor.
std::vector<Monitor> readMonitors(XConnection& x);

// The part of `monitor` that windows may use: within the window manager's work area (ignored when it
// misses the monitor) and outside every panel strut that reaches into the monitor.
Box visibleArea(const Box& monitor, const std::optional<Box>& workarea, std::span<const Strut> struts, int rootW,
                int rootH);

// The monitor name in an EDID block (descriptor 0xFC), or empty.
std::string edidProductName(std::string_view edid);
// Whether an output name is a built-in panel's.
bool isBuiltinOutputName(std::string_view name);

}  // namespace mosaro::platform::x11
