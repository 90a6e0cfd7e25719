// The real program on Xvfb with openbox and trayer, used through its interface as a user does: a probe
// loaded into it lists the widgets it shows, and the test presses them through XTEST and reads back what
// the windows, the program's window and its files became. A run with MOSARO_TEST_COMPOSITOR=1 puts
// xcompmgr under the window's modes.
#include <X11/keysym.h>
#include <signal.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ProgramRoad.h"
#include "platform/x11/WindowMover.h"
#include "strings/CurrentTexts.h"
#include "strings/Texts.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const Texts& english() { return textsFor(Language::english); }

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A widget as the probe listed it, with its place on the root window when it was listed.
struct Seen {
  json facts;
  Box box;
  xcb_window_t window = XCB_NONE;  // the top-level window it is in

  explicit operator bool() const { return !facts.is_null(); }
  std::uint64_t id() const { return facts.value("id", std::uint64_t{0}); }
  std::string name() const { return facts.value("name", ""); }
  int midX() const { return box.x + box.w / 2; }
  int midY() const { return box.y + box.h / 2; }
};

class InterfaceRoad : public ProgramRoad {
 protected:
  using Match = std::function<bool(const json& widget)>;

  static bool composited() {
    const char* v = std::getenv("MOSARO_TEST_COMPOSITOR");
    return v && std::string(v) == "1";
  }

  void SetUp() override {
    ProgramRoad::SetUp();
    if (composited()) compositor = server().start({testing::findProgram("xcompmgr"), "-n"});
    trayer = server().start({testing::findProgram("trayer"), "--edge", "top", "--align", "right", "--widthtype", "pixel",
                             "--width", "120", "--height", "32", "--SetDockType", "true"});
  }

  void TearDown() override {
    if (program) stop(*program, home.path());
    program.reset();
    trayer.reset();
    compositor.reset();
    ProgramRoad::TearDown();
  }

  // The real program with the probe, in English and without animations, once its controller started.
  void launch() {
    std::vector<std::string> env = server().env();
    for (std::string entry : {"HOME=", "XDG_RUNTIME_DIR="}) env.push_back(entry + home.path());
    for (const char* entry : {"MOSARO_PLATFORM=", "QT_QPA_PLATFORM=xcb"}) env.emplace_back(entry);
    for (const char* entry : {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}) env.emplace_back(entry);
    env.emplace_back("MOSARO_REDUCED_MOTION=1");
    env.push_back(std::string("LD_PRELOAD=") + MOSARO_WIDGET_PROBE_LIBRARY);
    env.push_back("MOSARO_WIDGET_PROBE=" + probeFile);
    program = std::make_unique<mosaro::testing::ChildProcess>(std::vector<std::string>{MOSARO_BINARY}, env);
    ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  }

