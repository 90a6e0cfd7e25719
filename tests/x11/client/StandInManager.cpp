/*
 * Plays a small X window manager on a borrowed connection. start() claims the root's substructure
 * redirect and takes in the windows already shown; from then on the caller feeds events to
 * handle(), which turns them into manage(), place() and forget(). clients_ is the record they all
 * work on, and publishLists() copies it, with lingering_, to the root. Several public switches
 * just set fields that are looked at later. Everything runs on the caller's thread, and each
 * atom() call waits for the server.
 */
#include "StandInManager.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace mosaro::testclient {

namespace {

constexpr std::uint32_t normalState = 1;

std::string atomName(xcb_connection_t* c, xcb_atom_t a) {
  auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
  if (!r) return "?";
  std::string name(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r)));
  std::free(r);
  return name;
}

}  // namespace

StandInManager::StandInManager(xcb_connection_t* c) : c_(c) {
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t StandInManager::atom(const char* name) {
  auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

bool StandInManager::start() {
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // The server grants the redirect on a window to one client at a time, so an error here means
  // another manager runs. The checked request brings that answer before anything else is touched.
  if (auto* error = xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &events))) {
    std::free(error);
    return false;
  }
  check_ = xcb_generate_id(c_);
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, check_, root_, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(c_, check_, atom("WM_S0"), XCB_CURRENT_TIME);
  const xcb_atom_t checkAtom = atom("_NET_SUPPORTING_WM_CHECK");
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, check_, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check_);
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, check_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, 8, "stand-in");
  // Windows shown already are taken in where they stand, as a manager that follows another one does, and
  // listed together: none drops out of the lists meanwhile.
  if (auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr)) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> tops(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (const xcb_window_t window : tops) {
      auto* attributes = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
      // Menus and the like set override_redirect and stay unmanaged; a window gone since the tree
      // was read has no attributes and is skipped.
      const bool shown =
          attributes && !attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (shown && window != check_) manage(window, false);
    }
  }
  support({});
  publishLists();
  // Set after the lists, so that a client that finds the manager through this property finds them
  // filled in.
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check_);
  xcb_flush(c_);
  // Until here handle() turns every event away, also after a start() that failed.
  running_ = true;
  return true;
}

void StandInManager::support(const std::vector<std::string>& names) {
  extra_ = names;
  std::vector<xcb_atom_t> list;
  // "nomoveresize": moves come only as configure requests, as under Window Maker.
  moveMessages_ = std::find(names.begin(), names.end(), "nomoveresize") == names.end();
  for (const char* name : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_WM_STATE",
                           "_NET_ACTIVE_WINDOW"})
    list.push_back(atom(name));
  if (!decorated()) list.push_back(atom("_NET_FRAME_EXTENTS"));
  if (moveMessages_) list.push_back(atom("_NET_MOVERESIZE_WINDOW"));
  if (std::find(names.begin(), names.end(), "unstacked") == names.end()) list.push_back(atom("_NET_CLIENT_LIST_STACKING"));
  // The two switch words are no atoms and stay out. With bare frames, {"unstacked",
  // "_NET_RESTACK_WINDOW"} gives eight entries: the five fixed ones, frame extents, move-resize
  // and restack.
  for (const auto& name : names)
    if (name != "unstacked" && name != "nomoveresize") list.push_back(atom(name.c_str()));
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(list.size()), list.data());
  xcb_flush(c_);
}

// The pointer leads into clients_ and is void once manage() adds to it or forget() erases from it.
StandInManager::Client* StandInManager::find(xcb_window_t window) {
  for (auto& client : clients_)
    if (client.window == window) return &client;
  return nullptr;
}

void StandInManager::keep(xcb_window_t window, int x, int y, int w, int h) {
  Client* client = find(window);
  if (!client) return;
  // Set with the geometry before place(), which for a kept window ignores its arguments and uses
  // these fields.
  client->kept = true;
  client->x = x, client->y = y, client->w = w, client->h = h;
  place(*client, x, y, w, h);
}

void StandInManager::release(xcb_window_t window, int x, int y, int w, int h) {
  Client* client = find(window);
  if (!client) return;
  // Cleared first, or place() would put the window back at its kept frame.
  client->kept = false;
  place(*client, x, y, w, h);
}

