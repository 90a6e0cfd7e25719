#include "platform/x11/X11Desktop.h"

#include <time.h>
#include <xcb/randr.h>
#include <xcb/screensaver.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/x11/AppIdentity.h"
#include "platform/x11/ProcessInfo.h"

namespace mosaro::platform::x11 {

namespace {

constexpr std::uint32_t clientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr std::uint32_t fromPager = 2;  // EWMH source indication: a request on the user's behalf
constexpr auto entriesLifetime = std::chrono::seconds(30);
// How long before they grow too old the entries are read again, when they are used then.
constexpr auto entriesReadAhead = std::chrono::seconds(5);
// How long a window manager may take to restack a window before the raise counts as refused.
constexpr auto raiseBound = std::chrono::milliseconds(150);
// Parents heard of beyond the clients' that may wait for the clients to be listed.
constexpr std::size_t kParentsKept = 1024;

bool contains(const std::vector<xcb_window_t>& list, xcb_window_t w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

DesktopChange makeChange(DesktopChange::Kind kind, std::int32_t pid = 0, xcb_window_t wid = XCB_NONE,
                         std::optional<RunningApplication> app = std::nullopt) {
  DesktopChange change;
  change.kind = kind;
  change.pid = pid;
  change.wid = wid;
  change.app = std::move(app);
  return change;
}

std::chrono::nanoseconds clockNow(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

bool sleptBetween(std::chrono::nanoseconds monotonic, std::chrono::nanoseconds boottime) {
  return boottime - monotonic > std::chrono::seconds(2);
}

X11Desktop::X11Desktop(XConnection& x, MainLoop& loop)
    : x_(x), loop_(loop), mover_(x), wakeClocks_([] { return std::pair{clockNow(CLOCK_MONOTONIC), clockNow(CLOCK_BOOTTIME)}; }) {}

X11Desktop::~X11Desktop() {
  *alive_ = false;
  input_.cancel();
  x_.setEventsReady(nullptr);
}

void X11Desktop::start() {
  // Substructure: the window manager's frames move during a drag while their clients hear nothing.
  const std::uint32_t rootEvents =
      XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  x_.selectEvents(x_.root(), rootEvents);
  randrEvents_ = x_.extensionEventBase(&xcb_randr_id);
  if (randrEvents_) {
    xcb_randr_select_input(x_.raw(), x_.root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  }
  saverEvents_ = x_.extensionEventBase(&xcb_screensaver_id);
  if (saverEvents_) xcb_screensaver_select_input(x_.raw(), x_.root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
  readAll();
  // Whether the manager answers marks is known before a crowd of new windows keeps it too busy to say.
  if (wmCheck() != XCB_NONE && managerSupports(x_, Atom::_NET_REQUEST_FRAME_EXTENTS)) x_.probeWindowManagerSyncs();
  // X says nothing of sleep; the clocks tell a wake afterwards, looked at whenever the loop woke for
  // something else (no timer of its own wakes the program for them).
  std::tie(lastMonotonic_, lastBoottime_) = wakeClocks_();
  // Events that a thread waiting for its answer read come through the loop; so do those that came while we
  // read the desktop.
  // While a batch of moves holds the handling of events, what its waits read is handled once it ends: a
  // turn of the loop for each would only hold it.
  x_.setEventsReady([this] {
    if (batchesUnderWay_.load() == 0) postHandling();
  });
  input_ = loop_.watchInput(x_.fileDescriptor(), [this] { handleEvents(); }, [this] { handleEvents(true); });
  loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) handleEvents();
  });
}

void X11Desktop::readAll() {
  auto lists = readWindowLists(x_, {Atom::_NET_CLIENT_LIST, Atom::_NET_CLIENT_LIST_STACKING});
  const auto list = std::move(lists[0]);
  auto stacking = std::move(lists[1]);
  if (stacking.empty()) stacking = list;
  for (xcb_window_t w : list) xcb_change_window_attributes(x_.raw(), w, XCB_CW_EVENT_MASK, &clientEvents);
  const auto facts = readNewWindows(list);
  const auto tops = topLevels(x_, list);
  std::map<xcb_window_t, ClientWindow> clients;
  for (const auto& f : facts) {
    if (!f.exists) continue;
    ClientWindow c{f, identify(f), f.frame()};
    clients.emplace(f.id, std::move(c));
  }
  const xcb_window_t active = readActiveWindow(x_);
  activeRaw_ = active;
  DesktopState desktops = readDesktopState(x_);
  std::vector<Monitor> monitors = screensOf(readMonitors(x_));
  const xcb_window_t check = windowManagerCheck(x_);
  const bool listsWindows = !list.empty() || rootListsClients(x_);
  mover_.setMovesByMessage(managerTakesMoveMessages(x_));
  std::lock_guard lock(mutex_);
  wmCheck_ = check;
  direct_ = check == XCB_NONE;
  clientList_ = listsWindows;
  clients_ = std::move(clients);
  frames_.clear();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (tops[i] != XCB_NONE && clients_.contains(list[i])) frames_[tops[i]] = list[i];
  stacking_ = std::move(stacking);
  std::erase_if(stacking_, [&](xcb_window_t w) { return !clients_.contains(w); });
  // The window manager may still name a window that is gone, whose number a new window can take.
  active_ = clients_.contains(active) ? active : XCB_NONE;
  activePid_ = clients_.contains(active) ? static_cast<std::int32_t>(clients_[active].facts.pid) : 0;
  desktops_ = std::move(desktops);
  monitors_ = std::move(monitors);
  linkFramesLocked({}, {});
  ++modelChanges_;
}

void X11Desktop::linkFramesLocked(std::span<const xcb_window_t> clients, std::span<const xcb_window_t> tops) {
  std::unordered_map<xcb_window_t, xcb_window_t> links(frames_.begin(), frames_.end());
  for (std::size_t i = 0; i < clients.size() && i < tops.size(); ++i)
    if (tops[i] != XCB_NONE) links[tops[i]] = clients[i];
  x_.linkEpochs(std::move(links));
}

std::string X11Desktop::identify(const WindowFacts& f) const {
  return applicationIdentifier({f.gtkApplicationId, f.kdeDesktopFile, f.instance, f.className}, *desktopEntries());
}

std::shared_ptr<const DesktopEntryIndex> X11Desktop::desktopEntries() const {
  EntryCache& cache = *entryCache_;
  std::lock_guard lock(cache.mutex);
  const auto now = std::chrono::steady_clock::now();
  if (!cache.index || now - cache.read > entriesLifetime) {
    cache.index = std::make_shared<DesktopEntryIndex>(DesktopEntryIndex::scan(xdgDataDirs(), messageLocale()));
    cache.read = now;
  } else if (now - cache.read > entriesLifetime - entriesReadAhead && !cache.readingAhead) {
    // A read takes milliseconds, and it came on the way of a new window to its place: the entries are read
    // again off that way while those in use are still young enough.
    try {
      std::thread([shared = entryCache_, dirs = xdgDataDirs(), locale = messageLocale()] {
        const auto begun = std::chrono::steady_clock::now();
        auto fresh = std::make_shared<DesktopEntryIndex>(DesktopEntryIndex::scan(dirs, locale));
        std::lock_guard lock(shared->mutex);
        shared->readingAhead = false;
        if (begun > shared->read) {
          shared->index = std::move(fresh);
          shared->read = begun;
        }
      }).detach();
      cache.readingAhead = true;
    } catch (const std::system_error&) {
      // No thread to be had: the entries are read on the spot once they are too old.
    }
  }
  return cache.index;
}

// --- Events

void X11Desktop::sleepToldElsewhere() { clocksTell_ = false; }

void X11Desktop::noticeWake() {
  if (!clocksTell_) return;
  const auto [monotonic, boottime] = wakeClocks_();
  const bool slept = sleptBetween(monotonic - lastMonotonic_, boottime - lastBoottime_);
  lastMonotonic_ = monotonic;
  lastBoottime_ = boottime;
  // The sleep went by unheard: it is told before the wake, so that a listener that waits for a wake
  // after a sleep (the display manager's grace for monitors waking up) hears the pair it knows.
  if (slept) deliver({makeChange(DesktopChange::Kind::systemSleeping), makeChange(DesktopChange::Kind::systemWoke)});
}

void X11Desktop::systemSleep(bool sleeping) {
  loop_.post([this, sleeping, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock())
      deliver({makeChange(sleeping ? DesktopChange::Kind::systemSleeping : DesktopChange::Kind::systemWoke)});
  });
}

void X11Desktop::handleEvents(bool queuedOnly) {
  // The first events after a suspend (monitors coming back) are handled knowing of the wake: the loop
  // that slept in its wait comes back here before it looks at the clocks otherwise.
  noticeWake();
  auto events = x_.alive() ? x_.takeEvents(queuedOnly) : std::vector<Event>{};
  if (x_.alive() && batchesUnderWay_.load() > 0) {
    held_.insert(held_.end(), events.begin(), events.end());
    return;
  }
  if (!held_.empty()) {
    events.insert(events.begin(), std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
    held_.clear();
  }
  // A long backlog (a thousand windows opening) is handled a slice per turn of the loop, so that timers
  // and the interface are not kept waiting behind all of it.
  constexpr std::size_t kSlice = 256;
  if (events.size() > kSlice) {
    held_.assign(std::make_move_iterator(events.begin() + kSlice), std::make_move_iterator(events.end()));
    events.resize(kSlice);
    postHandling();
  }
  if (!x_.alive()) {
    if (!std::exchange(lossTold_, true)) {
      // A closed connection stays readable: stop looking at it.
      input_.cancel();
      deliver({makeChange(DesktopChange::Kind::connectionLost)});
    }
    return;
  }
  // Input reaches the raw listeners in its order with the changes of the events around it: a button
  // press heard after the window move that followed it would start its press over that move.
  std::size_t begin = 0;
  while (begin < events.size()) {
    std::size_t end = begin;
    while (end < events.size() && eventType(*events[end]) != XCB_GE_GENERIC) ++end;
    while (end < events.size() && eventType(*events[end]) == XCB_GE_GENERIC) ++end;
    handleInOrder(std::span(events).subspan(begin, end - begin));
    begin = end;
  }
}

xcb_window_t X11Desktop::wmCheck() {
  std::lock_guard lock(mutex_);
  return wmCheck_;
}

bool X11Desktop::noteWindowManager() {
  const xcb_window_t check = windowManagerCheck(x_);
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    changed = check != wmCheck_;
    wmCheck_ = check;
    direct_ = check == XCB_NONE;
  }
  if (!changed) return false;
  x_.forgetWindowManagerSyncs();
  if (check != XCB_NONE && managerSupports(x_, Atom::_NET_REQUEST_FRAME_EXTENTS)) x_.probeWindowManagerSyncs();
  return check != XCB_NONE;
}

void X11Desktop::handleInOrder(std::span<const Event> events) {
  bool clientList = false, stacking = false, active = false, desktops = false, screens = false;
  bool newManager = false;
  std::vector<DesktopChange> saver;
  std::map<xcb_window_t, unsigned> parts;
  std::set<xcb_window_t> moved;
  std::set<xcb_window_t> destroyed;
  // Windows heard destroyed in these events and not made again since: gone, whatever a list still says.
  std::set<xcb_window_t> ended;
  std::size_t listedUpTo = 0;  // how many of framed_ the client list read this turn should name
  // The clients known before these events, in order: looked up once or more per event.
  std::vector<xcb_window_t> clients;
  {
    std::lock_guard lock(mutex_);
    clients.reserve(clients_.size());
    for (const auto& [w, c] : clients_) clients.push_back(w);
  }
  const auto known = [&clients](xcb_window_t w) { return std::binary_search(clients.begin(), clients.end(), w); };
  const xcb_window_t root = x_.root();
  bool heard = false;  // anything but input
  for (const auto& e : events) {
    const std::uint8_t type = eventType(*e);
    heard = heard || !inputEvent(type);
    if (type == XCB_PROPERTY_NOTIFY) {
      const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(*e);
      const auto atom = x_.known(p.atom);
      if (p.window == root) {
        if (!atom) continue;
        switch (*atom) {
          case Atom::_NET_CLIENT_LIST: {
            clientList = true;
            // The windows framed before the manager wrote its list are in it, as it frames before it lists.
            listedUpTo = framed_.size();
            std::lock_guard lock(mutex_);
            clientList_ = p.state != XCB_PROPERTY_DELETE;
            break;
          }
          case Atom::_NET_CLIENT_LIST_STACKING: stacking = true; break;
          case Atom::_NET_ACTIVE_WINDOW: active = true; break;
          case Atom::_NET_CURRENT_DESKTOP:
          case Atom::_NET_NUMBER_OF_DESKTOPS:
          case Atom::_NET_DESKTOP_NAMES: desktops = true; break;
          case Atom::_NET_WORKAREA: desktops = screens = true; break;
          case Atom::_NET_SUPPORTING_WM_CHECK: newManager = noteWindowManager() || newManager; break;
          case Atom::_NET_SUPPORTED: mover_.setMovesByMessage(managerTakesMoveMessages(x_)); break;
          default: break;
        }
        continue;
      }
      if (!known(p.window)) continue;
      // Only the property that changed is read again.
      unsigned part = 0;
      if (p.atom == XCB_ATOM_WM_NAME) part = WmName;
      else if (p.atom == XCB_ATOM_WM_CLASS) part = Identity;
      else if (p.atom == XCB_ATOM_WM_NORMAL_HINTS) part = Hints;
      else if (p.atom == XCB_ATOM_WM_TRANSIENT_FOR) part = Transient;
      else if (atom) {
        switch (*atom) {
          case Atom::_NET_WM_NAME: part = NetName; break;
          case Atom::_NET_WM_VISIBLE_NAME: part = titledElsewhere(p.window) ? 0u : unsigned{VisibleName}; break;
          case Atom::_NET_WM_STATE: part = States; break;
          case Atom::_NET_WM_DESKTOP: part = Desktop; break;
          case Atom::_NET_WM_WINDOW_TYPE: part = Types; break;
          case Atom::_NET_WM_PID:
          case Atom::_GTK_APPLICATION_ID:
          case Atom::_KDE_NET_WM_DESKTOP_FILE: part = Identity; break;
          case Atom::_NET_WM_STRUT:
          case Atom::_NET_WM_STRUT_PARTIAL: part = Struts; break;
          case Atom::_NET_FRAME_EXTENTS:
          case Atom::_GTK_FRAME_EXTENTS: moved.insert(p.window); break;
          default: break;
        }
      }
      if (part) parts[p.window] |= part;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      const auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(*e);
      if (c.window == root) {
        screens = true;
      } else if (known(c.window)) {
        moved.insert(c.window);
      } else if (c.event == root) {
        std::lock_guard lock(mutex_);
        if (auto frame = frames_.find(c.window); frame != frames_.end()) moved.insert(frame->second);
      }
    } else if (type == XCB_CREATE_NOTIFY) {
      const auto& c = reinterpret_cast<const xcb_create_notify_event_t&>(*e);
      if (c.parent == root) parents_[c.window] = root;
      if (c.parent == root) gone_.erase(c.window);
      if (c.parent == root) ended.erase(c.window);
    } else if (type == XCB_REPARENT_NOTIFY) {
      // The root hears of a window moved from it or onto it: a client going into its frame, mostly.
      const auto& r = reinterpret_cast<const xcb_reparent_notify_event_t&>(*e);
      if (r.event == root) parents_[r.window] = r.parent;
      if (r.event == root && r.parent == root) gone_.erase(r.window);
      if (r.event == root && r.parent == root) ended.erase(r.window);
      if (r.event == root && r.parent != root && !known(r.window) && framed_.size() < kParentsKept)
        framed_.push_back(r.window);
    } else if (type == XCB_DESTROY_NOTIFY) {
      const auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(*e);
      ended.insert(d.window);
      // A manager killed outright leaves its name on the root: the end of its check window tells.
      if (d.event == root && d.window == wmCheck()) newManager = noteWindowManager() || newManager;
      if (d.event == root) parents_.erase(d.window);
      if (d.event == root && !known(d.window)) {
        // Frames and other windows at the top: no client is gone, only a frame's number is free again.
        std::lock_guard lock(mutex_);
        frames_.erase(d.window);
        continue;
      }
      clientList = true;
      if (known(d.window)) destroyed.insert(d.window);
    } else if (randrEvents_ && (type == *randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                type == *randrEvents_ + XCB_RANDR_NOTIFY)) {
      screens = true;
    } else if (saverEvents_ && type == *saverEvents_ + XCB_SCREENSAVER_NOTIFY) {
      const auto& n = reinterpret_cast<const xcb_screensaver_notify_event_t&>(*e);
      if (n.state == XCB_SCREENSAVER_STATE_ON) saver.push_back(makeChange(DesktopChange::Kind::screensSlept));
      else if (n.state == XCB_SCREENSAVER_STATE_OFF) saver.push_back(makeChange(DesktopChange::Kind::screensWoke));
    }
  }

  std::vector<DesktopChange> changes;
  // Asked first, the active window's answer comes with the lists' or the windows' that follow.
  std::optional<ActiveWindowRead> activeRead;
  if (active) activeRead.emplace(x_);
  // So are the changed parts of known windows and the facts of windows about to be listed: the lists, the
  // windows and the active window then come in one wait, not one after the other.
  std::vector<WindowFactsRead> partReads = askParts(parts);
  // Those framed after it may not be listed yet: asked for with the next list, not read twice.
  const auto listedEnd = framed_.begin() + static_cast<std::ptrdiff_t>(listedUpTo);
  std::vector<xcb_window_t> listedFramed(framed_.begin(), listedEnd);
  framed_.erase(framed_.begin(), listedEnd);
  std::erase_if(listedFramed, [&ended](xcb_window_t w) { return ended.contains(w); });
  std::optional<FirstFactsRead> ahead =
      clientList ? askFirstFacts(listedFramed) : std::optional<FirstFactsRead>();
  // A panel's struts count once it is listed, which may come after the work area it changed.
  if (clientList || stacking) screens = syncClients(changes, destroyed, ended, clientList, std::move(ahead)) || screens;
  if (!partReads.empty()) refreshWindows(std::move(partReads), changes);
  for (const auto& [w, p] : parts) {
    if (p & Struts) screens = true;
    // A panel taken to another desktop leaves this one's edge free.
    if (p & Desktop)
      if (const auto c = client(w); c && c->facts.strut) screens = true;
  }
  if (!moved.empty()) refreshGeometry(moved, changes);
  // A window may be made active before the window manager lists it: look again once it is listed.
  if (active || clientList) syncActive(changes, activeRead ? std::optional(activeRead->take()) : std::nullopt);
  if (desktops) {
    DesktopState now = readDesktopState(x_);
    bool switched = false;
    {
      std::lock_guard lock(mutex_);
      switched = now.current != desktops_.current || now.count != desktops_.count;
      const std::vector<Strut> strutsBefore = strutsLocked();
      const std::optional<Box> areaBefore = workareaLocked();
      desktops_ = std::move(now);
      // Each desktop has its own work area, and a panel may stand on one desktop alone.
      if (strutsLocked() != strutsBefore || workareaLocked() != areaBefore) screens = true;
    }
    if (switched) changes.push_back(makeChange(DesktopChange::Kind::desktopChanged));
  }
  if (screens) {
    const std::vector<Monitor> before = monitors();
    refreshScreens();
    bringWindowsOnScreen(before);
    changes.push_back(makeChange(DesktopChange::Kind::screensChanged));
  }
  changes.insert(changes.end(), saver.begin(), saver.end());
  if (newManager) changes.push_back(makeChange(DesktopChange::Kind::windowManagerChanged));
  // Before the listeners hear it: what they read afresh is counted as read after the change.
  if (heard) ++modelChanges_;
  deliver(changes);

  std::vector<std::shared_ptr<std::function<void(const xcb_generic_event_t&)>>> raw;
  {
    std::lock_guard lock(listenersMutex_);
    for (const auto& [id, l] : rawListeners_) raw.push_back(l);
  }
  if (!raw.empty()) {
    for (const auto& e : events)
      for (const auto& l : raw) (*l)(*e);
  }
}

namespace {

// What is read of a new window at first; the rest only where this leaves it open.
constexpr unsigned firstFacts = AllFacts & ~(WmName | VisibleName | Struts);

// What a new window's first facts leave open: the older title sources where the newest is missing, and
// the struts of windows that are no ordinary ones (panels reserve their edges; ordinary windows do not).
unsigned openFacts(const WindowFacts& f) {
  unsigned parts = 0;
  if (!f.titleSources.netWmName || f.titleSources.netWmName->empty()) parts |= WmName | VisibleName;
  if (f.kind() == WindowKind::Other) parts |= Struts;
  return parts;
}

}  // namespace

std::optional<X11Desktop::FirstFactsRead> X11Desktop::askFirstFacts(const std::vector<xcb_window_t>& framed) {
  std::vector<xcb_window_t> windows, tops;
  const xcb_window_t root = x_.root();
  for (const xcb_window_t w : framed) {
    const auto parent = parents_.find(w);
    if (parent == parents_.end() || parent->second == root) continue;
    const auto grand = parents_.find(parent->second);
    if (grand == parents_.end() || grand->second != root) continue;
    if (std::find(windows.begin(), windows.end(), w) != windows.end()) continue;
    windows.push_back(w);
    tops.push_back(parent->second);
  }
  // As for a window read once listed: its frame counts for its epoch before anything is read.
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = windows.size(); i-- > 0;) {
      if (!clients_.contains(windows[i])) continue;
      windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(i));
      tops.erase(tops.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (windows.empty()) return std::nullopt;
    linkFramesLocked(windows, tops);
  }
  // Their events first, or a change made between the read and the choice would go unheard.
  for (const xcb_window_t w : windows) xcb_change_window_attributes(x_.raw(), w, XCB_CW_EVENT_MASK, &clientEvents);
  std::vector<std::uint64_t> epochs;
  for (const xcb_window_t w : windows) epochs.push_back(x_.epoch(w));
  return FirstFactsRead{std::move(epochs), WindowFactsRead(x_, windows, firstFacts)};
}

std::vector<WindowFacts> X11Desktop::readNewWindows(const std::vector<xcb_window_t>& windows,
                                                    std::optional<FirstFactsRead> ahead) {
  std::vector<WindowFacts> facts(windows.size());
  std::vector<std::uint64_t> epochs(windows.size());
  std::vector<bool> taken(windows.size(), false);
  if (ahead) {
    const std::vector<xcb_window_t> asked = ahead->read.windows();
    const auto read = ahead->read.take();
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const auto at = std::find(asked.begin(), asked.end(), windows[i]);
      if (at == asked.end()) continue;
      const auto k = static_cast<std::size_t>(at - asked.begin());
      if (k >= read.size()) continue;
      facts[i] = read[k];
      epochs[i] = ahead->epochs[k];
      taken[i] = true;
    }
  }
  std::vector<xcb_window_t> unasked;
  std::vector<std::size_t> unaskedAt;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (taken[i]) continue;
    unasked.push_back(windows[i]);
    unaskedAt.push_back(i);
  }
  if (!unasked.empty()) {
    // Epochs first: an event that comes during the read makes the geometry read old at once.
    for (const std::size_t i : unaskedAt) epochs[i] = x_.epoch(windows[i]);
    auto read = readWindowFacts(x_, unasked, firstFacts);
    for (std::size_t k = 0; k < unaskedAt.size(); ++k) facts[unaskedAt[k]] = std::move(read[k]);
  }
  std::map<unsigned, std::vector<std::size_t>> rest;
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (facts[i].exists)
      if (const unsigned open = openFacts(facts[i])) rest[open].push_back(i);
  for (const auto& [parts, which] : rest) {
    std::vector<xcb_window_t> ids;
    for (std::size_t i : which) ids.push_back(windows[i]);
    const auto more = readWindowFacts(x_, ids, parts);
    for (std::size_t k = 0; k < which.size(); ++k) takeFacts(facts[which[k]], more[k], parts, x_);
  }
  // What was read of where they stand holds until their next event.
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (facts[i].exists) geometry_[windows[i]] = KnownGeometry{facts[i], epochs[i]};
  return facts;
}

