/*
 * Answers accessibility queries and requests, addressed by AX names, from the window model that
 * X11Desktop keeps and through the requests it sends. An element pairs a process id with a client
 * window id, and createApplication uses id 0 for the process itself. Attribute reads, writes and
 * actions on a window first check that the model still lists it under the element's process, so a
 * stale element gets invalidUIElement. Position and size writes only wait in the desktop until
 * finishWrites, a later frame read or the main loop sends them. Changes travel the other way:
 * X11Observer turns each DesktopChange into notification names and calls back.
 */
#include "platform/x11/X11Accessibility.h"

#include <signal.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace mosaro::platform::x11 {

namespace {

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
// someone else. Zero and negative ids are refused first because kill would take them for process
// groups.
bool processExists(std::int32_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The notification names of the desktop's changes.
std::vector<const char*> notificationsOf(DesktopChange::Kind kind) {
  using K = DesktopChange::Kind;
  switch (kind) {
    case K::windowCreated: return {"AXWindowCreated"};
    case K::windowDestroyed: return {"AXUIElementDestroyed"};
    case K::windowMoved: return {"AXWindowMoved"};
    case K::windowResized: return {"AXWindowResized"};
    case K::titleChanged: return {"AXTitleChanged"};
    case K::minimized: return {"AXWindowMiniaturized"};
    case K::deminimized: return {"AXWindowDeminiaturized"};
    // A window gone full screen or to another desktop leaves the tiles shown as a minimized one does,
    // and coming back it needs its tile again: the window set of its application changed.
    case K::leftTiles: return {"AXWindowMiniaturized"};
    case K::backAmongTiles: return {"AXWindowDeminiaturized"};
    // One change can carry two names: a listener registered for both is called twice, in this
    // order.
    case K::focusChanged: return {"AXFocusedWindowChanged", "AXMainWindowChanged"};
    case K::appActivated: return {"AXApplicationActivated"};
    // Kinds such as screensChanged have no name here, so the empty list makes the observer skip
    // them.
    default: return {};
  }
}

// Passes one process's changes to a callback. The desktop's listener holds only a weak pointer to
// the shared State, never the observer itself, so a change arriving after the observer is gone
// finds no state to use. Registrations may be made before or after attaching, but nothing is
// delivered while detached.
class X11Observer final : public AXObserver {
 public:
  // The mutex guards registrations, attached and owner. The pid and callback are set before the
  // subscription starts and not written again, which is why they are also read without the lock.
  struct State {
    std::mutex mutex;
    std::int32_t pid = 0;
    AXObserverCallback callback = nullptr;
    // Maps element id and notification name to the caller's refcon; id 0 is the application's
    // entry, which covers its windows.
    std::map<std::pair<std::uint64_t, std::string>, void*> registrations;
    bool attached = false;
    X11Observer* owner = nullptr;
  };

  X11Observer(X11Desktop& desktop, std::int32_t pid, AXObserverCallback callback)
      : desktop_(desktop), state_(std::make_shared<State>()) {
    state_->pid = pid;
    state_->callback = callback;
    state_->owner = this;
    // Subscribing comes last, since the listener may run from here on and needs the fields above
    // filled in.
    subscription_ = desktop.listen([weak = std::weak_ptr<State>(state_)](const DesktopChange& change) {
      auto state = weak.lock();
      if (!state) return;
      for (const char* name : notificationsOf(change.kind)) deliver(*state, change, name);
    });
  }

  ~X11Observer() override {
    {
      // The owner is cleared before the subscription is cancelled: the desktop calls listeners
      // from a copied list, so cancelling does not stop a call already due. Such a call then finds
      // no owner and returns.
      std::lock_guard lock(state_->mutex);
      state_->owner = nullptr;
      state_->attached = false;
    }
    subscription_.cancel();
  }

  AXError addNotification(const AXElement& element, const std::string& notification, void* refcon) override {
    // Delivery drops changes of other processes, so a registration for one could never fire.
    if (element.pid != state_->pid) return AXError::illegalArgument;
    if (!element.isApplication()) {
      const auto window = desktop_.client(static_cast<xcb_window_t>(element.id));
      if (!window || static_cast<std::int32_t>(window->facts.pid) != element.pid) return AXError::invalidUIElement;
    }
    std::lock_guard lock(state_->mutex);
    // A pair already registered keeps its first refcon; to change it, the caller must remove the
    // notification and add it again.
    const bool added = state_->registrations.try_emplace({element.id, notification}, refcon).second;
    return added ? AXError::success : AXError::notificationAlreadyRegistered;
  }

  AXError removeNotification(const AXElement& element, const std::string& notification) override {
    // The window is not looked up here, so a registration can still be removed after its window
    // was destroyed.
    std::lock_guard lock(state_->mutex);
    return state_->registrations.erase({element.id, notification}) ? AXError::success
                                                                    : AXError::notificationNotRegistered;
  }

  void addToMainRunLoop() override {
    std::lock_guard lock(state_->mutex);
    state_->attached = true;
  }

  void removeFromMainRunLoop() override {
    std::lock_guard lock(state_->mutex);
    state_->attached = false;
  }

 private:
  // Runs on the main thread as the desktop hands its changes out.
  static void deliver(State& state, const DesktopChange& change, const char* name) {
    X11Observer* owner = nullptr;
    void* refcon = nullptr;
    {
      std::lock_guard lock(state.mutex);
      if (!state.attached || !state.owner || change.pid != state.pid) return;
      // The window's own registration wins over the application's. With both {7, "AXWindowMoved"}
      // and {0, "AXWindowMoved"} present, a move of window 7 calls back once, with the refcon
      // stored for 7.
      auto it = state.registrations.find({change.wid, name});
      if (it == state.registrations.end()) it = state.registrations.find({0, name});
      if (it == state.registrations.end()) return;
      owner = state.owner;
      refcon = it->second;
    }
    const AXElement element{change.pid, change.wid, 0};
    // Called with the mutex released, because the callback may add or remove notifications on this
    // observer, which would lock the same non-recursive mutex again.
    state.callback(*owner, element, name, refcon);
  }

  X11Desktop& desktop_;
  std::shared_ptr<State> state_;
  Subscription subscription_;
};

}  // namespace

const char* subroleOf(WindowKind kind) {
  switch (kind) {
    case WindowKind::Normal: return "AXStandardWindow";
    case WindowKind::Dialog:
    case WindowKind::Transient: return "AXDialog";
    case WindowKind::Utility: return "AXFloatingWindow";
    case WindowKind::Splash: return "AXSystemDialog";
    case WindowKind::Other: break;
  }
  return "AXUnknown";
}

// The answer can change while the program runs, as window managers come and go, so a result kept
// from earlier may be out of date.
bool X11Accessibility::isProcessTrusted(bool) { return desktop_.listsWindows(); }

std::string X11Accessibility::untrustedReason() {
  if (desktop_.listsWindows()) return {};
  return "the window manager lists no windows (no _NET_CLIENT_LIST on the root: none runs, or it does not "
         "follow EWMH); nothing is arranged until one that lists them runs";
}

AXElement X11Accessibility::createApplication(std::int32_t pid) { return AXElement{pid, 0, 0}; }

AXError X11Accessibility::setMessagingTimeout(AXElement& element, double seconds) {
  // Written as a negation so that NaN, which fails every comparison, is refused along with
  // negative values.
  if (!(seconds >= 0)) return AXError::illegalArgument;
  element.messagingTimeout = seconds;
  return AXError::success;
}

// Tries a recent activation request first, then the active window, then the frontmost window that
// qualifies. With windows 5, 8, 3 from front to back and 8 active, 5 is noted as the fallback but
// 8 is returned; if another process is active, the answer is 5.
std::optional<xcb_window_t> X11Accessibility::mainWindow(std::int32_t pid, bool normalOnly, bool shownOnly) {
  // A window we just asked to activate is the main one already, as it would be at once on other systems.
  if (const auto asked = desktop_.activationAsked(pid)) {
    const auto c = desktop_.client(*asked);
    if (c && (!normalOnly || c->facts.kind() == WindowKind::Normal)) return *asked;
  }
  const xcb_window_t active = desktop_.activeWindow();
  const std::uint32_t current = desktop_.desktops().current;
  std::optional<xcb_window_t> fallback;
  for (xcb_window_t w : desktop_.windowsOf(pid)) {
    const auto c = desktop_.client(w);
    // The list and each window are fetched under separate locks, so a window may have gone in
    // between.
    if (!c) continue;
    const WindowKind kind = c->facts.kind();
    if (kind == WindowKind::Other || (normalOnly && kind != WindowKind::Normal)) continue;
    if (w == active) return w;
    // A window left on another desktop is not the one the user has in front: a hot key pressed on an
    // empty desktop would move it unseen.
    const bool shown = c->facts.sticky() || c->facts.desktop.value_or(current) == current;
    // The first match is kept because windowsOf runs front to back, yet the loop goes on: the
    // active window may stand further back.
    if (!fallback && !c->facts.minimized() && (shown || !shownOnly)) fallback = w;
  }
  return fallback;
}

AXError X11Accessibility::readApp(std::int32_t pid, std::string_view attribute, AXValue& value) {
  const auto windows = desktop_.windowsOf(pid);
  // A running process without windows still answers; only one that has neither windows nor a
  // process is invalid.
  if (windows.empty() && !processExists(pid)) return AXError::invalidUIElement;
  if (attribute == "AXWindows") {
    std::vector<AXElement> elements;
    for (xcb_window_t w : windows) elements.push_back(AXElement{pid, w, 0});
    value = std::move(elements);
  } else if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
    // The focused window may be a dialog, while the main one must be a normal window. With a
    // dialog active, the two attributes name different windows.
    const auto w = mainWindow(pid, attribute == "AXMainWindow");
    if (!w) return AXError::noValue;
    value = AXElement{pid, *w, 0};
  } else if (attribute == "AXRole") {
    value = std::string("AXApplication");
  } else if (attribute == "AXTitle") {
    const auto app = desktop_.application(pid);
    value = app && app->localizedName ? *app->localizedName : std::string();
  } else if (attribute == "AXFrontmost") {
    value = desktop_.ownerOf(desktop_.activeWindow()) == pid;
  } else if (attribute == "AXHidden") {
    value = false;
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

// Runs inside readClients while the model's mutex is held, so it must not call the desktop, which
// would lock that mutex again. An empty result means "ask readWindow", not an error.
std::optional<AXError> X11Accessibility::readFacts(const WindowFacts& facts, std::string_view attribute, AXValue& value) {
  if (attribute == "AXRole") {
    value = std::string("AXWindow");
  } else if (attribute == "AXSubrole") {
    value = std::string(subroleOf(facts.kind()));
  } else if (attribute == "AXTitle") {
    value = facts.title;
  } else if (attribute == "AXMinimumSize") {
    // What the window's size hints allow: a frame larger than this is not the application's doing.
    const auto [w, h] = facts.hints ? facts.hints->constrain(1, 1) : std::pair<int, int>{1, 1};
    const Extents& d = facts.decorations;
    const Extents& s = facts.shadows;
    // Decorations are added to the smallest client size and shadows taken off. A 200x100 minimum
    // with borders of 1 left, right and below, 24 on top and no shadows gives 202x125.
    value = Size{double(w + d.left + d.right - s.left - s.right), double(h + d.top + d.bottom - s.top - s.bottom)};
  } else if (attribute == "AXMinimized") {
    value = facts.minimized();
  } else if (attribute == "AXFullScreen") {
    value = facts.fullscreen();
  } else {
    return std::nullopt;
  }
  return AXError::success;
}

AXError X11Accessibility::readWindow(const AXElement& element, std::string_view attribute, AXValue& value) {
  const auto wid = static_cast<xcb_window_t>(element.id);
  if (attribute == "AXPosition" || attribute == "AXSize") {
    // This read first sends writes waiting for the window, so it can move the window and wait for
    // the window manager before it answers.
    const auto frame = desktop_.frame(wid);
    if (!frame) return AXError::invalidUIElement;
    // Converts from root coordinates to a space that starts at the first monitor's corner: with
    // that monitor at x 1920, a frame at root x 2000 is reported at 80.
    const Rect r = desktop_.rectTopLeft(*frame);
    if (attribute == "AXPosition") value = r.origin;
    else value = r.size;
  } else if (attribute == "AXMain") {
    value = mainWindow(element.pid, true) == wid;
  } else if (attribute == "AXFocused") {
    value = desktop_.activeWindow() == wid;
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError X11Accessibility::copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& value) {
  if (element.pid <= 0) return AXError::illegalArgument;
  if (element.isApplication()) return readApp(element.pid, attribute, value);
  // What the window says of itself is read in place; the rest asks the desktop once the model is let go.
  bool ours = false;
  std::optional<AXError> read;
  desktop_.readClients({static_cast<xcb_window_t>(element.id)}, [&](std::size_t, const ClientWindow& window) {
    ours = static_cast<std::int32_t>(window.facts.pid) == element.pid;
    if (ours) read = readFacts(window.facts, attribute, value);
  });
  if (!ours) return AXError::invalidUIElement;
  // Called only after readClients has returned, since readWindow takes the model's mutex itself.
  return read ? *read : readWindow(element, attribute, value);
}

AXError X11Accessibility::copyAttributeNames(const AXElement& element, std::vector<std::string>& names) {
  if (element.isApplication()) {
    if (desktop_.windowsOf(element.pid).empty() && !processExists(element.pid)) return AXError::invalidUIElement;
    names = {"AXRole", "AXTitle", "AXWindows", "AXFocusedWindow", "AXMainWindow", "AXFrontmost", "AXHidden"};
    return AXError::success;
  }
  if (!desktop_.client(static_cast<xcb_window_t>(element.id))) return AXError::invalidUIElement;
  // These names must stay in step with what readFacts and readWindow answer.
  names = {"AXRole",      "AXSubrole",    "AXTitle", "AXPosition", "AXSize",   "AXMinimumSize",
           "AXMinimized", "AXFullScreen", "AXMain",  "AXFocused"};
  return AXError::success;
}

AXError X11Accessibility::setAttributeValue(const AXElement& element, std::string_view attribute, const AXValue& value) {
  if (element.pid <= 0) return AXError::illegalArgument;
  // Null when the value is not a bool; each boolean attribute below tests it before use.
  const bool* flag = std::get_if<bool>(&value);
  if (element.isApplication()) {
    const auto windows = desktop_.windowsOf(element.pid);
    if (windows.empty() && !processExists(element.pid)) return AXError::invalidUIElement;
    if (attribute == "AXFrontmost") {
      if (!flag) return AXError::illegalArgument;
      if (*flag) {
        // Bringing an application forward may take the user to the desktop of its window.
        const auto w = mainWindow(element.pid, false, false);
        // Minimized windows are no fallback, so an application with nothing else to bring forward
        // ends here.
        if (!w) return AXError::cannotComplete;
        desktop_.activate(*w);
      }
      return AXError::success;
    }
    if (attribute == "AXHidden") {
      if (!flag) return AXError::illegalArgument;
      for (xcb_window_t w : windows) {
        if (*flag) desktop_.minimize(w);
        else desktop_.activate(w);
      }
      return AXError::success;
    }
    // Attributes that can be read but not set give illegalArgument, which tells them from unknown
    // names.
    if (attribute == "AXRole" || attribute == "AXTitle" || attribute == "AXWindows" || attribute == "AXFocusedWindow" ||
        attribute == "AXMainWindow")
      return AXError::illegalArgument;
    return AXError::attributeUnsupported;
  }
  const auto wid = static_cast<xcb_window_t>(element.id);
  const auto window = desktop_.client(wid);
  // X can give a destroyed window's number to a new one, so the process is compared as well as the
  // id.
  if (!window || static_cast<std::int32_t>(window->facts.pid) != element.pid) return AXError::invalidUIElement;
  if (attribute == "AXPosition") {
    const Point* p = std::get_if<Point>(&value);
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return AXError::illegalArgument;
    // Success means the write was queued, not that the window moved. A size set before it is sent
    // joins the same pending frame, and both go out as one move.
    desktop_.writePosition(wid, *p);
  } else if (attribute == "AXSize") {
    const Size* s = std::get_if<Size>(&value);
    if (!s || !std::isfinite(s->width) || !std::isfinite(s->height) || s->width < 1 || s->height < 1)
      return AXError::illegalArgument;
    desktop_.writeSize(wid, *s);
  } else if (attribute == "AXMinimized") {
    if (!flag) return AXError::illegalArgument;
    // Restoring goes through activation, so it also asks for the focus.
    if (*flag) desktop_.minimize(wid);
    else desktop_.activate(wid);
  } else if (attribute == "AXFullScreen") {
    if (!flag) return AXError::illegalArgument;
    desktop_.setFullscreen(wid, *flag);
  } else if (attribute == "AXMain" || attribute == "AXFocused") {
    if (!flag) return AXError::illegalArgument;
    if (*flag) desktop_.activate(wid);
  } else if (attribute == "AXRole" || attribute == "AXSubrole" || attribute == "AXTitle") {
    return AXError::illegalArgument;
  } else {
    return AXError::attributeUnsupported;
  }
  return AXError::success;
}

AXError X11Accessibility::performAction(const AXElement& element, std::string_view action) {
  if (element.isApplication()) return AXError::actionUnsupported;
  const auto wid = static_cast<xcb_window_t>(element.id);
  const auto window = desktop_.client(wid);
  if (!window || static_cast<std::int32_t>(window->facts.pid) != element.pid) return AXError::invalidUIElement;
  if (action != "AXRaise") return AXError::actionUnsupported;
  // Waits for the stacking order to show the window on top, up to 150 ms for each of two kinds of
  // request, so a refusal can hold the caller for about 300 ms.
  return desktop_.raise(wid) ? AXError::success : AXError::failure;
}

std::vector<std::optional<Rect>> X11Accessibility::copyFrames(const std::vector<AXElement>& windows) {
  std::vector<std::optional<Rect>> out(windows.size());
  std::vector<xcb_window_t> wids;
  // Applications get the placeholder XCB_NONE, which no client has, so that wids[i] keeps matching
  // windows[i].
  for (const AXElement& element : windows)
    wids.push_back(element.isApplication() ? XCB_NONE : static_cast<xcb_window_t>(element.id));
  std::vector<xcb_window_t> ours;
  std::vector<std::size_t> where;
  desktop_.readClients(wids, [&](std::size_t i, const ClientWindow& window) {
    if (windows[i].pid > 0 && static_cast<std::int32_t>(window.facts.pid) == windows[i].pid) {
      ours.push_back(wids[i]);
      where.push_back(i);
    }
  });
  if (ours.empty()) return out;
  // One look at the connection and one batch of reads for all: window by window, a listing of many windows
  // read the connection and waited for an answer once or twice for each.
  const auto frames = desktop_.frames(ours);
  // Puts each frame back at its caller's index. For an application, a live window and a vanished
  // one, ours holds one window, where holds 1, and only out[1] is filled.
  for (std::size_t k = 0; k < ours.size(); ++k)
    if (frames[k]) out[where[k]] = desktop_.rectTopLeft(*frames[k]);
  return out;
}

std::vector<AXError> X11Accessibility::finishWrites(const std::vector<AXElement>& windows) {
  std::vector<AXError> out(windows.size(), AXError::success);
  std::vector<xcb_window_t> wids;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const AXElement& element = windows[i];
    if (element.isApplication()) {
      out[i] = AXError::illegalArgument;
      continue;
    }
    const auto wid = static_cast<xcb_window_t>(element.id);
    const auto window = desktop_.client(wid);
    if (!window || static_cast<std::int32_t>(window->facts.pid) != element.pid) {
      out[i] = AXError::invalidUIElement;
      continue;
    }
    wids.push_back(wid);
    where.push_back(i);
  }
  if (wids.empty()) return out;
  // A window with no write waiting counts as answered, so calling this without a prior write still
  // gives success.
  const std::vector<bool> answered = desktop_.sendWrites(wids);
  // The frames that are read next are known then, from one read of all of them.
  desktop_.knownGeometry(wids);
  for (std::size_t k = 0; k < wids.size(); ++k)
    if (!answered[k]) out[where[k]] = AXError::cannotComplete;
  return out;
}

// The setting belongs to the calling thread. While it is on, that thread's writes schedule no
// flush and other threads leave them alone, so the same thread must call finishWrites or read the
// frames to send them.
void X11Accessibility::sendOwnWrites(bool on) { desktop_.sendOwnWrites(on); }

AXError X11Accessibility::pid(const AXElement& element, std::int32_t& pid) {
  // A destroyed window still names its process, so that its notification can be handled.
  if (element.pid <= 0) return AXError::invalidUIElement;
  pid = element.pid;
  return AXError::success;
}

AXError X11Accessibility::windowNumber(const AXElement& element, std::uint32_t& wid) {
  if (element.isApplication()) return AXError::illegalArgument;
  // Only unpacks the id, without checking that the window still exists.
  wid = static_cast<std::uint32_t>(element.id);
  return AXError::success;
}

std::optional<AXElement> X11Accessibility::windowWithNumber(const AXElement& app, std::uint32_t wid) {
  // An application's windows are the clients its process owns: the number names the element.
  if (app.pid <= 0 || !app.isApplication() || wid == 0 || desktop_.ownerOf(wid) != app.pid) return std::nullopt;
  return AXElement{app.pid, wid, 0};
}

std::shared_ptr<AXObserver> X11Accessibility::createObserver(std::int32_t pid, AXObserverCallback callback,
                                                             AXError& error) {
  if (!callback || pid <= 0) {
    error = AXError::illegalArgument;
    return nullptr;
  }
  // A process that has no window yet can be observed, as long as it is running.
  if (desktop_.windowsOf(pid).empty() && !processExists(pid)) {
    error = AXError::invalidUIElement;
    return nullptr;
  }
  error = AXError::success;
  // The observer starts detached and without registrations, so the caller must add notifications
  // and attach it before anything arrives.
  return std::make_shared<X11Observer>(desktop_, pid, callback);
}

}  // namespace mosaro::platform::x11
