#include "platform/x11/WindowFacts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcbext.h>

#include "platform/x11/TextDecoding.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

// The requests of one window's read; a sequence of 0 was not sent.
struct FactRequests {
  xcb_get_property_cookie_t pid{}, wmClass{}, gtkId{}, kdeFile{}, machine{};
  xcb_get_property_cookie_t netName{}, wmName{}, visibleName{};
  xcb_get_property_cookie_t types{}, states{}, transient{}, desktop{};
  xcb_get_property_cookie_t frameExtents{}, gtkExtents{};
  xcb_get_geometry_cookie_t geometry{};
  xcb_translate_coordinates_cookie_t origin{};
  xcb_get_window_attributes_cookie_t attributes{};
  xcb_get_property_cookie_t hints{};
  xcb_get_property_cookie_t strutPartial{}, strut{};

  // Every sequence of the requests, sent or not.
  std::array<unsigned, 20> sequences() const {
    return {pid.sequence,       wmClass.sequence,    gtkId.sequence,       kdeFile.sequence,  machine.sequence,
            netName.sequence,   wmName.sequence,     visibleName.sequence, types.sequence,    states.sequence,
            transient.sequence, desktop.sequence,    frameExtents.sequence, gtkExtents.sequence,
            geometry.sequence,  origin.sequence,     attributes.sequence,  hints.sequence,    strutPartial.sequence,
            strut.sequence};
  }
};

namespace {

// One property value as read: its type, format and raw bytes.
struct Property {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  std::string data;

  std::vector<std::uint32_t> words() const {
    if (format != 32) return {};
    std::vector<std::uint32_t> out(data.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), data.data(), out.size() * 4);
    return out;
  }
  std::optional<std::uint32_t> word() const {
    auto w = words();
    if (w.empty()) return std::nullopt;
    return w[0];
  }
  std::string text() const {
    std::string t = data;
    while (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
  }
};

constexpr std::uint32_t maxWords = 1u << 16;

xcb_get_property_cookie_t ask(XConnection& x, xcb_window_t w, xcb_atom_t property) {
  return xcb_get_property(x.raw(), 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxWords);
}

// The property's value; nothing when the window has no such property or is gone (then `answered` stays).
std::optional<Property> take(XConnection& x, xcb_get_property_cookie_t cookie, bool& answered) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(x.raw(), cookie, nullptr);
  if (!reply) return std::nullopt;
  answered = true;
  std::optional<Property> out;
  if (reply->type != XCB_NONE) {
    // The value length xcb reports is in bytes, whatever the format.
    out = Property{reply->type, reply->format,
                   std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)))};
  }
  std::free(reply);
  return out;
}

Extents extentsOf(const std::optional<Property>& p) {
  if (!p) return {};
  const auto w = p->words();
  if (w.size() < 4) return {};
  auto clampSide = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 4096)); };
  return {clampSide(w[0]), clampSide(w[1]), clampSide(w[2]), clampSide(w[3])};
}

std::vector<Atom> knownAtoms(XConnection& x, const std::optional<Property>& p) {
  std::vector<Atom> out;
  if (!p) return out;
  for (std::uint32_t a : p->words())
    if (auto known = x.known(a)) out.push_back(*known);
  return out;
}

std::optional<Strut> strutOf(const std::optional<Property>& partial, const std::optional<Property>& plain) {
  auto toInt = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1u << 20)); };
  if (partial) {
    const auto w = partial->words();
    if (w.size() >= 12) {
      return Strut{toInt(w[0]), toInt(w[1]), toInt(w[2]),  toInt(w[3]),  toInt(w[4]),  toInt(w[5]),
                   toInt(w[6]), toInt(w[7]), toInt(w[8]), toInt(w[9]), toInt(w[10]), toInt(w[11])};
    }
  }
  if (plain) {
    const auto w = plain->words();
    if (w.size() >= 4) {
      // Without ranges a strut spans its whole edge.
      constexpr int all = 1 << 20;
      return Strut{toInt(w[0]), toInt(w[1]), toInt(w[2]), toInt(w[3]), 0, all, 0, all, 0, all, 0, all};
    }
  }
  return std::nullopt;
}

const std::string& localHostName() {
  static const std::string name = [] {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
    return std::string(buffer);
  }();
  return name;
}