bool X11Desktop::syncClients(std::vector<DesktopChange>& changes, const std::set<xcb_window_t>& destroyed,
                             const std::set<xcb_window_t>& ended, bool listChanged,
                             std::optional<FirstFactsRead> ahead) {
  std::vector<xcb_window_t> list, stacking;
  if (listChanged) {
    auto lists = readWindowLists(x_, {Atom::_NET_CLIENT_LIST, Atom::_NET_CLIENT_LIST_STACKING});
    list = std::move(lists[0]);
    stacking = std::move(lists[1]);
  } else {
    // Only the order changed: the clients are the ones known.
    {
      std::lock_guard lock(mutex_);
      for (const auto& [w, c] : clients_) list.push_back(w);
    }
    stacking = readWindowList(x_, Atom::_NET_CLIENT_LIST_STACKING);
  }
  if (stacking.empty()) stacking = list;
  std::vector<xcb_window_t> listedInOrder = list;
  std::sort(listedInOrder.begin(), listedInOrder.end());
  const auto listed = [&listedInOrder](xcb_window_t w) {
    return std::binary_search(listedInOrder.begin(), listedInOrder.end(), w);
  };
  std::vector<xcb_window_t> added, removed;
  {
    std::lock_guard lock(mutex_);
    // A destroyed window whose number a new window took at once is two windows: one gone, one new. A
    // window found gone that the window manager still lists is not read again at every turn until the
    // manager lets it go (while it closes many windows at once); one heard destroyed is not read at all.
    for (xcb_window_t w : list) {
      if (ended.contains(w)) gone_.insert(w);
      else if (destroyed.contains(w) || (!clients_.contains(w) && !gone_.contains(w))) added.push_back(w);
    }
    for (const auto& [w, c] : clients_)
      if (!listed(w) || destroyed.contains(w)) removed.push_back(w);
  }
  // Those asked ahead had their events chosen then.
  const std::vector<xcb_window_t> askedAhead = ahead ? ahead->read.windows() : std::vector<xcb_window_t>{};
  for (xcb_window_t w : added)
    if (std::find(askedAhead.begin(), askedAhead.end(), w) == askedAhead.end())
      xcb_change_window_attributes(x_.raw(), w, XCB_CW_EVENT_MASK, &clientEvents);
  // Their frames count for their epochs before their geometry is read.
  const auto tops = topLevelsOf(added);
  if (!added.empty()) {
    std::lock_guard lock(mutex_);
    linkFramesLocked(added, tops);
  }
  const auto facts = readNewWindows(added, std::move(ahead));
  // Its number comes back only with a new window, whose creation the root hears of.
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (!facts[i].exists) gone_.insert(added[i]);
  if (listChanged) std::erase_if(gone_, [&](xcb_window_t w) { return !listed(w); });
  // Identities may read the desktop entries from disk: not while the model is locked.
  std::vector<std::string> identities;
  for (const auto& f : facts) identities.push_back(f.exists ? identify(f) : std::string());

  std::lock_guard lock(mutex_);
  bool struts = false;
  // The windows of each process are counted once: when a thousand go together, each must not look
  // through all the others for whether its application ends with it.
  std::unordered_map<std::int32_t, std::size_t> windowsOfPid;
  if (!removed.empty() || !facts.empty())
    for (const auto& [w, c] : clients_) ++windowsOfPid[static_cast<std::int32_t>(c.facts.pid)];
  for (xcb_window_t w : removed) {
    const auto it = clients_.find(w);
    const std::int32_t pid = static_cast<std::int32_t>(it->second.facts.pid);
    struts = struts || it->second.facts.strut;
    // The last window of its process names the application that ends with it.
    const bool last = pid > 0 && --windowsOfPid[pid] == 0;
    const auto app = last ? std::optional(applicationNamedBy(pid, it->second)) : std::nullopt;
    clients_.erase(it);
    geometry_.erase(w);
    parents_.erase(w);
    // A new window may take the number; its activation must not pass for this one's.
    if (active_ == w) active_ = XCB_NONE;
    changes.push_back(makeChange(DesktopChange::Kind::windowDestroyed, pid, w));
    if (last) {
      processes_.erase(pid);
      changes.push_back(makeChange(DesktopChange::Kind::appTerminated, pid, XCB_NONE, app));
    }
  }
  // The clients' list came from a map: it is in order. One pass frees all their frames.
  if (!removed.empty()) {
    std::erase_if(frames_, [&removed](const auto& entry) {
      return std::binary_search(removed.begin(), removed.end(), entry.second);
    });
  }
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const WindowFacts& f = facts[i];
    if (!f.exists) continue;
    struts = struts || f.strut;
    const std::int32_t pid = static_cast<std::int32_t>(f.pid);
    const bool newApp = pid > 0 && windowsOfPid[pid] == 0;
    auto& c = clients_[f.id] = ClientWindow{f, identities[i], f.frame()};
    if (pid > 0) ++windowsOfPid[pid];
    if (tops[i] != XCB_NONE) frames_[tops[i]] = f.id;
    // Its first window names a new application.
    if (newApp) changes.push_back(makeChange(DesktopChange::Kind::appLaunched, pid, XCB_NONE, applicationNamedBy(pid, c)));
    changes.push_back(makeChange(DesktopChange::Kind::windowCreated, pid, f.id));
  }
  stacking_ = std::move(stacking);
  std::erase_if(stacking_, [&](xcb_window_t w) { return !clients_.contains(w); });
  std::vector<xcb_window_t> stacked = stacking_;
  std::sort(stacked.begin(), stacked.end());
  for (xcb_window_t w : list)
    if (clients_.contains(w) && !std::binary_search(stacked.begin(), stacked.end(), w)) stacking_.push_back(w);
  if (!added.empty() || !removed.empty()) linkFramesLocked({}, {});
  // A window moved off the root tells the root nothing when it goes (an icon docked into a tray, a
  // client whose frame is destroyed with it): now and then only the clients' parents are kept. A window
  // not listed yet is then asked about when it is.
  if (parents_.size() > 2 * clients_.size() + kParentsKept) {
    std::erase_if(parents_, [this](const auto& entry) {
      return entry.second != x_.root() && !clients_.contains(entry.first);
    });
  }
  return struts;
}

