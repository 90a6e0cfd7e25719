#include "platform/x11/X11Pictures.h"

#include <endian.h>
#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/x11/FrameGeometry.h"
#include "platform/x11/X11Desktop.h"

namespace mosaro::platform::x11 {
namespace {

// How long programs get to paint what a redirect exposed before the first picture is taken.
constexpr auto kRepaintSpan = std::chrono::milliseconds(40);

template <class Reply>
struct Freed {
  Reply* reply = nullptr;
  Freed() = default;
  explicit Freed(Reply* r) : reply(r) {}
  Freed(Freed&& o) noexcept : reply(std::exchange(o.reply, nullptr)) {}
  Freed& operator=(Freed&& o) noexcept {
    std::swap(reply, o.reply);
    return *this;
  }
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
  Reply* release() { return std::exchange(reply, nullptr); }
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  Freed<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
  return r ? r->atom : XCB_NONE;
}

// One colour channel of a TrueColor visual, read from its mask.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t top = 0;  // its largest value

  static Channel of(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    while (!((mask >> c.shift) & 1u)) ++c.shift;
    c.top = mask >> c.shift;
    return c;
  }
  // The channel of `pixel` as 0-255.
  std::uint32_t byte(std::uint32_t pixel) const {
    return top ? (((pixel & mask) >> shift) * 255 + top / 2) / top : 0;
  }
};

// A top-level window's outer box (its border included) in root pixels.
Box outerBox(const xcb_get_geometry_reply_t& g) {
  return {g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width};
}

}  // namespace

// The worker's side: its own connection, used only on the worker thread after open().
struct X11Pictures::Worker {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;
  std::uint8_t rootDepth = 24;
  xcb_atom_t pidAtom = XCB_NONE;
  xcb_atom_t rootPixmapAtom = XCB_NONE;
  bool swapBytes = false;
  std::set<std::uint8_t> depths32;  // depths whose pixels take 32 bits
  std::set<std::uint8_t> depths16;  // depths whose pixels take 16 bits, read through the root visual's masks
  Channel red, green, blue;         // of the root visual, when it is TrueColor
  bool redirected = false;
  std::chrono::steady_clock::time_point lastUse;

  ~Worker() {
    if (c) xcb_disconnect(c);
  }

  bool alive() const { return c && !xcb_connection_has_error(c); }

