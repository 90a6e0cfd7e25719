#include "platform/x11/X11PanelWindows.h"

#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace mosaro::platform::x11 {
namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;
constexpr std::uint32_t kFromApplication = 1;

// The window states a panel's hints ask for, each with whether it is on.
std::array<std::pair<xcb_atom_t, bool>, 3> statesOf(XConnection& x, xcb_atom_t skipPager, const PanelHints& hints) {
  return {{{x.atom(Atom::_NET_WM_STATE_ABOVE), hints.above},
           {x.atom(Atom::_NET_WM_STATE_SKIP_TASKBAR), hints.skipTaskbar},
           {skipPager, hints.skipPager}}};
}
constexpr std::uint32_t kRemove = 0, kAdd = 1;

// The atoms of a property read as a list of atoms; none when it is missing or of another format.
std::vector<xcb_atom_t> atomsOf(const xcb_get_property_reply_t* reply) {
  if (!reply || reply->format != 32) return {};
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  return std::vector<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply) / 4);
}

// The first number of a property read as cardinals, when it holds one.
std::optional<std::uint32_t> cardinalOf(const xcb_get_property_reply_t* reply) {
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
}

template <class Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

int screenNumber(const XConnection& x) {
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(x.raw()));
  for (int i = 0; roots.rem; ++i, xcb_screen_next(&roots))
    if (roots.data->root == x.root()) return i;
  return 0;
}

// Whether the toolkit finds a visual with alpha for a translucent window: it asks for the root visual's
// channel sizes plus 8 bits of alpha, which a server at 15 or 16-bit colour does not offer. Without one the
// window gets the root visual, and what should show through comes out black.
bool alphaVisualFor(const xcb_screen_t& screen) {
  const auto bits = [](std::uint32_t mask) { return __builtin_popcount(mask); };
  const xcb_visualtype_t* root = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem && !root; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen.root_visual) root = v.data;
  if (!root) return false;
  const int r = bits(root->red_mask), g = bits(root->green_mask), b = bits(root->blue_mask);
  for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (bits(v.data->red_mask) == r && bits(v.data->green_mask) == g && bits(v.data->blue_mask) == b &&
          d.data->depth == r + g + b + 8)
        return true;
  return false;
}

std::int16_t coordinate(double v) { return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }
std::uint16_t extent(double v) { return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

}  // namespace

X11PanelWindows::X11PanelWindows(X11Desktop& desktop) : desktop_(desktop), x_(desktop.connection()) {
  // The atoms and the extension's version asked together: a slow connection waits for them once or
  // twice (the extension's number first, when it is not known yet), not once for each.
  const std::string names[] = {"_NET_WM_CM_S" + std::to_string(screenNumber(x_)), "_NET_WM_STATE_SKIP_PAGER",
                               "_MOTIF_WM_HINTS"};
  xcb_atom_t* atoms[] = {&selection_, &skipPager_, &motifHints_};
  xcb_intern_atom_cookie_t asked[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i)
    asked[i] = xcb_intern_atom(x_.raw(), 0, static_cast<std::uint16_t>(names[i].size()), names[i].c_str());
  const auto versionAsked = xcb_xfixes_query_version(x_.raw(), 5, 0);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(x_.raw(), asked[i], nullptr)};
    *atoms[i] = reply ? reply->atom : XCB_NONE;
  }
  Freed<xcb_xfixes_query_version_reply_t> version{xcb_xfixes_query_version_reply(x_.raw(), versionAsked, nullptr)};
  xfixes_ = version && version->major_version >= 2;
  if (xfixes_) {
    xfixesEvents_ = x_.extensionEventBase(&xcb_xfixes_id);
    xcb_xfixes_select_selection_input(x_.raw(), x_.helperWindow(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    x_.flush();
  }
  raw_ = desktop_.listenRaw([this](const xcb_generic_event_t& e) { heard(e); });
  alphaVisual_ = alphaVisualFor(x_.screen());
  compositing_ = alphaVisual_ && ownerPresent();
}

X11PanelWindows::~X11PanelWindows() { *alive_ = false; }

xcb_atom_t X11PanelWindows::intern(const char* name) {
  Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
      x_.raw(), xcb_intern_atom(x_.raw(), 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name), nullptr)};
  return reply ? reply->atom : XCB_NONE;
}

