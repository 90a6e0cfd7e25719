#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "platform/x11/FrameGeometry.h"

namespace mosaro::platform::x11 {

class XConnection;
struct WindowFacts;

struct MoveOrder {
  xcb_window_t window = XCB_NONE;
  Box target;  // the outer frame asked for, root coordinates
};

struct MoveResult {
  xcb_window_t window = XCB_NONE;
  bool found = false;
  Box before;  // the outer frame before the move (the target when the window was not found)
  Box frame;   // the outer frame obtained (the target when the window was not found)
};

// Moves and resizes the outer frames of managed windows through the window manager.
class WindowMover {
 public:
  explicit WindowMover(XConnection& x, std::chrono::milliseconds settleBound = std::chrono::milliseconds(150));

  // Lifts a maximized state, asks the window manager once per window for the frame (with the client's
  // size hints applied, so the request is what the window will take), waits until each window stands
  // where it was sent or the bound passed, and answers what each window took. Windows already at their
  // target are not asked. Any thread.
  std::vector<MoveResult> move(std::span<const MoveOrder> orders);

  // The outer frames of the windows now; nothing for a window that is gone.
  std::vector<std::optional<Box>> frames(std::span<const xcb_window_t> windows);

 private:
  void watchWindows(std::span<const xcb_window_t> windows);
  // Waits until no window of `expected` is still short of its client area (root coordinates), driven by
  // the windows' configure notifications and bounded.
  void awaitGeometry(class EventWatch& watch, std::vector<std::pair<xcb_window_t, Box>> expected,
                     std::chrono::steady_clock::time_point deadline);
  void liftMaximized(std::span<const xcb_window_t> windows);
  // Sends the requests that put each window's outer frame on its target with the decorations it has
  // now and waits for them; windows already there are left alone.
  void place(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts);

  XConnection& x_;
  std::chrono::milliseconds settleBound_;
  std::mutex mutex_;
  std::unordered_set<xcb_window_t> watched_;
};

}  // namespace mosaro::platform::x11