  // An image of 16-bit pixels (a server at 15 or 16-bit colour) as one of 32-bit opaque pixels in this
  // machine's order, in a reply of the same shape so that it is read like the others; null when the
  // pixels cannot be read.
  Freed<xcb_get_image_reply_t> widened(const xcb_get_image_reply_t& image, int width, int height) const {
    if (!depths16.count(image.depth) || !red.top || !green.top || !blue.top || width <= 0 || height <= 0) return {};
    const auto lineBytes = static_cast<std::size_t>(xcb_get_image_data_length(&image)) / static_cast<std::size_t>(height);
    if (lineBytes < static_cast<std::size_t>(width) * 2) return {};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Freed<xcb_get_image_reply_t> wide{static_cast<xcb_get_image_reply_t*>(std::malloc(sizeof image + count * 4))};
    if (!wide) return {};
    *wide.reply = image;
    wide->length = static_cast<std::uint32_t>(count);
    const std::uint8_t* from = xcb_get_image_data(&image);
    auto* to = reinterpret_cast<std::uint32_t*>(xcb_get_image_data(wide.reply));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* line = from + static_cast<std::size_t>(y) * lineBytes;
      for (int x = 0; x < width; ++x) {
        std::uint16_t p;
        std::memcpy(&p, line + 2 * x, 2);
        if (swapBytes) p = __builtin_bswap16(p);
        *to++ = 0xFF000000u | red.byte(p) << 16 | green.byte(p) << 8 | blue.byte(p);
      }
    }
    return wide;
  }
  // Errors of requests whose replies were not asked for come as events; nothing here reads them.
  void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
  }

  // Has the root's children keep their pixels in pixmaps of their own while pictures are taken; false when
  // the server refuses. Automatic: the server goes on showing the windows itself. Held all the time, it
  // would have the server allocate and copy a pixmap at every resize of every window.
  bool holdPixels() {
    lastUse = std::chrono::steady_clock::now();
    if (oversizeWindowShown()) {
      letGoIfUnused(std::chrono::steady_clock::duration::zero());
      return false;
    }
    if (redirected) return true;
    Freed<xcb_generic_error_t> refused{
        xcb_request_check(c, xcb_composite_redirect_subwindows_checked(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC))};
    if (refused) return false;
    redirected = true;
    // What others covered is exposed in the new pixmaps; give the windows' programs a moment to paint it.
    std::this_thread::sleep_for(kRepaintSpan);
    return true;
  }

  // Whether a mapped top-level window has more pixels than four times the root: a pixmap of its own
  // (3.6 GB for 30000 by 30000) would keep the server, and every program waiting on it, busy for minutes.
  bool oversizeWindowShown() {
    // Both asked before either answer is awaited: every picture asks this first.
    const auto wholeAsked = xcb_get_geometry(c, root);
    const auto treeAsked = xcb_query_tree(c, root);
    Freed<xcb_get_geometry_reply_t> whole{xcb_get_geometry_reply(c, wholeAsked, nullptr)};
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, treeAsked, nullptr)};
    if (!whole || !tree) return false;
    const std::int64_t limit = 4 * std::int64_t{whole->width} * whole->height;
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometry;
    for (int i = 0; i < count; ++i) {
      attributes.push_back(xcb_get_window_attributes(c, children[i]));
      geometry.push_back(xcb_get_geometry(c, children[i]));
    }
    bool oversize = false;
    for (int i = 0; i < count; ++i) {
      Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c, attributes[i], nullptr)};
      Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometry[i], nullptr)};
      if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      const Box box = outerBox(*g.reply);
      oversize = oversize || std::int64_t{box.w} * box.h > limit;
    }
    return oversize;
  }

  // Lets the windows go back to the screen once no picture was taken for a while.
  void letGoIfUnused(std::chrono::steady_clock::duration unused) {
    if (!redirected || std::chrono::steady_clock::now() - lastUse < unused) return;
    xcb_composite_unredirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    redirected = false;
  }

  // The children of the root that hold each of `windows`; none for one that is gone. Walked up a level
  // at a time for all of them together: a slow connection waits once per level, not once per window
  // and level.
  std::vector<xcb_window_t> topsOf(const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_window_t> at = windows, out(windows.size(), XCB_NONE);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < at.size(); ++i)
      if (at[i] != XCB_NONE) open.push_back(i);
    for (int depth = 0; depth < 8 && !open.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> asked;
      for (std::size_t i : open) asked.push_back(xcb_query_tree(c, at[i]));
      std::vector<std::size_t> higher;
      for (std::size_t k = 0; k < open.size(); ++k) {
        Freed<xcb_query_tree_reply_t> t{xcb_query_tree_reply(c, asked[k], nullptr)};
        if (!t) continue;
        const std::size_t i = open[k];
        if (t->parent == t->root) {
          out[i] = at[i];
        } else {
          at[i] = t->parent;
          higher.push_back(i);
        }
      }
      open = std::move(higher);
    }
    return out;
  }
  // The child of the root that holds `w`, with its outer box: each level's geometry is asked along with
  // its parent, so that the top's comes in the walk's last wait rather than one of its own.
  std::optional<std::pair<xcb_window_t, Box>> topAndBoxOf(xcb_window_t w) {
    for (int depth = 0; depth < 8 && w != XCB_NONE; ++depth) {
      const auto treeAsked = xcb_query_tree(c, w);
      const auto geometryAsked = xcb_get_geometry(c, w);
      Freed<xcb_query_tree_reply_t> t{xcb_query_tree_reply(c, treeAsked, nullptr)};
      Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometryAsked, nullptr)};
      if (!t || !g) return std::nullopt;  // gone
      if (t->parent == t->root) return std::pair{w, outerBox(*g.reply)};
      w = t->parent;
    }
    return std::nullopt;
  }

  // The pixels of `box` (root pixels) of a top-level window's own pixmap; the box is cut to the window.
  struct Pixels {
    Freed<xcb_get_image_reply_t> reply;
    Box box;  // what it holds, root pixels
    std::uint8_t depth = 0;
  };
  struct PixelsAsk {
    xcb_get_image_cookie_t cookie{};
    xcb_pixmap_t pixmap = XCB_NONE;
    Box box;
  };
  PixelsAsk askPixels(xcb_window_t top, const Box& outer, const Box& want) {
    PixelsAsk ask;
    ask.box = intersection(outer, want);
    if (ask.box.empty()) return ask;
    ask.pixmap = xcb_generate_id(c);
    xcb_composite_name_window_pixmap(c, top, ask.pixmap);
    ask.cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, ask.pixmap, static_cast<std::int16_t>(ask.box.x - outer.x),
                               static_cast<std::int16_t>(ask.box.y - outer.y), static_cast<std::uint16_t>(ask.box.w),
                               static_cast<std::uint16_t>(ask.box.h), ~0u);
    return ask;
  }
  std::optional<Pixels> takePixels(PixelsAsk& ask) {
    if (ask.pixmap == XCB_NONE) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    Freed<xcb_get_image_reply_t> reply{xcb_get_image_reply(c, ask.cookie, &error)};
    std::free(error);
    xcb_free_pixmap(c, ask.pixmap);
    ask.pixmap = XCB_NONE;
    if (!reply) return std::nullopt;
    const bool wide = depths32.count(reply->depth);
    if (!wide) reply = widened(*reply.reply, ask.box.w, ask.box.h);
    if (!reply) return std::nullopt;
    const int length = xcb_get_image_data_length(reply.reply);
    if (length < ask.box.w * ask.box.h * 4) return std::nullopt;
    auto* p = reinterpret_cast<std::uint32_t*>(xcb_get_image_data(reply.reply));
    if (wide && swapBytes)
      for (int i = 0; i < length / 4; ++i) p[i] = __builtin_bswap32(p[i]);
    // A window without alpha leaves the top byte undefined (mostly 0); the toolkit's RGB32 wants it full,
    // or blends such pixels as transparent.
    if (wide && reply->depth != 32)
      for (int i = 0; i < length / 4; ++i) p[i] |= 0xFF000000u;
    Pixels out;
    out.depth = reply->depth;
    out.box = ask.box;
    out.reply = std::move(reply);
    return out;
  }

  std::optional<Picture> windowPicture(PictureBytes& bytes, xcb_window_t window, const Box& frame) {
    if (!alive() || !holdPixels()) return std::nullopt;
    const auto top = topAndBoxOf(window);
    if (!top) return std::nullopt;
    PixelsAsk ask = askPixels(top->first, top->second, frame);
    auto pixels = takePixels(ask);
    drain();
    if (!pixels) return std::nullopt;
    xcb_get_image_reply_t* reply = pixels->reply.release();
    const auto* data = xcb_get_image_data(reply);
    const auto bpl = static_cast<std::size_t>(xcb_get_image_data_length(reply) / pixels->box.h);
    return bytes.adopt(pixels->box.w, pixels->box.h, bpl, pixels->depth != 32, data, [reply] { std::free(reply); });
  }

  std::optional<Picture> displayPicture(PictureBytes& bytes, const Box& area, const std::vector<xcb_window_t>& without) {
    if (!alive() || area.empty() || !holdPixels()) return std::nullopt;
    Picture picture = bytes.allocate(area.w, area.h, true);
    if (picture.isNull()) return std::nullopt;
    auto* out = const_cast<std::uint8_t*>(picture.bits.get());
    const auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * picture.bytesPerLine); };
    for (int y = 0; y < area.h; ++y) std::fill(row(y), row(y) + area.w, 0xFF000000u);

    std::set<xcb_window_t> left;
    for (xcb_window_t top : topsOf(without))
      if (top != XCB_NONE) left.insert(top);

    // The desktop's own picture, where one is set and covers the area.
    Freed<xcb_get_property_reply_t> background{xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1), nullptr)};
    if (background && background->format == 32 && xcb_get_property_value_length(background.reply) >= 4) {
      const auto pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(background.reply));
      Freed<xcb_get_image_reply_t> image{xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y),
                           static_cast<std::uint16_t>(area.w), static_cast<std::uint16_t>(area.h), ~0u),
          nullptr)};
      const bool wide = image && depths32.count(image->depth);
      if (image && !wide) image = widened(*image.reply, area.w, area.h);
      if (image && xcb_get_image_data_length(image.reply) >= area.w * area.h * 4) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.reply));
        for (int y = 0; y < area.h; ++y)
          for (int x = 0; x < area.w; ++x) {
            const std::uint32_t p = src[y * area.w + x];
            row(y)[x] = (wide && swapBytes ? __builtin_bswap32(p) : p) | 0xFF000000u;
          }
      }
    }

    // Every other mapped top-level window, bottom to top, from its own pixmap.
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
    if (!tree) return picture;
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    std::vector<xcb_window_t> tops;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometry;
    for (int i = 0; i < count; ++i) {
      if (left.count(children[i])) continue;
      tops.push_back(children[i]);
      attributes.push_back(xcb_get_window_attributes(c, children[i]));
      geometry.push_back(xcb_get_geometry(c, children[i]));
    }
    std::vector<PixelsAsk> asks;
    for (std::size_t i = 0; i < tops.size(); ++i) {
      Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c, attributes[i], nullptr)};
      Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometry[i], nullptr)};
      if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
      asks.push_back(askPixels(tops[i], outerBox(*g.reply), area));
    }
    for (PixelsAsk& ask : asks) {
      const auto pixels = takePixels(ask);
      if (!pixels) continue;
      const auto* src = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(pixels->reply.reply));
      const int stride = xcb_get_image_data_length(pixels->reply.reply) / pixels->box.h / 4;
      const bool blend = pixels->depth == 32;
      for (int y = 0; y < pixels->box.h; ++y) {
        std::uint32_t* dst = row(pixels->box.y - area.y + y) + (pixels->box.x - area.x);
        const std::uint32_t* s = src + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < pixels->box.w; ++x) {
          if (!blend) {
            dst[x] = s[x] | 0xFF000000u;
            continue;
          }
          // Premultiplied "over".
          const std::uint32_t sa = s[x] >> 24, keep = 255 - sa;
          std::uint32_t result = 0xFF000000u;
          for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t channel = ((s[x] >> shift) & 0xFF) + (((dst[x] >> shift) & 0xFF) * keep + 127) / 255;
            result |= std::min<std::uint32_t>(channel, 255) << shift;
          }
          dst[x] = result;
        }
      }
    }
    drain();
    return picture;
  }

  // Mapped override-redirect windows that name their process (other programs' menus and pop-ups, our own
  // overlays), top first, in root pixels.
  std::vector<std::pair<ShareableWindow, Box>> unmanaged() {
    std::vector<std::pair<ShareableWindow, Box>> out;
    if (!alive()) return out;
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (int i = 0; i < count; ++i) attributes.push_back(xcb_get_window_attributes(c, children[i]));
    std::vector<std::pair<xcb_window_t, std::pair<xcb_get_property_cookie_t, xcb_get_geometry_cookie_t>>> asks;
    for (int i = 0; i < count; ++i) {
      Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c, attributes[static_cast<std::size_t>(i)], nullptr)};
      if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      asks.push_back({children[i], {xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                    xcb_get_geometry(c, children[i])}});
    }
    for (auto it = asks.rbegin(); it != asks.rend(); ++it) {
      Freed<xcb_get_property_reply_t> pid{xcb_get_property_reply(c, it->second.first, nullptr)};
      Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, it->second.second, nullptr)};
      if (!pid || !g || pid->format != 32 || xcb_get_property_value_length(pid.reply) < 4) continue;
      ShareableWindow w;
      w.number = it->first;
      w.ownerPid = static_cast<std::int32_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid.reply)));
      out.emplace_back(w, outerBox(*g.reply));
    }
    drain();
    return out;
  }
};

