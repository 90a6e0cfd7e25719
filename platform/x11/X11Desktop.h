#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/Timer.h"
#include "platform/Geometry.h"
#include "platform/MainLoop.h"
#include "platform/Subscription.h"
#include "platform/Workspace.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/ProcessInfo.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/WindowMover.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

// Whether the computer slept between two looks at its clocks: the boot-time clock runs on during sleep,
// the monotonic one does not. Small differences are noise.
bool sleptBetween(std::chrono::nanoseconds monotonic, std::chrono::nanoseconds boottime);

// What changed on the desktop, as the backend's services hear it.
struct DesktopChange {
  enum class Kind {
    windowCreated,
    windowDestroyed,
    windowMoved,
    windowResized,
    titleChanged,
    minimized,
    deminimized,
    leftTiles,       // went full screen or to a desktop not shown
    backAmongTiles,  // came back from there
    focusChanged,  // the active window is now `wid` of `pid`
    appLaunched,
    appTerminated,
    appActivated,
    desktopChanged,  // the current desktop
    screensChanged,  // monitors, work area or panel struts
    screensSlept,    // the screen saver came on
    screensWoke,     // the screen saver went off
    systemSleeping,  // the computer is about to sleep
    systemWoke,      // the computer was asleep
    connectionLost,  // the X server is gone: no other change follows
    windowManagerChanged,  // another window manager took the screen over
  } kind = Kind::windowCreated;
  std::int32_t pid = 0;
  xcb_window_t wid = XCB_NONE;
  std::optional<RunningApplication> app;  // for the application changes
};

// One managed window as the backend keeps it.
struct ClientWindow {
  WindowFacts facts;  // identity, title, kind, hints and struts; geometry is read when asked
  std::string appId;
  std::optional<Box> frame;  // the last outer frame seen, to tell moves from resizes
};

// The backend's model of the X desktop: the window manager's clients and what they say, the active
// window, the desktops and the monitors. It is kept current from X events on the main thread; queries
// may come from any thread and see the model as of the last events handled. Geometry is always read
// from the server, and frames written are collected per window and sent as one request when the frame
// is read again or the main loop comes round.
class X11Desktop {
 public:
  X11Desktop(XConnection& x, MainLoop& loop);
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Reads the whole desktop and starts following it. Main thread.
  void start();
  // Handles the X events that came, reading them first (with `queuedOnly`, only those that answers read
  // along). Main thread; the loop runs it whenever the connection is readable or the loop goes to sleep.
  void handleEvents(bool queuedOnly = false);
  // Another watcher (the login manager) tells the computer's sleep from now on: the clocks are no longer
  // watched for wakes, so a wake is not told twice. Main thread.
  void sleepToldElsewhere();
  // The computer is about to sleep (true) or has woken (false). Any thread; listeners hear it on the
  // main thread.
  void systemSleep(bool sleeping);
  // What the clocks that tell a wake read: the monotonic clock, then the boot clock (the system's
  // clocks unless a test says otherwise). Main thread.
  using WakeClocks = std::function<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>()>;
  void readWakeClocks(WakeClocks clocks) { wakeClocks_ = std::move(clocks); }
  bool clocksTellWakes() const { return clocksTell_; }

  XConnection& connection() { return x_; }
  MainLoop& loop() { return loop_; }