std::vector<xcb_window_t> X11Desktop::topLevelsOf(const std::vector<xcb_window_t>& windows) {
  const xcb_window_t root = x_.root();
  const auto parentOf = [&](xcb_window_t w) {
    const auto found = parents_.find(w);
    return found == parents_.end() ? XCB_NONE : found->second;
  };
  std::vector<xcb_window_t> out(windows.size(), XCB_NONE), unknown;
  std::vector<std::size_t> unknownAt;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const xcb_window_t parent = parentOf(windows[i]);
    if (parent == root) {
      out[i] = windows[i];
    } else if (parent != XCB_NONE && parentOf(parent) == root) {
      out[i] = parent;
    } else {
      unknown.push_back(windows[i]);
      unknownAt.push_back(i);
    }
  }
  const auto read = topLevels(x_, unknown);
  for (std::size_t k = 0; k < read.size(); ++k) out[unknownAt[k]] = read[k];
  return out;
}

std::vector<WindowFactsRead> X11Desktop::askParts(const std::map<xcb_window_t, unsigned>& parts) {
  // One read for all windows of the same parts keeps the requests in flight together.
  std::map<unsigned, std::vector<xcb_window_t>> byParts;
  for (const auto& [w, p] : parts) byParts[p].push_back(w);
  std::vector<WindowFactsRead> reads;
  for (const auto& [p, windows] : byParts) reads.emplace_back(x_, windows, p);
  return reads;
}