std::unique_ptr<X11Pictures> X11Pictures::open(X11Desktop& desktop, MainLoop& loop, const std::string& display,
                                               std::string* error, Duration linger) {
  auto fail = [&](const char* why) -> std::unique_ptr<X11Pictures> {
    if (error) *error = why;
    return nullptr;
  };
  auto worker = std::make_shared<Worker>();
  int screenNumber = 0;
  worker->c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (!worker->c || xcb_connection_has_error(worker->c)) return fail("no second connection to the X server");
  const xcb_setup_t* setup = xcb_get_setup(worker->c);
  // The screen the display names (":0.1"), as the backend's own connection has it: the first one holds
  // another screen's windows.
  auto roots = xcb_setup_roots_iterator(setup);
  for (int i = 0; roots.rem && i < screenNumber; ++i) xcb_screen_next(&roots);
  if (!roots.rem) return fail("the X server has no such screen");
  const xcb_screen_t* screen = roots.data;
  worker->root = screen->root;
  worker->rootDepth = screen->root_depth;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->bits_per_pixel == 32) worker->depths32.insert(f.data->depth);
    if (f.data->bits_per_pixel == 16) worker->depths16.insert(f.data->depth);
  }
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        worker->red = Channel::of(v.data->red_mask);
        worker->green = Channel::of(v.data->green_mask);
        worker->blue = Channel::of(v.data->blue_mask);
      }
  const bool serverLittle = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  worker->swapBytes = serverLittle != (__BYTE_ORDER == __LITTLE_ENDIAN);

  const xcb_query_extension_reply_t* composite = xcb_get_extension_data(worker->c, &xcb_composite_id);
  if (!composite || !composite->present) return fail("the X server has no Composite extension");
  Freed<xcb_composite_query_version_reply_t> version{xcb_composite_query_version_reply(
      worker->c, xcb_composite_query_version(worker->c, 0, 4), nullptr)};
  if (!version || (version->major_version == 0 && version->minor_version < 2))
    return fail("the X server's Composite extension is older than 0.2");
  worker->pidAtom = intern(worker->c, "_NET_WM_PID");
  worker->rootPixmapAtom = intern(worker->c, "_XROOTPMAP_ID");
  return std::unique_ptr<X11Pictures>(new X11Pictures(desktop, loop, std::move(worker), linger));
}