  // --- The model (any thread)
  // Managed windows, front to back.
  std::vector<xcb_window_t> windowsFrontToBack() const;
  std::optional<ClientWindow> client(xcb_window_t wid) const;
  // Calls `read` with each of `windows` that is a client, in order, with the model locked: it reads what it
  // needs without copying the whole client, and must not call the desktop.
  void readClients(const std::vector<xcb_window_t>& windows,
                   const std::function<void(std::size_t index, const ClientWindow&)>& read) const;
  // The windows of one process, front to back.
  std::vector<xcb_window_t> windowsOf(std::int32_t pid) const;
  xcb_window_t activeWindow() const;
  std::int32_t ownerOf(xcb_window_t wid) const;
  std::vector<RunningApplication> applications() const;
  std::optional<RunningApplication> application(std::int32_t pid) const;
  std::optional<RunningApplication> frontmost() const;
  DesktopState desktops() const;
  // Whether the window manager lists its windows (EWMH's client list on the root): without that list no
  // window is known here. A manager killed outright leaves its list behind, which still names the windows;
  // an empty list left by a manager that ended lists nothing.
  bool listsWindows() const;
  std::vector<Monitor> monitors() const;
  // The struts of the panels on the current desktop or on all of them.
  std::vector<Strut> struts() const;
  // Desktop entries, read again when they are older than half a minute.
  std::shared_ptr<const DesktopEntryIndex> desktopEntries() const;
  // Bumped by every X event that may change the model or the windows' geometry, and again once the
  // model took the events in: a value read before reading the model covers what was read. While it
  // stands, the windows, their frames, states and desktops, the desktops and the screens are as they
  // were. Any thread.
  std::uint64_t changeCount() const { return x_.eventsHeard() + modelChanges_.load(); }

  // --- Coordinates: the origin of the windows' top-left space is the primary monitor's corner.
  Point toTopLeft(const Box& root) const;
  Rect rectTopLeft(const Box& root) const;
  Box toRoot(const Rect& topLeft) const;

  // --- Frames (any thread)
  // The child of the root that holds a known client: its window manager's frame, or the client itself;
  // nothing when unknown.
  std::optional<xcb_window_t> holderOf(xcb_window_t client) const;
  // Whether a child of the root holds a known client (is its frame, or the client itself).
  bool holdsClient(xcb_window_t top) const;
  // The outer frame now, after sending what was written to it; nothing when the window is gone.
  std::optional<Box> frame(xcb_window_t wid);
  std::vector<std::optional<Box>> frames(const std::vector<xcb_window_t>& windows);
  // Records a position (top-left of the outer frame) or a size for the window; sent on the next read of
  // its frame or when the main loop comes round, whichever is first.
  void writePosition(xcb_window_t wid, Point topLeft);
  void writeSize(xcb_window_t wid, Size size);
  void flushWrites();
  // Sends what was written to these windows, all together, and waits, bounded, until the window manager
  // placed them. Answers for each window whether the window manager answered within the bound (a window
  // with nothing to send counts as answered). Writes another thread sends itself are left to it.
  std::vector<bool> sendWrites(const std::vector<xcb_window_t>& windows);
  // From now on the calling thread (not the main loop's) sends its writes itself, or no longer. While it
  // sends a batch, the loop holds its handling of events: what the moves bring is then handled together,
  // as one look at the windows instead of one for every few notifications.
  void sendOwnWrites(bool on);
  // The windows' geometry, from what is known while nothing changed it, else read now (writes waiting
  // for them are not sent).
  std::vector<std::optional<KnownGeometry>> knownGeometry(const std::vector<xcb_window_t>& windows);
  WindowMover& mover() { return mover_; }

  // --- Requests to the window manager (any thread)
  void activate(xcb_window_t wid);
  // The window of `pid` we last asked the window manager to activate, while that request is young
  // (the window manager takes it in its own time); nothing otherwise.
  std::optional<xcb_window_t> activationAsked(std::int32_t pid) const;
  // Raises the window with _NET_RESTACK_WINDOW where the window manager lists it, else (or when that did
  // nothing) with a configure request as its client would, and answers whether it stands above the
  // windows of its layer afterwards (its own dialogs, windows kept above and panels aside). Waits a
  // bounded time for the window manager.
  bool raise(xcb_window_t wid);
  void minimize(xcb_window_t wid);
  void setFullscreen(xcb_window_t wid, bool on);
  void setCurrentDesktop(std::uint32_t desktop);
  void moveToDesktop(xcb_window_t wid, std::uint32_t desktop);

