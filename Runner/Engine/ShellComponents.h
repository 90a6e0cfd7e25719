#pragma once

#include <cstdint>
#include <functional>

// What the engine needs of the application shell: hot keys, the menu-bar icon and menus, the command
// link keys, the display manager, the watchdog link and the update checker. Every member runs on the
// main thread.
namespace mosaro::host {

class Hotkeys {
 public:
  virtual ~Hotkeys() = default;
  // Stores `onPress` (replacing an earlier one), called with the registration id of each press.
  virtual void install(std::function<void(int id)> onPress) = 0;
  // Registers a system-wide hot key under `id`, replacing one registered under it; false when the system
  // refuses the combination.
  virtual bool registerHotkey(int id, int keyCode, int modifiers) = 0;
  virtual void unregisterAll() = 0;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual void install() = 0;
};

class MainMenu {
 public:
  virtual ~MainMenu() = default;
  virtual void install() = 0;
};

class LinkKeys {
 public:
  virtual ~LinkKeys() = default;
  // Once per process: keeps the previous key, writes a new key file and the command script.
  virtual void setUp() = 0;
};

class DisplayManager {
 public:
  virtual ~DisplayManager() = default;
  // Called after the built-in display was switched on or off.
  std::function<void()> onChange;
  virtual void start() = 0;
};

class GuardLink {
 public:
  virtual ~GuardLink() = default;
  virtual void start() = 0;
};

class Updates {
 public:
  virtual ~Updates() = default;
  // Whether this build has an update feed and signing key to check against.
  virtual bool isOn() const = 0;
  virtual void start() = 0;
  virtual void checkNow() = 0;
};

// The program's one application window, as the engine refers to it.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
};

}  // namespace mosaro::host