X11Pictures::X11Pictures(X11Desktop& desktop, MainLoop& loop, std::shared_ptr<Worker> worker, Duration linger)
    : desktop_(desktop),
      loop_(loop),
      linger_(linger),
      worker_(std::move(worker)),
      queue_(std::make_unique<ThreadQueue>("mosaro-pictures")) {}

X11Pictures::~X11Pictures() {
  *alive_ = false;
  release_.cancel();
  queue_.reset();  // runs what is queued, then joins: the worker's connection is unused afterwards
}

template <class T>
void X11Pictures::answerOnMain(Answer<T> answer, std::optional<T> value) {
  loop_.post([alive = std::weak_ptr<bool>(alive_), answer = std::move(answer), value = std::move(value)]() mutable {
    const auto a = alive.lock();
    if (a && *a) answer(std::move(value));
  });
}

void X11Pictures::shareableContent(Answer<ShareableContent> answer) {
  ShareableContent content;
  const auto windows = desktop_.windowsFrontToBack();
  const auto geometry = desktop_.knownGeometry(windows);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (!geometry[i] || !geometry[i]->facts.exists || !geometry[i]->facts.mapped) continue;
    ShareableWindow w;
    w.number = windows[i];
    w.ownerPid = desktop_.ownerOf(windows[i]);
    w.frame = desktop_.rectTopLeft(geometry[i]->facts.frame());
    content.windows.push_back(w);
  }
  for (const Monitor& m : desktop_.monitors()) content.displays.push_back({m.id, desktop_.rectTopLeft(m.area)});
  const Box origin = desktop_.toRoot(Rect::make(0, 0, 0, 0));
  queue_->async([this, worker = worker_, content = std::move(content), origin, answer = std::move(answer)]() mutable {
    auto unmanaged = worker->unmanaged();
    if (!worker->alive()) return answerOnMain<ShareableContent>(std::move(answer), std::nullopt);
    std::vector<ShareableWindow> windows;
    for (auto& [w, box] : unmanaged) {
      w.frame = Rect::make(box.x - origin.x, box.y - origin.y, box.w, box.h);
      windows.push_back(w);
    }
    windows.insert(windows.end(), content.windows.begin(), content.windows.end());
    content.windows = std::move(windows);
    answerOnMain<ShareableContent>(std::move(answer), std::move(content));
  });
}

