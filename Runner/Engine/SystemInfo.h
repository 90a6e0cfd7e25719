#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"

namespace mosaro::host {

class MosaroEngine;

// One screen, its frames in top-left coordinates of the main screen (y growing downward).
struct ScreenRecord {
  std::uint32_t id = 0;
  std::string uuid;  // the display's UUID; its id in decimal when the system gives none
  std::string name;
  bool builtin = false;
  bool main = false;  // only the first screen, the one with the menu bar
  double scale = 1;
  platform::Rect frame;
  platform::Rect visible;  // without the menu bar and the Dock

  JsonValue toJson() const;
};

// One mode of a display, as the library reads it.
struct DisplayModeRecord {
  std::int32_t id = 0;
  int w = 0, h = 0;    // points
  int pw = 0, ph = 0;  // pixels
  double hz = 0;
  bool current = false;

  JsonValue toJson() const;
};

struct RunningAppRecord {
  std::int32_t pid = 0;
  std::string bundle;
  std::string name;
  std::string path;

  JsonValue toJson() const;
};

struct InstalledAppRecord {
  std::string bundle;
  std::string name;  // the display name without ".app"
  std::string path;

  JsonValue toJson() const;
  bool operator==(const InstalledAppRecord&) const = default;
};

// Facts about the machine that the library asks for: screens, running and installed applications, and
// application icons. Keeps and caches nothing. Any thread.
class SystemInfo {
 public:
  // Icon sizes in pixels outside this range are refused rather than drawn.
  static constexpr int kSmallestIcon = 1;
  static constexpr int kLargestIcon = 1024;

  explicit SystemInfo(MosaroEngine& engine) : engine_(engine) {}

  std::vector<ScreenRecord> screens();
  // The regular applications (as the engine counts them), in no particular order.
  std::vector<RunningAppRecord> runningApps();
  // The applications of the application folders, of a few known identifiers and of the running
  // applications, each identifier once (its first location wins), sorted by name without regard to case.
  std::vector<InstalledAppRecord> installedApps();
  // The application's icon as a `size` x `size` pixel PNG; nothing when it has none, the application is
  // not installed, or `size` is outside kSmallestIcon to kLargestIcon.
  std::optional<std::vector<std::uint8_t>> iconPNG(const std::string& bundle, int size);

  // The modes of a display that the desktop can use, in the system's order (look-alikes kept); empty for
  // a display that is not online. Main thread. (Runner/Displays/DisplayModes.cpp)
  std::vector<DisplayModeRecord> displayModes(std::uint32_t display);
  // Switches the display to one of its modes for good; false when it has no such mode or the system
  // refuses. Main thread.
  bool setDisplayMode(std::uint32_t display, std::int32_t modeId);

 private:
  MosaroEngine& engine_;
};

// Sorts by name, ascending, comparing as the user's language does and without regard to case; names that
// compare equal keep their order.
void sortByName(std::vector<InstalledAppRecord>& apps);

}  // namespace mosaro::host
