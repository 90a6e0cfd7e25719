#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Displays.h"

// Switching the built-in (laptop) display off and on, which displays are online and which external
// monitors are attached, and the user-defaults keys through which the program and its watchdog share
// what was done. Both programs build it; it needs no Qt. No function throws.
namespace mosaro::displays::DisplaySafety {

// The user-defaults domain of the shared keys: the program's identifier.
const char* defaultsSuite();

namespace Key {
// integer: the id of the first online built-in display, as the program last saw it
inline constexpr const char* builtinId = "mosaro.builtinDisplayId";
// boolean: true exactly while the built-in display is off because we switched it off
inline constexpr const char* disabled = "mosaro.builtinDisabledByMosaro";
// texts, sorted: the monitors whose presence keeps the built-in display off
inline constexpr const char* anchors = "mosaro.builtinOffAnchors";
// boolean: the user chose to keep the display off once; never cleared
inline constexpr const char* confirmed = "mosaro.builtinOffConfirmed";
}  // namespace Key

// A stored display id: a number that is not an unsigned 32-bit integer reads as 0 (none remembered).
std::uint32_t displayIdFrom(std::optional<std::int64_t> stored);

// Whether displays can be switched on and off here.
bool available(platform::Displays& displays);

// Switches one display on or off until the user logs out. Nothing on success, else the reason:
// "unsupported", "noBuiltIn" (id 0), "noExternal" (switching off would leave no display lit),
// "configRefused", "refused:<code>" or "notApplied:<code>".
std::optional<std::string> setEnabled(platform::Displays& displays, std::uint32_t id, bool enabled);

// The online displays' ids in the system's order; empty when they cannot be read.
std::vector<std::uint32_t> onlineDisplays(platform::Displays& displays);
// Whether one of the online displays sleeps.
bool anyDisplayAsleep(platform::Displays& displays);
// The UUID texts of the online displays that are not built-in; displays without one are left out.
std::set<std::string> externalUUIDs(platform::Displays& displays);
// Whether one of `anchors` is among externalUUIDs(); false for no anchors.
bool anchoredMonitorOnline(platform::Displays& displays, const std::set<std::string>& anchors);
std::optional<std::string> uuid(platform::Displays& displays, std::uint32_t id);
// One line for the log: each online display (id, built-in or not, vendor/model, the UUID's first eight
// characters, current mode) and the product attributes of each attached external display.
std::string describe(platform::Displays& displays);

}  // namespace mosaro::displays::DisplaySafety
