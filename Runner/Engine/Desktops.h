#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/HostJson.h"
#include "platform/Geometry.h"
#include "platform/Spaces.h"

namespace mosaro::platform {
class Platform;
}

namespace mosaro::host {

// One desktop of one display.
struct DesktopRecord {
  std::string key;
  std::string display;  // the display's identifier; empty when the system gives none
  std::int64_t index = 0;  // 1-based among the ordinary desktops of its display; 0 for a full-screen space
  bool fullscreen = false;
  bool current = false;  // shown now on its display

  JsonValue toJson() const;
  bool operator==(const DesktopRecord&) const = default;
};

// A window that lives on exactly one desktop, which no display shows now.
struct ElsewhereWindow {
  std::int32_t pid = 0;
  std::uint32_t wid = 0;
  std::string bundle;
  platform::Rect frame;  // as the window list reports it
  std::string desktop;

  JsonValue toJson() const;
};

// The text that names a desktop everywhere: its UUID when that is not empty, else "space-" and its
// managed id; nothing for a space with neither.
std::optional<std::string> desktopKey(const platform::SpaceRecord& space);

// A desktop key shortened for the log: its first 8 characters, and for a key made of a display and a
// desktop ("<display>/desktop-2", as on X11) the display's first 8 and the desktop, which the first 8
// alone would not tell apart.
std::string desktopLogName(const std::string& key);

// The desktops of the displays, displays and desktops in the system's order; spaces without a key are
// left out and do not count for the index.
std::vector<DesktopRecord> desktopRecords(const std::vector<platform::DisplaySpaces>& displays);

// The program's access to the desktops (Spaces) through the window server. Keeps nothing between calls;
// without the platform's desktop capability every operation takes its "unsupported" answer. Any thread.
class Desktops {
 public:
  explicit Desktops(platform::Platform& platform) : platform_(platform) {}

  // Every desktop of every display; empty when the desktops cannot be read.
  std::vector<DesktopRecord> list();
  // For each window number given, the keys of the desktops the window lives on (possibly none); nothing
  // when the desktops cannot be read. An empty list gives an empty map.
  std::optional<std::map<std::uint32_t, std::set<std::string>>> desktops(const std::vector<std::uint32_t>& wids);
  // Asks the window server to move the windows to the desktop named by `key`; true once asked (the server
  // does not tell whether they moved), false when no desktop has that key or it has no id.
  bool pin(const std::vector<std::uint32_t>& wids, const std::string& key);
  // The windows that live on exactly one desktop which no display shows now, front to back. Windows of
  // this program, of other layers, invisible ones and ones under 50 x 50 points never count.
  std::vector<ElsewhereWindow> windowsElsewhere();

 private:
  platform::Platform& platform_;
};

}  // namespace mosaro::host
