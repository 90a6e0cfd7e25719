#include "platform/x11/XConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace mosaro::platform::x11 {

namespace {

constexpr const char* atomNames[] = {
#define MOSARO_X11_ATOM_NAME(name) #name,
    MOSARO_X11_ATOMS(MOSARO_X11_ATOM_NAME)
#undef MOSARO_X11_ATOM_NAME
};

// How long a waiting thread sleeps on the connection at most before it looks at what other threads'
// answers may have brought in meanwhile (xcb takes events off the connection while it reads a reply). Such
// events wake it as soon as they are handed on; the slice only bounds the wait for those that are not.
constexpr std::chrono::milliseconds readSlice(25);
// The slice of a thread that cannot be woken (it has no wake descriptor).
constexpr std::chrono::milliseconds unwokenSlice(4);
// How long a waiting thread leaves the connection to another that reads it, before it looks again.
constexpr std::chrono::milliseconds otherReaderSlice(1);

// True on a thread that is running the ready function now.
thread_local bool inReady = false;
// The wake descriptor of the wait the thread is in, if any.
thread_local int waitingOn = -1;

// A descriptor of the thread's own that another thread makes readable when what it waits for came in
// through that other thread: the events it read off the connection left nothing there to wake this one.
int wakeDescriptor() {
  struct Descriptor {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  };
  thread_local Descriptor own;
  return own.fd;
}

void freeEvent(const xcb_generic_event_t* e) { std::free(const_cast<xcb_generic_event_t*>(e)); }

}  // namespace

EventWatch::EventWatch(XConnection& connection, EventMatch match)
    : connection_(connection), match_(std::move(match)) {}

EventWatch::~EventWatch() { connection_.unwatch(this); }

bool EventWatch::wait(std::chrono::milliseconds timeout) {
  return connection_.waitUntil([this] { return !matched_.empty(); }, timeout);
}

std::vector<Event> EventWatch::take() {
  std::lock_guard lock(connection_.mutex_);
  return std::exchange(matched_, {});
}

namespace {

std::string connectFailure(const std::string& display) {
  const char* variable = std::getenv("DISPLAY");
  const std::string named = !display.empty() ? display : variable ? variable : "";
  return named.empty() ? std::string("cannot connect to an X server: DISPLAY is not set")
                       : "cannot connect to the X server " + named;
}

}  // namespace

std::string XConnection::unreachable(const std::string& display) {
  xcb_connection_t* raw = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  const bool failed = !raw || xcb_connection_has_error(raw);
  if (raw) xcb_disconnect(raw);
  return failed ? connectFailure(display) : std::string();
}

std::unique_ptr<XConnection> XConnection::open(const std::string& display, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<XConnection> {
    if (error) *error = why;
    return nullptr;
  };
  int screenNumber = 0;
  xcb_connection_t* raw = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (!raw || xcb_connection_has_error(raw)) {
    if (raw) xcb_disconnect(raw);
    return fail(connectFailure(display));
  }
  std::unique_ptr<XConnection> c(new XConnection());
  c->connection_ = raw;
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(raw));
  for (int i = 0; roots.rem && i < screenNumber; ++i) xcb_screen_next(&roots);
  if (!roots.rem) {
    c->broken_ = true;
    return fail("the X server has no screen " + std::to_string(screenNumber));
  }
  c->screen_ = roots.data;

  std::array<xcb_intern_atom_cookie_t, static_cast<std::size_t>(Atom::Count)> cookies{};
  for (std::size_t i = 0; i < cookies.size(); ++i)
    cookies[i] = xcb_intern_atom(raw, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    if (auto* reply = xcb_intern_atom_reply(raw, cookies[i], nullptr)) {
      c->atoms_[i] = reply->atom;
      std::free(reply);
    }
  }

  c->helper_ = xcb_generate_id(raw);
  const std::uint32_t helperEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(raw, XCB_COPY_FROM_PARENT, c->helper_, c->root(), -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &helperEvents);
  c->roundTrip();
  if (xcb_connection_has_error(raw)) return fail("the X server closed the connection");
  return c;
}

bool XConnection::dropEvents() {
  readEvents();
  std::lock_guard lock(mutex_);
  queue_.clear();
  readyPending_ = false;
  return !broken_;
}

XConnection::~XConnection() {
  if (connection_) xcb_disconnect(connection_);
}

