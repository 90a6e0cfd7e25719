#include "platform/x11/WindowMover.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

namespace {

constexpr std::uint32_t northWestGravity = 1;
constexpr std::uint32_t allFourGiven = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
constexpr std::uint32_t fromPager = 2u << 12;  // a request on the user's behalf: window managers obey it
constexpr std::uint32_t stateRemove = 0;
// How long a busy window manager may take to answer once the moves' own bound ran out. The wait holds
// the main loop, so it stays short: a window it did not answer in time is reported so ("settled":
// false), and the library asks it again a moment later.
constexpr std::chrono::milliseconds kManagerBound{500};
// How long a request is left to a window manager that answers marks while it has not come to the mark
// sent after it. Taking in a thousand new windows, openbox falls tens of seconds behind; one that stays
// silent longer may have lost the request.
constexpr std::chrono::seconds kMarkPatience{30};

std::uint32_t word(int value) { return static_cast<std::uint32_t>(value); }

bool contains(std::span<const xcb_window_t> windows, xcb_window_t w) {
  return std::find(windows.begin(), windows.end(), w) != windows.end();
}

// What to ask of the window manager for an order, with the client's size hints applied, so that the
// request is what the window will take.
MoveRequest requestOf(const MoveOrder& order, const WindowFacts& f) {
  MoveRequest r = requestFor(order.target, f.decorations, f.shadows);
  if (f.hints) std::tie(r.clientW, r.clientH) = f.hints->constrain(r.clientW, r.clientH);
  return r;
}

}  // namespace

WindowMover::WindowMover(XConnection& x, std::chrono::milliseconds settleBound, std::chrono::milliseconds askAgainAfter)
    : x_(x), settleBound_(settleBound), askAgainAfter_(askAgainAfter) {}

bool WindowMover::onItsWay(const Unanswered& request, std::chrono::steady_clock::time_point now) {
  // A window manager works through its requests in order: until it came to the mark sent after this one,
  // it has not come to this one either, however long that takes it.
  if (request.mark) return !x_.windowManagerCameTo(*request.mark) && now - request.sent < kMarkPatience;
  return now - request.sent < askAgainAfter_;
}

std::optional<WindowMover::Unanswered> WindowMover::stillOnItsWay(xcb_window_t window, const Box& asked,
                                                                  std::chrono::steady_clock::time_point now) {
  const std::uint64_t epoch = x_.epoch(window);
  std::lock_guard lock(mutex_);
  const auto it = unanswered_.find(window);
  if (it == unanswered_.end()) return std::nullopt;
  if (it->second.asked != asked || it->second.known.epoch != epoch || !onItsWay(it->second, now)) {
    unanswered_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

void WindowMover::watchWindows(std::span<const xcb_window_t> windows) {
  std::lock_guard lock(mutex_);
  for (xcb_window_t w : windows) {
    if (watched_.insert(w).second)
      x_.selectEvents(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
  }
}

std::vector<std::optional<KnownGeometry>> WindowMover::geometry(std::span<const xcb_window_t> windows) {
  // Epochs first: an event that comes during the read makes the answer old at once.
  std::vector<std::uint64_t> epochs;
  for (xcb_window_t w : windows) epochs.push_back(x_.epoch(w));
  const auto facts = readWindowFacts(x_, windows, Geometry);
  std::vector<std::optional<KnownGeometry>> out;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    if (facts[i].exists) out.push_back(KnownGeometry{facts[i], epochs[i]});
    else out.push_back(std::nullopt);
  }
  return out;
}

std::vector<std::optional<Box>> WindowMover::frames(std::span<const xcb_window_t> windows) {
  std::vector<std::optional<Box>> out;
  for (const auto& f : readWindowFacts(x_, windows, Geometry)) {
    if (f.exists) out.push_back(f.frame());
    else out.push_back(std::nullopt);
  }
  return out;
}

void WindowMover::liftStates(std::span<const xcb_window_t> windows, std::span<const WindowFacts> shown,
                             bool fullscreenToo) {
  const xcb_atom_t state = x_.atom(Atom::_NET_WM_STATE);
  auto still = [fullscreenToo](const WindowFacts& f) { return f.maximized() || (fullscreenToo && f.fullscreen()); };
  // Only windows that show a state say when it is gone; the others are asked blindly.
  std::vector<xcb_window_t> pending;
  for (const auto& f : shown)
    if (f.exists && still(f) && contains(windows, f.id)) pending.push_back(f.id);
  auto watch = x_.watch([&pending, state](const xcb_generic_event_t& e) {
    if (eventType(e) != XCB_PROPERTY_NOTIFY) return false;
    const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
    return p.atom == state && contains(pending, p.window);
  });
  for (xcb_window_t w : windows) {
    x_.sendToRoot(w, state,
                  {stateRemove, x_.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT), x_.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ),
                   2, 0});
    if (fullscreenToo) x_.sendToRoot(w, state, {stateRemove, x_.atom(Atom::_NET_WM_STATE_FULLSCREEN), XCB_NONE, 2, 0});
  }
  x_.flush();
  // The window manager restores the frame with its own decorations when it drops the state; once every
  // window says it is no longer in it, let it finish what it does with them.
  const auto deadline = std::chrono::steady_clock::now() + settleBound_;
  while (!pending.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !watch->wait(left)) break;
    watch->take();
    const auto facts = readWindowFacts(x_, pending, Kind);
    std::erase_if(pending, [&](xcb_window_t w) {
      const auto f = std::find_if(facts.begin(), facts.end(), [&](const WindowFacts& g) { return g.id == w; });
      return f == facts.end() || !f->exists || !still(*f);
    });
  }
  x_.syncWithWindowManager(settleBound_);
}

