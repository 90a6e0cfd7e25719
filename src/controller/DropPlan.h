#pragma once

#include <optional>
#include <string>

#include "controller/MosaroController.h"
#include "model/WindowDrop.h"

namespace mosaro {

// Where a window dragged with Alt would land, worked out on a copy of the preset. It names the stored
// preset by id and run-time instance, so that the drop finds that very object again; a preset the drop
// would create lives here by value until the drop appends it to the list.
struct DropPlan {
  WindowsByZone byZone;  // the preset's windows with the dragged one included
  bool isNew = false;
  std::optional<std::string> label;
  std::optional<std::string> hot;  // the zone that would receive the window; none when it leaves the tiles
  PresetRef preset;
  std::optional<Layout> fresh;  // the new preset, when isNew
  OrderedMap<Bounds> preview;   // zone id -> rectangle after the drop
  ScreenInfo screen;
  bool newStack = false;  // the window would join an occupied zone as a new tab
  DropTarget target;
};

}  // namespace mosaro
