// A small X client for the tests: it makes windows with the classes, titles, types, process ids and
// size hints it is told on standard input, one command a line, fields separated by tabs, and answers
// on standard output.
//
//   window <key=value>...   makes and maps a window; answers "window <id>" once it is mapped
//     class=instance,Class  title=<UTF-8 _NET_WM_NAME>  wmname=<STRING|COMPOUND_TEXT|UTF8_STRING>:<hex>
//     type=normal|dialog|utility|splash|dock|none  pid=<n> (0: none; default: our own)
//     min=WxH max=WxH inc=WxH base=WxH  geometry=WxH+X+Y  transient=<id>  gtk=<id>  kde=<file>
//     strut=l,r,t,b (a panel's _NET_WM_STRUT; with the eight start and end numbers after them its
//     _NET_WM_STRUT_PARTIAL too)  state=maximized|fullscreen  iconic=1 (starts minimized)
//     machine=<name> (WM_CLIENT_MACHINE)  colour=RRGGBB (its background, on a true-colour screen)
//     keys=1 (answers "focus <id>" when it gets the keyboard focus and "key <keycode> <state>" for each
//     key press)  buttons=1 (answers "button <n> <x> <y>" for each pointer button pressed in it)
//   title <id> <text>       sets _NET_WM_NAME
//   wmname <id> <type>:<hex> sets WM_NAME and removes _NET_WM_NAME
//   class <id> instance,Class sets WM_CLASS
//   pid <id>                sets _NET_WM_PID to our own process id
//   type <id> <type>        sets _NET_WM_WINDOW_TYPE as `window` does (none removes it)
//   transient <id> <owner>  sets WM_TRANSIENT_FOR (0 removes it)
//   strut <id> <values>     sets the struts as `window` does ("none" removes them)
//   close <id>              destroys the window; answers "closed <id>"
//   sync                    answers "sync" after a round trip and the events it brought
//   manage                  becomes the stand-in window manager (StandInManager.h); answers "managing",
//                           or "busy" when another manager runs
//   support <name>...       the stand-in lists these requests in _NET_SUPPORTED; answers "supported"
//   keep <id> WxH+X+Y       the stand-in keeps that window at this frame; answers "kept <id>"
//   float <id> WxH+X+Y      the stand-in lets a window it kept go to this frame and takes its moves again, as a
//                           tiling manager floats a window; answers "floated <id>"
//   mute <id>               the stand-in takes no more moves of that window and says nothing; answers "muted <id>"
//   skew <pixels>           the stand-in's synthetic notifications are off by that much; answers "skewed"
//   extents on|off          the stand-in answers frame-extents requests or not; answers "extents on|off"
//   hold on|off             the stand-in leaves the messages to the root unhandled, or works through those
//                           it left in their order; answers "hold on|off"
//   linger on|off           the stand-in goes on listing the windows it lets go of, or lists only those it
//                           manages again; answers "linger on|off"
//   shade <id> on|off       the stand-in rolls that window up or down as IceWM does; answers "shaded <id>"
//   drop-lost on|off        the stand-in drops configure requests of windows it let go of, as IceWM does;
//                           answers "drop-lost on|off"
//   keep-minimum on|off     the stand-in holds each window it takes to its minimum size, as kwin does;
//                           answers "keep-minimum on|off"
//   decorate <l> <r> <t> <b> the stand-in frames the windows it takes from now on with decorations of these
//                           widths and tells nothing of them, as ctwm does; answers "decorated"
//   quit
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StandInManager.h"