std::vector<MoveOutcome> WindowMover::place(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts,
                                            bool direct) {
  std::vector<xcb_window_t> windows, frames;
  for (const auto& o : orders) {
    windows.push_back(o.window);
    if (o.frame != XCB_NONE && o.frame != o.window) frames.push_back(o.frame);
  }
  const xcb_window_t root = x_.root();
  // The watch is made before the requests, so no configure notification can slip past it.
  auto watch = x_.watch([&windows, &frames, root](const xcb_generic_event_t& e) {
    if (eventType(e) != XCB_CONFIGURE_NOTIFY) return false;
    const auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
    return contains(windows, c.window) || (c.event == root && contains(frames, c.window));
  });

  struct Pending {
    std::size_t index;
    Box expected;  // the client area, root coordinates
    Box seen;      // what the notifications say so far
    bool placeSeen = false;  // `seen` has a root position, from a synthetic notification or the frame's
    bool news = false;       // a notification came since `seen` was last weighed
    bool heard = false;      // any notification came
    std::optional<std::pair<int, int>> inner;    // the client's corner inside its frame, from a real one
    std::optional<std::pair<int, int>> frameAt;  // the frame's inner corner on the root, from its own
    std::chrono::steady_clock::time_point sent;  // when the request went out, maybe in an earlier batch
    std::optional<std::uint64_t> mark;           // the mark sent after it
    bool fresh = false;                          // sent in this batch
    // Sent in an earlier batch: the geometry read when its wait ran out, which holds while its epoch stands.
    std::optional<KnownGeometry> known;
  };
  // What came meanwhile counts: the window manager may have come to earlier requests.
  x_.readEvents();
  std::vector<MoveOutcome> finals(orders.size());
  std::vector<Pending> pending;
  const auto now = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const WindowFacts& f = facts[i];
    if (!f.exists) continue;
    const MoveRequest r = requestOf(orders[i], f);
    const Box client{r.x + f.decorations.left, r.y + f.decorations.top, r.clientW, r.clientH};
    // Full screen is the user's choice: such a window stays in it, where it is.
    if (client == f.client || f.fullscreen()) {
      finals[i].geometry = KnownGeometry{f, x_.epoch(f.id)};
      continue;
    }
    // A window manager behind on its queue has not come to the same request sent before: another copy
    // would only lengthen the queue it works through, and in a flood of windows it would work through
    // every copy.
    if (const auto earlier = direct ? std::nullopt : stillOnItsWay(f.id, client, now)) {
      pending.push_back({i, client, f.client, true, false, false, std::nullopt, std::nullopt, earlier->sent,
                         earlier->mark, false, earlier->known});
      continue;
    }
    if (direct || !movesByMessage_) {
      const std::uint32_t values[] = {word(r.x), word(r.y), word(r.clientW), word(r.clientH)};
      xcb_configure_window(x_.raw(), f.id,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                           values);
    } else {
      x_.sendToRoot(f.id, x_.atom(Atom::_NET_MOVERESIZE_WINDOW),
                    {northWestGravity | allFourGiven | fromPager, word(r.x), word(r.y), word(r.clientW), word(r.clientH)});
    }
    ++moveRequests_;
    pending.push_back(
        {i, client, f.client, true, false, false, std::nullopt, std::nullopt, now, std::nullopt, true, std::nullopt});
  }
  if (pending.empty()) return finals;
  x_.flush();

  // Settled: the notifications show the client where it was sent. A synthetic notification gives the root
  // position, a real one only the size; then one read tells whether the frame moved as well. Managers
  // differ in the position they put in synthetic notifications (some add the border width once more),
  // so a size that arrived with another position is confirmed by a read too.
  auto settled = [&](const Pending& p, const KnownGeometry& g) { finals[p.index].geometry = g; };
  const auto deadline = std::chrono::steady_clock::now() + settleBound_;
  while (!pending.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !watch->wait(left)) break;
    std::map<xcb_window_t, std::uint64_t> epochs;
    for (const auto& p : pending) epochs[orders[p.index].window] = x_.epoch(orders[p.index].window);
    for (const auto& e : watch->take()) {
      const auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(*e);
      const std::pair<int, int> corner{c.x + c.border_width, c.y + c.border_width};
      for (auto& p : pending) {
        const MoveOrder& o = orders[p.index];
        if (o.window == c.window) {
          p.news = p.heard = true;
          p.seen.w = c.width;
          p.seen.h = c.height;
          if (e->response_type & 0x80) {
            p.seen.x = corner.first;
            p.seen.y = corner.second;
            p.placeSeen = true;
            continue;
          }
          p.inner = corner;
          p.placeSeen = false;
        } else if (o.frame == c.window && c.event == root) {
          p.news = true;
          p.frameAt = corner;
        } else {
          continue;
        }
        // A real notification gives the corner inside the frame; the frame's own, where the frame stands.
        if (p.inner && p.frameAt) {
          p.seen.x = p.frameAt->first + p.inner->first;
          p.seen.y = p.frameAt->second + p.inner->second;
          p.placeSeen = true;
        }
      }
    }
    std::vector<xcb_window_t> confirm;
    std::erase_if(pending, [&](Pending& p) {
      if (!std::exchange(p.news, false)) return false;
      if (p.seen.w != p.expected.w || p.seen.h != p.expected.h) return false;
      if (!p.placeSeen || p.seen.x != p.expected.x || p.seen.y != p.expected.y) {
        confirm.push_back(orders[p.index].window);
        return false;
      }
      WindowFacts f = facts[p.index];
      f.client = p.expected;
      settled(p, KnownGeometry{f, epochs[f.id]});
      return true;
    });
    if (confirm.empty()) continue;
    confirmReads_ += confirm.size();
    const auto read = geometry(confirm);
    std::erase_if(pending, [&](const Pending& p) {
      const auto at = std::find(confirm.begin(), confirm.end(), orders[p.index].window);
      if (at == confirm.end()) return false;
      const auto& g = read[static_cast<std::size_t>(at - confirm.begin())];
      if (g && g->facts.client != p.expected) return false;
      finals[p.index].geometry = g;
      return true;
    });
  }
  // What did not settle in time is read as it is, once the window manager has handled the requests: a busy
  // one may take a large resize well after the bound, and a frame read halfway (moved, not yet resized)
  // would pass for a window that refused the size. A window the window manager said nothing of may still be
  // on its way.
  if (!pending.empty()) {
    // A manager that answered the round trip has handled the requests: what is read is its answer.
    std::optional<std::uint64_t> mark;
    const bool handled = !direct && x_.syncWithWindowManager(kManagerBound, &mark);
    // The mark tells later batches whether the window manager has come to these requests yet: the round
    // trip's, or one sent now to a manager that answers late. A manager that never answered marks nothing.
    if (!direct && !handled && std::any_of(pending.begin(), pending.end(), [](const Pending& p) { return p.fresh; })) {
      if (!x_.windowManagerAnswers()) mark.reset();
      else if (!mark) mark = x_.markForWindowManager();
      x_.flush();
      for (auto& p : pending)
        if (p.fresh) p.mark = mark;
    }
    // A window still waiting for an earlier batch's request, of which nothing was heard since its geometry
    // was read (no notification, and none that the window manager's answer brought in before it), stands
    // where it stood: it is not read again with every batch that comes while the manager is behind.
    x_.readEvents();
    std::vector<std::optional<KnownGeometry>> read(pending.size());
    std::vector<xcb_window_t> rest;
    std::vector<std::size_t> restAt;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      const xcb_window_t w = orders[pending[k].index].window;
      if (pending[k].known && pending[k].known->epoch == x_.epoch(w)) {
        read[k] = pending[k].known;
      } else {
        rest.push_back(w);
        restAt.push_back(k);
      }
    }
    auto fresh = geometry(rest);
    for (std::size_t j = 0; j < rest.size(); ++j) read[restAt[j]] = std::move(fresh[j]);
    std::lock_guard lock(mutex_);
    std::erase_if(unanswered_, [&](const auto& u) { return !onItsWay(u.second, now); });
    for (std::size_t k = 0; k < pending.size(); ++k) {
      const bool there = read[k] && read[k]->facts.client == pending[k].expected;
      const bool answered = handled || pending[k].heard || there || !read[k];
      finals[pending[k].index] = MoveOutcome{read[k], answered};
      if (!answered && !direct) {
        const Pending& p = pending[k];
        unanswered_[orders[p.index].window] = {p.expected, *read[k], p.sent, p.mark};
      }
    }
  }
  return finals;
}

