#pragma once

#include <optional>
#include <string>

#include "model/Bounds.h"
#include "model/Layout.h"
#include "model/TilingCallbacks.h"

namespace mosaro {

// The most zones a preset holds.
inline constexpr int kMaxZones = 12;
// A half of a split zone is never made narrower or lower than this.
inline constexpr double kMinSplitWidth = 240;
inline constexpr double kMinSplitHeight = 160;

// Why the zone cannot be split along `axis` in `area`, as an interface text of the current table: the
// preset already has the most zones, or a half would fall below the zone's minimum (at least 240 pt wide
// or 160 pt high). Nothing when the split is allowed or no zone has that id.
std::optional<std::string> splitBlocker(const Layout& layout, const Bounds& area, const std::string& zoneId,
                                        SplitAxis axis, const ZoneMinimumFn& zoneMinimum);

}  // namespace mosaro
