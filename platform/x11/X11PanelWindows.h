#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/PanelWindows.h"
#include "platform/x11/X11Desktop.h"

namespace mosaro::platform::x11 {

// Our panels on the X server: a compositor is running while some client owns the _NET_WM_CM_S<n>
// selection (XFixes tells when that changes), and counts only where the toolkit can give our windows
// alpha (not at 15 or 16-bit colour); hints are EWMH states and _NET_WM_DESKTOP; the input shape
// is the window's XFixes input region. Main thread.
class X11PanelWindows final : public PanelWindows {
 public:
  explicit X11PanelWindows(X11Desktop& desktop);
  ~X11PanelWindows() override;

  bool compositing() override { return compositing_; }
  Subscription onCompositingChanged(Task handler) override;
  // Sets the properties while the window manager does not manage the window yet and asks it through
  // client messages too, so the hints hold whichever comes first.
  void setHints(std::uint32_t wid, const PanelHints& hints) override;
  void placeOnCurrentDesktop(std::uint32_t wid) override;
  // Gives the window its window types and waits until the server has them, so that they are there
  // before the toolkit maps the window.
  void setRole(std::uint32_t wid, WindowRole role) override;
  // A window given hints has its shape set again each time the window manager takes it: one reads a
  // client's input shape only from the shape events it hears after it took the window, so a shape set
  // before would leave its frame catching the clicks meant to pass through.
  void setInputShape(std::uint32_t wid, const std::optional<std::vector<Rect>>& shape) override;
  // The primary monitor's corner in root coordinates.
  Point windowOrigin() override;
  // Restacks `wid` (a window the window manager does not manage) directly above the child of the root
  // that holds the other window, its frame.
  void placeAbove(std::uint32_t wid, std::uint32_t windowNumber) override;
  bool placeUnderPopUps(std::uint32_t wid) override;
  // Looks at the topmost mapped child of the root that is not ours (by its _NET_WM_PID).
  bool screenCoveredByOthers() override;

 private:
  bool ownerPresent();
  // Whether pointer input reaches the window anywhere: a compositor's overlay lets it all through.
  bool takesInput(std::uint32_t wid);
  void heard(const xcb_generic_event_t& event);
  // Whether the window manager manages the window now (its WM_STATE is normal).
  bool managed(std::uint32_t wid);
  // Asks the window manager for the hints' states and desktop through client messages.
  void askStates(std::uint32_t wid, const PanelHints& hints);
  // The same where the window's states (`has`) and desktop are known already.
  void askStates(std::uint32_t wid, const PanelHints& hints, const std::vector<xcb_atom_t>& has,
                 std::optional<std::uint32_t> desktopNow);
  void undecorate(std::uint32_t wid);
  void sendInputShape(std::uint32_t wid, const std::vector<xcb_rectangle_t>& rects);
  xcb_atom_t intern(const char* name);

  X11Desktop& desktop_;
  XConnection& x_;
  xcb_atom_t selection_ = XCB_NONE;
  xcb_atom_t skipPager_ = XCB_NONE;
  xcb_atom_t motifHints_ = XCB_NONE;
  xcb_atom_t kdeOverride_ = XCB_NONE;  // asked for when first needed
  bool xfixes_ = false;
  std::optional<std::uint8_t> xfixesEvents_;
  bool compositing_ = false;
  bool alphaVisual_ = false;  // the toolkit can give a translucent window alpha on this screen
  Subscription raw_;
  std::uint64_t nextHandler_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Task>> handlers_;
  std::map<std::uint32_t, PanelHints> owedHints_;  // asked again once the window manager takes the window
  std::map<std::uint32_t, PanelHints> asked_;      // the hints each window's states were last asked for
  std::map<std::uint32_t, PanelHints> given_;      // the hints each window was given last
  std::set<std::uint32_t> hinted_;  // the windows given hints, whose WM_STATE and end we hear of
  std::map<std::uint32_t, std::vector<xcb_rectangle_t>> inputShapes_;  // set again when the window manager takes one
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mosaro::platform::x11
