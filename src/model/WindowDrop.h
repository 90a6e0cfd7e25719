#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/Bounds.h"
#include "model/Layout.h"
#include "model/LayoutSolver.h"
#include "model/OrderedMap.h"
#include "model/TilingCallbacks.h"
#include "model/WindowInfo.h"

namespace mosaro {

// Bands along the screen's edges where a dropped window makes a new zone at that edge (the top band
// takes a window out of the tiles instead when it is in them).
inline constexpr double kDropTopBand = 44;
inline constexpr double kDropSideBand = 28;
// How far beyond half the gap a pointer still catches a seam.
inline constexpr double kDropSeamCatch = 14;
// The part of a zone, from each edge, that puts the window beside the zone rather than into it.
inline constexpr double kDropEdgeBand = 0.2;

// Take the window out of the preset's tiles.
struct OutOfTiles {
  bool operator==(const OutOfTiles&) const = default;
};
// A new zone along an edge of the whole screen.
struct AtScreenEdge {
  ZoneEdge edge = ZoneEdge::left;
  bool operator==(const AtScreenEdge&) const = default;
};
// A new zone in the split, right after its child `nodeId`.
struct BetweenZones {
  std::string splitId;
  std::string nodeId;
  bool operator==(const BetweenZones&) const = default;
};
// Split the zone and put the window on the given side of it.
struct BesideZone {
  std::string zoneId;
  ZoneEdge edge = ZoneEdge::left;
  bool operator==(const BesideZone&) const = default;
};
// Into the zone: with `shift` the window joins the zone's windows; without it, a window coming from
// another zone changes places with the zone's first window.
struct IntoZone {
  std::string zoneId;
  bool shift = false;
  bool operator==(const IntoZone&) const = default;
};

using DropTarget = std::variant<OutOfTiles, AtScreenEdge, BetweenZones, BesideZone, IntoZone>;

// "IntoZone(z1, shift)", "AtScreenEdge(left)", ..., for logs.
std::string describe(const DropTarget& target);

// What a pointer at (x, y) means for a window dragged onto `layout` shown in `area` (the visible area):
// the screen's edge bands first, then the gaps between zones, then the zones themselves. `layout` is the
// preset as shown (a live layout's layout, so hidden zones take no part); `inTiles` tells whether the
// window already sits in one of its zones. Nothing outside the area or off every zone.
std::optional<DropTarget> dropTarget(const Layout& layout, const Bounds& area, bool shift, bool inTiles, double x,
                                     double y);

// Carries the drop out on the preset: changes the tree, the zones' applications, title pieces and places,
// and pins the windows involved (the application's other windows stay where they are). `assignment` is
// windowsByZone() of the preset with the dragged window included. Answers the id of the zone the window
// now belongs to, or nothing when it left the tiles or nothing could be done (only the pins are set).
std::optional<std::string> applyDrop(Layout& layout, const DropTarget& target, const WindowInfo& window,
                                     const WindowsByZone& assignment, const TitlePieceFn& titlePiece);

// The rectangle of every zone shown for `windows` (empty zones collapsed as the preset says), zone id ->
// rectangle in zone order, for the drop preview.
OrderedMap<Bounds> dropPreview(const Layout& layout, const Bounds& area, const std::vector<WindowInfo>& windows);

}  // namespace mosaro