// Whether a client's machine name is this machine; a short name and its full name are the same.
bool sameMachine(const std::string& client, const std::string& local) {
  if (client.empty() || local.empty() || client == local) return true;
  const std::string& shorter = client.size() < local.size() ? client : local;
  const std::string& longer = client.size() < local.size() ? local : client;
  return longer.compare(0, shorter.size(), shorter) == 0 && longer[shorter.size()] == '.';
}

// The X-Resource extension, asked by hand: its client library is not among ours for one request.
xcb_extension_t resourceExtension = {"X-Resource", 0};
constexpr std::uint8_t queryClientIds = 4;
constexpr std::uint32_t localClientPidMask = 2;

// The process of the client that made each window, as the server knows it from the client's local
// connection: 0 for a remote client, a window gone or a server without the extension.
std::vector<std::uint32_t> clientProcesses(XConnection& x, const std::vector<xcb_window_t>& windows) {
  std::vector<std::uint32_t> out(windows.size(), 0);
  xcb_connection_t* c = x.raw();
  const xcb_query_extension_reply_t* extension = windows.empty() ? nullptr : xcb_get_extension_data(c, &resourceExtension);
  if (!extension || !extension->present) return out;
  std::vector<unsigned> sequences;
  for (const xcb_window_t w : windows) {
    // Header (xcb writes the opcodes and the length), one client asked about: its window and the pid mask.
    std::uint32_t request[4] = {0, 1, w, localClientPidMask};
    iovec parts[3];  // xcb needs two free entries before the request's own
    parts[2] = {request, sizeof request};
    const xcb_protocol_request_t kind = {1, &resourceExtension, queryClientIds, 0};
    sequences.push_back(xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &kind));
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<std::uint8_t*>(xcb_wait_for_reply(c, sequences[i], &error));
    std::free(error);
    if (!reply) continue;
    // 32 bytes of reply header with the count of ids at 8, then per id: client, mask, length, value.
    const std::size_t size = 32 + 4 * std::size_t{reinterpret_cast<const xcb_generic_reply_t*>(reply)->length};
    std::uint32_t count = 0, id[4] = {};
    std::memcpy(&count, reply + 8, sizeof count);
    if (count >= 1 && size >= 32 + sizeof id) std::memcpy(id, reply + 32, sizeof id);
    // The value's length counts bytes with this server and whole words in the protocol's header.
    if (id[1] == localClientPidMask && (id[2] == 4 || id[2] == 1)) out[i] = id[3];
    std::free(reply);
  }
  return out;
}

// The decorations of windows whose window manager does not publish them: what the frame it put each
// window in (the child of the root that holds it) adds around the client area. A window not put in a
// frame has none, whatever a manager before left on it.
void measureFrames(XConnection& x, std::vector<WindowFacts>& facts) {
  std::vector<xcb_window_t> windows;
  for (const auto& f : facts)
    if (f.exists) windows.push_back(f.id);
  const auto tops = topLevels(x, windows);
  std::vector<xcb_get_geometry_cookie_t> asks(tops.size());
  for (std::size_t i = 0; i < tops.size(); ++i)
    if (tops[i] != XCB_NONE && tops[i] != windows[i]) asks[i] = xcb_get_geometry(x.raw(), tops[i]);
  std::size_t k = 0;
  for (auto& f : facts) {
    if (!f.exists) continue;
    const std::size_t i = k++;
    f.decorations = {};
    if (tops[i] == XCB_NONE || tops[i] == windows[i]) continue;
    auto* g = xcb_get_geometry_reply(x.raw(), asks[i], nullptr);
    if (!g) continue;
    const Box frame{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
    std::free(g);
    f.decorations = {std::max(0, f.client.x - frame.x), std::max(0, frame.right() - f.client.right()),
                     std::max(0, f.client.y - frame.y), std::max(0, frame.bottom() - f.client.bottom())};
  }
}

}  // namespace

bool WindowFacts::hasState(Atom state) const { return std::find(states.begin(), states.end(), state) != states.end(); }