void StandInManager::shade(xcb_window_t window, bool on) {
  Client* client = find(window);
  if (!client) return;
  const xcb_atom_t shaded = atom("_NET_WM_STATE_SHADED");
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, on ? 1 : 0, &shaded);
  if (on) {
    // Counted before the unmap, so that handle() takes the coming notification for the manager's
    // own and does not let the window go.
    ++client->ownUnmaps;
    xcb_unmap_window(c_, window);
  } else {
    xcb_map_window(c_, window);
  }
  xcb_flush(c_);
}

void StandInManager::decorate(int left, int right, int top, int bottom) {
  decorations_[0] = left, decorations_[1] = right, decorations_[2] = top, decorations_[3] = bottom;
  // Whether _NET_FRAME_EXTENTS is listed depends on the widths just set. Windows framed already
  // keep the widths copied into their Client.
  support(extra_);
}

void StandInManager::hold(bool on) {
  holding_ = on;
  if (on) return;
  // holding_ is off by now, otherwise handle() would put each message back. The exchange empties
  // held_ before the first is handled.
  for (const auto& message : std::exchange(held_, {})) handle(reinterpret_cast<const xcb_generic_event_t&>(message));
  xcb_flush(c_);
}

void StandInManager::linger(bool on) {
  lingerOn_ = on;
  if (on) return;
  lingering_.clear();
  publishLists();
}

void StandInManager::mute(xcb_window_t window) {
  if (Client* client = find(window)) client->muted = true;
}

void StandInManager::manage(xcb_window_t window, bool publish) {
  Client client;
  client.window = window;
  // No reply means the window is gone already: nothing is added, so a caller that needs the Client
  // has to look it up with find().
  if (auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)) {
    client.x = g->x, client.y = g->y, client.w = g->width, client.h = g->height;
    std::free(g);
  } else {
    return;
  }
  if (keepMinimum_) {
    auto* hints = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
    // WM_SIZE_HINTS: flags, then x, y, width, height, and the minimum size (flag 16) at words 5 and 6.
    if (hints && hints->format == 32 && xcb_get_property_value_length(hints) >= 7 * 4) {
      const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(hints));
      if (words[0] & 16) {
        // A 600x300 window with a minimum of 500x400 becomes 600x400; one that is large enough
        // gets no configure request.
        const bool grown = client.w < static_cast<int>(words[5]) || client.h < static_cast<int>(words[6]);
        client.w = std::max(client.w, static_cast<int>(words[5]));
        client.h = std::max(client.h, static_cast<int>(words[6]));
        if (grown) {
          const uint32_t size[] = {static_cast<uint32_t>(client.w), static_cast<uint32_t>(client.h)};
          xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        }
      }
    }
    std::free(hints);
  }
  client.left = decorations_[0], client.right = decorations_[1], client.top = decorations_[2],
  client.bottom = decorations_[3];
  client.frame = xcb_generate_id(c_);
  // The redirect brings the client's own configure requests here once it sits in the frame; the
  // notify mask brings its unmapping and destruction.
  const uint32_t frameEvents = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // A 300x200 client with decorations 4, 4, 20 and 6 gets a frame of 308x226. The frame takes over
  // the client's old corner, so the client itself shifts by 4 and 20.
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, client.frame, root_, static_cast<int16_t>(client.x),
                    static_cast<int16_t>(client.y), static_cast<uint16_t>(client.w + client.left + client.right),
                    static_cast<uint16_t>(client.h + client.top + client.bottom), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &frameEvents);
  // For windows of other clients: should this connection end, the server puts them back on the
  // root instead of destroying them with their frames.
  xcb_change_save_set(c_, XCB_SET_MODE_INSERT, window);
  xcb_reparent_window(c_, window, client.frame, static_cast<int16_t>(client.left), static_cast<int16_t>(client.top));
  xcb_map_window(c_, window);
  xcb_map_window(c_, client.frame);
  const uint32_t state[] = {normalState, XCB_NONE};
  const xcb_atom_t wmState = atom("WM_STATE");
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, state);
  if (!decorated()) {
    const uint32_t extents[] = {0, 0, 0, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4,
                        extents);
  }
  clients_.push_back(client);
  if (publish) publishLists();
}