bool X11PanelWindows::ownerPresent() {
  Freed<xcb_get_selection_owner_reply_t> reply{
      xcb_get_selection_owner_reply(x_.raw(), xcb_get_selection_owner(x_.raw(), selection_), nullptr)};
  return reply && reply->owner != XCB_NONE;
}

void X11PanelWindows::undecorate(std::uint32_t wid) {
  const std::uint32_t undecorated[5] = {2, 0, 0, 0, 0};  // decorations given, none of them
  if (motifHints_ != XCB_NONE)
    xcb_change_property(x_.raw(), XCB_PROP_MODE_REPLACE, wid, motifHints_, motifHints_, 32, 5, undecorated);
}

void X11PanelWindows::heard(const xcb_generic_event_t& event) {
  if (eventType(event) == XCB_PROPERTY_NOTIFY) {
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (change.atom != x_.atom(Atom::WM_STATE) || change.state != XCB_PROPERTY_NEW_VALUE) return;
    const auto owed = owedHints_.find(change.window);
    const auto given = given_.find(change.window);
    const auto shape = inputShapes_.find(change.window);
    if ((given == given_.end() && shape == inputShapes_.end()) || !managed(change.window)) return;
    if (owed != owedHints_.end()) {
      const PanelHints hints = owed->second;
      owedHints_.erase(owed);
      // The window manager writes the states as it takes the window: what the property shows now may
      // not stay, so every state is asked for.
      asked_.erase(change.window);
      askStates(change.window, hints);
    } else if (given != given_.end()) {
      // Taken again while shown: a manager that started in another's place reads the states that one
      // left, without those it did not know (ctwm keeps no taskbar states). What is missing is asked.
      askStates(change.window, given->second);
    }
    if (shape != inputShapes_.end()) sendInputShape(change.window, shape->second);
    x_.flush();
    return;
  }
  if (eventType(event) == XCB_DESTROY_NOTIFY) {
    // Qt makes a new native window each time the main window changes kind: the old one owes nothing.
    const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
    owedHints_.erase(gone);
    given_.erase(gone);
    asked_.erase(gone);
    hinted_.erase(gone);
    inputShapes_.erase(gone);
    return;
  }
  if (!xfixesEvents_ || eventType(event) != *xfixesEvents_ + XCB_XFIXES_SELECTION_NOTIFY) return;
  const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
  if (notify.selection != selection_) return;
  const bool now =
      alphaVisual_ && notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify.owner != XCB_NONE;
  if (now == compositing_) return;
  compositing_ = now;
  std::vector<std::shared_ptr<Task>> handlers;
  for (const auto& [id, h] : handlers_) handlers.push_back(h);
  for (const auto& h : handlers) (*h)();
}

Subscription X11PanelWindows::onCompositingChanged(Task handler) {
  const std::uint64_t id = nextHandler_++;
  handlers_[id] = std::make_shared<Task>(std::move(handler));
  return Subscription([this, id, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) handlers_.erase(id);
  });
}