  // Writes config.json with `presets`, the first bound to the shown desktop unless `unbound`, and marks the
  // onboarding done. The monitor is known and decided for: no question about the built-in display comes
  // up (its toast would stand where the panel and the other toasts show).
  void writePresets(const json& presets, bool unbound = false) {
    if (unbound) {
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/config.json") << json{{"layouts", presets}}.dump(2);
      std::ofstream(folder + "/account.json") << R"({"onboarding":"done"})";
    } else {
      ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), presets));
    }
    json config = readJson(folder + "/config.json");
    config["knownDisplays"][shown().uuid] = {{"name", "screen"}, {"builtin", false}, {"w", 1920.0}, {"h", 1080.0},
                                             {"laptopOff", false}};
    std::ofstream(folder + "/config.json") << config.dump(2);
  }

  // What the program shows now: asked with SIGUSR1, answered in the probe's file.
  json widgets() {
    const std::uint64_t last = serial;
    program->signal(SIGUSR1);
    json got;
    const bool answered = untilWritten(home.path(), [&] {
      got = readJson(probeFile);
      return got.is_object() && got.value("serial", std::uint64_t{0}) > last;
    });
    if (!answered) {
      ADD_FAILURE() << "the probe did not answer";
      return json::object();
    }
    serial = got["serial"];
    return got;
  }

  // Where the pointer is on the root window.
  std::pair<int, int> pointer() {
    auto* r = xcb_query_pointer_reply(x->raw(), xcb_query_pointer(x->raw(), x->root()), nullptr);
    const std::pair<int, int> at = r ? std::pair<int, int>{r->root_x, r->root_y} : std::pair<int, int>{0, 0};
    std::free(r);
    return at;
  }

  // Where the top-left corner of `w` lies on the root window.
  std::pair<int, int> rootOrigin(xcb_window_t w) {
    auto* r = xcb_translate_coordinates_reply(x->raw(), xcb_translate_coordinates(x->raw(), w, x->root(), 0, 0), nullptr);
    const std::pair<int, int> at = r ? std::pair<int, int>{r->dst_x, r->dst_y} : std::pair<int, int>{0, 0};
    std::free(r);
    return at;
  }

  // Every shown widget `match` takes, in the probe's order.
  std::vector<Seen> all(const Match& match) {
    std::vector<Seen> out;
    const json now = widgets();
    for (const json& window : now.value("windows", json::array())) {
      const auto wid = window["wid"].get<xcb_window_t>();
      std::optional<std::pair<int, int>> origin;
      for (const json& widget : window["widgets"]) {
        if (!match(widget)) continue;
        if (!origin) origin = rootOrigin(wid);
        out.push_back(Seen{widget,
                            Box{origin->first + widget["x"].get<int>(), origin->second + widget["y"].get<int>(),
                                widget["w"], widget["h"]},
                            wid});
      }
    }
    return out;
  }

  // The first shown widget `match` takes, asked of the program again until one shows.
  Seen find(const Match& match, std::chrono::milliseconds timeout = bound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::vector<Seen> found = all(match);
      if (!found.empty()) return found.front();
      if (std::chrono::steady_clock::now() > deadline) return Seen{};
    }
  }

  // The first shown widget `match` takes once it stands still: panels that slide in are pressed where they
  // stop.
  Seen still(const Match& match, std::chrono::milliseconds timeout = bound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Seen last = find(match, timeout);
    while (last && std::chrono::steady_clock::now() < deadline) {
      const Seen now = find(match, timeout);
      if (now && now.box == last.box) return now;
      last = now;
    }
    return Seen{};
  }

  // Asks until no shown widget is one `match` takes.
  bool gone(const Match& match, std::chrono::milliseconds timeout = bound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!all(match).empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

  // What the program shows, one widget a line, for failure messages.
  std::string listing() {
    std::string out;
    for (const Seen& w : all([](const json&) { return true; })) {
      out += w.facts.value("class", "") + " \"" + w.name() + "\" " + describe(w.box) +
             (w.facts.value("selected", false) ? " selected" : "") + "\n";
    }
    return out;
  }

  static Match named(const std::string& name, const std::string& classTail = {}) {
    return [name, classTail](const json& w) {
      return w.value("name", "") == name && endsWith(w.value("class", ""), classTail) && w.value("enabled", true);
    };
  }
  static Match ofClass(const std::string& classTail) {
    return [classTail](const json& w) { return endsWith(w.value("class", ""), classTail); };
  }

  // Whether a compositor holds the screen.
  bool compositing() {
    auto* atom = xcb_intern_atom_reply(x->raw(), xcb_intern_atom(x->raw(), 0, 13, "_NET_WM_CM_S0"), nullptr);
    const xcb_atom_t selection = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    auto* r = xcb_get_selection_owner_reply(x->raw(), xcb_get_selection_owner(x->raw(), selection), nullptr);
    const bool owned = r && r->owner != XCB_NONE;
    std::free(r);
    return owned;
  }
  // Alpha and Beta in the two columns of preset P, with their handles.
  struct Columns {
    std::unique_ptr<testing::Process> alpha, beta;
    xcb_window_t a = XCB_NONE, b = XCB_NONE;
    Box visible, left, right;
    int seam = 0;
  };
  // The columns placed, then xcompmgr on the screen, then the program, once both stand in their columns
  // and the handles came.
  void columnsUnderCompositor(Columns& c) {
    const json root = splitRow(zone("left", "org.example.Alpha"), zone("right", "org.example.Beta"));
    ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("P", root)})));
    c.alpha = startClient();
    c.beta = startClient();
    c.b = watched(*c.beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+700+300");
    c.a = watched(*c.alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
    c.visible = shown().visible;
    c.left = column(c.visible, 2, 0);
    c.right = column(c.visible, 2, 1);
    c.seam = c.left.right() + kGap / 2;
    ASSERT_NO_FATAL_FAILURE(place(c.b, c.right));
    ASSERT_NO_FATAL_FAILURE(place(c.a, c.left));
    compositor = server().start({testing::findProgram("xcompmgr"), "-n"});
    ASSERT_TRUE(eventually([&] { return compositing(); })) << "xcompmgr took the screen";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(eventually([&] { return within1(frameOf(c.a), c.left) && within1(frameOf(c.b), c.right); }, 20s))
        << "alpha " << describe(frameOf(c.a)) << " beta " << describe(frameOf(c.b));
    ASSERT_TRUE(untilLogged(home.path(), "overlays P@"));
  }
  // The divider's handle over the seam at `seam`, its window `depth` deep.
  Seen dividerAt(const Columns& c, int seam, int depth) {
    return listedWithDepth(ofClass("OverlayPanel"), depth, [&](const Box& box) {
      return box.x <= seam && seam <= box.right() && box.h >= c.visible.h / 2;
    });
  }
  // The seam moved right and snapped where the hand let go, the windows beside it following.
  void expectSeamLetGoAt(const Columns& c, int letGo) {
    constexpr int kSnapDistance = 10;
    EXPECT_TRUE(eventually([&] {
      const Box nowA = frameOf(c.a), nowB = frameOf(c.b);
      return nowA.x == c.left.x && nowA.w > c.left.w + 60 && nowB.x == nowA.right() + kGap &&
             nowB.right() == c.right.right() && std::abs(nowA.right() + kGap / 2 - letGo) <= kSnapDistance + 1;
    }, 20s)) << "alpha " << describe(frameOf(c.a)) << " beta " << describe(frameOf(c.b)) << " let go at " << letGo
             << "\n" << fileText(folder + "/native.log");
  }
  // A top-level the program lists, taken by `match` and standing where `where` takes it, whose window has
  // `depth` on the server (32 with an alpha channel), asked again until one shows.
  Seen listedWithDepth(const Match& match, int depth, const std::function<bool(const Box&)>& where) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const Seen& panel : all(match)) {
        if (!where(panel.box)) continue;
        auto* g = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), panel.window), nullptr);
        const bool deep = g && g->depth == depth;
        std::free(g);
        if (deep) return panel;
      }
    }
    return Seen{};
  }
  // Asks the program what it shows until `condition` holds or `timeout` passes. Each answer comes after
  // the program ran its loop, where it paints: a new window's first paint sends this connection no event,
  // so eventually() might not look again before the window is gone.
  bool untilShown(const std::function<bool()>& condition, std::chrono::milliseconds timeout = bound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      widgets();
    }
  }
  // The pixel the screen shows at a root point, as the server holds it.
  std::uint32_t screenPixel(int px, int py) {
    auto* r = xcb_get_image_reply(x->raw(),
                                  xcb_get_image(x->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), static_cast<std::int16_t>(px),
                                                static_cast<std::int16_t>(py), 1, 1, ~0u),
                                  nullptr);
    std::uint32_t value = 0;
    if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&value, xcb_get_image_data(r), 4);
    std::free(r);
    return value & 0xffffff;
  }

  bool viewable(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), w), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
  }
  void placed(xcb_window_t w) {
    ASSERT_TRUE(eventually([&] { return viewable(w); })) << "the window is shown";
    x->syncWithWindowManager(bound);
  }
  // The window the pointer is in, the innermost.
  xcb_window_t underPointer() {
    xcb_window_t at = x->root();
    for (;;) {
      auto* q = xcb_query_pointer_reply(x->raw(), xcb_query_pointer(x->raw(), at), nullptr);
      const xcb_window_t child = q ? q->child : XCB_NONE;
      std::free(q);
      if (child == XCB_NONE) return at;
      at = child;
    }
  }
  // `widget` where it stands now, once two listings in a row agree on it: a view just shown may still be
  // laid out for the window's size before. A list that built its rows anew (a filter typed into) shows the
  // same row as a new widget: the one widget of its kind and name in its window stands in for it.
  Seen current(const Seen& widget) {
    const auto same = [id = widget.id()](const json& w) { return w.value("id", std::uint64_t{0}) == id; };
    const auto alike = [&widget](const json& w) {
      return w.value("class", "") == widget.facts.value("class", "") && w.value("name", "") == widget.name();
    };
    const auto deadline = std::chrono::steady_clock::now() + bound;
    Seen last;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<Seen> now = all(same);
      if (now.empty()) {
        std::erase_if(now = all(alike), [&](const Seen& w) { return w.window != widget.window; });
        if (now.size() != 1) return Seen{};
      }
      if (last && now.front().id() == last.id() && now.front().box == last.box) return last;
      last = now.front();
    }
    return Seen{};
  }
  // The pointer to the middle of `widget`, once its window is shown and placed, its place is steady, and its
  // window takes the pointer there. A window the program just showed is listed before the server maps it
  // and the window manager places it (it stands in the root's corner until then), a view just shown may be
  // laid out anew, and without a compositor a window is cut to what it draws: a handle that fades in lets
  // presses through until it shows. A press before any of these would land on what lies below.
  void pointAtMiddle(const Seen& listed) {
    ASSERT_TRUE(listed) << "nothing to point at";
    ASSERT_NO_FATAL_FAILURE(placed(listed.window));
    const Seen widget = current(listed);
    ASSERT_TRUE(widget) << listed.facts.value("class", "") << " \"" << listed.name() << "\" went away\n" << listing();
    x->selectEvents(widget.window, XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_shape_select_input(x->raw(), widget.window, 1);
    ASSERT_NO_FATAL_FAILURE(pointAt(widget.midX(), widget.midY()));
    ASSERT_TRUE(eventually([&] { return underPointer() == widget.window; }))
        << "the pointer is over the window of " << widget.facts.value("class", "") << ", not " << underPointer();
  }
  void click(const Seen& widget) {
    ASSERT_NO_FATAL_FAILURE(pointAtMiddle(widget));
    fakeButton(true);
    fakeButton(false);
  }
  void type(const std::string& letters) {
    for (const char c : letters) {
      fakeKey(static_cast<std::uint32_t>(c), true);
      fakeKey(static_cast<std::uint32_t>(c), false);
    }
  }
  // Presses on the middle of `handle` and moves the pointer by (dx, dy) in steps with the button held, then
  // lets go; the program has taken each step before the next, as it does under a hand.
  void drag(const Seen& handle, int dx, int dy, const std::function<void()>& halfway = {}) {
    ASSERT_NO_FATAL_FAILURE(pointAtMiddle(handle));
    const auto [px, py] = pointer();
    widgets();
    fakeButton(true);
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
      ASSERT_NO_FATAL_FAILURE(pointAt(px + dx * i / kSteps, py + dy * i / kSteps));
      widgets();
      if (i == kSteps / 2 && halfway) {
        ASSERT_NO_FATAL_FAILURE(halfway());
      }
    }
    fakeButton(false);
  }

  // Puts a window of `client` where the program will want it, before the program starts: its first
  // arrangement then finds nothing to move.
  void place(xcb_window_t w, const Box& box) {
    WindowMover mover(*x, std::chrono::seconds(5));
    const MoveOrder order{w, box};
    mover.move(std::span<const MoveOrder>(&order, 1));
    ASSERT_TRUE(eventually([&] { return within1(frameOf(w), box); })) << describe(frameOf(w));
  }

  // Takes the window `w` at (px, py) and carries it by (dx, dy) in steps, each time waiting until it has
  // followed the pointer (the window manager then moves it), then lets go.
  void carryWindow(xcb_window_t w, int px, int py, int dx, int dy) {
    const Box start = geometryOf(w);
    ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
    // The window manager begins its move by taking the pointer and the keyboard: the window loses the
    // focus to its grab.
    x->selectEvents(w, XCB_EVENT_MASK_FOCUS_CHANGE);
    auto grabbed = x->watch([w](const xcb_generic_event_t& e) {
      if (eventType(e) != XCB_FOCUS_OUT) return false;
      const auto& f = reinterpret_cast<const xcb_focus_out_event_t&>(e);
      return f.event == w && f.mode == XCB_NOTIFY_MODE_GRAB;
    });
    fakeButton(true);
    ASSERT_TRUE(grabbed->wait(bound)) << "the window manager began the move";
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
      const int byX = dx * i / kSteps, byY = dy * i / kSteps;
      ASSERT_NO_FATAL_FAILURE(pointAt(px + byX, py + byY));
      ASSERT_TRUE(eventually([&] { return geometryOf(w).x == start.x + byX && geometryOf(w).y == start.y + byY; }))
          << describe(geometryOf(w)) << " pointer moved by " << byX << "," << byY;
    }
    fakeButton(false);
  }

  // Where the program's own window (undecorated) stands and how large it is.
  Box geometryOf(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), w), nullptr);
    if (!g) return Box{};
    const auto [rx, ry] = rootOrigin(w);
    const Box out{rx, ry, g->width, g->height};
    std::free(g);
    return out;
  }

  // The program's own window, as the probe names it.
  Seen mainWindow() { return find(ofClass("MainWindow")); }
  // Opens the panel with a click on the tray icon, once trayer has docked it.
  Seen openPanel() {
    const Seen icon = find(ofClass("QSystemTrayIconSys"), 20s);
    EXPECT_TRUE(icon) << "the tray icon";
    if (!icon) return icon;
    click(icon);
    return find(ofClass("PanelView"));
  }

  // The bounding shape's rectangles of `w`: one covering the window when it has no shape of its own.
  std::vector<xcb_rectangle_t> shape(xcb_window_t w) {
    auto* r = xcb_shape_get_rectangles_reply(
        x->raw(), xcb_shape_get_rectangles(x->raw(), w, XCB_SHAPE_SK_BOUNDING), nullptr);
    std::vector<xcb_rectangle_t> out;
    if (r) {
      const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
      out.assign(rects, rects + xcb_shape_get_rectangles_rectangles_length(r));
    }
    std::free(r);
    return out;
  }
  bool unshaped(xcb_window_t w) {
    const auto rects = shape(w);
    const Box f = geometryOf(w);
    return rects.size() == 1 && rects[0].x == 0 && rects[0].y == 0 && rects[0].width == f.w && rects[0].height == f.h;
  }

  static bool inside(const Box& inner, const Box& outer, int slack = 1) {
    return !inner.empty() && inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
  }

  static json splitRow(const json& left, const json& right) {
    json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
    root["children"] = json::array({left, right});
    return root;
  }
  static double leftShare(const json& split) {
    const double a = split["children"][0]["weight"];
    const double b = split["children"][1]["weight"];
    return a / (a + b);
  }

  mosaro::testing::TempDir home;
  const std::string folder = dataFolder(home.path());
  const std::string probeFile = home.path() + "/widgets.json";
  std::uint64_t serial = 0;
  std::unique_ptr<testing::Process> compositor, trayer;
  std::unique_ptr<mosaro::testing::ChildProcess> program;
};

