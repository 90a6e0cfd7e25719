#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/Timer.h"
#include "platform/Geometry.h"
#include "platform/Subscription.h"

namespace mosaro::platform {

// How one of our own panels sits among the windows.
struct PanelHints {
  bool above = true;         // above ordinary windows
  bool skipTaskbar = true;   // not listed by taskbars
  bool skipPager = true;     // not shown by pagers and window switchers
  bool allDesktops = false;  // shown on every desktop
  bool operator==(const PanelHints&) const = default;
};

// What the host's own panels need of the windowing system beyond what the widget toolkit gives. A
// capability: backends whose panels need none of it give none. Main thread.
class PanelWindows {
 public:
  virtual ~PanelWindows() = default;

  // Whether a compositor draws the screen now: only then do translucent windows blend with what lies
  // below them (without one, transparent pixels show black).
  virtual bool compositing() = 0;
  // Tells `handler` whenever compositing() changes.
  virtual Subscription onCompositingChanged(Task handler) = 0;
  // Applies the hints to one of our top-level windows, by its window number, shown or not.
  virtual void setHints(std::uint32_t wid, const PanelHints& hints) = 0;
  // Puts one of our windows that is not mapped on the desktop shown now, so that it maps there and not
  // where it was last (or on every desktop).
  virtual void placeOnCurrentDesktop(std::uint32_t /*wid*/) {}
  // Where pointer input reaches the window: none, the whole window; an empty list, nowhere (clicks go to
  // what lies below). Rectangles in the window's own points.
  virtual void setInputShape(std::uint32_t wid, const std::optional<std::vector<Rect>>& shape) = 0;
  // Where the origin of the global top-left space lies in the coordinates in which top-level windows
  // are placed (the widget toolkit's global coordinates).
  virtual Point windowOrigin() = 0;
  // What one of our windows is to window managers that tile the other windows: a panel floats where it
  // is put and is not focused as it shows, a dialog floats and takes the focus, a plain window is what
  // the widget toolkit makes of a frameless one. Only a window not shown yet floats by it (managers look
  // as they take a window in); the caller has the window made on the server first.
  enum class WindowRole { window, panel, dialog };
  virtual void setRole(std::uint32_t /*wid*/, WindowRole /*role*/) {}
  // Stacks our top-level window `wid` directly above another program's window, by its window number.
  // Nothing where the system cannot.
  virtual void placeAbove(std::uint32_t /*wid*/, std::uint32_t /*windowNumber*/) {}
  // Stacks our unmanaged window `wid` above every managed window and under the unmanaged ones that stand
  // above those: a window manager's menus, other programs' pop-ups and notices, which stay in front of
  // whatever we lay over the windows. False where the system cannot, and nothing is done.
  virtual bool placeUnderPopUps(std::uint32_t /*wid*/) { return false; }
  // Whether a window of another program that no window manager manages lies above all others and
  // covers the whole screen, as a screen locker's does: a window of ours raised now would show over it.
  virtual bool screenCoveredByOthers() { return false; }
};

}  // namespace mosaro::platform