void StandInManager::forget(xcb_window_t window) {
  auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.window == window; });
  if (it == clients_.end()) return;
  // Destroys whatever is still inside, so a window that lives on must have been reparented out
  // before this call.
  xcb_destroy_window(c_, it->frame);
  clients_.erase(it);
  if (lingerOn_) lingering_.push_back(window);
  publishLists();
}

void StandInManager::place(Client& client, int x, int y, int w, int h) {
  if (client.kept) x = client.x, y = client.y, w = client.w, h = client.h;
  // X refuses a width or height of 0, hence at least 1.
  client.x = x, client.y = y, client.w = std::max(w, 1), client.h = std::max(h, 1);
  // x, y place the frame's corner, as north-west gravity has it; w, h are the client's size.
  const uint32_t frame[] = {static_cast<uint32_t>(client.x), static_cast<uint32_t>(client.y),
                            static_cast<uint32_t>(client.w + client.left + client.right),
                            static_cast<uint32_t>(client.h + client.top + client.bottom)};
  xcb_configure_window(c_, client.frame,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       frame);
  const uint32_t size[] = {static_cast<uint32_t>(client.w), static_cast<uint32_t>(client.h)};
  xcb_configure_window(c_, client.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  // Every request is answered with a synthetic notification in root coordinates, moved or not.
  xcb_configure_notify_event_t notify{};
  notify.response_type = XCB_CONFIGURE_NOTIFY;
  notify.event = client.window;
  notify.window = client.window;
  // Frame at 100,80 with left 4 and top 20 gives 104,100; a skew of 2 makes it 106,102 with a
  // border width of 2.
  notify.x = static_cast<int16_t>(client.x + client.left + skew_);
  notify.y = static_cast<int16_t>(client.y + client.top + skew_);
  notify.width = static_cast<uint16_t>(client.w);
  notify.height = static_cast<uint16_t>(client.h);
  notify.border_width = static_cast<uint16_t>(skew_);
  xcb_send_event(c_, 0, client.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notify));
  xcb_flush(c_);
}

void StandInManager::publishLists() {
  std::vector<xcb_window_t> windows = lingering_;
  for (const auto& client : clients_) windows.push_back(client.window);
  for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom(name), XCB_ATOM_WINDOW, 32,
                        static_cast<uint32_t>(windows.size()), windows.data());
  xcb_flush(c_);
}