namespace {

xcb_connection_t* c;
xcb_screen_t* screen;
std::map<xcb_window_t, bool> waitingForMap;
std::map<xcb_window_t, bool> waitingForState;
std::unique_ptr<mosaro::testclient::StandInManager> manager;

xcb_atom_t atom(const std::string& name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = s.find(sep, start);
    out.push_back(s.substr(start, at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

bool pair(const std::string& v, int& a, int& b) { return std::sscanf(v.c_str(), "%dx%d", &a, &b) == 2; }

std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

void setText(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<uint32_t>(bytes.size()), bytes.data());
}

// WM_CLASS from "instance,Class".
void setClass(xcb_window_t w, const std::string& cls) {
  const auto comma = cls.find(',');
  const std::string wmClass = cls.substr(0, comma) + '\0' + (comma == std::string::npos ? "" : cls.substr(comma + 1)) + '\0';
  setText(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
}

void setRawName(xcb_window_t w, const std::string& nameAndBytes) {
  const auto colon = nameAndBytes.find(':');
  const std::string type = nameAndBytes.substr(0, colon);
  const std::string bytes = unhex(nameAndBytes.substr(colon + 1));
  setText(w, XCB_ATOM_WM_NAME, type == "STRING" ? static_cast<xcb_atom_t>(XCB_ATOM_STRING) : atom(type), bytes);
}

// "none" removes the type.
void setType(xcb_window_t w, const std::string& type) {
  if (type == "none") {
    xcb_delete_property(c, w, atom("_NET_WM_WINDOW_TYPE"));
    return;
  }
  std::string name = "_NET_WM_WINDOW_TYPE_" + type;
  for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const xcb_atom_t t = atom(name);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &t);
}

// Owner 0 removes the hint.
void setTransient(xcb_window_t w, uint32_t owner) {
  if (owner == 0) {
    xcb_delete_property(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
    return;
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
}

// Four numbers set _NET_WM_STRUT; twelve set _NET_WM_STRUT_PARTIAL as well; "none" removes both.
void setStrut(xcb_window_t id, const std::string& values) {
  if (values == "none") {
    xcb_delete_property(c, id, atom("_NET_WM_STRUT_PARTIAL"));
    xcb_delete_property(c, id, atom("_NET_WM_STRUT"));
    return;
  }
  uint32_t s[12] = {};
  const auto parts = split(values, ',');
  for (std::size_t i = 0; i < parts.size() && i < 12; ++i) s[i] = static_cast<uint32_t>(std::stoul(parts[i]));
  if (parts.size() >= 12)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, s);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, s);
}

void makeWindow(const std::vector<std::string>& fields) {
  std::map<std::string, std::string> o;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const auto eq = fields[i].find('=');
    if (eq != std::string::npos) o[fields[i].substr(0, eq)] = fields[i].substr(eq + 1);
  }
  int w = 400, h = 300, x = 50, y = 50;
  if (o.count("geometry")) std::sscanf(o["geometry"].c_str(), "%dx%d+%d+%d", &w, &h, &x, &y);
  const xcb_window_t id = xcb_generate_id(c);
  const uint32_t background =
      o.count("colour") ? static_cast<uint32_t>(std::stoul(o["colour"], nullptr, 16)) : screen->white_pixel;
  const uint32_t values[] = {background,
                             static_cast<uint32_t>(XCB_EVENT_MASK_STRUCTURE_NOTIFY) | (o.count("keys") ? static_cast<uint32_t>(XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE) : 0u) |
                                 (o.count("buttons") ? static_cast<uint32_t>(XCB_EVENT_MASK_BUTTON_PRESS) : 0u)};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

  setClass(id, o.count("class") ? o["class"] : "mosaro-test,MosaroTest");
  if (o.count("title")) setText(id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), o["title"]);
  if (o.count("wmname")) setRawName(id, o["wmname"]);
  const uint32_t pid = o.count("pid") ? static_cast<uint32_t>(std::stoul(o["pid"])) : static_cast<uint32_t>(getpid());
  if (pid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  setType(id, o.count("type") ? o["type"] : "normal");
  uint32_t hints[18] = {};
  int a = 0, b = 0;
  if (o.count("min") && pair(o["min"], a, b)) hints[0] |= 16, hints[5] = a, hints[6] = b;
  if (o.count("max") && pair(o["max"], a, b)) hints[0] |= 32, hints[7] = a, hints[8] = b;
  if (o.count("inc") && pair(o["inc"], a, b)) hints[0] |= 64, hints[9] = a, hints[10] = b;
  if (o.count("base") && pair(o["base"], a, b)) hints[0] |= 256, hints[15] = a, hints[16] = b;
  hints[0] |= 1 | 2;  // USPosition, USSize: put the window where we say
  hints[1] = x, hints[2] = y, hints[3] = w, hints[4] = h;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  if (o.count("transient")) setTransient(id, static_cast<uint32_t>(std::stoul(o["transient"])));
  if (o.count("machine")) setText(id, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, o["machine"]);
  if (o.count("gtk")) setText(id, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), o["gtk"]);
  if (o.count("kde")) setText(id, atom("_KDE_NET_WM_DESKTOP_FILE"), atom("UTF8_STRING"), o["kde"]);
  if (o.count("strut")) setStrut(id, o["strut"]);
  if (o["state"] == "maximized") {
    const xcb_atom_t s[] = {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, s);
  }
  if (o["state"] == "fullscreen") {
    const xcb_atom_t s[] = {atom("_NET_WM_STATE_FULLSCREEN")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, s);
  }
  if (o.count("iconic")) {
    const uint32_t wmHints[9] = {2, 0, 3, 0, 0, 0, 0, 0, 0};  // StateHint, IconicState
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
  }
  const xcb_atom_t protocols[] = {atom("WM_DELETE_WINDOW")};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1, protocols);
  xcb_map_window(c, id);
  waitingForMap[id] = true;
  if (o.count("iconic")) {
    // An iconic window is never mapped: answer once the window manager has taken it (WM_STATE set).
    const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, mask);
    waitingForState[id] = true;
    waitingForMap.erase(id);
  }
  xcb_flush(c);
}