WindowKind WindowFacts::kind() const {
  for (Atom type : types) {
    switch (type) {
      case Atom::_NET_WM_WINDOW_TYPE_NORMAL: return transientFor != XCB_NONE ? WindowKind::Transient : WindowKind::Normal;
      case Atom::_NET_WM_WINDOW_TYPE_DIALOG: return WindowKind::Dialog;
      case Atom::_NET_WM_WINDOW_TYPE_UTILITY: return WindowKind::Utility;
      case Atom::_NET_WM_WINDOW_TYPE_SPLASH: return WindowKind::Splash;
      case Atom::_NET_WM_WINDOW_TYPE_DOCK:
      case Atom::_NET_WM_WINDOW_TYPE_DESKTOP:
      case Atom::_NET_WM_WINDOW_TYPE_TOOLBAR:
      case Atom::_NET_WM_WINDOW_TYPE_MENU:
      case Atom::_NET_WM_WINDOW_TYPE_NOTIFICATION:
      case Atom::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU:
      case Atom::_NET_WM_WINDOW_TYPE_POPUP_MENU:
      case Atom::_NET_WM_WINDOW_TYPE_TOOLTIP:
      case Atom::_NET_WM_WINDOW_TYPE_COMBO:
      case Atom::_NET_WM_WINDOW_TYPE_DND: return WindowKind::Other;
      default: break;  // a type we do not know: the next one in the list is the fallback
    }
  }
  // No usable type: EWMH says transients are dialogs and everything else is normal. A window kept out of
  // both the taskbar and the pager is a panel all the same, though it names no type (fvwm's button bar).
  if (transientFor != XCB_NONE) return WindowKind::Transient;
  const bool listedNowhere = hasState(Atom::_NET_WM_STATE_SKIP_TASKBAR) && hasState(Atom::_NET_WM_STATE_SKIP_PAGER);
  return listedNowhere ? WindowKind::Other : WindowKind::Normal;
}

std::string titleFrom(const TitleSources& s, xcb_atom_t utf8Type, xcb_atom_t compoundType) {
  if (s.netWmName && !s.netWmName->empty()) return oneLine(textToUtf8(*s.netWmName, TextEncoding::Utf8));
  if (s.wmName && !s.wmName->empty()) {
    TextEncoding encoding = TextEncoding::Unknown;
    if (s.wmNameType == XCB_ATOM_STRING) encoding = TextEncoding::Latin1;
    else if (s.wmNameType == utf8Type) encoding = TextEncoding::Utf8;
    else if (s.wmNameType == compoundType) encoding = TextEncoding::CompoundText;
    return oneLine(textToUtf8(*s.wmName, encoding));
  }
  if (s.visibleName) return oneLine(textToUtf8(*s.visibleName, TextEncoding::Utf8));
  return {};
}

std::pair<std::string, std::string> parseWmClass(std::string_view bytes) {
  const std::size_t split = bytes.find('\0');
  std::string_view instance = bytes.substr(0, split);
  std::string_view cls;
  if (split != std::string_view::npos) {
    cls = bytes.substr(split + 1);
    cls = cls.substr(0, cls.find('\0'));
  }
  return {latin1ToUtf8(instance), latin1ToUtf8(cls)};
}

std::vector<WindowFacts> readWindowFacts(XConnection& x, std::span<const xcb_window_t> windows, unsigned parts) {
  return WindowFactsRead(x, windows, parts).take();
}