// Two windows tiled side by side; the divider between them dragged 100 px to the right: the windows follow
// and drafts.json holds the new weights. Revert in the panel puts the windows back; after a second drag,
// Keep moves the new weights into config.json.
TEST_F(InterfaceRoad, ADividerDraggedOverTwoTiledWindowsIsRevertedAndKeptFromThePanel) {
  const json root = splitRow(zone("left", "org.example.Alpha"), zone("right", "org.example.Beta"));
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+700+300");
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const Box visible = shown().visible;
  const Box left = column(visible, 2, 0), right = column(visible, 2, 1);
  ASSERT_NO_FATAL_FAILURE(place(b, right));
  ASSERT_NO_FATAL_FAILURE(place(a, left));
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(eventually([&] { return within1(frameOf(a), left) && within1(frameOf(b), right); }, 20s))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b)) << "\n" << fileText(folder + "/config.json");
  ASSERT_TRUE(untilLogged(home.path(), "overlays P@"));

  const int seam = left.right() + kGap / 2;
  // Drags the divider 100 px to the right: the windows follow and drafts.json holds the weights they show,
  // while config.json keeps the preset from before. Snapping may land the seam a little off the pointer.
  Box draggedA, draggedB;
  const auto dragDivider = [&] {
    Seen divider;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!divider && std::chrono::steady_clock::now() < deadline) {
      for (const Seen& panel : all(ofClass("OverlayPanel"))) {
        if (panel.box.x <= seam && seam <= panel.box.right() && (!divider || panel.box.h > divider.box.h)) divider = panel;
      }
    }
    ASSERT_TRUE(divider) << "the divider's handle over the seam at " << seam << "; alpha " << describe(frameOf(a))
                         << " beta " << describe(frameOf(b)) << "\n" << listing() << fileText(folder + "/native.log");
    ASSERT_NO_FATAL_FAILURE(drag(divider, 100, 0));
    // The seam ends where the pointer let go, or on a snap target near it; each step of the drag
    // showed on the way there.
    const int letGo = pointer().first;
    constexpr int kSnapDistance = 10;
    const auto followed = [&] {
      draggedA = frameOf(a);
      draggedB = frameOf(b);
      return draggedA.x == left.x && draggedA.w > left.w + 60 && draggedB.x == draggedA.right() + kGap &&
             draggedB.right() == right.right() && std::abs(draggedA.right() + kGap / 2 - letGo) <= kSnapDistance + 1;
    };
    ASSERT_TRUE(eventually(followed, 20s)) << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b))
        << " divider " << describe(divider.box) << " let go at " << letGo << "\n" << fileText(folder + "/native.log")
        << listing();
    // drafts.json may still hold a step of the drag for a moment.
    const double shown = double(draggedA.w) / (draggedA.w + draggedB.w);
    double drafted = 0;
    EXPECT_TRUE(untilWritten(folder, [&] {
      const json drafts = readJson(folder + "/drafts.json");
      drafted = drafts.contains("P") ? leftShare(drafts["P"]["root"]) : 0;
      return std::abs(drafted - shown) <= 0.005;
    })) << "drafts.json holds " << drafted << ", the windows show " << shown;
    EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root) << "the kept version stays";
  };

  ASSERT_NO_FATAL_FAILURE(dragDivider());
  ASSERT_TRUE(openPanel());
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().revert(), "PushButton"))));
  EXPECT_TRUE(eventually([&] { return within1(frameOf(a), left) && within1(frameOf(b), right); }, 20s))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b));
  EXPECT_TRUE(untilWritten(folder, [&] { return !readJson(folder + "/drafts.json").contains("P"); }));
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root);
  EXPECT_TRUE(gone(named(english().keep(), "PushButton"))) << "no draft left to keep";

  ASSERT_NO_FATAL_FAILURE(dragDivider());
  ASSERT_TRUE(openPanel());
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().keep(), "PushButton"))));
  ASSERT_TRUE(untilWritten(folder, [&] {
    const json stored = readJson(folder + "/config.json")["layouts"][0]["root"];
    return stored.is_object() && stored != root;
  }));
  EXPECT_NEAR(leftShare(readJson(folder + "/config.json")["layouts"][0]["root"]),
              double(draggedA.w) / (draggedA.w + draggedB.w), 0.005);
  EXPECT_FALSE(readJson(folder + "/drafts.json").contains("P"));
  EXPECT_EQ(frameOf(a), draggedA) << "the windows stay";
}

