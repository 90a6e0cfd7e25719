/*
 * Decides whether a zone can be cut in two and, if not, picks the text that says why. The zone
 * limit comes first, so a full layout gives that text even for an unknown id.
 */
#include "model/SplitBlocker.h"

#include <algorithm>
#include <cmath>

#include "model/LayoutSolver.h"
#include "strings/CurrentTexts.h"

namespace mosaro {

std::optional<std::string> splitBlocker(const Layout& layout, const Bounds& area, const std::string& zoneId,
                                        SplitAxis axis, const ZoneMinimumFn& zoneMinimum) {
  if (layout.zones().size() >= static_cast<std::size_t>(kMaxZones)) return texts().maxTiles();
  const NodePtr node = layout.find(zoneId);
  if (!node || !node->isZone() || !layout.root) return std::nullopt;
  const double gap = std::isfinite(layout.gap) ? layout.gap : 0.0;
  const OrderedMap<Bounds> rects = nodeRects(*layout.root, area, gap);
  const Bounds* rect = rects.find(zoneId);
  if (!rect) return std::nullopt;
  const bool row = axis == SplitAxis::row;
  double asked = 0;
  if (zoneMinimum) {
    const MinSize minimum = zoneMinimum(*node->asZone());
    asked = row ? minimum.w : minimum.h;
  }
  // A minimum past any screen is clamped so that its whole number still fits the text's int.
  const double least = row ? kMinSplitWidth : kMinSplitHeight;
  // NaN is replaced first, since std::clamp would pass it through and the comparison below would
  // then never block.
  const double needed = std::isnan(asked) ? least : std::clamp(asked, least, 1e9);
  const double length = row ? rect->w : rect->h;
  // The new gap comes off before halving: with gap 10 and 240 needed, a length of 490 leaves
  // exactly 240 and passes, while 489 leaves 239.5 and is blocked.
  if (!((length - gap) / 2 < needed)) return std::nullopt;
  const int points = static_cast<int>(std::lround(needed));
  return row ? texts().tooNarrow(points) : texts().tooLow(points);
}

}  // namespace mosaro
