#pragma once

#include <string>
#include <string_view>

#include "json/Enum.h"

namespace mosaro {

// How a split lays out its children: `row` side by side (first leftmost), `column` one above the other
// (first on top).
enum class SplitAxis { row, column };

// Side of a zone where its stack bar goes; `automatic` (stored as "auto") follows the zone's shape.
enum class StackSide { automatic, top, bottom, left, right };

// The display a preset is meant for.
enum class DisplayTarget { main, builtin, external };

// When the controller applies a preset by itself on display changes.
enum class AutoApply { never, externalConnected, builtinOnly };

// An edge of a zone or of the screen; run time only, never stored.
enum class ZoneEdge { left, top, right, bottom };

// The value names as stored in JSON ("auto" for StackSide::automatic).
const json::EnumTable<SplitAxis>& splitAxisNames();
const json::EnumTable<StackSide>& stackSideNames();
const json::EnumTable<DisplayTarget>& displayTargetNames();
const json::EnumTable<AutoApply>& autoApplyNames();
const json::EnumTable<ZoneEdge>& zoneEdgeNames();

std::string_view name(SplitAxis value);
std::string_view name(StackSide value);
std::string_view name(DisplayTarget value);
std::string_view name(AutoApply value);
std::string_view name(ZoneEdge value);

// The log form: the enumeration's name, a point and the value's name ("SplitAxis.row").
std::string describe(SplitAxis value);
std::string describe(StackSide value);
std::string describe(DisplayTarget value);
std::string describe(AutoApply value);
std::string describe(ZoneEdge value);

// Names for the interface, read from the current text table each time.
std::string title(DisplayTarget value);
std::string title(StackSide value);

// The other axis.
inline SplitAxis crossAxis(SplitAxis axis) { return axis == SplitAxis::row ? SplitAxis::column : SplitAxis::row; }

}  // namespace mosaro
