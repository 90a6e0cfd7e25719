#pragma once

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/x11/Atoms.h"

namespace mosaro::platform::x11 {

using Event = std::shared_ptr<const xcb_generic_event_t>;
using EventMatch = std::function<bool(const xcb_generic_event_t&)>;

// The response type of an event without the "sent by another client" bit.
inline std::uint8_t eventType(const xcb_generic_event_t& e) { return e.response_type & 0x7f; }
// Pointer, keys and the extensions' generic events (XInput): nothing listed changes with them.
inline bool inputEvent(std::uint8_t type) {
  return (type >= XCB_KEY_PRESS && type <= XCB_LEAVE_NOTIFY) || type == XCB_GE_GENERIC;
}

class XConnection;

// Collects the matching events that arrive after the watch was made. Make it before sending the
// request whose answers it waits for. The events still reach the owner's queue as well.
class EventWatch {
 public:
  ~EventWatch();
  EventWatch(const EventWatch&) = delete;
  EventWatch& operator=(const EventWatch&) = delete;
  // True when a matching event that was not taken yet is there, at once when it already is; false
  // after `timeout`. Reads from the server while it waits.
  bool wait(std::chrono::milliseconds timeout);
  // The matching events so far, oldest first; they are not given again.
  std::vector<Event> take();

 private:
  friend class XConnection;
  EventWatch(XConnection& connection, EventMatch match);
  XConnection& connection_;
  EventMatch match_;
  std::vector<Event> matched_;  // guarded by the connection's mutex
};

// The one connection of the backend to the X server. Requests may be made from any thread (xcb is
// thread-safe). No thread of its own reads the events: the owner reads them when its loop sees the
// connection readable, and a thread that waits for an event reads them itself, so an answer costs no
// hand-over between threads. Events read are queued until the owner takes them.
class XConnection {
 public:
  // Connects to `display` (the DISPLAY variable when empty). Nothing when no server answers; `error` then
  // says why.
  static std::unique_ptr<XConnection> open(const std::string& display, std::string* error = nullptr);
  // Why no connection to `display` (DISPLAY when empty) can be made, or empty when one can. Connects and
  // disconnects at once, asking the server nothing.
  static std::string unreachable(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }
  xcb_atom_t atom(Atom which) const { return atoms_[static_cast<std::size_t>(which)]; }
  // The backend's name for an atom, when it is one of ours.
  std::optional<Atom> known(xcb_atom_t atom) const;
  // An unmapped window of our own: the target of synchronising requests.
  xcb_window_t helperWindow() const { return helper_; }
  // The first event number of an extension, or nothing when the server lacks it.
  std::optional<std::uint8_t> extensionEventBase(xcb_extension_t* extension) const;
  // The RandR version the server agreed to on this connection ({0, 0} without RandR). Asked once: the
  // answer holds for the connection's life, and asking with every listing of the monitors cost a round
  // trip each time.
  std::pair<int, int> randrVersion();

  bool alive() const { return !broken_.load(); }
  // Readable when the server sent something or went away.
  int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
  // Reads what the server has sent, without waiting: events go to the queue and the watches. With
  // `queuedOnly`, only what earlier answers already brought in is looked at, and the connection itself
  // is not read. Answers whether any event came; any thread.
  bool readEvents(bool queuedOnly = false);
  // Reads and drops the events that arrived, without waiting; false once the connection is broken. For
  // an owner that wants no events.
  bool dropEvents();
  void flush() { xcb_flush(connection_); }
  // Returns once the server has handled every request sent before.
  void roundTrip();
  // Returns true once the window manager has handled every request we sent it before, false when it did
  // not say so within `timeout` or does not take part (then only a round trip was made). After one
  // unanswered request it is not asked again on this connection.
  // `asked` takes the mark of the request it sent, when it sent one.
  bool syncWithWindowManager(std::chrono::milliseconds timeout, std::optional<std::uint64_t>* asked = nullptr);
  // Whether syncWithWindowManager() can be answered by the running window manager (asked once).
  bool windowManagerSyncs();
  // Whether the window manager lists `_NET_FRAME_EXTENTS` as supported. One that does not (ctwm) tells
  // nothing of its frames, and the values on its windows, if any, were left by a manager before it. Read
  // again after the root's list or manager changed (heard where the root's property changes are selected).
  bool managerPublishesFrameExtents();
  // Asks the window manager, without waiting, to say when it has come to every request we sent it before
  // (it handles them in order): the mark to look for, or nothing where the manager never answered such a
  // request on this connection.
  std::optional<std::uint64_t> markForWindowManager();
  // Whether the window manager has come to the mark, as the events read so far tell. Any thread.
  bool windowManagerCameTo(std::uint64_t mark);
  // Whether the running window manager has answered a synchronising request, late perhaps. Any thread.
  bool windowManagerAnswers() const { return wmAnswered_.load(); }
  // Another window manager took over (or none runs): what was asked of the one before is answered by
  // nobody, and the new one is asked afresh whether it answers.
  void forgetWindowManagerSyncs();
  // Asks, without waiting, whether the running window manager answers synchronising requests, so that
  // marks are known to be answered before the first wait for one (which a busy manager may miss) tells.
  // Nothing while a request is out already or one was answered.
  void probeWindowManagerSyncs();