void X11PanelWindows::setHints(std::uint32_t wid, const PanelHints& hints) {
  xcb_connection_t* c = x_.raw();
  const xcb_atom_t stateAtom = x_.atom(Atom::_NET_WM_STATE), desktopAtom = x_.atom(Atom::_NET_WM_DESKTOP);
  const auto states = statesOf(x_, skipPager_, hints);
  const std::uint32_t desktop = hints.allDesktops ? kAllDesktops : desktop_.desktops().current;

  // The attributes, the states and the desktop in one wait, which a slow connection feels at every panel
  // shown: the states and desktop read here are what the messages below go by.
  const auto attributesAsked = xcb_get_window_attributes(c, wid);
  const auto statesAsked = xcb_get_property(c, 0, wid, stateAtom, XCB_ATOM_ATOM, 0, 64);
  const auto desktopAsked = xcb_get_property(c, 0, wid, desktopAtom, XCB_ATOM_CARDINAL, 0, 1);
  Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(c, attributesAsked, nullptr)};
  Freed<xcb_get_property_reply_t> old{xcb_get_property_reply(c, statesAsked, nullptr)};
  Freed<xcb_get_property_reply_t> onDesktop{xcb_get_property_reply(c, desktopAsked, nullptr)};
  if (!attributes) return;  // gone
  std::vector<xcb_atom_t> has = atomsOf(old.reply);
  std::optional<std::uint32_t> desktopNow = cardinalOf(onDesktop.reply);
  if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
    // The window manager reads these when it takes the window: keep the states it does not concern.
    std::vector<xcb_atom_t> kept;
    for (const xcb_atom_t atom : has)
      if (std::none_of(std::begin(states), std::end(states), [&](const auto& s) { return s.first == atom; }))
        kept.push_back(atom);
    for (const auto& [atom, on] : states)
      if (on && atom != XCB_NONE) kept.push_back(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, wid, stateAtom, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(kept.size()),
                        kept.data());
    has = std::move(kept);
    if (hints.allDesktops) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, wid, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &desktop);
      desktopNow = desktop;
    }
  }
  // The window manager clears the states when it lets a window go, which may come after they were set or
  // asked for (the window was hidden a moment ago, maybe not yet as far as the server knows): they are
  // asked for again the next time it takes the window.
  owedHints_[wid] = hints;
  given_[wid] = hints;
  // Our events for the window added to those we chose before, as the attributes just read them.
  const std::uint32_t events =
      attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, wid, XCB_CW_EVENT_MASK, &events);
  hinted_.insert(wid);
  // No decorations, said again: a window manager that reads the hints again later keeps to them.
  undecorate(wid);
  askStates(wid, hints, has, desktopNow);
  x_.flush();
}

bool X11PanelWindows::managed(std::uint32_t wid) {
  const xcb_atom_t wmState = x_.atom(Atom::WM_STATE);
  Freed<xcb_get_property_reply_t> state{
      xcb_get_property_reply(x_.raw(), xcb_get_property(x_.raw(), 0, wid, wmState, wmState, 0, 1), nullptr)};
  constexpr std::uint32_t kNormalState = 1;
  return state && state->format == 32 && xcb_get_property_value_length(state.reply) >= 4 &&
         *static_cast<const std::uint32_t*>(xcb_get_property_value(state.reply)) == kNormalState;
}

void X11PanelWindows::askStates(std::uint32_t wid, const PanelHints& hints) {
  xcb_connection_t* c = x_.raw();
  const auto stateCookie = xcb_get_property(c, 0, wid, x_.atom(Atom::_NET_WM_STATE), XCB_ATOM_ATOM, 0, 64);
  const auto desktopCookie = xcb_get_property(c, 0, wid, x_.atom(Atom::_NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 0, 1);
  Freed<xcb_get_property_reply_t> shown{xcb_get_property_reply(c, stateCookie, nullptr)};
  Freed<xcb_get_property_reply_t> now{xcb_get_property_reply(c, desktopCookie, nullptr)};
  askStates(wid, hints, atomsOf(shown.reply), cardinalOf(now.reply));
}

void X11PanelWindows::askStates(std::uint32_t wid, const PanelHints& hints, const std::vector<xcb_atom_t>& has,
                                std::optional<std::uint32_t> desktopNow) {
  const xcb_atom_t stateAtom = x_.atom(Atom::_NET_WM_STATE), desktopAtom = x_.atom(Atom::_NET_WM_DESKTOP);
  const auto states = statesOf(x_, skipPager_, hints);
  const std::uint32_t desktop = hints.allDesktops ? kAllDesktops : desktop_.desktops().current;
  const bool sticky = desktopNow == kAllDesktops;

  // Each message makes the window manager write the states again, and the toolkit reads them at each
  // write. What the window shows already is not asked again, unless other hints were asked last: a
  // message for those may still be on its way.
  const auto last = asked_.find(wid);
  const bool sameAsLast = last != asked_.end() && last->second == hints;
  asked_[wid] = hints;
  std::vector<xcb_atom_t> add, remove;
  for (const auto& [atom, on] : states) {
    if (atom == XCB_NONE) continue;
    if (sameAsLast && (std::find(has.begin(), has.end(), atom) != has.end()) == on) continue;
    (on ? add : remove).push_back(atom);
  }
  // Two states to a message.
  for (const auto* atoms : {&add, &remove}) {
    const std::uint32_t action = atoms == &add ? kAdd : kRemove;
    for (std::size_t i = 0; i < atoms->size(); i += 2)
      x_.sendToRoot(wid, stateAtom,
                    {action, (*atoms)[i], i + 1 < atoms->size() ? (*atoms)[i + 1] : xcb_atom_t{XCB_NONE}, kFromApplication, 0});
  }
  // A window on one desktop stays where it is (it may have been pinned); a sticky one comes down to the
  // desktop shown now.
  const bool onIt = desktopNow == desktop;
  if ((hints.allDesktops || sticky) && !(sameAsLast && onIt))
    x_.sendToRoot(wid, desktopAtom, {desktop, kFromApplication, 0, 0, 0});
}

void X11PanelWindows::placeOnCurrentDesktop(std::uint32_t wid) {
  xcb_connection_t* c = x_.raw();
  Freed<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, wid), nullptr)};
  if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED) return;
  const std::uint32_t desktop = desktop_.desktops().current;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, wid, x_.atom(Atom::_NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 32, 1, &desktop);
  x_.flush();
}

