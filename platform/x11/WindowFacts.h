#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/x11/Atoms.h"
#include "platform/x11/FrameGeometry.h"
#include "platform/x11/SizeHints.h"

namespace mosaro::platform::x11 {

class XConnection;

// What a managed window is, from its EWMH type and ICCCM transient-for.
enum class WindowKind { Normal, Dialog, Utility, Splash, Transient, Other };

// Space reserved at the screen edges by a panel, in root coordinates (_NET_WM_STRUT_PARTIAL order).
struct Strut {
  int left = 0, right = 0, top = 0, bottom = 0;
  int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
  int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
  bool operator==(const Strut&) const = default;
};

// The title rules: _NET_WM_NAME, else WM_NAME in its own encoding, else _NET_WM_VISIBLE_NAME; the
// title comes on one line (`oneLine`).
struct TitleSources {
  std::optional<std::string> netWmName;  // UTF-8
  std::optional<std::string> wmName;
  xcb_atom_t wmNameType = XCB_NONE;
  std::optional<std::string> visibleName;
};
std::string titleFrom(const TitleSources& sources, xcb_atom_t utf8Type, xcb_atom_t compoundType);

// Everything the backend reads of one client window. Parts not asked for stay at their defaults.
struct WindowFacts {
  xcb_window_t id = XCB_NONE;
  bool exists = false;  // the server still knows the window (its geometry was read)
  bool mapped = false;
  std::uint32_t pid = 0;  // 0: unknown, or the client runs on another machine
  std::string machine;    // WM_CLIENT_MACHINE
  std::string instance, className;
  std::string title;
  TitleSources titleSources;  // what the title was made of, as far as it was read
  std::string gtkApplicationId, kdeDesktopFile;
  std::vector<Atom> types, states;  // only the atoms the backend knows
  xcb_window_t transientFor = XCB_NONE;
  std::optional<std::uint32_t> desktop;  // 0xFFFFFFFF: every desktop
  Extents decorations, shadows;
  std::optional<SizeHints> hints;
  std::optional<Strut> strut;
  Box client;  // the client area in root coordinates

  bool hasState(Atom state) const;
  bool maximized() const { return hasState(Atom::_NET_WM_STATE_MAXIMIZED_VERT) || hasState(Atom::_NET_WM_STATE_MAXIMIZED_HORZ); }
  bool minimized() const { return hasState(Atom::_NET_WM_STATE_HIDDEN); }
  bool fullscreen() const { return hasState(Atom::_NET_WM_STATE_FULLSCREEN); }
  bool sticky() const { return (desktop && *desktop == 0xFFFFFFFFu) || hasState(Atom::_NET_WM_STATE_STICKY); }
  WindowKind kind() const;
  Box frame() const { return outerFrame(client, decorations, shadows); }
};

// What to read of a window: single properties, or groups of them.
enum FactParts : unsigned {
  Identity = 1,  // pid, class, application id hints, machine
  NetName = 2,   // the title's sources, one property each
  WmName = 4,
  VisibleName = 8,
  Title = NetName | WmName | VisibleName,
  Types = 16,
  States = 32,
  Transient = 64,
  Desktop = 128,
  Kind = Types | States | Transient | Desktop,
  Geometry = 256,  // client area, decorations, shadows, mapped
  Hints = 512,
  Struts = 1024,
  AllFacts = 2047,
};

// Reads the asked parts of many windows with all requests in flight at once. Order follows `windows`.
// The title is made of the sources read.
std::vector<WindowFacts> readWindowFacts(XConnection& x, std::span<const xcb_window_t> windows, unsigned parts);

// The same read asked for now and taken later, so that its answers come with those of other requests
// sent meanwhile, in one wait: a busy server answers a few requests of a client at a time, and each
// wait for the next few puts the thread to sleep. Answers never taken are let go.
struct FactRequests;
class WindowFactsRead {
 public:
  WindowFactsRead(XConnection& x, std::span<const xcb_window_t> windows, unsigned parts);
  ~WindowFactsRead();
  WindowFactsRead(WindowFactsRead&& other) noexcept;
  WindowFactsRead& operator=(WindowFactsRead&&) = delete;
  WindowFactsRead(const WindowFactsRead&) = delete;
  WindowFactsRead& operator=(const WindowFactsRead&) = delete;

  const std::vector<xcb_window_t>& windows() const { return windows_; }
  unsigned parts() const { return parts_; }
  // The facts, in the order of `windows()`; once only (after that, nothing).
  std::vector<WindowFacts> take();

 private:
  XConnection* x_;
  std::vector<xcb_window_t> windows_;
  unsigned parts_;
  std::vector<FactRequests> pending_;
};
// Takes the asked parts of `read` into `into` (the title made again of the sources both have).
void takeFacts(WindowFacts& into, const WindowFacts& read, unsigned parts, XConnection& x);

// Reads the WM_CLASS value "instance\0class\0" (Latin-1).
std::pair<std::string, std::string> parseWmClass(std::string_view bytes);

// The child of the root that holds each window (the window manager's frame, or the window itself); none
// for a window that is gone.
std::vector<xcb_window_t> topLevels(XConnection& x, const std::vector<xcb_window_t>& windows);

// Root window state.
std::vector<xcb_window_t> readWindowList(XConnection& x, Atom list);
// Several lists of the root in one round trip, in the order asked.
std::vector<std::vector<xcb_window_t>> readWindowLists(XConnection& x, std::initializer_list<Atom> lists);
xcb_window_t readActiveWindow(XConnection& x);
// The active window asked for now and taken later, so that its answer comes with the next one waited
// for. An answer never taken is let go.
class ActiveWindowRead {
 public:
  explicit ActiveWindowRead(XConnection& x);
  ~ActiveWindowRead();
  ActiveWindowRead(const ActiveWindowRead&) = delete;
  ActiveWindowRead& operator=(const ActiveWindowRead&) = delete;
  xcb_window_t take();

 private:
  XConnection& x_;
  std::optional<xcb_get_property_cookie_t> cookie_;
};
struct DesktopState {
  std::uint32_t count = 1;
  std::uint32_t current = 0;
  std::vector<std::string> names;
  std::vector<Box> workareas;  // one per desktop, may be empty
};
DesktopState readDesktopState(XConnection& x);
// The check window of the EWMH window manager that runs (named on the root and naming itself), or none.
xcb_window_t windowManagerCheck(XConnection& x);
// Whether an EWMH window manager runs.
bool windowManagerRuns(XConnection& x);
// Whether the window manager lists `request` among what it supports (`_NET_SUPPORTED`).
bool managerSupports(XConnection& x, Atom request);
// Whether the window manager lists `_NET_MOVERESIZE_WINDOW` among the messages it supports.
bool managerTakesMoveMessages(XConnection& x);
// Whether the root carries a client list (`_NET_CLIENT_LIST`), even an empty one.
bool rootListsClients(XConnection& x);

}  // namespace mosaro::platform::x11
