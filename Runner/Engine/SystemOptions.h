#pragma once

#include <array>

#include "platform/Preferences.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::host {

// Switches of the system that the program changes for itself, or reads and writes through the user's
// preferences.
class SystemOptions {
 public:
  // Registers (on) or unregisters (off) the program as a login item; true when the system did it. A
  // refusal is logged as "login item: " and the system's description. Without a login-item service it
  // answers false and touches nothing.
  static bool setLaunchAtLogin(platform::Platform& platform, bool on);

  // The window manager's preferences domain.
  static constexpr const char* windowManager = platform::PreferenceDomain::windowManager;
  // The three switches of the system's own edge tiling.
  static constexpr std::array<const char*, 3> tilingKeys = {
      "EnableTilingByEdgeDrag", "EnableTopTilingByEdgeDrag", "EnableTilingOptionAccelerator"};
  static constexpr const char* tiledWindowMargins = "EnableTiledWindowMargins";

  // True unless all three tiling switches are present and false: a switch that is absent or not a
  // Boolean counts as on. Any thread.
  static bool systemTiling(platform::Preferences& preferences);
  // Writes all three tiling switches. Any thread.
  static void setSystemTiling(platform::Preferences& preferences, bool on);
};

}  // namespace mosaro::host