void X11PanelWindows::setRole(std::uint32_t wid, WindowRole role) {
  // Tiling managers float dialog and utility windows and tile the rest: herbstluftwm reads the first
  // type alone, i3 any of them, and bspwm floats dialogs but only keeps utility windows from the focus.
  // A stacking manager takes the first type it knows.
  std::vector<xcb_atom_t> types;
  switch (role) {
    case WindowRole::window:
      // Asked once: the main window takes this role at each change of its kind.
      if (kdeOverride_ == XCB_NONE) kdeOverride_ = intern("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE");
      types.push_back(kdeOverride_);
      break;
    case WindowRole::panel: types.push_back(x_.atom(Atom::_NET_WM_WINDOW_TYPE_UTILITY)); [[fallthrough]];
    case WindowRole::dialog: types.push_back(x_.atom(Atom::_NET_WM_WINDOW_TYPE_DIALOG)); break;
  }
  types.push_back(x_.atom(Atom::_NET_WM_WINDOW_TYPE_NORMAL));
  std::erase(types, xcb_atom_t{XCB_NONE});
  xcb_change_property(x_.raw(), XCB_PROP_MODE_REPLACE, wid, x_.atom(Atom::_NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(types.size()), types.data());
  // The toolkit maps the window on its own connection: the types must reach the server first.
  x_.roundTrip();
}

void X11PanelWindows::setInputShape(std::uint32_t wid, const std::optional<std::vector<Rect>>& shape) {
  if (!xfixes_) return;
  if (!shape) {
    // The window's own shape again, which the window manager reads when it takes the window.
    inputShapes_.erase(wid);
    xcb_xfixes_set_window_shape_region(x_.raw(), wid, XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
    x_.flush();
    return;
  }
  std::vector<xcb_rectangle_t> rects;
  for (const Rect& r : *shape) {
    const Rect s = r.standardized();
    if (!s.isFinite()) continue;
    rects.push_back({coordinate(s.minX()), coordinate(s.minY()), extent(s.width()), extent(s.height())});
  }
  sendInputShape(wid, rects);
  // Kept for the windows the window manager takes: their hints tell us when it does and when they go.
  if (hinted_.contains(wid)) inputShapes_[wid] = std::move(rects);
  x_.flush();
}

void X11PanelWindows::sendInputShape(std::uint32_t wid, const std::vector<xcb_rectangle_t>& rects) {
  xcb_connection_t* c = x_.raw();
  const xcb_xfixes_region_t region = xcb_generate_id(c);
  xcb_xfixes_create_region(c, region, static_cast<std::uint32_t>(rects.size()), rects.data());
  xcb_xfixes_set_window_shape_region(c, wid, XCB_SHAPE_SK_INPUT, 0, 0, region);
  xcb_xfixes_destroy_region(c, region);
}

Point X11PanelWindows::windowOrigin() {
  const Box origin = desktop_.toRoot(Rect::make(0, 0, 0, 0));
  return {static_cast<double>(origin.x), static_cast<double>(origin.y)};
}

void X11PanelWindows::placeAbove(std::uint32_t wid, std::uint32_t windowNumber) {
  xcb_connection_t* c = x_.raw();
  xcb_window_t top = windowNumber;
  // Frames nest a few levels at most; the bound keeps a changing tree from looping.
  for (int depth = 0; depth < 8; ++depth) {
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)};
    if (!tree) return;  // gone
    if (tree->parent == tree->root) break;
    top = tree->parent;
  }
  if (top == wid) return;
  const std::uint32_t values[] = {top, XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, wid, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  x_.flush();
}

bool X11PanelWindows::placeUnderPopUps(std::uint32_t wid) {
  xcb_connection_t* c = x_.raw();
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, x_.root()), nullptr)};
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.reply);
  const int count = xcb_query_tree_children_length(tree.reply);
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  attributes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) attributes.push_back(xcb_get_window_attributes(c, children[i]));
  // Top first, down to the first window that holds a managed client: what is shown above it is a pop-up,
  // the window manager's own menus among them (openbox draws those in windows it does not redirect). With
  // no managed window in sight, only unmanaged windows above the first other one count. Every reply is
  // taken, so none is left waiting on the connection.
  xcb_window_t lowest = XCB_NONE, lowestUnmanaged = XCB_NONE;
  bool managedFound = false, othersBelow = false;
  for (int i = count - 1; i >= 0; --i) {
    Freed<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(c, attributes[static_cast<std::size_t>(i)], nullptr)};
    if (managedFound || !a || children[i] == wid || a->map_state != XCB_MAP_STATE_VIEWABLE ||
        a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      continue;
    if (desktop_.holdsClient(children[i])) {
      managedFound = true;
      continue;
    }
    lowest = children[i];
    if (!a->override_redirect) othersBelow = true;
    else if (!othersBelow) lowestUnmanaged = children[i];
  }
  if (!managedFound) lowest = lowestUnmanaged;
  // One request straight to its place: a window raised to the top first would cover a menu for a moment,
  // which then has to be drawn again.
  if (lowest == XCB_NONE) {
    const std::uint32_t top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, wid, XCB_CONFIG_WINDOW_STACK_MODE, &top);
  } else {
    const std::uint32_t values[] = {lowest, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, wid, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }
  x_.flush();
  return true;
}

