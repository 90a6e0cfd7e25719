#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/x11/FrameGeometry.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {

class XConnection;
class EventWatch;

struct MoveOrder {
  xcb_window_t window = XCB_NONE;
  Box target;  // the outer frame asked for, root coordinates
  // The child of the root that holds the window, where known: its notifications and the window's own
  // tell where the window stands without a read.
  xcb_window_t frame = XCB_NONE;
};

struct MoveResult {
  xcb_window_t window = XCB_NONE;
  bool found = false;
  Box before;  // the outer frame before the move (the target when the window was not found)
  Box frame;   // the outer frame obtained (the target when the window was not found)
  bool answered = true;  // see MoveOutcome
};

// A window's geometry as it was known at a moment, with the window's event epoch of that moment: while
// the epoch stands, nothing has changed it.
struct KnownGeometry {
  WindowFacts facts;  // the Geometry part
  std::uint64_t epoch = 0;
};

// What a move of one window came to.
struct MoveOutcome {
  std::optional<KnownGeometry> geometry;  // as it stands afterwards; nothing for a window that is gone
  // False when the window manager said nothing of the window within the bound: the move may still be
  // under way, and the geometry is only what it was when the bound ran out.
  bool answered = true;
};

// Moves and resizes the outer frames of managed windows through the window manager.
class WindowMover {
 public:
  // `askAgainAfter`: how long a request the window manager has not come to is left to it before the same
  // request is sent once more.
  explicit WindowMover(XConnection& x, std::chrono::milliseconds settleBound = std::chrono::milliseconds(150),
                       std::chrono::milliseconds askAgainAfter = std::chrono::seconds(2));

  // Reads what it needs and moves: see moveKnown(). Any thread.
  std::vector<MoveResult> move(std::span<const MoveOrder> orders);

  // Moves windows whose facts are known (the Geometry, Kind and Hints parts, one per order): lifts a
  // maximized state, asks the window manager once per window for the frame (with the client's size
  // hints applied, so that the request is what the window will take), and waits, bounded, until each
  // window stands where it was sent, as its configure notifications tell and one read confirms where they
  // cannot. Windows already at their target are not asked. A window that came out larger than its hints
  // demand is taken out of the maximized and full-screen states and asked once more. Answers what each
  // move came to. `direct` configures the windows itself, for a server without a window manager. Any
  // thread.
  std::vector<MoveOutcome> moveKnown(std::span<const MoveOrder> orders, std::vector<WindowFacts> facts, bool direct);

  // The outer frames of the windows now; nothing for a window that is gone.
  std::vector<std::optional<Box>> frames(std::span<const xcb_window_t> windows);
  // The geometry of the windows now with their epochs; nothing for a window that is gone.
  std::vector<std::optional<KnownGeometry>> geometry(std::span<const xcb_window_t> windows);

  // Whether the window manager takes `_NET_MOVERESIZE_WINDOW` (it lists it as supported). One that does
  // not (Window Maker) is asked as a program asks for its own window, by a configure request, which it
  // reads with the window's gravity: the outer frame's corner for the usual north-west one. Any thread.
  void setMovesByMessage(bool on) { movesByMessage_ = on; }
  bool movesByMessage() const { return movesByMessage_; }
  // Selects the events the mover waits on, once per window.
  void watchWindows(std::span<const xcb_window_t> windows);
  // How many move requests were sent so far, for the benchmark.
  std::uint64_t moveRequests() const { return moveRequests_.load(); }
  // Windows whose place after a move had to be read, as the notifications did not tell it.
  std::uint64_t confirmReads() const { return confirmReads_.load(); }

 private:
  std::vector<MoveOutcome> place(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts, bool direct);
  // Asks the window manager to take the windows out of the maximized (and full-screen) state, and waits,
  // bounded, until those of them that `shown` shows in it are out.
  void liftStates(std::span<const xcb_window_t> windows, std::span<const WindowFacts> shown, bool fullscreenToo);
  // Places once more the windows that were maximized, when the window manager changed their decorations
  // only after it said they were restored.
  void placeRestored(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts,
                     std::span<const xcb_window_t> maximized, std::vector<MoveOutcome>& finals, bool direct);
  void askRefusedAgain(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts,
                       std::vector<MoveOutcome>& finals);

  // A request that neither a notification nor the window manager's answer showed handled when its wait
  // ran out: the client area asked for, the window's geometry read then with its epoch, when it was sent,
  // and the mark sent after it where the window manager answers marks.
  struct Unanswered {
    Box asked;
    KnownGeometry known;
    std::chrono::steady_clock::time_point sent;
    std::optional<std::uint64_t> mark;
  };
  // Whether the window manager may still come to the request: see stillOnItsWay().
  bool onItsWay(const Unanswered& request, std::chrono::steady_clock::time_point now);
  // The same request sent to the window before, while it may still be on its way and nothing has been
  // heard of the window since.
  std::optional<Unanswered> stillOnItsWay(xcb_window_t window, const Box& asked,
                                          std::chrono::steady_clock::time_point now);

  XConnection& x_;
  std::chrono::milliseconds settleBound_;
  std::chrono::milliseconds askAgainAfter_;
  std::mutex mutex_;
  std::unordered_set<xcb_window_t> watched_;
  std::unordered_map<xcb_window_t, Unanswered> unanswered_;
  std::atomic<bool> movesByMessage_{true};
  std::atomic<std::uint64_t> moveRequests_{0};
  std::atomic<std::uint64_t> confirmReads_{0};
};

}  // namespace mosaro::platform::x11
