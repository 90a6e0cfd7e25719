/*
 * Remembers where windows outside the tiles were and works out where they belong after the screens
 * change. There are two ways. snapshotFree() stores frames relative to one screen, and
 * restoreFree() matches them to the windows open now and returns moves for the caller to carry
 * out. RememberedFrame keeps a single absolute frame with the origins of the screens at that time,
 * and now() shifts it by how far one of them has moved. Both rely on _fit() to bring a frame into
 * a visible area.
 */
#include "model/FreeWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/AppIdentity.h"
#include "model/Decoding.h"
#include "model/Geometry.h"

namespace mosaro {
namespace {

bool shownNormally(const WindowInfo& window) { return !window.minimized && !window.fullscreen; }

}  // namespace

json::Json FreeWindow::toJson() const {
  json::Json object = json::Json::object();
  object["key"] = key;
  object["bundle"] = bundle;
  object["title"] = title;
  object["frame"] = frame.toJson();
  return object;
}

FreeWindow FreeWindow::fromJson(const json::Reader& object) {
  object.requireObject();
  FreeWindow window;
  window.key = decoding::text(object, "key");
  window.bundle = decoding::text(object, "bundle");
  window.title = decoding::text(object, "title");
  const json::Reader frame = decoding::required(object, "frame");
  frame.requireObject();
  window.frame = Bounds::fromJson(frame);
  return window;
}

std::vector<FreeWindow> snapshotFree(const ScreenInfo& screen, const std::vector<ScreenInfo>& screens,
                                     const std::vector<WindowInfo>& windows, const std::set<std::string>& tiled) {
  std::vector<FreeWindow> snapshot;
  for (const WindowInfo& window : windows) {
    if (!shownNormally(window) || window.bundle == ownBundleId()) continue;
    const std::string key = window.key();
    if (tiled.contains(key)) continue;
    // A window belongs to the one screen that screenFor() picks, so snapshots of several screens
    // do not share it. A window with no such screen is left out.
    const auto home = screenFor(window.frame, screens);
    if (!home || home->uuid != screen.uuid) continue;
    // A window at x = 2020 on a screen that begins at 1920 is stored with x = 100, which stays
    // right wherever that screen goes.
    const Bounds relative(window.frame.x - screen.frame.x, window.frame.y - screen.frame.y, window.frame.w,
                          window.frame.h);
    snapshot.push_back({key, window.bundle, window.title, relative});
  }
  return snapshot;
}

std::vector<FreeWindowMove> restoreFree(const ScreenInfo& screen, const std::vector<FreeWindow>& saved,
                                        const std::vector<WindowInfo>& windows, const std::set<std::string>& tiled,
                                        std::set<std::string>& claimed) {
  // The pointers refer to elements of `windows`, which must stay unchanged during the call; the
  // moves returned hold copies.
  std::vector<const WindowInfo*> candidates;
  for (const WindowInfo& window : windows) {
    if (shownNormally(window)) candidates.push_back(&window);
  }
  // Collected before any matching, so that an early entry cannot take by title a window that a
  // later entry names by key.
  std::set<std::string> savedKeys;
  for (const FreeWindow& remembered : saved) savedKeys.insert(remembered.key);

  std::vector<FreeWindowMove> moves;
  for (const FreeWindow& remembered : saved) {
    const WindowInfo* found = nullptr;
    for (const WindowInfo* candidate : candidates) {
      const std::string key = candidate->key();
      if (key == remembered.key && !claimed.contains(key)) {
        found = candidate;
        break;
      }
    }
    // Without a title, the fallback would match any untitled window of the application.
    if (found == nullptr && !remembered.title.empty()) {
      // The process may have ended and come back: the same application with exactly the same title.
      for (const WindowInfo* candidate : candidates) {
        const std::string key = candidate->key();
        if (candidate->bundle == remembered.bundle && candidate->title == remembered.title &&
            !claimed.contains(key) && !savedKeys.contains(key)) {
          found = candidate;
          break;
        }
      }
    }
    if (found == nullptr) continue;
    const std::string key = found->key();
    // Claimed before the checks below, so a window that is tiled or already in place is still used
    // up and cannot serve another entry.
    claimed.insert(key);
    if (tiled.contains(key)) continue;
    const Bounds back(remembered.frame.x + screen.frame.x, remembered.frame.y + screen.frame.y, remembered.frame.w,
                      remembered.frame.h);
    const Bounds target = _fit(back, screen.visible);
    // Compared with the fitted target, not the remembered frame, so a window that had to be shrunk
    // is not moved again at each restore.
    if (found->frame.closeTo(target)) continue;
    moves.push_back({*found, target});
  }
  return moves;
}

Bounds _fit(const Bounds& frame, const Bounds& visible) {
  // The size is settled first because the limits for the position depend on it.
  const double w = std::min(frame.w, visible.w);
  const double h = std::min(frame.h, visible.h);
  // Written out rather than std::clamp, which requires low <= high.
  const double x = std::max(visible.x, std::min(frame.x, visible.x + visible.w - w));
  // The lower limit is applied last, so the top edge wins. With visible.y = 25, visible.h = 775
  // and a frame at 700 that is 200 high, the limit is 600 and y becomes 600.
  const double y = std::max(visible.y, std::min(frame.y, visible.y + visible.h - h));
  return Bounds(x, y, w, h);
}

RememberedFrame RememberedFrame::of(const Bounds& frame, const std::vector<ScreenInfo>& screens) {
  RememberedFrame out{frame, {}};
  const auto home = screenFor(frame, screens);
  // The home screen goes in first because now() takes the first anchor that is still connected.
  if (home) out.anchors.push_back({home->uuid, home->frame.x, home->frame.y});
  for (const ScreenInfo& screen : screens) {
    // When no home was found, every screen is added in its listed order.
    if (!home || screen.uuid != home->uuid) out.anchors.push_back({screen.uuid, screen.frame.x, screen.frame.y});
  }
  return out;
}

Bounds RememberedFrame::now(const std::vector<ScreenInfo>& screens) const {
  Bounds moved = frame;
  // Screens keep their places to one another when the origin moves: any one still connected tells how
  // far, the frame's own screen first.
  const auto connected = [&](const ScreenAnchor& anchor) {
    return std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == anchor.uuid; });
  };
  const auto anchor = std::find_if(anchors.begin(), anchors.end(), [&](const ScreenAnchor& a) { return connected(a) != screens.end(); });
  if (anchor != anchors.end()) {
    const ScreenInfo& screen = *connected(*anchor);
    // If the screen began at x = 0 and now begins at 1920, a frame at 100 goes to 2020. With no
    // anchor connected, the frame keeps its old coordinates.
    moved.x += screen.frame.x - anchor->x;
    moved.y += screen.frame.y - anchor->y;
  }
  // Any positive overlap is enough: a frame that hangs partly off a screen is left as it is. With
  // no screens there is nothing to fit it into.
  if (screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) {
        return s.visible.overlap(moved) > 0;
      })) {
    return moved;
  }
  // On no visible area (its display is gone, or the frame never was on one): onto the nearest.
  const auto distance = [&](const Bounds& area) {
    // The gap between the two on this axis, 0 where they overlap: an area ending at 1000 and a
    // frame starting at 1200 are 200 apart.
    const double dx = std::max({area.x - moved.right(), moved.x - area.right(), 0.0});
    const double dy = std::max({area.y - moved.bottom(), moved.y - area.bottom(), 0.0});
    return std::hypot(dx, dy);
  };
  const ScreenInfo* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const ScreenInfo& screen : screens) {
    const double d = distance(screen.visible);
    // The strict comparison keeps the first-listed screen on a tie. A NaN distance never passes,
    // so `nearest` can stay null, which the return below allows for.
    if (d < best) {
      best = d;
      nearest = &screen;
    }
  }
  return nearest ? _fit(moved, nearest->visible) : moved;
}

}  // namespace mosaro