  // Adds `mask` to the events we receive for `window`; other clients' masks are untouched.
  void selectEvents(xcb_window_t window, std::uint32_t mask);
  // A client message to the root window, the way EWMH asks window managers for changes.
  // Answers the request's sequence number.
  std::uint32_t sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data);

  // The events read so far (reading what has arrived first, or with `queuedOnly` only what earlier
  // answers brought in), oldest first; the queue is emptied.
  std::vector<Event> takeEvents(bool queuedOnly = false);
  // Called when events reach the queue other than through takeEvents() (a thread that waited read them,
  // or the connection broke), once until the queue is taken again; the owner posts a drain to its loop.
  // Any thread calls it. Once this returns, the previous function is no longer running nor called again.
  void setEventsReady(std::function<void()> ready);
  std::unique_ptr<EventWatch> watch(EventMatch match);

  // Counts the events read that may change where one window stands (configure, map, unmap, destroy, its
  // frame extents). A value read before taking a watch's events covers every event taken. Any thread.
  std::uint64_t epoch(xcb_window_t window);
  // Windows whose events count for another's epoch too: a frame moved by the window manager moves its
  // client, which may hear nothing of it. Replaces the links set before. Any thread.
  void linkEpochs(std::unordered_map<xcb_window_t, xcb_window_t> links);

  // Counts the events read that may change what the desktop shows: every event but input. While it
  // stands, nothing was heard of any window, desktop or screen. Any thread.
  std::uint64_t eventsHeard() const { return eventsHeard_.load(); }
  // Counts the input events read (pointer, keys, XInput). Any thread.
  std::uint64_t inputHeard() const { return inputHeard_.load(); }

  // The sequence number of the next request: differences count the requests made in between.
  std::uint64_t requestCounter();

 private:
  friend class EventWatch;
  XConnection() = default;
  // Reads from the server until `done` holds (checked under the mutex) or `timeout` passes.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Queues one event and hands it to the watches; answers whether the owner's queue got it.
  bool dispatch(xcb_generic_event_t* raw);
  // Runs the ready function outside the lock: `always`, or when no drain is pending yet.
  void callReady(bool always);
  void unwatch(EventWatch* watch);

  xcb_connection_t* connection_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  xcb_window_t helper_ = XCB_NONE;
  std::array<xcb_atom_t, static_cast<std::size_t>(Atom::Count)> atoms_{};

  std::atomic<bool> broken_{false};
  // Taken while events are read off the connection and handed out, so that they keep their order.
  std::mutex readMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> queue_;
  std::list<EventWatch*> watches_;
  std::function<void()> ready_;
  bool readyPending_ = false;
  int readyRunning_ = 0;  // calls of ready_ under way
  std::unordered_map<xcb_window_t, std::uint64_t> epochs_;
  std::atomic<std::uint64_t> eventsHeard_{0};
  std::atomic<std::uint64_t> inputHeard_{0};
  std::unordered_map<xcb_window_t, xcb_window_t> epochLinks_;

  std::mutex syncMutex_;
  std::uint64_t syncsAsked_ = 0;
  std::uint64_t syncsAnswered_ = 0;  // guarded by mutex_
  // The tickets not answered yet, with their requests' sequence numbers; guarded by mutex_.
  std::deque<std::pair<std::uint64_t, std::uint32_t>> syncsOut_;
  std::atomic<int> wmSyncs_{-1};  // unknown, no, yes
  std::atomic<int> frameExtentsListed_{-1};  // unknown, no, yes
  std::atomic<std::uint64_t> supportChanges_{0};  // changes heard of the root's list or manager; under mutex_

  std::once_flag randrAsked_;
  std::pair<int, int> randrVersion_{0, 0};
  std::atomic<bool> wmAnswered_{false};  // the manager answered at least once, perhaps late
  // Sends one synchronising request and notes its ticket; with syncMutex_ held.
  std::uint64_t askSyncLocked();
  // The wake descriptors of the threads in waitUntil() now; guarded by mutex_.
  std::vector<int> waiting_;
  // Wakes the threads in waitUntil(): what they wait for may have come. With mutex_ held.
  void wakeWaitersLocked();
};

// Replies read off the connection bring in the events that came before them, into xcb's own queue, where
// a loop asleep on the connection does not see them: a call that read replies, perhaps on another thread
// than the loop's, hands them on as it ends.
class QueuedEventsHandedOn {
 public:
  explicit QueuedEventsHandedOn(XConnection& x) : x_(x) {}
  ~QueuedEventsHandedOn() { x_.readEvents(true); }
  QueuedEventsHandedOn(const QueuedEventsHandedOn&) = delete;
  QueuedEventsHandedOn& operator=(const QueuedEventsHandedOn&) = delete;

 private:
  XConnection& x_;
};

}  // namespace mosaro::platform::x11