// A desktop bound to no preset is asked about; the preset chosen on the question's toast binds it, and the
// window moves into its zone.
// The pointer driven as xdotool drives it: warped onto a divider of three tiled windows (a warp makes no
// raw motion), pressed and released through XTEST, warped on in steps of 10 px with the button down. The
// handle takes the warped pointer, and the windows beside it follow.
TEST_F(InterfaceRoad, ADividerTakesAPointerWarpedOntoItAndDragsTheWindowsBesideIt) {
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array(
      {zone("left", "org.example.Alpha"), zone("mid", "org.example.Beta"), zone("right", "org.example.Gamma")});
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  auto gamma = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=300x200+400+60");
  const xcb_window_t g = watched(*gamma, "gtk=org.example.Gamma\ttitle=gamma\tgeometry=300x200+800+60");
  const Box visible = shown().visible;
  const Box left = column(visible, 3, 0), mid = column(visible, 3, 1), right = column(visible, 3, 2);
  ASSERT_NO_FATAL_FAILURE(place(a, left));
  ASSERT_NO_FATAL_FAILURE(place(b, mid));
  ASSERT_NO_FATAL_FAILURE(place(g, right));
  ASSERT_NO_FATAL_FAILURE(launch());
  const auto tiled = [&] { return within1(frameOf(a), left) && within1(frameOf(b), mid) && within1(frameOf(g), right); };
  ASSERT_TRUE(eventually(tiled, 20s))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b)) << " gamma " << describe(frameOf(g));
  ASSERT_TRUE(untilLogged(home.path(), "overlays P@"));

  const int seam = mid.right() + kGap / 2;
  Seen divider;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!divider && std::chrono::steady_clock::now() < deadline) {
    for (const Seen& panel : all(ofClass("OverlayPanel")))
      if (panel.box.x <= seam && seam <= panel.box.right() && (!divider || panel.box.h > divider.box.h)) divider = panel;
  }
  ASSERT_TRUE(divider) << "the divider's handle over the seam at " << seam << "\n" << listing();
  ASSERT_NO_FATAL_FAILURE(placed(divider.window));
  const auto warp = [&](int px, int py) {
    xcb_warp_pointer(x->raw(), XCB_NONE, x->root(), 0, 0, 0, 0, static_cast<std::int16_t>(px),
                     static_cast<std::int16_t>(py));
    x->roundTrip();
  };
  // From over a window onto the handle, as a script's mousemove goes.
  warp(mid.x + mid.w / 2, divider.midY());
  warp(divider.midX(), divider.midY());
  ASSERT_TRUE(eventually([&] { return underPointer() == divider.window; }))
      << "the handle took the warped pointer; under it: " << underPointer() << "\n" << fileText(folder + "/native.log");
  fakeButton(true);
  for (int i = 1; i <= 6; ++i) warp(divider.midX() + 10 * i, divider.midY());
  fakeButton(false);
  // Where the last warp left it: the server may put the pointer back where the XTEST device last stood.
  const int letGo = divider.midX() + 60;
  constexpr int kSnapDistance = 10;
  EXPECT_TRUE(eventually([&] {
    const Box nowA = frameOf(a), nowB = frameOf(b), nowG = frameOf(g);
    return within1(nowA, left) && nowB.x == mid.x && nowB.w > mid.w + 30 && nowG.x == nowB.right() + kGap &&
           std::abs(nowG.right() - right.right()) <= 1 &&
           std::abs(nowB.right() + kGap / 2 - letGo) <= kSnapDistance + 1;
  }, 20s)) << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b)) << " gamma " << describe(frameOf(g))
           << " let go at " << letGo << "\n" << fileText(folder + "/native.log");
}