void StandInManager::report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool StandInManager::handle(const xcb_generic_event_t& e) {
  if (!running_) return false;
  switch (e.response_type & 0x7f) {
    case XCB_MAP_REQUEST: {
      const auto& m = reinterpret_cast<const xcb_map_request_event_t&>(e);
      lost_.erase(std::remove(lost_.begin(), lost_.end(), m.window), lost_.end());
      if (!find(m.window)) {
        manage(m.window);
        // Moves nothing, as it passes the window's own geometry, but sends the synthetic
        // notification. find() is asked again because manage() may have given up.
        if (Client* client = find(m.window); client && dropLost_) place(*client, client->x, client->y, client->w, client->h);
      }
      return true;
    }
    case XCB_CONFIGURE_REQUEST: {
      const auto& r = reinterpret_cast<const xcb_configure_request_event_t&>(e);
      Client* client = find(r.window);
      if (!client && dropLost_ && std::find(lost_.begin(), lost_.end(), r.window) != lost_.end()) {
        report("dropped " + std::to_string(r.window));
        return true;
      }
      if (!client) {
        // Not ours yet: as asked.
        std::vector<uint32_t> values;
        // The values must follow the order of the mask's bits: X and height asked give {x,
        // height}.
        const uint16_t mask = r.value_mask;
        if (mask & XCB_CONFIG_WINDOW_X) values.push_back(static_cast<uint32_t>(r.x));
        if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(static_cast<uint32_t>(r.y));
        if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(r.width);
        if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(r.height);
        if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values.push_back(r.border_width);
        if (mask & XCB_CONFIG_WINDOW_SIBLING) values.push_back(r.sibling);
        if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values.push_back(r.stack_mode);
        xcb_configure_window(c_, r.window, mask, values.data());
        xcb_flush(c_);
        return true;
      }
      if (r.value_mask & XCB_CONFIG_WINDOW_STACK_MODE) report("stack " + std::to_string(r.window));
      // What the mask leaves out keeps its value: a request for width 500 alone on a client at
      // 10,20 300x200 places 10,20 500x200.
      const int x = r.value_mask & XCB_CONFIG_WINDOW_X ? r.x : client->x;
      const int y = r.value_mask & XCB_CONFIG_WINDOW_Y ? r.y : client->y;
      const int w = r.value_mask & XCB_CONFIG_WINDOW_WIDTH ? r.width : client->w;
      const int h = r.value_mask & XCB_CONFIG_WINDOW_HEIGHT ? r.height : client->h;
      place(*client, x, y, w, h);
      return true;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& m = reinterpret_cast<const xcb_client_message_event_t&>(e);
      if (holding_) {
        held_.push_back(m);
        return true;
      }
      const auto* d = m.data.data32;
      if (m.type == atom("_NET_MOVERESIZE_WINDOW") && !moveMessages_) {
        report("unsupported move " + std::to_string(m.window));
      } else if (m.type == atom("_NET_MOVERESIZE_WINDOW")) {
        if (Client* client = find(m.window); client && !client->muted) {
          // Bits 8 to 11 say which of x, y, width and height are given: 0x300 moves and keeps the
          // size. The casts bring back negative positions from the unsigned words.
          const uint32_t given = d[0];
          if (lag_ > 0) {
            place(*client, given & (1u << 8) ? static_cast<int32_t>(d[1]) : client->x,
                  given & (1u << 9) ? static_cast<int32_t>(d[2]) : client->y, client->w, client->h);
            // Blocks the caller's loop, so no other event is handled until the size follows.
            // place() has flushed the move already.
            std::this_thread::sleep_for(std::chrono::milliseconds(lag_));
          }
          place(*client, given & (1u << 8) ? static_cast<int32_t>(d[1]) : client->x,
                given & (1u << 9) ? static_cast<int32_t>(d[2]) : client->y,
                given & (1u << 10) ? static_cast<int32_t>(d[3]) : client->w,
                given & (1u << 11) ? static_cast<int32_t>(d[4]) : client->h);
        }
      } else if (m.type == atom("_NET_RESTACK_WINDOW")) {
        report("restack " + std::to_string(m.window));
      } else if (m.type == atom("_NET_WM_STATE")) {
        // With data 1, _NET_WM_STATE_FULLSCREEN, 0 for window 77 the line reads "state 77 1
        // _NET_WM_STATE_FULLSCREEN". The state itself is not changed.
        std::string line = "state ";
        line += std::to_string(m.window);
        line += ' ';
        line += std::to_string(d[0]);
        for (int i = 1; i <= 2; ++i)
          if (d[i] != XCB_NONE) {
            line += ' ';
            line += atomName(c_, d[i]);
          }
        report(line);
      } else if (m.type == atom("_NET_REQUEST_FRAME_EXTENTS")) {
        report("extents " + std::to_string(m.window));
        if (answerExtents_) {
          const uint32_t none[] = {0, 0, 0, 0};
          xcb_change_property(c_, XCB_PROP_MODE_REPLACE, m.window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                              4, none);
          xcb_flush(c_);
        }
      }
      // Reached for unknown types too, so the caller never sees a client message while the manager
      // runs.
      return true;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& u = reinterpret_cast<const xcb_unmap_notify_event_t&>(e);
      Client* client = find(u.window);
      // One unmap may be told through several windows; only the frame's copy counts. Reparenting a
      // shown window in manage() also unmaps it, but that is told through the root.
      if (!client || u.event != client->frame) return false;
      if (client->ownUnmaps > 0) {
        --client->ownUnmaps;
        return true;
      }
      // Has to come before forget(), which destroys the frame and erases the Client that x and y
      // are read from.
      xcb_reparent_window(c_, u.window, root_, static_cast<int16_t>(client->x), static_cast<int16_t>(client->y));
      forget(u.window);
      if (dropLost_) lost_.push_back(u.window);
      return true;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
      // A shown window is unmapped as it is destroyed, and the case above has let it go by then.
      // This one catches windows that were rolled up by shade().
      if (!find(d.window)) return false;
      forget(d.window);
      return true;
    }
    default: return false;
  }
}

}  // namespace mosaro::testclient