std::optional<std::uint8_t> XConnection::extensionEventBase(xcb_extension_t* extension) const {
  const auto* data = xcb_get_extension_data(connection_, extension);
  if (!data || !data->present) return std::nullopt;
  return data->first_event;
}

std::pair<int, int> XConnection::randrVersion() {
  std::call_once(randrAsked_, [this] {
    const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (!randr || !randr->present) return;
    auto* reply = xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr);
    if (!reply) return;
    randrVersion_ = {static_cast<int>(reply->major_version), static_cast<int>(reply->minor_version)};
    std::free(reply);
  });
  return randrVersion_;
}

std::optional<Atom> XConnection::known(xcb_atom_t value) const {
  if (value == XCB_NONE) return std::nullopt;
  for (std::size_t i = 0; i < atoms_.size(); ++i)
    if (atoms_[i] == value) return static_cast<Atom>(i);
  return std::nullopt;
}

void XConnection::roundTrip() {
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool XConnection::windowManagerSyncs() {
  if (wmSyncs_ < 0) syncWithWindowManager(std::chrono::milliseconds(250));
  return wmSyncs_ == 1;
}

bool XConnection::managerPublishesFrameExtents() {
  if (const int known = frameExtentsListed_.load(); known >= 0) return known == 1;
  const std::uint64_t changes = supportChanges_.load();
  auto* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root(), atom(Atom::_NET_SUPPORTED), XCB_ATOM_ATOM, 0, 4096), nullptr);
  bool listed = false;
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    listed = std::find(atoms, atoms + count, atom(Atom::_NET_FRAME_EXTENTS)) != atoms + count;
  }
  std::free(reply);
  // A change heard meanwhile may have come after the read: the answer is kept only without one.
  std::lock_guard lock(mutex_);
  if (supportChanges_.load() == changes) frameExtentsListed_ = listed ? 1 : 0;
  return listed;
}

bool XConnection::syncWithWindowManager(std::chrono::milliseconds timeout, std::optional<std::uint64_t>* asked) {
  if (wmSyncs_ == 0) {
    roundTrip();
    return false;
  }
  // A window manager answers _NET_REQUEST_FRAME_EXTENTS by setting the property on the window: since it
  // handles our messages in order, the answer for our helper comes after everything we sent before.
  std::uint64_t ticket = 0;
  {
    std::lock_guard sendLock(syncMutex_);
    ticket = askSyncLocked();
    flush();
  }
  if (asked) *asked = ticket;
  const bool answered = waitUntil([&] { return syncsAnswered_ >= ticket; }, timeout);
  // A manager that lists the request may still never answer it: one that let a request go unanswered
  // is not asked again, unless a late answer shows it only was slow.
  if (!answered) wmSyncs_ = 0;
  else if (wmSyncs_ < 0) wmSyncs_ = 1;
  return answered;
}

std::uint64_t XConnection::askSyncLocked() {
  const std::uint64_t ticket = ++syncsAsked_;
  const std::uint32_t sent = sendToRoot(helper_, atom(Atom::_NET_REQUEST_FRAME_EXTENTS), {0, 0, 0, 0, 0});
  std::lock_guard lock(mutex_);
  syncsOut_.push_back({ticket, sent});
  return ticket;
}

std::optional<std::uint64_t> XConnection::markForWindowManager() {
  // A manager that answered once is slow when it times out, not silent: its answers still come in order.
  if (!wmAnswered_) return std::nullopt;
  std::lock_guard sendLock(syncMutex_);
  return askSyncLocked();
}

void XConnection::forgetWindowManagerSyncs() {
  std::lock_guard sendLock(syncMutex_);
  std::lock_guard lock(mutex_);
  // Left out, they would take the new manager's answers in their place.
  syncsOut_.clear();
  syncsAnswered_ = syncsAsked_;
  wmSyncs_ = -1;
  wmAnswered_ = false;
  changed_.notify_all();
  wakeWaitersLocked();
}

void XConnection::probeWindowManagerSyncs() {
  std::lock_guard sendLock(syncMutex_);
  {
    std::lock_guard lock(mutex_);
    if (!syncsOut_.empty() || wmAnswered_) return;
  }
  askSyncLocked();
  flush();
}