  // Hears every change, on the main thread, after the model took it in.
  Subscription listen(std::function<void(const DesktopChange&)> listener);
  // Hears the raw X events after the model handled them (input monitors), on the main thread. An input
  // event comes after the changes of every event before it and before those of the events after it.
  Subscription listenRaw(std::function<void(const xcb_generic_event_t&)> listener);

 private:
  // Handles the events read and not handled yet on the next turn of the loop.
  void postHandling();
  struct PendingFrame {
    std::optional<Point> position;  // top-left space
    std::optional<Size> size;
    std::thread::id sender;  // the thread that sends it itself; none: whoever comes first
  };

  void readAll();
  void handleInOrder(std::span<const Event> events);
  // Reads again whether a window manager runs, and which check window tells of it.
  // Reads which window manager runs; true when another one took the screen over.
  bool noteWindowManager();
  xcb_window_t wmCheck();
  // The first facts of windows that may be new to us, asked before the client list is read again so that
  // one wait takes both; with each window's epoch taken before it was asked.
  struct FirstFactsRead {
    std::vector<std::uint64_t> epochs;
    WindowFactsRead read;
  };
  // Asks ahead for the windows that were just put into a frame of the window manager's, unless their frame
  // is unknown (its read would cost a wait of its own). Nothing when none is left.
  std::optional<FirstFactsRead> askFirstFacts(const std::vector<xcb_window_t>& framed);
  // The facts of windows new to us, with their geometry kept as known; those asked ahead are taken from
  // `ahead`.
  std::vector<WindowFacts> readNewWindows(const std::vector<xcb_window_t>& windows,
                                          std::optional<FirstFactsRead> ahead = std::nullopt);
  // Lets the events of each known frame (and of `tops`, the frames of `clients`) count for its client's
  // epoch. Called with the model locked.
  void linkFramesLocked(std::span<const xcb_window_t> clients, std::span<const xcb_window_t> tops);
  // The struts of the panels on the current desktop (or on all), and the current desktop's work area.
  // Called with the model locked.
  std::vector<Strut> strutsLocked() const;
  std::optional<Box> workareaLocked() const;
  // `listChanged`: the client list is read again; else only the stacking order. `ended`: windows heard
  // destroyed and not made again since, never read. Answers whether a window that reserves screen edges
  // came or went.
  bool syncClients(std::vector<DesktopChange>& changes, const std::set<xcb_window_t>& destroyed,
                   const std::set<xcb_window_t>& ended, bool listChanged,
                   std::optional<FirstFactsRead> ahead = std::nullopt);
  // The child of the root that holds each window: from what the root's events told of the windows'
  // parents, and from the server for the rest.
  std::vector<xcb_window_t> topLevelsOf(const std::vector<xcb_window_t>& windows);
  // `read`: the active window just read, when the property changed; else the value read last is looked
  // at again.
  void syncActive(std::vector<DesktopChange>& changes, std::optional<xcb_window_t> read);
  // Tells a wake when the clocks show the computer slept since the last look. Main thread.
  void noticeWake();
  // Whether the window's title comes from a newer source than its visible name.
  bool titledElsewhere(xcb_window_t wid) const;
  // Asks for the changed parts of known windows, one read for all windows of the same parts.
  std::vector<WindowFactsRead> askParts(const std::map<xcb_window_t, unsigned>& parts);
  void refreshWindows(std::vector<WindowFactsRead> reads, std::vector<DesktopChange>& changes);
  // The changes for window `w` whose process or application changed after it was listed. Model locked.
  void reidentified(xcb_window_t w, std::int32_t pid, const std::optional<RunningApplication>& appBefore,
                    std::int32_t newPid, bool knownBefore, std::vector<DesktopChange>& changes);
  void refreshGeometry(const std::set<xcb_window_t>& windows, std::vector<DesktopChange>& changes);
  void refreshScreens();
  // A window that the change of monitors left mostly outside them all (its monitor went, or shrank
  // under it) comes onto the nearest one: the window manager keeps at most an edge of it in reach.
  void bringWindowsOnScreen(const std::vector<Monitor>& before);
  void deliver(const std::vector<DesktopChange>& changes);
  std::optional<RunningApplication> applicationLocked(std::int32_t pid) const;
  // The application of `pid` as named by `first`, its oldest ordinary window or its only one.
  static RunningApplication applicationNamedBy(std::int32_t pid, const ClientWindow& first);
  std::string identify(const WindowFacts& facts) const;
  void scheduleFlush();
  // The clients bottom to top: the window manager's list where it keeps one, else the root's children.
  std::vector<xcb_window_t> stackingNow(bool listed);
  bool onTop(xcb_window_t wid, const std::vector<xcb_window_t>& stacking) const;

