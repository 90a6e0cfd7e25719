#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Timer.h"
#include "platform/Geometry.h"
#include "platform/Subscription.h"

namespace mosaro::platform {

// One screen as the windowing system describes it: frames with the origin at the bottom-left corner
// of the main screen and y growing upward.
struct Screen {
  std::uint32_t displayId = 0;
  std::optional<std::string> uuid;
  std::string name;
  bool builtin = false;
  double backingScale = 1;
  Rect frame;
  Rect visibleFrame;  // without the menu bar and the Dock
};

// The screens, the first one being the main screen (the one with the menu bar). Any thread; the change
// notification comes on the main thread.
class Screens {
 public:
  virtual ~Screens() = default;
  virtual std::vector<Screen> screens() = 0;
  virtual Subscription onParametersChanged(Task handler) = 0;
};

// The screen that shows most of `topLeft` (a rectangle in top-left coordinates): the first screen, unless
// a later one shows strictly more of it. None without screens.
const Screen* screenShowingMost(const std::vector<Screen>& screens, const Rect& topLeft);

// The height of the main screen's frame, 0 without screens.
double mainScreenHeight(const std::vector<Screen>& screens);

// The one conversion between the screens' bottom-left coordinates and the top-left coordinates of
// windows (y' = H - maxY, H the main screen's height). It is its own inverse.
Rect toTopLeft(const Rect& bottomLeft, double mainHeight);
Rect toBottomLeft(const Rect& topLeft, double mainHeight);
Point toTopLeft(Point bottomLeft, double mainHeight);

}  // namespace mosaro::platform