bool XConnection::windowManagerCameTo(std::uint64_t mark) {
  std::lock_guard lock(mutex_);
  return syncsAnswered_ >= mark;
}

void XConnection::selectEvents(xcb_window_t window, std::uint32_t mask) {
  auto cookie = xcb_get_window_attributes(connection_, window);
  auto* reply = xcb_get_window_attributes_reply(connection_, cookie, nullptr);
  if (!reply) return;
  const std::uint32_t merged = reply->your_event_mask | mask;
  std::free(reply);
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &merged);
}

std::uint32_t XConnection::sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
  return xcb_send_event(connection_, 0, root(),
                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                        reinterpret_cast<const char*>(&message))
      .sequence;
}

std::vector<Event> XConnection::takeEvents(bool queuedOnly) {
  {
    std::lock_guard read(readMutex_);
    for (;;) {
      xcb_generic_event_t* raw = queuedOnly ? xcb_poll_for_queued_event(connection_) : xcb_poll_for_event(connection_);
      if (!raw) break;
      dispatch(raw);
    }
    if (!broken_ && xcb_connection_has_error(connection_)) {
      broken_ = true;
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  readyPending_ = false;
  return std::exchange(queue_, {});
}

bool XConnection::readEvents(bool queuedOnly) {
  bool queued = false;
  {
    std::lock_guard read(readMutex_);
    for (;;) {
      xcb_generic_event_t* raw = queuedOnly ? xcb_poll_for_queued_event(connection_) : xcb_poll_for_event(connection_);
      if (!raw) break;
      queued = dispatch(raw) || queued;
    }
    if (!broken_ && xcb_connection_has_error(connection_)) {
      broken_ = true;
      changed_.notify_all();
      queued = true;
    }
  }
  if (queued) callReady(broken_);
  return queued;
}

bool XConnection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Known to the dispatch before `done` is first looked at: nothing that makes it true can come unheard.
  const int wake = wakeDescriptor();
  if (wake >= 0) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(wake);
  }
  waitingOn = wake;
  struct Leave {
    XConnection& c;
    int wake;
    ~Leave() {
      waitingOn = -1;
      if (wake < 0) return;
      std::lock_guard lock(c.mutex_);
      std::erase(c.waiting_, wake);
    }
  } leave{*this, wake};
  const auto slice = wake >= 0 ? readSlice : unwokenSlice;
  bool wasReadable = false;
  for (;;) {
    const bool came = readEvents();
    {
      std::lock_guard lock(mutex_);
      if (done()) return true;
    }
    if (broken_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // While another thread waits for its reply, xcb leaves the connection to that thread: readable, it gives
    // this one nothing, and sleeping on it again would return at once until that thread took what came. This
    // one then sleeps a moment on its wake descriptor alone, and looks at what the other brought in.
    const bool leftToOther = wasReadable && !came;
    pollfd readable[2]{{leftToOther ? -1 : fileDescriptor(), POLLIN, 0}, {wake, POLLIN, 0}};
    const auto sleep =
        leftToOther ? std::min(left, otherReaderSlice) : std::min(left, slice) + std::chrono::milliseconds(1);
    ::poll(readable, wake >= 0 ? 2 : 1, static_cast<int>(sleep.count()));
    wasReadable = (readable[0].revents & POLLIN) != 0;
    if (wake >= 0 && (readable[1].revents & POLLIN)) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto taken = ::read(wake, &count, sizeof count);
    }
  }
}

void XConnection::wakeWaitersLocked() {
  // The thread that dispatched looks at its own condition before it sleeps again.
  const std::uint64_t one = 1;
  for (const int fd : waiting_) {
    if (fd == waitingOn) continue;
    [[maybe_unused]] const auto given = ::write(fd, &one, sizeof one);
  }
}

void XConnection::setEventsReady(std::function<void()> ready) {
  std::unique_lock lock(mutex_);
  ready_ = std::move(ready);
  readyPending_ = false;
  // Its owner may go right after: wait out a call another thread started with the old one.
  if (!inReady) changed_.wait(lock, [this] { return readyRunning_ == 0; });
}

void XConnection::callReady(bool always) {
  std::function<void()> ready;
  {
    std::lock_guard lock(mutex_);
    if (!ready_ || (!always && readyPending_)) return;
    readyPending_ = true;
    ready = ready_;
    ++readyRunning_;
  }
  const bool outer = !std::exchange(inReady, true);
  ready();
  if (outer) inReady = false;
  {
    std::lock_guard lock(mutex_);
    --readyRunning_;
  }
  changed_.notify_all();
}