bool X11PanelWindows::takesInput(std::uint32_t wid) {
  if (!xfixes_) return true;
  xcb_connection_t* c = x_.raw();
  const xcb_xfixes_region_t region = xcb_generate_id(c);
  xcb_xfixes_create_region_from_window(c, region, wid, XCB_SHAPE_SK_INPUT);
  Freed<xcb_xfixes_fetch_region_reply_t> shape{xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, region), nullptr)};
  xcb_xfixes_destroy_region(c, region);
  return !shape || xcb_xfixes_fetch_region_rectangles_length(shape.reply) > 0;
}

bool X11PanelWindows::screenCoveredByOthers() {
  xcb_connection_t* c = x_.raw();
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, x_.root()), nullptr)};
  Freed<xcb_get_geometry_reply_t> whole{xcb_get_geometry_reply(c, xcb_get_geometry(c, x_.root()), nullptr)};
  if (!tree || !whole) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.reply);
  const int count = xcb_query_tree_children_length(tree.reply);
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  attributes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) attributes.push_back(xcb_get_window_attributes(c, children[i]));
  const xcb_atom_t pidAtom = x_.atom(Atom::_NET_WM_PID);
  const auto ownPid = static_cast<std::uint32_t>(getpid());
  bool covered = false, decided = false;
  // Top first, down to the first window a window manager stacks; every reply is taken, so none is left
  // waiting on the connection.
  for (int i = count - 1; i >= 0; --i) {
    Freed<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(c, attributes[static_cast<std::size_t>(i)], nullptr)};
    if (decided || !a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
    Freed<xcb_get_property_reply_t> pid{
        xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr)};
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.reply) >= 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.reply)) == ownPid)
      continue;  // our own overlays and panels
    // Everything the window manager stacks lies below what it does not manage.
    if (!a->override_redirect) {
      decided = true;
      continue;
    }
    // Pop-ups and notices of other programs may lie above a locker: only one that covers all counts.
    Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr)};
    covered = g && g->x <= 0 && g->y <= 0 && g->x + g->width + 2 * g->border_width >= whole->width &&
              g->y + g->height + 2 * g->border_width >= whole->height && takesInput(children[i]);
    decided = covered;
  }
  return covered;
}

}  // namespace mosaro::platform::x11