WindowFactsRead::WindowFactsRead(XConnection& x, std::span<const xcb_window_t> windows, unsigned parts)
    : x_(&x), windows_(windows.begin(), windows.end()), parts_(parts), pending_(windows.size()) {
  xcb_connection_t* c = x.raw();
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    const xcb_window_t w = windows_[i];
    FactRequests& p = pending_[i];
    if (parts & Geometry) p.geometry = xcb_get_geometry(c, w);
    if (parts & Identity) {
      p.pid = ask(x, w, x.atom(Atom::_NET_WM_PID));
      p.wmClass = ask(x, w, XCB_ATOM_WM_CLASS);
      p.gtkId = ask(x, w, x.atom(Atom::_GTK_APPLICATION_ID));
      p.kdeFile = ask(x, w, x.atom(Atom::_KDE_NET_WM_DESKTOP_FILE));
      p.machine = ask(x, w, XCB_ATOM_WM_CLIENT_MACHINE);
    }
    if (parts & NetName) p.netName = ask(x, w, x.atom(Atom::_NET_WM_NAME));
    if (parts & WmName) p.wmName = ask(x, w, XCB_ATOM_WM_NAME);
    if (parts & VisibleName) p.visibleName = ask(x, w, x.atom(Atom::_NET_WM_VISIBLE_NAME));
    if (parts & Types) p.types = ask(x, w, x.atom(Atom::_NET_WM_WINDOW_TYPE));
    if (parts & States) p.states = ask(x, w, x.atom(Atom::_NET_WM_STATE));
    if (parts & Transient) p.transient = ask(x, w, XCB_ATOM_WM_TRANSIENT_FOR);
    if (parts & Desktop) p.desktop = ask(x, w, x.atom(Atom::_NET_WM_DESKTOP));
    if (parts & Geometry) {
      p.origin = xcb_translate_coordinates(c, w, x.root(), 0, 0);
      p.attributes = xcb_get_window_attributes(c, w);
      p.frameExtents = ask(x, w, x.atom(Atom::_NET_FRAME_EXTENTS));
      p.gtkExtents = ask(x, w, x.atom(Atom::_GTK_FRAME_EXTENTS));
    }
    if (parts & Hints) p.hints = ask(x, w, XCB_ATOM_WM_NORMAL_HINTS);
    if (parts & Struts) {
      p.strutPartial = ask(x, w, x.atom(Atom::_NET_WM_STRUT_PARTIAL));
      p.strut = ask(x, w, x.atom(Atom::_NET_WM_STRUT));
    }
  }
}

WindowFactsRead::WindowFactsRead(WindowFactsRead&& other) noexcept
    : x_(other.x_),
      windows_(std::move(other.windows_)),
      parts_(other.parts_),
      pending_(std::exchange(other.pending_, {})) {}

WindowFactsRead::~WindowFactsRead() {
  for (const FactRequests& p : pending_)
    for (const unsigned sequence : p.sequences())
      if (sequence != 0) xcb_discard_reply(x_->raw(), sequence);
}

std::vector<WindowFacts> WindowFactsRead::take() {
  XConnection& x = *x_;
  xcb_connection_t* c = x.raw();
  const unsigned parts = parts_;
  const std::vector<xcb_window_t>& windows = windows_;
  const std::vector<FactRequests> pending = std::exchange(pending_, {});
  if (pending.size() != windows.size()) return {};
  std::vector<WindowFacts> out(windows.size());
  std::vector<std::size_t> unnamed;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const FactRequests& p = pending[i];
    WindowFacts& f = out[i];
    f.id = windows[i];
    // Without its geometry asked, a window exists when any of its properties could be read.
    bool answered = false;
    const auto value = [&](xcb_get_property_cookie_t cookie) {
      return mosaro::platform::x11::take(x, cookie, answered);
    };
    if (parts & Geometry) {
      if (auto* g = xcb_get_geometry_reply(c, p.geometry, nullptr)) {
        f.exists = true;
        f.client = {g->x, g->y, g->width, g->height};
        std::free(g);
      }
    }
    if (parts & Identity) {
      if (auto pid = value(p.pid); pid && pid->word()) f.pid = *pid->word();
      if (auto cls = value(p.wmClass)) std::tie(f.instance, f.className) = parseWmClass(cls->data);
      if (auto id = value(p.gtkId)) f.gtkApplicationId = textToUtf8(id->text(), TextEncoding::Utf8);
      if (auto file = value(p.kdeFile)) f.kdeDesktopFile = textToUtf8(file->text(), TextEncoding::Utf8);
      if (auto m = value(p.machine)) f.machine = latin1ToUtf8(m->text());
      // A process id means nothing on another machine. A local client that names none has one all the
      // same: the server knows it.
      if (!sameMachine(f.machine, localHostName())) f.pid = 0;
      else if (f.pid == 0) unnamed.push_back(i);
    }
    if (parts & Title) {
      TitleSources& sources = f.titleSources;
      if (parts & NetName)
        if (auto n = value(p.netName)) sources.netWmName = n->text();
      if (parts & WmName) {
        if (auto n = value(p.wmName)) {
          sources.wmName = n->text();
          sources.wmNameType = n->type;
        }
      }
      if (parts & VisibleName)
        if (auto n = value(p.visibleName)) sources.visibleName = n->text();
      f.title = titleFrom(sources, x.atom(Atom::UTF8_STRING), x.atom(Atom::COMPOUND_TEXT));
    }
    if (parts & Types) f.types = knownAtoms(x, value(p.types));
    if (parts & States) f.states = knownAtoms(x, value(p.states));
    if (parts & Transient)
      if (auto t = value(p.transient); t && t->word()) f.transientFor = *t->word();
    if (parts & Desktop)
      if (auto d = value(p.desktop); d && d->word()) f.desktop = *d->word();
    if (parts & Geometry) {
      if (auto* t = xcb_translate_coordinates_reply(c, p.origin, nullptr)) {
        f.client.x = t->dst_x;
        f.client.y = t->dst_y;
        std::free(t);
      }
      if (auto* a = xcb_get_window_attributes_reply(c, p.attributes, nullptr)) {
        f.mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
      }
      f.decorations = extentsOf(value(p.frameExtents));
      f.shadows = extentsOf(value(p.gtkExtents));
    }
    if (parts & Hints) {
      if (auto h = value(p.hints)) {
        const auto words = h->words();
        f.hints = parseSizeHints(words.data(), words.size());
      }
    }
    if (parts & Struts) {
      auto partial = value(p.strutPartial);
      auto plain = value(p.strut);
      f.strut = strutOf(partial, plain);
    }
    if (!(parts & Geometry)) f.exists = answered;
  }
  if ((parts & Geometry) && !x.managerPublishesFrameExtents()) measureFrames(x, out);
  if (!unnamed.empty()) {
    std::vector<xcb_window_t> asked;
    for (const std::size_t i : unnamed) asked.push_back(windows[i]);
    const auto pids = clientProcesses(x, asked);
    for (std::size_t k = 0; k < unnamed.size(); ++k) out[unnamed[k]].pid = pids[k];
  }
  return out;
}