// The handles came while a compositor ran, and the compositor quits: the handles go on without one,
// shaped to what they draw, and the divider still takes the pointer and drags the windows beside it.
TEST_F(InterfaceRoad, ADividerShownUnderACompositorStillDragsOnceTheCompositorQuits) {
  if (composited()) GTEST_SKIP() << "starts and stops a compositor of its own";
  Columns c;
  ASSERT_NO_FATAL_FAILURE(columnsUnderCompositor(c));
  ASSERT_TRUE(dividerAt(c, c.seam, 32)) << "the divider with an alpha channel\n" << listing();
  // The pointer away from the seam, where the user's hand was when the compositor went.
  ASSERT_NO_FATAL_FAILURE(pointAt(c.left.x + c.left.w / 2, c.left.y + c.left.h / 2));
  compositor.reset();
  ASSERT_TRUE(eventually([&] { return !compositing(); }));
  // The program made the handle again without an alpha channel once it heard the compositor go.
  const Seen opaque = dividerAt(c, c.seam, 24);
  ASSERT_TRUE(opaque) << "the divider without an alpha channel\n" << listing();
  ASSERT_NO_FATAL_FAILURE(drag(opaque, 100, 0));
  expectSeamLetGoAt(c, pointer().first);
}

// The compositor quits halfway through a divider's drag: the drag goes on, the seam ends where the hand
// let go, and the divider is made again without an alpha channel afterwards.
TEST_F(InterfaceRoad, ADividerDraggedAsTheCompositorQuitsEndsWhereTheHandLetsGo) {
  if (composited()) GTEST_SKIP() << "starts and stops a compositor of its own";
  Columns c;
  ASSERT_NO_FATAL_FAILURE(columnsUnderCompositor(c));
  const Seen blended = dividerAt(c, c.seam, 32);
  ASSERT_TRUE(blended) << "the divider with an alpha channel\n" << listing();
  ASSERT_NO_FATAL_FAILURE(drag(blended, 100, 0, [&] {
    compositor.reset();
    ASSERT_TRUE(eventually([&] { return !compositing(); }));
    // The program heard it go before the drag moves on.
    widgets();
  }));
  expectSeamLetGoAt(c, pointer().first);
  EXPECT_TRUE(dividerAt(c, frameOf(c.a).right() + kGap / 2, 24))
      << "the divider without an alpha channel on its new seam\n" << listing();
}