std::vector<MoveOutcome> WindowMover::moveKnown(std::span<const MoveOrder> orders, std::vector<WindowFacts> facts,
                                                bool direct) {
  std::vector<xcb_window_t> maximized;
  for (const auto& f : facts)
    if (f.exists && f.maximized() && !f.fullscreen()) maximized.push_back(f.id);
  if (!maximized.empty()) {
    // Decorations differ between the two states: read them again once the window manager restored it.
    liftStates(maximized, facts, false);
    for (const auto& f : readWindowFacts(x_, maximized, Geometry | Kind | Hints))
      for (auto& old : facts)
        if (old.id == f.id) old = f;
  }
  auto finals = place(orders, facts, direct);
  if (!maximized.empty()) placeRestored(orders, facts, maximized, finals, direct);
  if (!direct) askRefusedAgain(orders, facts, finals);
  return finals;
}

void WindowMover::askRefusedAgain(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts,
                                  std::vector<MoveOutcome>& finals) {
  // A window larger than asked although its own hints allow the size is held by the window manager, in
  // a maximized or full-screen state that it may not even publish: lift both once and ask again.
  std::vector<MoveOrder> again;
  std::vector<xcb_window_t> held;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    // Only a window the window manager answered has come out as it is going to stay.
    if (!finals[i].geometry || !finals[i].answered || !facts[i].exists || facts[i].fullscreen()) continue;
    WindowFacts now = finals[i].geometry->facts;
    now.hints = facts[i].hints;
    const MoveRequest r = requestOf(orders[i], now);
    if (now.client.w <= r.clientW && now.client.h <= r.clientH) continue;
    again.push_back(orders[i]);
    held.push_back(orders[i].window);
    where.push_back(i);
  }
  if (held.empty()) return;
  liftStates(held, readWindowFacts(x_, held, Kind), true);
  const auto corrected = place(again, readWindowFacts(x_, held, Geometry | Kind | Hints), false);
  for (std::size_t k = 0; k < where.size(); ++k) finals[where[k]] = corrected[k];
}

