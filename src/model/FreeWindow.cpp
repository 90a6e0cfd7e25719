#include "model/FreeWindow.h"

#include <algorithm>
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
    const auto home = screenFor(window.frame, screens);
    if (!home || home->uuid != screen.uuid) continue;
    const Bounds relative(window.frame.x - screen.frame.x, window.frame.y - screen.frame.y, window.frame.w,
                          window.frame.h);
    snapshot.push_back({key, window.bundle, window.title, relative});
  }
  return snapshot;
}

std::vector<FreeWindowMove> restoreFree(const ScreenInfo& screen, const std::vector<FreeWindow>& saved,
                                        const std::vector<WindowInfo>& windows, const std::set<std::string>& tiled,
                                        std::set<std::string>& claimed) {
  std::vector<const WindowInfo*> candidates;
  for (const WindowInfo& window : windows) {
    if (shownNormally(window)) candidates.push_back(&window);
  }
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
    claimed.insert(key);
    if (tiled.contains(key)) continue;
    const Bounds back(remembered.frame.x + screen.frame.x, remembered.frame.y + screen.frame.y, remembered.frame.w,
                      remembered.frame.h);
    const Bounds target = _fit(back, screen.visible);
    if (found->frame.closeTo(target)) continue;
    moves.push_back({*found, target});
  }
  return moves;
}

Bounds _fit(const Bounds& frame, const Bounds& visible) {
  const double w = std::min(frame.w, visible.w);
  const double h = std::min(frame.h, visible.h);
  // Written out rather than std::clamp, which requires low <= high.
  const double x = std::max(visible.x, std::min(frame.x, visible.x + visible.w - w));
  const double y = std::max(visible.y, std::min(frame.y, visible.y + visible.h - h));
  return Bounds(x, y, w, h);
}

}  // namespace mosaro
