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
  std::uint32_t output = 0;  // its first output; 0 for a monitor without one
  std::string uuid;          // the display's identity as UUID text: see displayUuids()
  std::string product;       // the display's own name from its EDID, or empty
  bool primary = false;
  bool builtin = false;      // a laptop panel
  Box area;
  bool operator==(const Monitor&) const = default;
};

// What was read of a monitor's first output along with the monitor.
struct MonitorOutput {
  std::string name;        // the output's name, empty for a monitor without output
  std::string edid;        // its EDID property, empty when it has none
  std::uint32_t crtc = 0;  // the CRTC that lights it, 0 when it is off
  std::vector<std::uint32_t> modes;  // the modes it offers
};

// The monitors, the primary first and the rest in the server's order. Without RandR monitors the whole
// root window is one monitor. Two round trips however many monitors there are: a slow connection waits
// for each. With `outputs`, what was read of each monitor's output, in the same order.
std::vector<Monitor> readMonitors(XConnection& x, std::vector<MonitorOutput>* outputs = nullptr);

// The monitors as screens: of monitors that show the same area (mirrored outputs) only the first stays,
// so the main one when it is among them, as the system makes one screen of a mirror set.
std::vector<Monitor> screensOf(std::vector<Monitor> monitors);

// The part of `monitor` that windows may use: within the window manager's work area (ignored when it
// misses the monitor, and on the edges the struts account for) and outside every panel strut that
// reaches into the monitor.
Box visibleArea(const Box& monitor, const std::optional<Box>& workarea, std::span<const Strut> struts, int rootW,
                int rootH);

// The bytes that tell one display from another: from a valid EDID its manufacturer id, product code and
// serial number followed by its serial-number text (descriptor 0xFF); without one the output's name;
// for a monitor without output the monitor's name.
std::string displayIdentityBytes(std::string_view edid, std::string_view outputName, std::string_view monitorName);
// The UUID text of identity bytes: the first 16 bytes of their SHA-256, upper-case 8-4-4-4-12.
std::string uuidText(std::string_view bytes);
struct DisplayIdentity {
  std::string bytes;      // displayIdentityBytes()
  std::string connector;  // the output's name, else the monitor's
};
// One UUID text per display, in order. A display whose text an earlier one already has (two displays of
// one model without serial numbers) hashes its connector name too, so every text is used once.
std::vector<std::string> displayUuids(const std::vector<DisplayIdentity>& displays);

// The EDID property of a RandR output; empty when it has none.
std::string outputEdid(XConnection& x, std::uint32_t output);
// The monitor name in an EDID block (descriptor 0xFC), or empty.
std::string edidProductName(std::string_view edid);
// Whether an output name is a built-in panel's.
bool isBuiltinOutputName(std::string_view name);

}  // namespace mosaro::platform::x11