void X11Desktop::refreshWindows(std::vector<WindowFactsRead> reads, std::vector<DesktopChange>& changes) {
  for (WindowFactsRead& read : reads) {
    const unsigned p = read.parts();
    const std::vector<xcb_window_t> windows = read.windows();
    auto facts = read.take();
    std::vector<unsigned> taken(facts.size(), p);
    if ((p & NetName) && !(p & WmName)) {
      // A newest title gone empty leaves the title to the older sources, maybe never read.
      std::vector<std::size_t> untitled;
      for (std::size_t i = 0; i < facts.size(); ++i)
        if (facts[i].exists && (!facts[i].titleSources.netWmName || facts[i].titleSources.netWmName->empty()))
          untitled.push_back(i);
      std::vector<xcb_window_t> ids;
      for (std::size_t i : untitled) ids.push_back(windows[i]);
      const auto older = readWindowFacts(x_, ids, WmName | VisibleName);
      for (std::size_t k = 0; k < untitled.size(); ++k) {
        takeFacts(facts[untitled[k]], older[k], WmName | VisibleName, x_);
        taken[untitled[k]] |= WmName | VisibleName;
      }
    }
    std::map<xcb_window_t, std::string> identities;
    if (p & Identity) {
      // Identities may read the desktop entries from disk: not while the model is locked.
      for (const auto& f : facts)
        if (f.exists) identities[f.id] = identify(f);
    }
    std::lock_guard lock(mutex_);
    // Full screen, or on a desktop not shown, a window is out of the tiles of the desktop shown.
    const auto amongTiles = [&](const WindowFacts& w) {
      return !w.fullscreen() && (w.sticky() || !w.desktop || *w.desktop == desktops_.current);
    };
    for (std::size_t i = 0; i < facts.size(); ++i) {
      const WindowFacts& f = facts[i];
      auto it = clients_.find(f.id);
      if (it == clients_.end() || !f.exists) continue;
      WindowFacts& old = it->second.facts;
      const std::int32_t pid = static_cast<std::int32_t>(old.pid);
      const std::string title = old.title;
      const bool minimized = old.minimized();
      const bool tiled = amongTiles(old);
      // Some programs name their window's application only after mapping it, or turn one program's window
      // into another's (a start window that becomes a document's): the window then belongs elsewhere.
      const std::int32_t newPid = static_cast<std::int32_t>(f.pid);
      const bool renamed = (p & Identity) && (newPid != pid || identities[f.id] != it->second.appId);
      const auto appBefore = renamed ? applicationLocked(pid) : std::nullopt;
      const bool knownBefore = renamed && applicationLocked(newPid).has_value();
      const WindowKind kind = old.kind();
      takeFacts(old, f, taken[i], x_);
      if (old.title != title) changes.push_back(makeChange(DesktopChange::Kind::titleChanged, pid, f.id));
      if (old.minimized() != minimized)
        changes.push_back(makeChange(old.minimized() ? DesktopChange::Kind::minimized : DesktopChange::Kind::deminimized, pid, f.id));
      if (amongTiles(old) != tiled)
        changes.push_back(
            makeChange(tiled ? DesktopChange::Kind::leftTiles : DesktopChange::Kind::backAmongTiles, pid, f.id));
      if (p & Identity) it->second.appId = identities[f.id];
      if (renamed) {
        reidentified(f.id, pid, appBefore, newPid, knownBefore, changes);
      } else if (old.kind() != kind) {
        // A window that becomes a dialog leaves the standard windows, one that stops being one joins them.
        reidentified(f.id, pid, std::nullopt, pid, true, changes);
      }
    }
  }
}