  XConnection& x_;
  MainLoop& loop_;
  WindowMover mover_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<std::uint8_t> randrEvents_;
  std::optional<std::uint8_t> saverEvents_;
  bool clocksTell_ = true;  // main thread
  WakeClocks wakeClocks_;
  Subscription input_;
  std::chrono::nanoseconds lastMonotonic_{}, lastBoottime_{};

  std::atomic<std::uint64_t> modelChanges_{0};
  mutable std::mutex mutex_;
  std::map<xcb_window_t, ClientWindow> clients_;
  std::map<xcb_window_t, xcb_window_t> frames_;  // the child of the root that holds a client -> the client
  std::vector<xcb_window_t> stacking_;  // bottom to top
  xcb_window_t active_ = XCB_NONE;
  std::atomic<xcb_window_t> activeRaw_{XCB_NONE};  // as the root's property says, known window or not
  std::int32_t activePid_ = 0;
  DesktopState desktops_;
  std::vector<Monitor> monitors_;
  std::map<xcb_window_t, PendingFrame> pending_;
  std::map<xcb_window_t, KnownGeometry> geometry_;  // valid while the window's epoch stands
  bool direct_ = false;  // no window manager runs: configure windows ourselves
  bool clientList_ = false;  // the root carries a client list
  xcb_window_t wmCheck_ = XCB_NONE;  // the running manager's check window
  std::map<std::int32_t, std::pair<xcb_window_t, std::chrono::steady_clock::time_point>> activations_;
  bool flushScheduled_ = false;
  bool lossTold_ = false;  // main thread
  std::atomic<int> batchesUnderWay_{0};  // batches that hold the handling of events
  std::vector<Event> held_;              // events read and not handled yet; main thread
  // The parents the root's events told of: of the windows made on the root (frames among them), and of
  // the windows the window manager moved from the root into a frame. Main thread.
  std::unordered_map<xcb_window_t, xcb_window_t> parents_;
  // Windows the window manager put into a frame since the client list was last read: clients soon, mostly.
  // Main thread.
  std::vector<xcb_window_t> framed_;
  // Listed windows found gone: not read again while the window manager still lists them, unless a window
  // was made with the same number since. Main thread.
  std::set<xcb_window_t> gone_;
  // What the kernel told of each application's process, read once while the application lives.
  mutable std::map<std::int32_t, std::optional<ProcessFacts>> processes_;
  // The desktop entries as last read, shared with a read ahead under way on a thread of its own.
  struct EntryCache {
    std::mutex mutex;
    std::shared_ptr<const DesktopEntryIndex> index;
    std::chrono::steady_clock::time_point read;  // when the read of `index` began
    bool readingAhead = false;
  };
  std::shared_ptr<EntryCache> entryCache_ = std::make_shared<EntryCache>();

  std::mutex listenersMutex_;
  std::uint64_t nextListener_ = 1;
  std::map<std::uint64_t, std::shared_ptr<std::function<void(const DesktopChange&)>>> listeners_;
  std::map<std::uint64_t, std::shared_ptr<std::function<void(const xcb_generic_event_t&)>>> rawListeners_;
};

}  // namespace mosaro::platform::x11