void closeWindow(xcb_window_t id) {
  xcb_destroy_window(c, id);
  xcb_flush(c);
  waitingForMap.erase(id);
  std::printf("closed %u\n", id);
  std::fflush(stdout);
}

void events();

bool command(const std::string& line) {
  const auto f = split(line, '\t');
  if (f[0] == "quit") return false;
  if (f[0] == "window") makeWindow(f);
  else if (f[0] == "title" && f.size() >= 3) {
    setText(static_cast<xcb_window_t>(std::stoul(f[1])), atom("_NET_WM_NAME"), atom("UTF8_STRING"), f[2]);
    xcb_flush(c);
  } else if (f[0] == "class" && f.size() >= 3) {
    setClass(static_cast<xcb_window_t>(std::stoul(f[1])), f[2]);
    xcb_flush(c);
  } else if (f[0] == "pid" && f.size() >= 2) {
    // Our own process id, as a program that sets it only after mapping.
    const auto pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(std::stoul(f[1])), atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_flush(c);
  } else if (f[0] == "type" && f.size() >= 3) {
    setType(static_cast<xcb_window_t>(std::stoul(f[1])), f[2]);
    xcb_flush(c);
  } else if (f[0] == "transient" && f.size() >= 3) {
    setTransient(static_cast<xcb_window_t>(std::stoul(f[1])), static_cast<uint32_t>(std::stoul(f[2])));
    xcb_flush(c);
  } else if (f[0] == "wmname" && f.size() >= 3) {
    const auto id = static_cast<xcb_window_t>(std::stoul(f[1]));
    xcb_delete_property(c, id, atom("_NET_WM_NAME"));
    setRawName(id, f[2]);
    xcb_flush(c);
  } else if (f[0] == "strut" && f.size() >= 3) {
    setStrut(static_cast<xcb_window_t>(std::stoul(f[1])), f[2]);
    xcb_flush(c);
  } else if (f[0] == "close" && f.size() >= 2) {
    closeWindow(static_cast<xcb_window_t>(std::stoul(f[1])));
  } else if (f[0] == "grab" && f.size() >= 3) {
    // A passive grab of a key on the root window, as another program's hot key.
    const auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, screen->root, static_cast<uint16_t>(std::stoul(f[2])),
                                static_cast<xcb_keycode_t>(std::stoul(f[1])), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::printf("grabbed %s\n", error ? "refused" : "ok");
    std::free(error);
    std::fflush(stdout);
  } else if (f[0] == "ungrab" && f.size() >= 3) {
    const auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_ungrab_key(c, static_cast<xcb_keycode_t>(std::stoul(f[1])), screen->root, static_cast<uint16_t>(std::stoul(f[2])));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ungrabbed\n");
    std::fflush(stdout);
  } else if (f[0] == "sync") {
    // Whatever reached the server before is handled (and reported) before the answer.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    events();
    std::printf("sync\n");
    std::fflush(stdout);
  } else if (f[0] == "manage") {
    manager = std::make_unique<mosaro::testclient::StandInManager>(c);
    std::printf(manager->start() ? "managing\n" : "busy\n");
    std::fflush(stdout);
  } else if (manager && f[0] == "support") {
    manager->support(std::vector<std::string>(f.begin() + 1, f.end()));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("supported\n");
    std::fflush(stdout);
  } else if (manager && f[0] == "keep" && f.size() >= 3) {
    int w = 0, h = 0, x = 0, y = 0;
    std::sscanf(f[2].c_str(), "%dx%d+%d+%d", &w, &h, &x, &y);
    manager->keep(static_cast<xcb_window_t>(std::stoul(f[1])), x, y, w, h);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("kept %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "float" && f.size() >= 3) {
    int w = 0, h = 0, x = 0, y = 0;
    std::sscanf(f[2].c_str(), "%dx%d+%d+%d", &w, &h, &x, &y);
    manager->release(static_cast<xcb_window_t>(std::stoul(f[1])), x, y, w, h);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("floated %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "mute" && f.size() >= 2) {
    manager->mute(static_cast<xcb_window_t>(std::stoul(f[1])));
    std::printf("muted %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "hold" && f.size() >= 2) {
    // Messages already on their way are held too: the server has passed them on before the answer.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    events();
    manager->hold(f[1] == "on");
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("hold %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "linger" && f.size() >= 2) {
    // The windows already gone are let go of first: the server has told of them before the answer.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    events();
    manager->linger(f[1] == "on");
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("linger %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "extents" && f.size() >= 2) {
    manager->answerExtents(f[1] == "on");
    std::printf("extents %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "shade" && f.size() >= 3) {
    manager->shade(static_cast<xcb_window_t>(std::stoul(f[1])), f[2] == "on");
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("shaded %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "drop-lost" && f.size() >= 2) {
    manager->dropLost(f[1] == "on");
    std::printf("drop-lost %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "lag" && f.size() >= 2) {
    manager->lag(std::stoi(f[1]));
    std::printf("lagging\n");
    std::fflush(stdout);
  } else if (manager && f[0] == "keep-minimum" && f.size() >= 2) {
    manager->keepMinimum(f[1] == "on");
    std::printf("keep-minimum %s\n", f[1].c_str());
    std::fflush(stdout);
  } else if (manager && f[0] == "decorate" && f.size() >= 5) {
    manager->decorate(std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("decorated\n");
    std::fflush(stdout);
  } else if (manager && f[0] == "skew" && f.size() >= 2) {
    manager->skew(std::stoi(f[1]));
    std::printf("skewed\n");
    std::fflush(stdout);
  }
  return true;
}

void events() {
  static const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
    if (manager && manager->handle(*e)) {
      std::free(e);
      continue;
    }
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
      const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
      if (waitingForMap.erase(m->window)) {
        std::printf("window %u\n", m->window);
        std::fflush(stdout);
      }
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
      static const xcb_atom_t wmState = atom("WM_STATE");
      if (p->atom == wmState && waitingForState.erase(p->window)) {
        std::printf("window %u\n", p->window);
        std::fflush(stdout);
      }
    } else if (type == XCB_FOCUS_IN) {
      std::printf("focus %u\n", reinterpret_cast<xcb_focus_in_event_t*>(e)->event);
      std::fflush(stdout);
    } else if (type == XCB_KEY_PRESS) {
      const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
      std::printf("key %u %u\n", k->detail, k->state);
      std::fflush(stdout);
    } else if (type == XCB_BUTTON_PRESS) {
      const auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
      std::printf("button %u %d %d\n", b->detail, b->event_x, b->event_y);
      std::fflush(stdout);
    } else if (type == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if (m->data.data32[0] == deleteWindow) closeWindow(m->window);
    }
    std::free(e);
  }
}

}  // namespace

int main() {
  c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "mosaro test client: no X server\n");
    return 1;
  }
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    events();
    if (poll(fds, 2, -1) < 0) continue;
    if (xcb_connection_has_error(c)) return 1;
    if (fds[0].revents) {
      char buffer[4096];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) return 0;
      pending.append(buffer, static_cast<std::size_t>(got));
      for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!command(line)) return 0;
      }
    }
  }
}
