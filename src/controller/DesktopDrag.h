#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controller/MosaroController.h"
#include "model/LiveLayout.h"
#include "model/SeamDragSession.h"

namespace mosaro {

// One divider or knob drag. It drags a working copy of the preset, never the listed object, and the
// controller copies the copy's sizes into the listed preset (found again by id) after every step: so
// the preset may move in the list, and a preset that left it is never written to.
struct DesktopDrag {
  DesktopDrag(const Layout& preset, ScreenInfo screen, std::vector<WindowInfo> windows, double startX, double startY);
  DesktopDrag(const DesktopDrag&) = delete;
  DesktopDrag& operator=(const DesktopDrag&) = delete;

  PresetRef preset;
  ScreenInfo screen;
  Layout work;       // the copy dragged
  LiveLayout live;   // over `work`, the zones shown at the start
  std::optional<SeamDragSession> seamDrag;
  double startX = 0;
  double startY = 0;
  std::shared_ptr<const json::Json> before;  // the preset's root at the start
  std::vector<WindowInfo> windows;
  std::map<std::string, Bounds> lastFrames;  // window key -> the frame last sent live
  bool moved = false;

  // The tree being dragged as the screen shows it.
  Layout& shown() { return live.layout(); }
  // True when the tree shown is the whole tree.
  bool whole() const { return live.splits().empty(); }
};

// Gives `into` the sizes of `from`: each node's weight by id where both trees have the same shape and
// ids, else a copy of `from`'s whole tree.
void copySizes(const Layout& from, Layout& into);

}  // namespace mosaro