void X11Desktop::reidentified(xcb_window_t w, std::int32_t pid, const std::optional<RunningApplication>& appBefore,
                              std::int32_t newPid, bool knownBefore, std::vector<DesktopChange>& changes) {
  // To those who watch applications it is one window gone and another come, so that each hears of it.
  changes.push_back(makeChange(DesktopChange::Kind::windowDestroyed, pid, w));
  if (newPid != pid) {
    if (pid > 0 && appBefore && !applicationLocked(pid)) {
      processes_.erase(pid);
      changes.push_back(makeChange(DesktopChange::Kind::appTerminated, pid, XCB_NONE, appBefore));
    }
    if (newPid > 0 && !knownBefore)
      if (auto app = applicationLocked(newPid)) changes.push_back(makeChange(DesktopChange::Kind::appLaunched, newPid, XCB_NONE, app));
  }
  changes.push_back(makeChange(DesktopChange::Kind::windowCreated, newPid, w));
}

void X11Desktop::refreshGeometry(const std::set<xcb_window_t>& windows, std::vector<DesktopChange>& changes) {
  // Where no event came since the geometry was last read (a move of ours already saw it land), it is known.
  const std::vector<xcb_window_t> list(windows.begin(), windows.end());
  const auto known = knownGeometry(list);
  std::lock_guard lock(mutex_);
  for (const auto& g : known) {
    if (!g) continue;
    const WindowFacts& f = g->facts;
    auto it = clients_.find(f.id);
    if (it == clients_.end()) continue;
    const Box now = f.frame();
    const std::optional<Box> before = it->second.frame;
    it->second.frame = now;
    it->second.facts.decorations = f.decorations;
    it->second.facts.shadows = f.shadows;
    it->second.facts.client = f.client;
    it->second.facts.mapped = f.mapped;
    const auto pid = static_cast<std::int32_t>(it->second.facts.pid);
    if (!before || before->x != now.x || before->y != now.y)
      changes.push_back(makeChange(DesktopChange::Kind::windowMoved, pid, f.id));
    if (!before || before->w != now.w || before->h != now.h)
      changes.push_back(makeChange(DesktopChange::Kind::windowResized, pid, f.id));
  }
}

