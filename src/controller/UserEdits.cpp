// Windows the user resized by hand: the zone's edges follow the window, or the window keeps its own place
// inside the zone; either way the change ends as a desktop edit.
#include <nlohmann/json.hpp>

#include <cmath>

#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/Decoding.h"
#include "model/LiveLayout.h"
#include "model/SeamDragSession.h"
#include "model/WindowPlace.h"

namespace mosaro {
namespace {

// Sizes and edges this close to the placed ones were not changed by the user.
constexpr double kHandSlack = 2;
// A report whose target lies this close to the placement answered the move that put the window there.
constexpr double kSameTarget = 1;

struct EditedWindow {
  std::string key;
  std::string bundle;
  Bounds frame;
};

std::vector<EditedWindow> editedWindows(const json::Json& windows) {
  std::vector<EditedWindow> out;
  std::size_t index = 0;
  for (const json::Json& item : windows) {
    const json::Reader in(item, "windows[" + std::to_string(index++) + "]");
    const auto pid = in.integer<std::int64_t>("pid");
    const auto wid = in.integer<std::int64_t>("wid");
    const Bounds frame = Bounds::fromJson(in.member("frame"));
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.w) || !std::isfinite(frame.h)) continue;
    out.push_back({std::to_string(pid) + ":" + std::to_string(wid), decoding::text(in, "bundle"), frame});
  }
  return out;
}

}  // namespace

void MosaroController::_onUserEdit(const json::Json& windows, bool command) {
  // A divider drag moves these windows itself.
  if (drag) return;
  const std::vector<EditedWindow> edited = editedWindows(windows);
  const std::vector<WindowInfo> listed = engine.windows();
  _correctMinimums(listed);
  for (const EditedWindow& window : edited) {
    if (!config.steps.find(window.bundle)) continue;
    _noteSize(window.bundle, SplitAxis::row, window.frame.w);
    _noteSize(window.bundle, SplitAxis::column, window.frame.h);
  }

  const OrderedMap<std::string> entries = activeLayouts;
  for (const auto& [uuid, id] : entries) {
    Layout* preset = layoutById(id);
    const std::string& on = uuid;
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == on; });
    if (!preset || screen == screens.end() || _activeOn(*screen) != preset) continue;
    const Bounds& visible = screen->visible;

    const std::vector<WindowInfo> tiled = _windowsFor(*preset, *screen, listed);
    std::map<std::string, Placement> placements;
    for (Placement& placement : solveLayout(*preset, visible, tiled, appMinimumFn())) {
      placements.emplace(placement.window.key(), std::move(placement));
    }
    const WindowsByZone byZone = windowsByZone(*preset, tiled);
    const json::Json before = preset->root->toJson();
    const bool moveEdges = command != preset->edgeFollow;
    LiveLayout live(*preset, shownZones(*preset, tiled));
    Layout& shown = live.layout();
    const bool whole = live.splits().empty();
    const ZoneMinimumFn minimum = zoneMinimumFn();
    bool changed = false;

    for (const EditedWindow& window : edited) {
      const auto placed = placements.find(window.key);
      if (placed == placements.end()) continue;
      const Placement& placement = placed->second;
      // Where the window stood before the hand took it: a window that resizes in steps took a frame a
      // little short of its target, and that shortfall is no edge the user moved.
      Bounds was = placement.frame;
      if (const auto report = placedReports.find(window.key);
          report != placedReports.end() && report->second.target.closeTo(placement.frame, kSameTarget)) {
        was = report->second.frame;
      }
      const Bounds& now = window.frame;
      // A window only moved is no edit.
      if (std::abs(now.w - was.w) <= kHandSlack && std::abs(now.h - was.h) <= kHandSlack) continue;
      ZonePtr zone;
      for (const ZonePtr& candidate : preset->zones()) {
        const std::vector<WindowInfo>* held = byZone.find(candidate->id);
        if (held && std::any_of(held->begin(), held->end(), [&](const WindowInfo& w) { return w.key() == window.key; })) {
          zone = candidate;
          break;
        }
      }
      if (!zone) continue;
      const std::string& bundle = placement.window.bundle;

      if (!moveEdges) {
        if (const auto place = WindowPlace::of(now, placement.slot)) {
          zone->places.set(bundle, *place);
          changed = true;
        }
        continue;
      }
      const std::pair<ZoneEdge, double> offsets[] = {{ZoneEdge::left, now.x - was.x},
                                                     {ZoneEdge::right, now.right() - was.right()},
                                                     {ZoneEdge::top, now.y - was.y},
                                                     {ZoneEdge::bottom, now.bottom() - was.bottom()}};
      for (const auto& [edge, offset] : offsets) {
        if (std::abs(offset) <= kHandSlack) continue;
        // Afresh for every edge, so that an edge moved just before counts.
        const OrderedMap<Bounds> rects = nodeRects(*shown.root, visible, shown.gap);
        const Bounds* rect = rects.find(zone->id);
        if (!rect) continue;
        double from = 0;
        switch (edge) {
          case ZoneEdge::left: from = rect->x; break;
          case ZoneEdge::right: from = rect->right(); break;
          case ZoneEdge::top: from = rect->y; break;
          case ZoneEdge::bottom: from = rect->bottom(); break;
        }
        if (moveZoneEdge(shown, visible, zone->id, edge, whole, minimum, from + offset)) changed = true;
      }
      // The window fills the resized zone.
      if (zone->places.erase(bundle)) changed = true;
    }

    if (moveEdges) live.writeBack();
    if (changed) _finishEdit(_refOf(*preset), *screen, before);
  }
}

}  // namespace mosaro
