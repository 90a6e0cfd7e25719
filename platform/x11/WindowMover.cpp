#include "platform/x11/WindowMover.h"

#include <algorithm>

#include "platform/x11/WindowFacts.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

namespace {

constexpr std::uint32_t northWestGravity = 1;
constexpr std::uint32_t allFourGiven = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
constexpr std::uint32_t fromPager = 2u << 12;  // a request on the user's behalf: window managers obey it
constexpr std::uint32_t stateRemove = 0;

std::uint32_t word(int value) { return static_cast<std::uint32_t>(value); }

bool contains(std::span<const xcb_window_t> windows, xcb_window_t w) {
  return std::find(windows.begin(), windows.end(), w) != windows.end();
}

}  // namespace

WindowMover::WindowMover(XConnection& x, std::chrono::milliseconds settleBound) : x_(x), settleBound_(settleBound) {}

void WindowMover::watchWindows(std::span<const xcb_window_t> windows) {
  std::lock_guard lock(mutex_);
  for (xcb_window_t w : windows) {
    if (watched_.insert(w).second)
      x_.selectEvents(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
  }
}

void WindowMover::liftMaximized(std::span<const xcb_window_t> windows) {
  const xcb_atom_t state = x_.atom(Atom::_NET_WM_STATE);
  const std::vector<xcb_window_t> list(windows.begin(), windows.end());
  auto watch = x_.watch([&list, state](const xcb_generic_event_t& e) {
    if (eventType(e) != XCB_PROPERTY_NOTIFY) return false;
    const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
    return p.atom == state && contains(list, p.window);
  });
  for (xcb_window_t w : windows) {
    x_.sendToRoot(w, state,
                  {stateRemove, x_.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT), x_.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ),
                   2, 0});
  }
  x_.flush();
  // The window manager restores the frame with its own decorations when it drops the state; once every
  // window says it is no longer maximized, let it finish what it does with them.
  const auto deadline = std::chrono::steady_clock::now() + settleBound_;
  std::vector<xcb_window_t> pending = list;
  while (!pending.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !watch->wait(left)) break;
    watch->take();
    std::erase_if(pending, [&](xcb_window_t w) {
      const auto f = readWindowFacts(x_, std::vector<xcb_window_t>{w}, Kind)[0];
      return !f.exists || !f.maximized();
    });
  }
  x_.syncWithWindowManager(settleBound_);
}

void WindowMover::awaitGeometry(EventWatch& watch, std::vector<std::pair<xcb_window_t, Box>> expected,
                                std::chrono::steady_clock::time_point deadline) {
  while (!expected.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !watch.wait(left)) return;
    std::vector<xcb_window_t> touched;
    for (const auto& e : watch.take()) {
      const xcb_window_t w = reinterpret_cast<const xcb_configure_notify_event_t&>(*e).window;
      if (!contains(touched, w)) touched.push_back(w);
    }
    std::vector<xcb_window_t> reread;
    for (const auto& [w, box] : expected)
      if (contains(touched, w)) reread.push_back(w);
    if (reread.empty()) continue;
    const auto facts = readWindowFacts(x_, reread, Geometry);
    for (const auto& f : facts) {
      if (!f.exists || f.client == std::find_if(expected.begin(), expected.end(), [&](auto& p) { return p.first == f.id; })->second)
        std::erase_if(expected, [&](auto& p) { return p.first == f.id; });
    }
  }
}

std::vector<MoveResult> WindowMover::move(std::span<const MoveOrder> orders) {
  std::vector<xcb_window_t> windows;
  for (const auto& o : orders) windows.push_back(o.window);
  watchWindows(windows);
  auto facts = readWindowFacts(x_, windows, Geometry | Kind | Hints);

  std::vector<MoveResult> results(orders.size());
  std::vector<xcb_window_t> maximized;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    results[i] = {orders[i].window, facts[i].exists, facts[i].exists ? facts[i].frame() : orders[i].target,
                  orders[i].target};
    if (facts[i].exists && facts[i].maximized()) maximized.push_back(orders[i].window);
  }
  if (!maximized.empty()) {
    // Decorations differ between the two states: read them again once the window manager restored it.
    liftMaximized(maximized);
    const auto again = readWindowFacts(x_, maximized, Geometry | Kind | Hints);
    for (const auto& f : again)
      for (auto& old : facts)
        if (old.id == f.id) old = f;
  }

  place(orders, facts);
  if (!maximized.empty()) {
    // A window manager may change the decorations of a restored window only after it said so: place
    // those windows once more with the decorations they have now.
    std::vector<MoveOrder> again;
    std::vector<WindowFacts> now;
    for (const auto& f : readWindowFacts(x_, maximized, Geometry | Kind | Hints)) {
      const auto used = std::find_if(facts.begin(), facts.end(), [&](const WindowFacts& o) { return o.id == f.id; });
      if (!f.exists || (f.decorations == used->decorations && f.shadows == used->shadows)) continue;
      for (const auto& o : orders)
        if (o.window == f.id) again.push_back(o);
      now.push_back(f);
    }
    if (!again.empty()) place(again, now);
  }

  std::vector<xcb_window_t> found;
  for (const auto& r : results)
    if (r.found) found.push_back(r.window);
  auto after = frames(found);
  for (std::size_t i = 0, k = 0; i < results.size(); ++i) {
    if (!results[i].found) continue;
    if (after[k]) results[i].frame = *after[k];
    ++k;
  }
  return results;
}

void WindowMover::place(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts) {
  std::vector<xcb_window_t> windows;
  for (const auto& o : orders) windows.push_back(o.window);
  // The watch is made before the requests, so no configure notification can slip past it.
  auto watch = x_.watch([&windows](const xcb_generic_event_t& e) {
    return eventType(e) == XCB_CONFIGURE_NOTIFY &&
           contains(windows, reinterpret_cast<const xcb_configure_notify_event_t&>(e).window);
  });
  const bool direct = !windowManagerRuns(x_);
  std::vector<std::pair<xcb_window_t, Box>> expected;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const WindowFacts& f = facts[i];
    if (!f.exists) continue;
    MoveRequest r = requestFor(orders[i].target, f.decorations, f.shadows);
    if (f.hints) std::tie(r.clientW, r.clientH) = f.hints->constrain(r.clientW, r.clientH);
    const Box client{r.x + f.decorations.left, r.y + f.decorations.top, r.clientW, r.clientH};
    if (client == f.client) continue;
    if (direct) {
      const std::uint32_t values[] = {word(r.x), word(r.y), word(r.clientW), word(r.clientH)};
      xcb_configure_window(x_.raw(), f.id,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                           values);
    } else {
      x_.sendToRoot(f.id, x_.atom(Atom::_NET_MOVERESIZE_WINDOW),
                    {northWestGravity | allFourGiven | fromPager, word(r.x), word(r.y), word(r.clientW), word(r.clientH)});
    }
    expected.emplace_back(f.id, client);
  }
  if (expected.empty()) return;
  x_.flush();
  awaitGeometry(*watch, std::move(expected), std::chrono::steady_clock::now() + settleBound_);
}

std::vector<std::optional<Box>> WindowMover::frames(std::span<const xcb_window_t> windows) {
  std::vector<std::optional<Box>> out;
  for (const auto& f : readWindowFacts(x_, windows, Geometry)) {
    if (f.exists) out.push_back(f.frame());
    else out.push_back(std::nullopt);
  }
  return out;
}

}  // namespace mosaro::platform::x11