void X11Pictures::windowPicture(std::uint32_t window, Size, Answer<Picture> answer) {
  const auto geometry = desktop_.knownGeometry({window});
  if (geometry.empty() || !geometry[0] || !geometry[0]->facts.exists || !geometry[0]->facts.mapped)
    return answerOnMain<Picture>(std::move(answer), std::nullopt);
  const Box frame = geometry[0]->facts.frame();
  queue_->async([this, worker = worker_, window, frame, answer = std::move(answer)]() mutable {
    answerOnMain(std::move(answer), worker->windowPicture(bytes_, window, frame));
  });
  letGoLater();
}

void X11Pictures::letGoLater() {
  release_.cancel();
  release_ = loop_.after(linger_, [this, alive = std::weak_ptr<bool>(alive_)] {
    const auto a = alive.lock();
    if (!a || !*a) return;
    // Measured on the worker: a picture asked for just before this ran may be taken only now. Half the
    // span leaves room for the worker's queue.
    queue_->async([worker = worker_, unused = linger_ / 2] { worker->letGoIfUnused(unused); });
  });
}

void X11Pictures::displayPicture(std::uint32_t displayId, Rect region, Size, std::vector<std::uint32_t> without,
                                 Answer<Picture> answer) {
  const auto monitors = desktop_.monitors();
  const auto m = std::find_if(monitors.begin(), monitors.end(), [&](const Monitor& mon) { return mon.id == displayId; });
  const Rect r = region.standardized();
  if (m == monitors.end() || !r.isFinite()) return answerOnMain<Picture>(std::move(answer), std::nullopt);
  const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  const Box area = intersection(
      Box{m->area.x + whole(r.minX()), m->area.y + whole(r.minY()), whole(r.width()), whole(r.height())}, m->area);
  if (area.empty()) return answerOnMain<Picture>(std::move(answer), std::nullopt);
  std::vector<xcb_window_t> left(without.begin(), without.end());
  queue_->async([this, worker = worker_, area, left = std::move(left), answer = std::move(answer)]() mutable {
    answerOnMain(std::move(answer), worker->displayPicture(bytes_, area, left));
  });
  letGoLater();
}

}  // namespace mosaro::platform::x11