void takeFacts(WindowFacts& into, const WindowFacts& read, unsigned parts, XConnection& x) {
  if (parts & Identity) {
    into.pid = read.pid;
    into.machine = read.machine;
    into.instance = read.instance;
    into.className = read.className;
    into.gtkApplicationId = read.gtkApplicationId;
    into.kdeDesktopFile = read.kdeDesktopFile;
  }
  if (parts & Title) {
    TitleSources& sources = into.titleSources;
    if (parts & NetName) sources.netWmName = read.titleSources.netWmName;
    if (parts & WmName) {
      sources.wmName = read.titleSources.wmName;
      sources.wmNameType = read.titleSources.wmNameType;
    }
    if (parts & VisibleName) sources.visibleName = read.titleSources.visibleName;
    into.title = titleFrom(sources, x.atom(Atom::UTF8_STRING), x.atom(Atom::COMPOUND_TEXT));
  }
  if (parts & Types) into.types = read.types;
  if (parts & States) into.states = read.states;
  if (parts & Transient) into.transientFor = read.transientFor;
  if (parts & Desktop) into.desktop = read.desktop;
  if (parts & Geometry) {
    into.exists = read.exists;
    into.client = read.client;
    into.mapped = read.mapped;
    into.decorations = read.decorations;
    into.shadows = read.shadows;
  }
  if (parts & Hints) into.hints = read.hints;
  if (parts & Struts) into.strut = read.strut;
}

std::vector<xcb_window_t> topLevels(XConnection& x, const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_window_t> current = windows, out(windows.size(), XCB_NONE);
  // Frames nest a few levels at most; the bound keeps a changing tree from looping.
  for (int depth = 0; depth < 8; ++depth) {
    std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asks;
    for (std::size_t i = 0; i < current.size(); ++i)
      if (current[i] != XCB_NONE) asks.emplace_back(i, xcb_query_tree(x.raw(), current[i]));
    if (asks.empty()) break;
    for (const auto& [i, cookie] : asks) {
      auto* reply = xcb_query_tree_reply(x.raw(), cookie, nullptr);
      if (reply && reply->parent == reply->root) out[i] = current[i];
      current[i] = reply && reply->parent != reply->root ? reply->parent : XCB_NONE;
      std::free(reply);
    }
  }
  return out;
}

std::vector<xcb_window_t> readWindowList(XConnection& x, Atom list) { return readWindowLists(x, {list})[0]; }

