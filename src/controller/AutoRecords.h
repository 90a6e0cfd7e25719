#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/DesktopBinding.h"
#include "model/DesktopInfo.h"
#include "model/ScreenInfo.h"
#include "model/WindowInfo.h"

namespace mosaro {

// What an automatic arrange changed, to put it back. Presets are named by id and the tree kept as JSON
// text: the preset list may change before the undo comes.
struct AutoUndo {
  std::optional<std::string> activeBefore;      // the preset active on the screen before
  std::optional<DesktopBinding> bindingBefore;  // the shown desktop's binding before
  std::optional<DesktopInfo> desktop;           // the screen's shown desktop
  std::vector<WindowInfo> windows;              // every window taken, with the frame it had
  std::string target;                           // the preset that received the tree
  std::optional<std::string> treeBefore;        // its tree before; none when the arrange created it
  std::string screen;                           // uuid
  // Windows whose frame before any managed move was first noted by this arrange: once undo puts them
  // back there, nothing is left to restore, and "clear" must not stay offered for them.
  std::set<std::string> framesNoted;
};

// The check of an automatic arrange's result, waiting for the report of its own batch.
struct AutoCheck {
  bool rerun = false;  // the one re-run was made: no further one follows
  ScreenInfo screen;
  std::set<std::string> windows;  // keys of the windows the batch moved
};

// The application an automatic arrange gave the centre, and whether usage chose it.
struct AutoMainApp {
  std::string bundle;
  bool byUsage = false;

  bool operator==(const AutoMainApp&) const = default;
};

}  // namespace mosaro