// The hint a divider shows came under a compositor, and the compositor quits while it shows: the hint is
// made again without an alpha channel and its card stays on screen as it was.
TEST_F(InterfaceRoad, AHintShownUnderACompositorStaysOnScreenOnceTheCompositorQuits) {
  if (composited()) GTEST_SKIP() << "starts and stops a compositor of its own";
  Columns c;
  ASSERT_NO_FATAL_FAILURE(columnsUnderCompositor(c));
  const Seen divider = dividerAt(c, c.seam, 32);
  ASSERT_TRUE(divider) << listing();
  // Over the divider the hint about dragging it comes up.
  ASSERT_NO_FATAL_FAILURE(pointAtMiddle(divider));
  const auto anywhere = [](const Box&) { return true; };
  const Seen made = listedWithDepth(ofClass("HintPanel"), 32, anywhere);
  ASSERT_TRUE(made) << "the hint under the compositor\n" << listing();
  // Listed as soon as the program made it, when the server may not have its window yet: looked at again
  // once it shows.
  ASSERT_TRUE(eventually([&] { return viewable(made.window); })) << "the hint shows";
  Seen blended, button;
  for (const Seen& part : all([](const json& w) { return endsWith(w.value("class", ""), "HintPanel") ||
                                                         endsWith(w.value("class", ""), "HintButton"); })) {
    if (part.window != made.window) continue;
    (endsWith(part.facts.value("class", ""), "HintButton") ? button : blended) = part;
  }
  ASSERT_TRUE(blended && button) << listing();
  // A spot of its button, near the button's left end: the window below is white, as the card may be, but
  // the button's fill is grey. The hint lasts 8 s: the compositor quits at once.
  const int px = button.box.x + 4, py = button.midY();
  compositor.reset();
  ASSERT_TRUE(eventually([&] { return !compositing(); }));
  const Seen opaque = listedWithDepth(ofClass("HintPanel"), 24, anywhere);
  ASSERT_TRUE(opaque) << "the hint without an alpha channel\n" << listing();
  // Listed before the window manager took the new window: it stands where the hint stood once placed,
  // and once painted its button shows there. Asked within the hint's life: a window gone stands nowhere.
  const std::pair<int, int> stood{blended.box.x, blended.box.y};
  std::string last = "never looked";
  EXPECT_TRUE(untilShown([&] {
    const bool mapped = viewable(opaque.window);
    const auto at = rootOrigin(opaque.window);
    const std::uint32_t pixel = screenPixel(px, py);
    std::ostringstream seen;
    seen << (mapped ? "shown" : "not shown") << " at " << at.first << "," << at.second << ", the button's spot "
         << std::hex << pixel;
    last = seen.str();
    return mapped && at == stood && ((pixel >> 8) & 0xff) < 0xf0;
  }, 5s)) << "the hint still shows where it stood, " << stood.first << "," << stood.second << ": last " << last;
}

// The desktop question's toast came under a compositor, which quits while it shows: the toast is made
// again without an alpha channel where it stood, and its option still answers there.
TEST_F(InterfaceRoad, AToastShownUnderACompositorStaysAndAnswersOnceTheCompositorQuits) {
  if (composited()) GTEST_SKIP() << "starts and stops a compositor of its own";
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("Alpha", zone("only", "org.example.Alpha"))}), true));
  auto client = startClient();
  watched(*client, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  compositor = server().start({testing::findProgram("xcompmgr"), "-n"});
  ASSERT_TRUE(eventually([&] { return compositing(); })) << "xcompmgr took the screen";
  ASSERT_NO_FATAL_FAILURE(launch());
  const Seen option = still(ofClass("OptionRow"), 20s);
  ASSERT_TRUE(option) << "the question with the preset as an option\n" << listing();
  const auto anywhere = [](const Box&) { return true; };
  const Seen blended = listedWithDepth(ofClass("ToastPanel"), 32, anywhere);
  ASSERT_TRUE(blended) << "the toast under the compositor\n" << listing();

  compositor.reset();
  ASSERT_TRUE(eventually([&] { return !compositing(); }));
  const Seen opaque = listedWithDepth(ofClass("ToastPanel"), 24, anywhere);
  ASSERT_TRUE(opaque) << "the toast without an alpha channel\n" << listing();
  const std::pair<int, int> stood{blended.box.x, blended.box.y};
  EXPECT_TRUE(untilShown([&] { return viewable(opaque.window) && rootOrigin(opaque.window) == stood; }))
      << "the toast stands at " << rootOrigin(opaque.window).first << "," << rootOrigin(opaque.window).second
      << " for " << stood.first << "," << stood.second;
  const Seen again = still(ofClass("OptionRow"));
  ASSERT_TRUE(again) << listing();
  EXPECT_EQ(again.box, option.box) << "the option where it was";
  EXPECT_EQ(again.window, opaque.window);
  ASSERT_NO_FATAL_FAILURE(click(again));
  const std::string key = shown().desktop + "@" + shown().uuid;
  EXPECT_TRUE(untilWritten(folder, [&] { return readJson(folder + "/config.json")["desktopSets"].contains(key); }))
      << "option at " << describe(again.box) << "\n" << listing() << fileText(folder + "/native.log");
}