void WindowMover::placeRestored(std::span<const MoveOrder> orders, std::span<const WindowFacts> facts,
                                std::span<const xcb_window_t> maximized, std::vector<MoveOutcome>& finals,
                                bool direct) {
  // A window manager may change the decorations of a restored window only after it said so: place those
  // windows once more with the decorations they have now.
  std::vector<MoveOrder> again;
  std::vector<WindowFacts> now;
  std::vector<std::size_t> where;
  const auto current = geometry(maximized);
  for (std::size_t k = 0; k < maximized.size(); ++k) {
    if (!current[k]) continue;
    for (std::size_t i = 0; i < orders.size(); ++i) {
      if (orders[i].window != maximized[k] || !finals[i].geometry) continue;
      finals[i].geometry = current[k];
      if (current[k]->facts.decorations == facts[i].decorations && current[k]->facts.shadows == facts[i].shadows) continue;
      WindowFacts f = facts[i];
      f.decorations = current[k]->facts.decorations;
      f.shadows = current[k]->facts.shadows;
      f.client = current[k]->facts.client;
      again.push_back(orders[i]);
      now.push_back(f);
      where.push_back(i);
    }
  }
  if (!again.empty()) {
    const auto corrected = place(again, now, direct);
    for (std::size_t k = 0; k < where.size(); ++k) finals[where[k]] = corrected[k];
  }
}

std::vector<MoveResult> WindowMover::move(std::span<const MoveOrder> orders) {
  std::vector<xcb_window_t> windows;
  for (const auto& o : orders) windows.push_back(o.window);
  watchWindows(windows);
  const auto facts = readWindowFacts(x_, windows, Geometry | Kind | Hints);
  const auto finals = moveKnown(orders, facts, !windowManagerRuns(x_));
  std::vector<MoveResult> results(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    results[i] = {orders[i].window, facts[i].exists, facts[i].exists ? facts[i].frame() : orders[i].target,
                  orders[i].target, finals[i].answered};
    if (finals[i].geometry) results[i].frame = finals[i].geometry->facts.frame();
  }
  return results;
}

}  // namespace mosaro::platform::x11