std::unique_ptr<EventWatch> XConnection::watch(EventMatch match) {
  std::unique_ptr<EventWatch> w(new EventWatch(*this, std::move(match)));
  std::lock_guard lock(mutex_);
  watches_.push_back(w.get());
  return w;
}

void XConnection::unwatch(EventWatch* watch) {
  std::lock_guard lock(mutex_);
  watches_.remove(watch);
}

std::uint64_t XConnection::epoch(xcb_window_t window) {
  std::lock_guard lock(mutex_);
  auto it = epochs_.find(window);
  return it == epochs_.end() ? 0 : it->second;
}

void XConnection::linkEpochs(std::unordered_map<xcb_window_t, xcb_window_t> links) {
  std::lock_guard lock(mutex_);
  epochLinks_ = std::move(links);
}

namespace {

// The window whose geometry an event may have changed, for the epochs. Of the properties only the frame
// extents count: a title or a state changes nothing of where the window stands.
xcb_window_t subjectOf(const xcb_generic_event_t& e, xcb_atom_t frameExtents, xcb_atom_t shadowExtents) {
  switch (eventType(e)) {
    case XCB_CONFIGURE_NOTIFY: return reinterpret_cast<const xcb_configure_notify_event_t&>(e).window;
    case XCB_PROPERTY_NOTIFY: {
      const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
      return p.atom == frameExtents || p.atom == shadowExtents ? p.window : XCB_NONE;
    }
    case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t&>(e).window;
    case XCB_UNMAP_NOTIFY: return reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window;
    case XCB_DESTROY_NOTIFY: return reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window;
    default: return XCB_NONE;
  }
}

}  // namespace

std::uint64_t XConnection::requestCounter() { return xcb_no_operation(connection_).sequence; }

bool XConnection::dispatch(xcb_generic_event_t* raw) {
  Event event(raw, freeEvent);
  const std::uint8_t type = eventType(*raw);
  if (type == 0) return false;  // an error of a request nobody checks: the window was gone, most often
  std::lock_guard lock(mutex_);
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto& p = *reinterpret_cast<const xcb_property_notify_event_t*>(raw);
    const bool support = p.atom == atom(Atom::_NET_SUPPORTED) || p.atom == atom(Atom::_NET_SUPPORTING_WM_CHECK);
    if (p.window == root() && support) {
      ++supportChanges_;
      frameExtentsListed_ = -1;
    }
    if (p.window == helper_ && p.atom == atom(Atom::_NET_FRAME_EXTENTS)) {
      // A change answers the oldest request still open, and only one that the server had passed on when
      // the change came (the event carries the last request of ours it had handled): window managers
      // also set the property unasked.
      const bool answers = p.state == XCB_PROPERTY_NEW_VALUE && !syncsOut_.empty() &&
                           static_cast<std::int32_t>(raw->full_sequence - syncsOut_.front().second) >= 0;
      if (!answers) return false;
      syncsAnswered_ = syncsOut_.front().first;
      syncsOut_.pop_front();
      wmAnswered_ = true;
      if (wmSyncs_ == 0) wmSyncs_ = 1;  // a slow start made the first probe time out
      changed_.notify_all();
      wakeWaitersLocked();
      return false;
    }
  }
  bool hit = false;
  for (EventWatch* w : watches_) {
    if (w->match_(*raw)) {
      w->matched_.push_back(event);
      hit = true;
    }
  }
  if (inputEvent(type)) ++inputHeard_;
  else ++eventsHeard_;
  // After the watches took it: whoever read the epoch before taking from a watch got the event.
  if (const xcb_window_t subject = subjectOf(*raw, atom(Atom::_NET_FRAME_EXTENTS), atom(Atom::_GTK_FRAME_EXTENTS))) {
    ++epochs_[subject];
    if (auto link = epochLinks_.find(subject); link != epochLinks_.end()) ++epochs_[link->second];
  }
  if (hit) {
    changed_.notify_all();
    wakeWaitersLocked();
  }
  queue_.push_back(std::move(event));
  return true;
}

}  // namespace mosaro::platform::x11