TEST_F(InterfaceRoad, TheDesktopQuestionIsAnsweredOnItsToast) {
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("Alpha", zone("only", "org.example.Alpha"))}), true));
  auto client = startClient();
  const xcb_window_t w = watched(*client, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  ASSERT_NO_FATAL_FAILURE(launch());
  const Seen option = still(ofClass("OptionRow"), 20s);
  ASSERT_TRUE(option) << "the question with the preset as an option";
  ASSERT_NO_FATAL_FAILURE(click(option));

  const std::string key = shown().desktop + "@" + shown().uuid;
  ASSERT_TRUE(untilWritten(folder, [&] { return readJson(folder + "/config.json")["desktopSets"].contains(key); }))
      << "option at " << describe(option.box) << "\n" << listing() << fileText(folder + "/native.log");
  EXPECT_EQ(readJson(folder + "/config.json")["desktopSets"][key]["set"], "Alpha");
  const Box visible = shown().visible;
  const Box whole{visible.x + kGap, visible.y + kGap, visible.w - 2 * kGap, visible.h - 2 * kGap};
  EXPECT_TRUE(eventually([&] { return within1(frameOf(w), whole); }, 20s)) << describe(frameOf(w)) << "\n"
                                                                          << fileText(folder + "/native.log") << program->errorOutput();
  EXPECT_TRUE(gone(ofClass("OptionRow"))) << "the question went with its answer";
}

// The editor opened from the panel: a thumbnail of the strip chosen and applied, its one zone split on the
// canvas, an application added to the new zone with the app picker; each change reaches the windows. Its
// toolbar drags the window, and a quick click there does not.
TEST_F(InterfaceRoad, TheEditorsStripCanvasAndAppPickerReachTheWindowsAndItsToolbarMovesIt) {
  json wide = preset("B", zone("b-only", "org.example.Alpha"));
  wide["name"] = "Wide";
  wide["gap"] = 40.0;
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("A", zone("a-only", "org.example.Alpha")), wide})));
  auto alphaClient = startClient();
  auto betaClient = startClient();
  const xcb_window_t a = watched(*alphaClient, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*betaClient, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+900+500");
  const Box visible = shown().visible;
  const auto inset = [&](int gap) { return Box{visible.x + gap, visible.y + gap, visible.w - 2 * gap, visible.h - 2 * gap}; };
  ASSERT_NO_FATAL_FAILURE(place(a, inset(kGap)));
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(eventually([&] { return within1(frameOf(a), inset(kGap)); }, 20s)) << describe(frameOf(a)) << "\n" << fileText(folder + "/config.json");

  ASSERT_TRUE(openPanel());
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().editor(), "PushButton"))));
  ASSERT_TRUE(find(ofClass("EditorView")));

  // The strip's thumbnail of Wide, then Apply.
  ASSERT_NO_FATAL_FAILURE(click(find(named("Wide", "StripItem"))));
  ASSERT_TRUE(find([](const json& w) {
    return endsWith(w.value("class", ""), "StripItem") && w.value("name", "") == "Wide" && w.value("selected", false);
  })) << listing();
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().apply(), "PushButton"))));
  EXPECT_TRUE(eventually([&] { return within1(frameOf(a), inset(40)); }, 20s)) << describe(frameOf(a));

  // Its zone selected on the canvas and split into left and right: Alpha keeps the left half.
  ASSERT_NO_FATAL_FAILURE(click(find(ofClass("ZoneCard"))));
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().leftAndRight(), "PushButton"))));
  const Box area = inset(40);
  const int half = (area.w - 40) / 2;
  const Box leftHalf{area.x, area.y, half, area.h}, rightHalf{area.right() - half, area.y, half, area.h};
  EXPECT_TRUE(eventually([&] { return std::abs(frameOf(a).w - half) <= 2 && frameOf(a).x == area.x; }, 20s))
      << describe(frameOf(a));

  // The new zone, empty, chosen, and Add in its inspector: the picker, narrowed to Beta by typing, adds it
  // there.
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().addAppHint(), "ZoneCard"))));
  ASSERT_NO_FATAL_FAILURE(click(find(named(english().add(), "PushButton"))));
  const Seen picker = find(ofClass("AppPickerView"));
  ASSERT_TRUE(picker) << listing();
  const auto rows = [&] {
    std::vector<Seen> out;
    for (const Seen& row : all(ofClass("AppRow"))) {
      if (row.window == picker.window) out.push_back(row);
    }
    return out;
  };
  ASSERT_GE(rows().size(), 2u) << "the running applications\n" << listing();
  type("beta");
  std::vector<Seen> left;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while ((left = rows()).size() != 1 && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_EQ(left.size(), 1u) << "only Beta is left\n" << listing();
  ASSERT_NO_FATAL_FAILURE(click(left[0]));
  EXPECT_TRUE(eventually([&] { return within1(frameOf(b), rightHalf); }, 20s)) << describe(frameOf(b));
  EXPECT_TRUE(within1(frameOf(a), leftHalf)) << describe(frameOf(a));
  ASSERT_TRUE(untilWritten(folder, [&] {
    const json stored = readJson(folder + "/config.json")["layouts"][1]["root"];
    return stored.value("type", "") == "split" && stored["children"][1].value("apps", json::array()) == json::array({"org.example.Beta"});
  })) << fileText(folder + "/config.json");

  // The toolbar between the title and the Templates button carries the window.
  const Seen window = mainWindow();
  const Seen templates = find(named(english().templates(), "PushButton"));
  ASSERT_TRUE(window && templates);
  const Box before = geometryOf(window.window);
  const int gripX = templates.box.x - 40, gripY = before.y + 26;
  ASSERT_NO_FATAL_FAILURE(carryWindow(window.window, gripX, gripY, 120, 80));

  // A quick click there leaves the window where it is when the pointer then moves.
  const Box moved = geometryOf(window.window);
  ASSERT_NO_FATAL_FAILURE(pointAt(gripX + 120, gripY + 80));
  fakeButton(true);
  fakeButton(false);
  ASSERT_NO_FATAL_FAILURE(pointAt(gripX + 300, gripY + 200));
  ASSERT_TRUE(find(ofClass("EditorView")));  // a round trip through the program's loop
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  EXPECT_EQ(geometryOf(window.window), moved) << "no move follows the pointer";
}