std::vector<std::vector<xcb_window_t>> readWindowLists(XConnection& x, std::initializer_list<Atom> lists) {
  // All asked before any answer is awaited: one round trip for the lot.
  std::vector<xcb_get_property_cookie_t> cookies;
  for (const Atom list : lists) cookies.push_back(ask(x, x.root(), x.atom(list)));
  std::vector<std::vector<xcb_window_t>> read;
  bool answered = false;
  for (const auto cookie : cookies) {
    auto& windows = read.emplace_back();
    if (auto p = take(x, cookie, answered)) {
      auto words = p->words();
      windows.assign(words.begin(), words.end());
    }
  }
  return read;
}

xcb_window_t readActiveWindow(XConnection& x) { return ActiveWindowRead(x).take(); }

ActiveWindowRead::ActiveWindowRead(XConnection& x) : x_(x), cookie_(ask(x, x.root(), x.atom(Atom::_NET_ACTIVE_WINDOW))) {}

ActiveWindowRead::~ActiveWindowRead() {
  if (cookie_) xcb_discard_reply(x_.raw(), cookie_->sequence);
}

xcb_window_t ActiveWindowRead::take() {
  if (!cookie_) return XCB_NONE;
  bool answered = false;
  auto p = mosaro::platform::x11::take(x_, *std::exchange(cookie_, std::nullopt), answered);
  return p && p->word() ? *p->word() : XCB_NONE;
}

DesktopState readDesktopState(XConnection& x) {
  auto count = ask(x, x.root(), x.atom(Atom::_NET_NUMBER_OF_DESKTOPS));
  auto current = ask(x, x.root(), x.atom(Atom::_NET_CURRENT_DESKTOP));
  auto names = ask(x, x.root(), x.atom(Atom::_NET_DESKTOP_NAMES));
  auto workarea = ask(x, x.root(), x.atom(Atom::_NET_WORKAREA));
  DesktopState s;
  bool answered = false;
  const auto value = [&](xcb_get_property_cookie_t cookie) { return take(x, cookie, answered); };
  if (auto p = value(count); p && p->word()) s.count = std::clamp<std::uint32_t>(*p->word(), 1, 1024);
  if (auto p = value(current); p && p->word()) s.current = *p->word();
  if (auto p = value(names)) {
    std::string_view all = p->data;
    while (!all.empty()) {
      const std::size_t end = all.find('\0');
      s.names.push_back(textToUtf8(all.substr(0, end), TextEncoding::Utf8));
      if (end == std::string_view::npos) break;
      all.remove_prefix(end + 1);
    }
  }
  if (auto p = value(workarea)) {
    const auto w = p->words();
    for (std::size_t i = 0; i + 3 < w.size(); i += 4) {
      s.workareas.push_back({static_cast<std::int32_t>(w[i]), static_cast<std::int32_t>(w[i + 1]),
                             static_cast<int>(std::min<std::uint32_t>(w[i + 2], 1u << 20)),
                             static_cast<int>(std::min<std::uint32_t>(w[i + 3], 1u << 20))});
    }
  }
  return s;
}

xcb_window_t windowManagerCheck(XConnection& x) {
  bool answered = false;
  const xcb_atom_t check = x.atom(Atom::_NET_SUPPORTING_WM_CHECK);
  auto named = take(x, ask(x, x.root(), check), answered);
  if (!named || !named->word() || *named->word() == XCB_NONE) return XCB_NONE;
  // A manager killed outright, or one that does not tidy up as it ends (fluxbox), leaves the root naming
  // a window that is gone: only a check window that names itself tells of a manager that runs.
  const xcb_window_t window = *named->word();
  auto own = take(x, ask(x, window, check), answered);
  return own && own->word() && *own->word() == window ? window : XCB_NONE;
}

bool windowManagerRuns(XConnection& x) { return windowManagerCheck(x) != XCB_NONE; }

bool managerSupports(XConnection& x, Atom request) {
  const auto supported = readWindowList(x, Atom::_NET_SUPPORTED);
  return std::find(supported.begin(), supported.end(), x.atom(request)) != supported.end();
}

bool managerTakesMoveMessages(XConnection& x) { return managerSupports(x, Atom::_NET_MOVERESIZE_WINDOW); }

bool rootListsClients(XConnection& x) {
  bool answered = false;
  return take(x, ask(x, x.root(), x.atom(Atom::_NET_CLIENT_LIST)), answered).has_value();
}

}  // namespace mosaro::platform::x11
