#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Geometry.h"

#include "platform/Geometry.h"

// What the engine needs of the application shell: hot keys, the menu-bar icon and menus, the command
// link keys, the display manager, the watchdog link and the update checker. Every member runs on the
// main thread.
namespace mosaro::host {

class Hotkeys {
 public:
  virtual ~Hotkeys() = default;
  // Stores `onPress` (replacing an earlier one), called with the registration id of each press.
  virtual void install(std::function<void(int id)> onPress) = 0;
  // Stores `onHeld`, called when a registered key stops working after a keyboard change because another
  // program holds it there (false), and when such a key works again (true).
  virtual void watchHeld(std::function<void(int id, bool held)> onHeld) { (void)onHeld; }
  // Registers a system-wide hot key under `id`, replacing one registered under it; false when the system
  // refuses the combination.
  virtual bool registerHotkey(int id, int keyCode, int modifiers) = 0;
  virtual void unregisterAll() = 0;
};

// One entry of the menu-bar item's menu as the library describes it.
struct TrayMenuItem {
  bool separator = false;
  std::string title;
  std::string key;                // the key equivalent; empty for none
  std::vector<std::string> mods;  // "ctrl", "opt", "cmd", "shift"; others mean nothing
  std::optional<std::string> id;  // sent back when chosen; without one choosing does nothing
  bool enabled = true;
  bool checked = false;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual void install() = 0;
  // Shows or takes away the dot that tells of an update waiting for the user.
  virtual void setBadge(bool /*on*/) {}
  // The library's entries, shown above Quit from the next opening on.
  virtual void setMenu(std::vector<TrayMenuItem> /*items*/) {}
  // Where the icon is, in the screens' bottom-left coordinates; nothing without an icon on screen.
  virtual std::optional<platform::Rect> buttonScreenRect() const { return std::nullopt; }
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
  // Whether `url` carries a fresh signature made with this launch's key (or, shortly after start, the
  // previous launch's). Without keys every link is refused.
  virtual bool verify(const std::string& /*url*/) { return false; }
  // Writes the key file and the command script again where they are missing or differ from this
  // launch's (deleted under the running program, or not written while the disk was full).
  virtual void refresh() {}
};

// What the library shows of the built-in display.
struct DisplayStatus {
  bool available = false;        // displays can be switched on and off here
  bool builtinDisabled = false;  // this program switched the built-in display off
  bool builtinOnline = false;
  bool externalOnline = false;
  int policy = 0;  // 1: the built-in display goes off while a chosen monitor is connected
  std::optional<std::string> error;
  std::vector<std::string> anchors;  // sorted ascending
};

class DisplayManager {
 public:
  virtual ~DisplayManager() = default;
  // Called after every change the library may want to show.
  std::function<void()> onChange;
  virtual void start() = 0;
  // At quit: switches the built-in display back on if this program switched it off.
  virtual void restoreBeforeQuit() {}
  virtual DisplayStatus status() { return {}; }
  // The user's on/off command for the built-in display; false when nothing could be switched.
  virtual bool toggleBuiltin() { return false; }
  // 1 switches the built-in display off while a chosen monitor is connected; any other value never.
  virtual void setPolicy(int /*policy*/) {}
  // The monitors (UUID texts) whose presence turns the built-in display off.
  virtual void setOffFor(std::set<std::string> /*monitors*/) {}
};

class GuardLink {
 public:
  virtual ~GuardLink() = default;
  virtual void start() = 0;
  // At quit: tells the watchdog that this is a normal quit.
  virtual void quit() {}
};

class Updates {
 public:
  virtual ~Updates() = default;
  // Whether this build has an update feed and signing key to check against.
  virtual bool isOn() const = 0;
  virtual void start() = 0;
  virtual void checkNow() = 0;
  // Set by the engine before start(): an update found by a scheduled check waits for the user, and the
  // user has looked at it.
  std::function<void(const std::string& version, const std::string& build)> onReminder;
  std::function<void()> onSeen;
};

// The program's one application window, as the engine refers to it. Main thread; a window that cannot
// tell answers as one that is not shown.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual bool isVisible() const { return false; }
  // Whether it has the keyboard.
  virtual bool isKeyWindow() const { return false; }
  // 0 for a normal window.
  virtual int level() const { return 0; }
  // Global top-left points.
  virtual platform::Rect frame() const { return {}; }
  // 0 hidden, 1 panel, 2 editor, 3 dialog; other numbers hide it.
  virtual void setMode(int /*mode*/) {}
  virtual void setPanelHeight(double /*height*/) {}
  virtual void setDialogSize(platform::Size /*size*/) {}
  // Areas of the top strip whose presses belong to the interface, top-left in the content.
  virtual void setToolbarControls(std::vector<platform::Rect> /*controls*/) {}
};

}  // namespace mosaro::host
