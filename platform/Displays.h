#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.h"

// What the programs need of the system's display configuration: which displays are lit, their modes,
// switching one on or off and changing its mode, and notices of changes. Nothing here needs Qt: the
// watchdog program uses it too.
namespace mosaro::platform {

struct DisplayMode {
  std::int32_t id = 0;  // the system's handle of the mode, for switching
  int width = 0;        // points
  int height = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  double refreshRate = 0;  // hertz; 0 when the display has none or it is unknown
  bool usableForDesktop = true;
  bool operator==(const DisplayMode&) const = default;
};

// Product attributes of a display (from its EDID), by name; the values in text form.
using DisplayAttributes = std::map<std::string, std::string>;

// A display that is online: lit, or asleep but still part of the desktop.
struct OnlineDisplay {
  std::uint32_t id = 0;  // the `displayId` of its screen
  std::string connector;
  bool builtin = false;
  std::optional<std::string> uuid;  // the `uuid` of its screen; absent when the system gives none
  std::uint32_t vendor = 0;
  std::uint32_t model = 0;
  bool asleep = false;
  std::optional<DisplayMode> currentMode;
  bool operator==(const OnlineDisplay&) const = default;
};

// A display attached to the machine's graphics hardware, lit or not. `attributes` is absent when the
// display says nothing about its product.
struct Framebuffer {
  bool external = false;
  std::optional<DisplayAttributes> attributes;
};

// A display that came, went or changed. One notice per affected display.
struct DisplayChange {
  std::uint32_t display = 0;
  bool added = false;
  bool removed = false;
  bool operator==(const DisplayChange&) const = default;
};

enum class ConfigurationScope {
  session,      // until the user logs out
  permanently,  // beyond logout and restart where the system can keep it
};

// One change of the display configuration, made of several requests that take effect together when it
// is completed. Codes are 0 for success, else the system's error code. A configuration that goes
// without complete() is cancelled.
class DisplayConfiguration {
 public:
  virtual ~DisplayConfiguration() = default;
  // Switches a display on or off. Switching on a display that is lit already, or that the system does
  // not know (any more), succeeds and does nothing.
  virtual std::int32_t setEnabled(std::uint32_t display, bool enabled) = 0;
  virtual std::int32_t setMode(std::uint32_t display, std::int32_t modeId) = 0;
  virtual std::int32_t complete(ConfigurationScope scope) = 0;
  virtual void cancel() = 0;
};

// The system's displays. Calls may come from any thread; notices come on the main thread.
class Displays {
 public:
  virtual ~Displays() = default;
  // Whether displays can be switched on and off at all.
  virtual bool canSwitchDisplays() = 0;
  // Why displays have neither modes nor switching, in the system's words; empty when they have them or
  // the reason is unknown.
  virtual std::string unswitchableReason() { return {}; }
  // The online displays in the system's order; empty when the list cannot be read.
  virtual std::vector<OnlineDisplay> onlineDisplays() = 0;
  // Every mode of an online display in the system's order, the ones unusable for the desktop included;
  // nothing for a display that is not online or has no modes.
  virtual std::optional<std::vector<DisplayMode>> modes(std::uint32_t display) = 0;
  // The attached displays; nothing when they cannot be listed.
  virtual std::optional<std::vector<Framebuffer>> framebuffers() = 0;
  // Null when the system refuses to begin a configuration.
  virtual std::unique_ptr<DisplayConfiguration> beginConfiguration() = 0;
  // Hears displays added, removed or changed. A backend that cannot tell says nothing.
  virtual Subscription onReconfigured(std::function<void(const DisplayChange&)> handler) = 0;
};

// The handlers of a backend's notices. Any thread; a handler removed before its turn is not called.
class DisplayChangeHandlers {
 public:
  DisplayChangeHandlers();
  Subscription add(std::function<void(const DisplayChange&)> handler);
  // Tells every handler registered now each change, in order.
  void tell(const std::vector<DisplayChange>& changes);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The notices that take `before` to `after`: added and removed displays, and one plain notice for each
// display that stayed but changed.
std::vector<DisplayChange> displayChanges(const std::vector<OnlineDisplay>& before,
                                          const std::vector<OnlineDisplay>& after);

}  // namespace mosaro::platform