void X11Desktop::syncActive(std::vector<DesktopChange>& changes, std::optional<xcb_window_t> read) {
  // Unless the property changed, the value read last is looked at again against the clients now known.
  const xcb_window_t active = read ? *read : activeRaw_.load();
  activeRaw_ = active;
  std::lock_guard lock(mutex_);
  if (active == active_) return;
  auto it = clients_.find(active);
  // No window in front (between two windows, say) is no switch of application: the last one stays. A
  // window not listed yet is not taken as seen, so that its listing reports it.
  active_ = it == clients_.end() ? XCB_NONE : active;
  if (it == clients_.end()) return;
  const auto pid = static_cast<std::int32_t>(it->second.facts.pid);
  changes.push_back(makeChange(DesktopChange::Kind::focusChanged, pid, active));
  if (pid > 0 && pid != activePid_) {
    changes.push_back(makeChange(DesktopChange::Kind::appActivated, pid, active, applicationLocked(pid)));
  }
  if (pid > 0) activePid_ = pid;
}

void X11Desktop::refreshScreens() {
  auto monitors = screensOf(readMonitors(x_));
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void X11Desktop::bringWindowsOnScreen(const std::vector<Monitor>& before) {
  std::vector<Box> was;
  std::vector<MonitorArea> now;
  for (const Monitor& m : before) was.push_back(m.area);
  const auto& root = x_.screen();
  struct Move {
    xcb_window_t window;
    Box target;
    bool resized;
  };
  std::vector<Move> moves;
  {
    std::lock_guard lock(mutex_);
    if (direct_) return;
    // Windows come onto what the panels leave free, as the screens tell it to the rest of the program.
    const std::vector<Strut> struts = strutsLocked();
    const std::optional<Box> workarea = workareaLocked();
    for (const Monitor& m : monitors_)
      now.emplace_back(m.area, visibleArea(m.area, workarea, struts, root.width_in_pixels, root.height_in_pixels));
    for (const auto& [wid, c] : clients_) {
      // The window manager fits maximized and fullscreen windows to their new monitor itself; a move
      // would take them out of that state.
      const WindowKind kind = c.facts.kind();
      if (!c.frame || c.facts.strut || kind == WindowKind::Other || c.facts.minimized() || c.facts.fullscreen() ||
          c.facts.maximized())
        continue;
      if (const auto target = broughtOnScreen(*c.frame, was, now))
        moves.push_back({wid, *target, target->w != c.frame->w || target->h != c.frame->h});
    }
  }
  // Positions are written in the top-left space, whose corner is the main monitor's: when the change
  // took the main monitor away, that corner moved.
  for (const Move& move : moves) {
    writePosition(move.window, toTopLeft(move.target));
    if (move.resized) writeSize(move.window, {static_cast<double>(move.target.w), static_cast<double>(move.target.h)});
  }
}

void X11Desktop::deliver(const std::vector<DesktopChange>& changes) {
  if (changes.empty()) return;
  std::vector<std::shared_ptr<std::function<void(const DesktopChange&)>>> listeners;
  {
    std::lock_guard lock(listenersMutex_);
    for (const auto& [id, l] : listeners_) listeners.push_back(l);
  }
  for (const auto& change : changes)
    for (const auto& l : listeners) (*l)(change);
}

Subscription X11Desktop::listen(std::function<void(const DesktopChange&)> listener) {
  std::lock_guard lock(listenersMutex_);
  const std::uint64_t id = nextListener_++;
  listeners_[id] = std::make_shared<std::function<void(const DesktopChange&)>>(std::move(listener));
  return Subscription([this, id, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(id);
  });
}

Subscription X11Desktop::listenRaw(std::function<void(const xcb_generic_event_t&)> listener) {
  std::lock_guard lock(listenersMutex_);
  const std::uint64_t id = nextListener_++;
  rawListeners_[id] = std::make_shared<std::function<void(const xcb_generic_event_t&)>>(std::move(listener));
  return Subscription([this, id, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    std::lock_guard lock(listenersMutex_);
    rawListeners_.erase(id);
  });
}

// --- The model

std::vector<xcb_window_t> X11Desktop::windowsFrontToBack() const {
  std::lock_guard lock(mutex_);
  return {stacking_.rbegin(), stacking_.rend()};
}

std::optional<ClientWindow> X11Desktop::client(xcb_window_t wid) const {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(wid);
  if (it == clients_.end()) return std::nullopt;
  return it->second;
}

void X11Desktop::readClients(const std::vector<xcb_window_t>& windows,
                             const std::function<void(std::size_t, const ClientWindow&)>& read) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (const auto it = clients_.find(windows[i]); it != clients_.end()) read(i, it->second);
}

std::vector<xcb_window_t> X11Desktop::windowsOf(std::int32_t pid) const {
  std::vector<xcb_window_t> out;
  if (pid <= 0) return out;
  std::lock_guard lock(mutex_);
  for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
    auto c = clients_.find(*it);
    if (c != clients_.end() && static_cast<std::int32_t>(c->second.facts.pid) == pid) out.push_back(*it);
  }
  return out;
}

xcb_window_t X11Desktop::activeWindow() const {
  std::lock_guard lock(mutex_);
  return active_;
}

std::int32_t X11Desktop::ownerOf(xcb_window_t wid) const {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(wid);
  return it == clients_.end() ? 0 : static_cast<std::int32_t>(it->second.facts.pid);
}

RunningApplication X11Desktop::applicationNamedBy(std::int32_t pid, const ClientWindow& first) {
  RunningApplication app;
  app.processIdentifier = pid;
  app.activationPolicy =
      first.facts.kind() != WindowKind::Other ? ActivationPolicy::regular : ActivationPolicy::accessory;
  if (!first.appId.empty()) app.bundleIdentifier = first.appId;
  // Named by its class until a desktop entry names it: the command name is cut at 15 bytes and is the
  // same for every program of one interpreter ("java", "python3").
  const std::string& cls = first.facts.className.empty() ? first.facts.instance : first.facts.className;
  if (!cls.empty()) app.localizedName = cls;
  return app;
}

std::optional<RunningApplication> X11Desktop::applicationLocked(std::int32_t pid) const {
  if (pid <= 0) return std::nullopt;
  // The application is named after its oldest ordinary window, so that its name does not change with
  // the stacking order when its windows name different applications.
  const ClientWindow* first = nullptr;
  bool regular = false;
  for (const auto& [w, c] : clients_) {  // ordered by window id: the oldest first
    if (static_cast<std::int32_t>(c.facts.pid) != pid) continue;
    const bool ordinary = c.facts.kind() != WindowKind::Other;
    if (!first || (ordinary && !regular)) first = &c;
    regular = regular || ordinary;
  }
  if (!first) return std::nullopt;
  return applicationNamedBy(pid, *first);
}

std::vector<RunningApplication> X11Desktop::applications() const {
  std::set<std::int32_t> pids;
  std::vector<RunningApplication> out;
  {
    std::lock_guard lock(mutex_);
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
      auto c = clients_.find(*it);
      if (c == clients_.end()) continue;
      const auto pid = static_cast<std::int32_t>(c->second.facts.pid);
      if (pid > 0 && pids.insert(pid).second) out.push_back(*applicationLocked(pid));
    }
    for (const auto& [w, c] : clients_) {
      const auto pid = static_cast<std::int32_t>(c.facts.pid);
      if (pid > 0 && pids.insert(pid).second) out.push_back(*applicationLocked(pid));
    }
  }
  for (auto& app : out) {
    if (auto full = application(app.processIdentifier)) app = std::move(*full);
  }
  return out;
}

