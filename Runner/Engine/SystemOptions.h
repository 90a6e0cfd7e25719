#pragma once

namespace mosaro::platform {
class Platform;
}

namespace mosaro::host {

// Switches of the system that the program changes for itself.
class SystemOptions {
 public:
  // Registers (on) or unregisters (off) the program as a login item; true when the system did it. A
  // refusal is logged as "login item: " and the system's description. Without a login-item service it
  // answers false and touches nothing.
  static bool setLaunchAtLogin(platform::Platform& platform, bool on);
};

}  // namespace mosaro::host
