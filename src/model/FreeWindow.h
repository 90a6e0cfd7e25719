#pragma once

#include <set>
#include <string>
#include <vector>

#include "json/Json.h"
#include "model/Bounds.h"
#include "model/ScreenInfo.h"
#include "model/WindowInfo.h"

namespace mosaro {

namespace json {
class Reader;
}

// A window outside the tiles as it was when its screen was last seen, so that it can be put back after
// the system moved it about on a display change.
struct FreeWindow {
  std::string key;     // "pid:wid" at the time of the snapshot
  std::string bundle;
  std::string title;
  Bounds frame;        // relative to the origin of its screen's frame

  // {"key", "bundle", "title", "frame"} in this order.
  json::Json toJson() const;
  // Missing texts read as empty; "frame" is required.
  static FreeWindow fromJson(const json::Reader& object);

  bool operator==(const FreeWindow&) const = default;
};

// One window to move back, and where to.
struct FreeWindowMove {
  WindowInfo window;
  Bounds target;
};

// The free windows of `screen`: every window that is shown normally, is not this program's own, is not in
// `tiled` (window keys), and lies mostly on `screen` among `screens`. Frames become relative to the
// screen's origin.
std::vector<FreeWindow> snapshotFree(const ScreenInfo& screen, const std::vector<ScreenInfo>& screens,
                                     const std::vector<WindowInfo>& windows, const std::set<std::string>& tiled);

// The moves that put the windows remembered in `saved` back on `screen`. A window is found by its key, or
// else by application and exact non-empty title (never one that has its own remembered entry); each
// window found is added to `claimed`, which the caller shares across the screens of one restore, so that
// no window is taken twice. Windows now in `tiled` and windows already within 2 points of their place are
// not moved.
std::vector<FreeWindowMove> restoreFree(const ScreenInfo& screen, const std::vector<FreeWindow>& saved,
                                        const std::vector<WindowInfo>& windows, const std::set<std::string>& tiled,
                                        std::set<std::string>& claimed);

// `frame` moved as little as possible, and shrunk only where it is larger, to lie inside `visible`.
Bounds _fit(const Bounds& frame, const Bounds& visible);

// Where a screen's frame began when a frame was remembered.
struct ScreenAnchor {
  std::string uuid;
  double x = 0;
  double y = 0;
  bool operator==(const ScreenAnchor&) const = default;
};

// A window's frame kept to be put back later. Frames count from the first-listed screen's corner, which
// moves when that screen comes or goes; so the frame keeps where the screens were then, and lands where
// it was on its own display.
struct RememberedFrame {
  Bounds frame;
  std::vector<ScreenAnchor> anchors;  // the screen the frame lay on most first, then the others

  // `frame` among `screens` as they are now.
  static RememberedFrame of(const Bounds& frame, const std::vector<ScreenInfo>& screens);
  // Where the frame belongs among `screens` now: moved with the first of its screens still connected
  // (as it was when none is); one that then lies on no screen's visible area is fitted into the
  // nearest.
  Bounds now(const std::vector<ScreenInfo>& screens) const;

  bool operator==(const RememberedFrame&) const = default;
};

}  // namespace mosaro