std::optional<RunningApplication> X11Desktop::application(std::int32_t pid) const {
  std::optional<RunningApplication> app;
  std::optional<std::optional<ProcessFacts>> known;
  {
    std::lock_guard lock(mutex_);
    app = applicationLocked(pid);
    if (auto it = processes_.find(pid); app && it != processes_.end()) known = it->second;
  }
  if (!app) return app;
  if (!known) {
    known = readProcess(pid);
    std::lock_guard lock(mutex_);
    // Kept while the application has windows; its last window going takes it away.
    if (applicationLocked(pid)) processes_[pid] = *known;
  }
  // Names and places come from the desktop entry, else from the window's class or the process itself.
  const std::optional<ProcessFacts>& process = *known;
  if (process) app->launchDate = process->started;
  const DesktopEntry* entry = app->bundleIdentifier ? desktopEntries()->byId(*app->bundleIdentifier) : nullptr;
  if (entry && !entry->name.empty()) app->localizedName = entry->name;
  else if (!app->localizedName && process && !process->name.empty()) app->localizedName = process->name;
  if (entry) app->bundlePath = entry->path;
  else if (process && !process->executable.empty()) app->bundlePath = process->executable;
  return app;
}

std::optional<RunningApplication> X11Desktop::frontmost() const { return application(ownerOf(activeWindow())); }

DesktopState X11Desktop::desktops() const {
  std::lock_guard lock(mutex_);
  return desktops_;
}

bool X11Desktop::listsWindows() const {
  std::lock_guard lock(mutex_);
  return clientList_ && (wmCheck_ != XCB_NONE || !clients_.empty());
}

std::vector<Monitor> X11Desktop::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::vector<Strut> X11Desktop::struts() const {
  std::lock_guard lock(mutex_);
  return strutsLocked();
}

std::vector<Strut> X11Desktop::strutsLocked() const {
  std::vector<Strut> out;
  for (const auto& [w, c] : clients_) {
    const WindowFacts& f = c.facts;
    if (f.strut && (!f.desktop || f.sticky() || *f.desktop == desktops_.current)) out.push_back(*f.strut);
  }
  return out;
}

std::optional<Box> X11Desktop::workareaLocked() const {
  if (desktops_.current < desktops_.workareas.size()) return desktops_.workareas[desktops_.current];
  return std::nullopt;
}

bool X11Desktop::titledElsewhere(xcb_window_t wid) const {
  std::lock_guard lock(mutex_);
  const auto it = clients_.find(wid);
  if (it == clients_.end()) return false;
  const TitleSources& t = it->second.facts.titleSources;
  return (t.netWmName && !t.netWmName->empty()) || (t.wmName && !t.wmName->empty());
}

// --- Coordinates

Point X11Desktop::toTopLeft(const Box& root) const {
  std::lock_guard lock(mutex_);
  const Box origin = monitors_.empty() ? Box{} : monitors_.front().area;
  return {static_cast<double>(root.x - origin.x), static_cast<double>(root.y - origin.y)};
}

Rect X11Desktop::rectTopLeft(const Box& root) const {
  const Point p = toTopLeft(root);
  return Rect::make(p.x, p.y, root.w, root.h);
}

Box X11Desktop::toRoot(const Rect& topLeft) const {
  Box origin;
  {
    std::lock_guard lock(mutex_);
    if (!monitors_.empty()) origin = monitors_.front().area;
  }
  const Rect r = topLeft.standardized();
  auto whole = [](double v) { return static_cast<int>(std::clamp(std::lround(v), -1000000L, 1000000L)); };
  return {whole(r.minX()) + origin.x, whole(r.minY()) + origin.y, whole(r.width()), whole(r.height())};
}

// --- Frames

namespace {

// Whether this thread sends its own writes.
thread_local bool sendsOwnWrites = false;

std::thread::id senderOfWrites() { return sendsOwnWrites ? std::this_thread::get_id() : std::thread::id{}; }

bool sentByAnyone(std::thread::id sender) { return sender == std::thread::id{} || sender == std::this_thread::get_id(); }

}  // namespace

void X11Desktop::sendOwnWrites(bool on) { sendsOwnWrites = on; }

void X11Desktop::writePosition(xcb_window_t wid, Point topLeft) {
  {
    std::lock_guard lock(mutex_);
    PendingFrame& p = pending_[wid];
    p.position = topLeft;
    p.sender = senderOfWrites();
  }
  // A read of the window from now on would send the write first: it tells of a change.
  ++modelChanges_;
  if (!sendsOwnWrites) scheduleFlush();
}

void X11Desktop::writeSize(xcb_window_t wid, Size size) {
  {
    std::lock_guard lock(mutex_);
    PendingFrame& p = pending_[wid];
    p.size = size;
    p.sender = senderOfWrites();
  }
  // A read of the window from now on would send the write first: it tells of a change.
  ++modelChanges_;
  if (!sendsOwnWrites) scheduleFlush();
}

void X11Desktop::scheduleFlush() {
  {
    std::lock_guard lock(mutex_);
    if (flushScheduled_) return;
    flushScheduled_ = true;
  }
  loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    {
      std::lock_guard lock(mutex_);
      flushScheduled_ = false;
    }
    flushWrites();
  });
}

std::vector<std::optional<KnownGeometry>> X11Desktop::knownGeometry(const std::vector<xcb_window_t>& windows) {
  const QueuedEventsHandedOn handOn(x_);
  std::vector<std::optional<KnownGeometry>> out(windows.size());
  std::vector<xcb_window_t> stale;
  std::vector<std::size_t> staleAt;  // where each stale window stands in `windows`
  // With no manager no window has a frame, whatever extents one that was killed left on it.
  const auto unframed = [this, &out] {
    if (!direct_) return;
    for (auto& g : out)
      if (g) g->facts.decorations = {};
  };
  // What came meanwhile counts: a window moved since stands elsewhere than we know.
  x_.readEvents();
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < windows.size(); ++i) {
      auto it = geometry_.find(windows[i]);
      if (it != geometry_.end() && it->second.epoch == x_.epoch(windows[i])) {
        out[i] = it->second;
      } else {
        stale.push_back(windows[i]);
        staleAt.push_back(i);
      }
    }
    if (stale.empty()) {
      unframed();
      return out;
    }
  }
  auto read = mover_.geometry(stale);
  std::lock_guard lock(mutex_);
  for (std::size_t k = 0; k < stale.size(); ++k) {
    if (read[k]) geometry_[stale[k]] = *read[k];
    else geometry_.erase(stale[k]);
    out[staleAt[k]] = std::move(read[k]);
  }
  unframed();
  return out;
}

std::vector<std::optional<Box>> X11Desktop::frames(const std::vector<xcb_window_t>& windows) {
  // Writes waiting for these windows go out first, all in one batch.
  sendWrites(windows);
  std::vector<std::optional<Box>> out;
  for (const auto& g : knownGeometry(windows)) out.push_back(g ? std::optional<Box>(g->facts.frame()) : std::nullopt);
  return out;
}

void X11Desktop::postHandling() {
  loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) handleEvents(true);
  });
}