// The window between its modes: the panel is 360 wide under the tray icon and cut to its rounded corners
// without a compositor (with one they are drawn see-through and smooth); the editor from it is whole,
// without that shape; the next panel is 360 wide again and inside the screen.
TEST_F(InterfaceRoad, TheWindowHasTheSizeAndShapeOfEachMode) {
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("A", zone("a-only", "org.example.Alpha"))})));
  ASSERT_NO_FATAL_FAILURE(launch());
  const Box screen{0, 0, 1920, 1080};
  const auto expectPanel = [&](const char* when) {
    SCOPED_TRACE(when);
    const Seen window = mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(eventually([&] { return geometryOf(window.window).w == 360; })) << describe(geometryOf(window.window));
    const Box f = geometryOf(window.window);
    EXPECT_TRUE(inside(f, screen, 0)) << describe(f);
    EXPECT_LE(f.right(), screen.right() - 8) << "hangs under the icon at the right, inside the screen";
    EXPECT_EQ(unshaped(window.window), composited()) << "cut to its corners only without a compositor";
  };

  ASSERT_TRUE(openPanel());
  ASSERT_NO_FATAL_FAILURE(expectPanel("the first panel"));

  ASSERT_NO_FATAL_FAILURE(click(find(named(english().editor(), "PushButton"))));
  ASSERT_TRUE(find(ofClass("EditorView")));
  const Seen editor = mainWindow();
  ASSERT_TRUE(eventually([&] { return geometryOf(editor.window).w == 1200 && geometryOf(editor.window).h == 780; }))
      << describe(geometryOf(editor.window));
  EXPECT_TRUE(unshaped(editor.window)) << shape(editor.window).size() << " rectangles";

  ASSERT_TRUE(openPanel());
  ASSERT_NO_FATAL_FAILURE(expectPanel("the panel after the editor"));
}

// Hide Mosaro (Ctrl+H) pressed while the panel shows and the pointer still stands on the tray icon, as right
// after the click that opened it: the panel used to be minimized, and the icon's clicks then toggled a panel
// that stayed minimized.
TEST_F(InterfaceRoad, HideMosaroClosesThePanelAndTheIconShowsItAgain) {
  ASSERT_NO_FATAL_FAILURE(writePresets(json::array({preset("A", zone("a-only", "org.example.Alpha"))})));
  ASSERT_NO_FATAL_FAILURE(launch());
  const auto viewable = [&](xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), w), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
  };
  ASSERT_TRUE(openPanel());
  const Seen window = mainWindow();
  ASSERT_TRUE(eventually([&] { return viewable(window.window); }));
  fakeKey(XK_Control_L, true);
  fakeKey(XK_h, true);
  fakeKey(XK_h, false);
  fakeKey(XK_Control_L, false);
  ASSERT_TRUE(gone(ofClass("PanelView"))) << listing();
  EXPECT_FALSE(viewable(window.window));
  // The icon shows it again once its click no longer counts as the one that closed the panel (300 ms).
  const Seen icon = find(ofClass("QSystemTrayIconSys"));
  ASSERT_TRUE(eventually([&] {
    click(icon);
    // Long enough for a panel the click asked for to show, so that the next click never hides it again.
    return static_cast<bool>(find(ofClass("PanelView"), 1s));
  }));
  EXPECT_TRUE(eventually([&] { return viewable(mainWindow().window); })) << "the panel shows, not minimized";
}

// The onboarding at a first start: its language chip in the top strip opens its menu, and a quick click on
// the strip beside it does not leave the dialog following the pointer.
TEST_F(InterfaceRoad, TheOnboardingsTopStripGivesItsChipThePressAndAQuickClickMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(launch());
  const Seen chip = find(ofClass("LanguagePill"), 20s);
  ASSERT_TRUE(chip) << "the welcome step's language chip";
  const Seen dialog = mainWindow();
  ASSERT_NO_FATAL_FAILURE(placed(dialog.window));
  const Box before = geometryOf(dialog.window);
  ASSERT_LT(current(chip).box.y - before.y, 40) << "the chip stands in the strip";

  ASSERT_NO_FATAL_FAILURE(click(chip));
  const Seen menu = find([](const json& w) { return endsWith(w.value("class", ""), "QMenu"); });
  EXPECT_TRUE(menu) << "the language menu opened";
  EXPECT_EQ(geometryOf(dialog.window), before);
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  EXPECT_TRUE(gone(ofClass("QMenu")));

  ASSERT_NO_FATAL_FAILURE(pointAt(before.x + before.w / 2, before.y + 20));
  fakeButton(true);
  fakeButton(false);
  ASSERT_NO_FATAL_FAILURE(pointAt(before.x + before.w / 2 + 200, before.y + 220));
  ASSERT_TRUE(mainWindow());  // a round trip through the program's loop
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  EXPECT_EQ(geometryOf(dialog.window), before) << "the dialog stays where it was";
}

}  // namespace
}  // namespace mosaro::platform::x11