std::vector<bool> X11Desktop::sendWrites(const std::vector<xcb_window_t>& windows) {
  const QueuedEventsHandedOn handOn(x_);
  std::vector<bool> answered(windows.size(), true);
  std::map<xcb_window_t, PendingFrame> pending;
  {
    std::lock_guard lock(mutex_);
    for (xcb_window_t w : windows) {
      if (auto it = pending_.find(w); it != pending_.end() && sentByAnyone(it->second.sender)) {
        pending.insert(*it);
        pending_.erase(it);
      }
    }
  }
  if (!pending.empty()) {
    std::vector<xcb_window_t> targets;
    for (const auto& [w, p] : pending) targets.push_back(w);
    const auto known = knownGeometry(targets);
    std::vector<MoveOrder> orders;
    std::vector<WindowFacts> facts;
    std::map<xcb_window_t, xcb_window_t> frameOf;  // client -> the child of the root that holds it
    bool direct = false;
    {
      std::lock_guard lock(mutex_);
      direct = direct_;
      for (const auto& [frame, client] : frames_)
        if (pending.contains(client)) frameOf[client] = frame;
      for (std::size_t i = 0; i < targets.size(); ++i) {
        auto c = clients_.find(targets[i]);
        if (!known[i] || c == clients_.end()) continue;
        // What the window says of itself is kept current by its events; where it is was just read.
        WindowFacts f = c->second.facts;
        const WindowFacts& g = known[i]->facts;
        f.exists = true;
        f.client = g.client;
        f.decorations = g.decorations;
        f.shadows = g.shadows;
        f.mapped = g.mapped;
        facts.push_back(f);
      }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!known[i] || !std::any_of(facts.begin(), facts.end(), [&](const WindowFacts& f) { return f.id == targets[i]; }))
        continue;
      const PendingFrame& p = pending[targets[i]];
      Rect target = rectTopLeft(known[i]->facts.frame());
      if (p.position) target.origin = *p.position;
      if (p.size) target.size = *p.size;
      const auto frame = frameOf.find(targets[i]);
      orders.push_back({targets[i], toRoot(target), frame == frameOf.end() ? xcb_window_t{XCB_NONE} : frame->second});
    }
    if (!orders.empty()) {
      const bool hold = sendsOwnWrites;
      if (hold) ++batchesUnderWay_;
      const auto finals = mover_.moveKnown(orders, facts, direct);
      if (hold && --batchesUnderWay_ == 0) postHandling();
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < orders.size(); ++i) {
        if (finals[i].geometry) geometry_[orders[i].window] = *finals[i].geometry;
        else geometry_.erase(orders[i].window);
        for (std::size_t k = 0; k < windows.size(); ++k)
          if (windows[k] == orders[i].window) answered[k] = finals[i].answered;
      }
    }
  }
  return answered;
}

std::optional<Box> X11Desktop::frame(xcb_window_t wid) { return frames({wid})[0]; }

void X11Desktop::flushWrites() {
  std::vector<xcb_window_t> windows;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [w, p] : pending_)
      if (sentByAnyone(p.sender)) windows.push_back(w);
  }
  if (!windows.empty()) frames(windows);
}

// --- Requests

void X11Desktop::activate(xcb_window_t wid) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = clients_.find(wid); it != clients_.end())
      activations_[static_cast<std::int32_t>(it->second.facts.pid)] = {wid, std::chrono::steady_clock::now()};
  }
  x_.sendToRoot(wid, x_.atom(Atom::_NET_ACTIVE_WINDOW), {fromPager, XCB_CURRENT_TIME, XCB_NONE, 0, 0});
  x_.flush();
}

std::optional<xcb_window_t> X11Desktop::activationAsked(std::int32_t pid) const {
  constexpr auto young = std::chrono::seconds(2);
  std::lock_guard lock(mutex_);
  auto it = activations_.find(pid);
  if (it == activations_.end() || std::chrono::steady_clock::now() - it->second.second > young) return std::nullopt;
  if (!clients_.contains(it->second.first) || active_ == it->second.first) return std::nullopt;
  return it->second.first;
}

bool X11Desktop::holdsClient(xcb_window_t top) const {
  std::lock_guard lock(mutex_);
  return frames_.contains(top) || clients_.contains(top);
}

std::optional<xcb_window_t> X11Desktop::holderOf(xcb_window_t client) const {
  std::lock_guard lock(mutex_);
  for (const auto& [frame, held] : frames_)
    if (held == client) return frame;
  return std::nullopt;
}

std::vector<xcb_window_t> X11Desktop::stackingNow(bool listed) {
  if (listed) return readWindowList(x_, Atom::_NET_CLIENT_LIST_STACKING);
  // The root's children run bottom to top; each is a client's frame or a client itself.
  std::vector<xcb_window_t> out;
  auto* reply = xcb_query_tree_reply(x_.raw(), xcb_query_tree(x_.raw(), x_.root()), nullptr);
  if (!reply) return out;
  const xcb_window_t* children = xcb_query_tree_children(reply);
  const int count = xcb_query_tree_children_length(reply);
  {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) {
      if (auto f = frames_.find(children[i]); f != frames_.end()) out.push_back(f->second);
      else if (clients_.contains(children[i])) out.push_back(children[i]);
    }
  }
  std::free(reply);
  return out;
}

bool X11Desktop::onTop(xcb_window_t wid, const std::vector<xcb_window_t>& stacking) const {
  const auto at = std::find(stacking.begin(), stacking.end(), wid);
  if (at == stacking.end()) return false;
  std::lock_guard lock(mutex_);
  return std::all_of(at + 1, stacking.end(), [&](xcb_window_t above) {
    auto c = clients_.find(above);
    if (c == clients_.end()) return true;
    // Its own dialogs, windows kept above the others and panels stay over a raised window.
    const WindowFacts& f = c->second.facts;
    return f.transientFor == wid || f.hasState(Atom::_NET_WM_STATE_ABOVE) || f.kind() == WindowKind::Other;
  });
}

bool X11Desktop::raise(xcb_window_t wid) {
  const QueuedEventsHandedOn handOn(x_);
  const auto supported = readWindowList(x_, Atom::_NET_SUPPORTED);
  auto supports = [&](Atom a) { return contains(supported, x_.atom(a)); };
  const bool listed = supports(Atom::_NET_CLIENT_LIST_STACKING);
  if (onTop(wid, stackingNow(listed))) return true;
  // The order changes by the list on the root, or by a configure notification of a frame under the root.
  const xcb_window_t root = x_.root();
  const xcb_atom_t list = x_.atom(Atom::_NET_CLIENT_LIST_STACKING);
  auto watch = x_.watch([root, list](const xcb_generic_event_t& e) {
    if (eventType(e) == XCB_PROPERTY_NOTIFY) {
      const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
      return p.window == root && p.atom == list;
    }
    return eventType(e) == XCB_CONFIGURE_NOTIFY && reinterpret_cast<const xcb_configure_notify_event_t&>(e).event == root;
  });
  auto rose = [&] {
    const auto deadline = std::chrono::steady_clock::now() + raiseBound;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !watch->wait(left)) return false;
      watch->take();
      if (onTop(wid, stackingNow(listed))) return true;
    }
  };
  // The request is optional, and some managers list it yet ignore it: the order tells.
  if (supports(Atom::_NET_RESTACK_WINDOW)) {
    x_.sendToRoot(wid, x_.atom(Atom::_NET_RESTACK_WINDOW), {fromPager, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    x_.flush();
    if (rose()) return true;
  }
  // As a client restacks its own window: a configure request, which the window manager receives.
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(x_.raw(), wid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  x_.flush();
  return rose();
}

void X11Desktop::minimize(xcb_window_t wid) {
  constexpr std::uint32_t iconicState = 3;
  x_.sendToRoot(wid, x_.atom(Atom::WM_CHANGE_STATE), {iconicState, 0, 0, 0, 0});
  x_.flush();
}

void X11Desktop::setFullscreen(xcb_window_t wid, bool on) {
  x_.sendToRoot(wid, x_.atom(Atom::_NET_WM_STATE),
                {on ? 1u : 0u, x_.atom(Atom::_NET_WM_STATE_FULLSCREEN), XCB_NONE, fromPager, 0});
  x_.flush();
}

void X11Desktop::setCurrentDesktop(std::uint32_t desktop) {
  x_.sendToRoot(x_.root(), x_.atom(Atom::_NET_CURRENT_DESKTOP), {desktop, XCB_CURRENT_TIME, 0, 0, 0});
  x_.flush();
}

void X11Desktop::moveToDesktop(xcb_window_t wid, std::uint32_t desktop) {
  x_.sendToRoot(wid, x_.atom(Atom::_NET_WM_DESKTOP), {desktop, fromPager, 0, 0, 0});
  x_.flush();
}

}  // namespace mosaro::platform::x11
