// The host's panels on a real X server with openbox: they never take the focus, let clicks through where
// they should, float above the windows on every desktop, and show what lies below them. Run once as it
// is and once under xcompmgr (MOSARO_TEST_COMPOSITOR=1), which gives panels an alpha channel.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Engine/Desktops.h"
#include "Overlays/FloatingPanel.h"
#include "Overlays/Handles/DesktopOverlayPanels.h"
#include "Overlays/Handles/PreviewPanel.h"
#include "Overlays/Toasts/CardButtons.h"
#include "Overlays/Toasts/CardLayout.h"
#include "Overlays/Toasts/Hints.h"
#include "Overlays/Toasts/PanelToasts.h"
#include "Overlays/WindowHighlight.h"
#include "Process.h"
#include "WaitCounter.h"
#include "XServer.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11PanelWindows.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
constexpr auto bound = std::chrono::seconds(10);

testing::XServer* server = nullptr;

bool composited() {
  const char* v = std::getenv("MOSARO_TEST_COMPOSITOR");
  return v && std::string(v) == "1";
}

// Waits until a compositor owns the screen's selection, told by XFixes.
void waitForCompositor(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
  xcb_xfixes_select_selection_input(c, root, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
  auto owned = [&] {
    auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool yes = r && r->owner != XCB_NONE;
    std::free(r);
    return yes;
  };
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!owned() && std::chrono::steady_clock::now() < deadline) {
    // Any event (the owner's arrival among them) ends the wait.
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&p, 1, 200);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
  }
  xcb_disconnect(c);
}

// One X server, with a compositor when asked, and the widget toolkit on it, for the whole program.
class PanelsServer : public ::testing::Environment {
 public:
  void SetUp() override {
    server = new testing::XServer();
    if (composited()) {
      compositor_ = server->start({testing::findProgram("xcompmgr"), "-n"});
      waitForCompositor(server->display());
    }
    for (const std::string& entry : server->env()) {
      const auto eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "x11-panel-tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    compositor_.reset();
    delete server;
  }

 private:
  QApplication* app_ = nullptr;
  std::unique_ptr<testing::Process> compositor_;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new PanelsServer);

class PanelsOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    host::NativeLog::shared().useFolder(temp.path() + "/Library/Application Support/Mosaro");
    std::string error;
    x = XConnection::open(server->display(), &error);
    ASSERT_TRUE(x) << error;
    loop = std::make_shared<QtMainLoop>();
    platform = X11Platform::open(loop, server->display(), error);
    ASSERT_TRUE(platform) << error;
    host::MosaroEngine::install(platform);
  }

  void TearDown() override {
    mosaro_init(nullptr);
    host::Hints::shared().hide();
    host::WindowHighlight::shared().show({});
    eventually([] { return host::WindowHighlight::shared().rings().empty() && !host::Hints::shared().panel(); });
    host::MosaroEngine::uninstall();
    QCoreApplication::processEvents();
    platform.reset();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  // Handles the toolkit's events (the loop's tasks and timers among them) until `condition` holds.
  bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = bound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      QCoreApplication::processEvents();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Wakes for the next event, or soon to look at the other connections' answers again.
      QTimer::singleShot(20, [] {});
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  std::vector<std::uint32_t> cardinals(xcb_window_t w, Atom property, xcb_atom_t type) {
    auto* r = xcb_get_property_reply(x->raw(), xcb_get_property(x->raw(), 0, w, x->atom(property), type, 0, 32), nullptr);
    std::vector<std::uint32_t> out;
    if (r && r->format == 32) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
  }

  bool viewable(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), w), nullptr);
    const bool yes = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return yes;
  }

  // The colour the screen shows at a root point.
  QColor screenAt(int px, int py) {
    auto* r = xcb_get_image_reply(
        x->raw(), xcb_get_image(x->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), static_cast<std::int16_t>(px),
                                static_cast<std::int16_t>(py), 1, 1, ~0u),
        nullptr);
    QColor c;
    if (r && xcb_get_image_data_length(r) >= 4) {
      const std::uint8_t* d = xcb_get_image_data(r);
      c = QColor(d[2], d[1], d[0]);
    }
    std::free(r);
    return c;
  }

  // The top-level window under the pointer; none over the bare root.
  xcb_window_t underPointer() {
    auto* q = xcb_query_pointer_reply(x->raw(), xcb_query_pointer(x->raw(), x->root()), nullptr);
    const xcb_window_t child = q ? q->child : XCB_NONE;
    std::free(q);
    return child;
  }

  // The window manager's frame around a client window.
  xcb_window_t frameOf(xcb_window_t client) {
    auto* tree = xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), client), nullptr);
    const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
    std::free(tree);
    return parent == x->root() ? client : parent;
  }

  // Moves the pointer there and clicks once the frame of `target` is what lies under it: the window
  // manager shapes its frames after the shapes of their clients, a little later.
  void click(int px, int py, xcb_window_t target) {
    xcb_test_fake_input(x->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), static_cast<std::int16_t>(px),
                        static_cast<std::int16_t>(py), 0);
    const bool ok = eventually([&] { return underPointer() == frameOf(target); });
    EXPECT_TRUE(ok) << "under the pointer " << underPointer() << ", the frame of " << target << " is " << frameOf(target);
    xcb_test_fake_input(x->raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(x->raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->roundTrip();
  }

  // A window's input shape as the server holds it; nothing when it cannot be read.
  std::optional<std::vector<xcb_rectangle_t>> inputShape(xcb_window_t w) {
    auto* r = xcb_shape_get_rectangles_reply(x->raw(), xcb_shape_get_rectangles(x->raw(), w, XCB_SHAPE_SK_INPUT), nullptr);
    if (!r) return std::nullopt;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
    std::vector<xcb_rectangle_t> out(rects, rects + xcb_shape_get_rectangles_rectangles_length(r));
    std::free(r);
    return out;
  }

  // A process's state letter ('T' when stopped), or 0 when it cannot be read.
  static char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
  }

  // Where a window of ours lies on the root.
  Box placeOf(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), w), nullptr);
    auto* t = xcb_translate_coordinates_reply(x->raw(), xcb_translate_coordinates(x->raw(), w, x->root(), 0, 0), nullptr);
    Box b;
    if (g && t) b = {t->dst_x, t->dst_y, g->width, g->height};
    std::free(g);
    std::free(t);
    return b;
  }

  // A window of the test client that reports its focus and clicks.
  xcb_window_t focusedClientWindow(testing::Process& client) {
    client.send("window\tgeometry=500x400+200+200\tkeys=1\tbuttons=1");
    const auto id = client.expect("window ", bound);
    if (!id) return XCB_NONE;
    const auto window = static_cast<xcb_window_t>(std::stoul(*id));
    EXPECT_TRUE(eventually([&] { return readActiveWindow(*x) == window; }));
    return window;
  }

  // The requests sent on a connection so far, as the sequence number of one more (a round trip).
  static unsigned requestsSent(xcb_connection_t* c) {
    const xcb_get_input_focus_cookie_t probe = xcb_get_input_focus(c);
    std::free(xcb_get_input_focus_reply(c, probe, nullptr));
    return probe.sequence;
  }
  // Requests the program sent, on its own connection and the widget toolkit's, while `work` ran; what
  // the server had sent before is handled first (a round trip on each connection brings it in).
  unsigned requestsDuring(const std::function<void()>& work) {
    auto* qt = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_connection_t* own = platform->desktop().connection().raw();
    for (int round = 0; round < 2; ++round) {
      requestsSent(qt);
      requestsSent(own);
      QCoreApplication::processEvents();
    }
    const unsigned qtBefore = requestsSent(qt), ownBefore = requestsSent(own);
    work();
    // Less the probe itself.
    return (requestsSent(qt) - qtBefore - 1) + (requestsSent(own) - ownBefore - 1);
  }

  static void collect(char* text) {
    events.emplace_back(text);
    mosaro_free(text);
  }
  static inline std::vector<std::string> events;

  mosaro::testing::TempDir temp;
  std::unique_ptr<XConnection> x;
  std::shared_ptr<QtMainLoop> loop;
  std::shared_ptr<X11Platform> platform;
};

TEST_F(PanelsOnX11, ARingFloatsOverItsWindowWithoutTakingFocusOrClicks) {
  ASSERT_EQ(platform->panelWindows()->compositing(), composited());
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  client->send("window\tgeometry=400x300+300+200\tkeys=1\tbuttons=1\ttitle=ringed");
  const auto id = client->expect("window ", bound);
  ASSERT_TRUE(id);
  const auto window = static_cast<xcb_window_t>(std::stoul(*id));
  ASSERT_TRUE(eventually([&] { return readActiveWindow(*x) == window; })) << "openbox focuses the new window";
  const auto frame = platform->desktop().frame(window);
  ASSERT_TRUE(frame);
  const Rect topLeft = platform->desktop().rectTopLeft(*frame);

  nlohmann::json list = nlohmann::json::array();
  list.push_back({{"x", topLeft.origin.x}, {"y", topLeft.origin.y}, {"w", topLeft.size.width}, {"h", topLeft.size.height}});
  mosaro_highlight_windows(list.dump().c_str());
  ASSERT_EQ(host::WindowHighlight::shared().rings().size(), 1u);
  host::RingPanel& ring = *host::WindowHighlight::shared().rings()[0];
  const xcb_window_t panel = ring.windowNumber();
  ASSERT_TRUE(eventually([&] { return viewable(panel) && frameOf(panel) != panel; }));
  x->roundTrip();
  const Box framed = placeOf(frameOf(panel)), own = placeOf(panel);
  EXPECT_EQ(framed.w, own.w) << "the window manager gives the ring no decorations";
  EXPECT_EQ(framed.h, own.h);

  ASSERT_TRUE(eventually([&] {
    const auto states = cardinals(panel, Atom::_NET_WM_STATE, XCB_ATOM_ATOM);
    const auto desktop = cardinals(panel, Atom::_NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
    return viewable(panel) && ring.shownAlpha() == 1 &&
           std::count(states.begin(), states.end(), x->atom(Atom::_NET_WM_STATE_ABOVE)) == 1 &&
           desktop == std::vector<std::uint32_t>{0xFFFFFFFFu};
  })) << "the ring is shown, above the windows and on every desktop";
  x->roundTrip();
  EXPECT_EQ(readActiveWindow(*x), window) << "the ringed window keeps the focus";

  // The window list sees the ring floating above the ordinary windows.
  EXPECT_TRUE(eventually([&] {
    const auto entries = platform->windowServer().windowList(WindowListOption::onScreenOnly);
    return entries && std::any_of(entries->begin(), entries->end(), [&](const WindowListEntry& e) {
             return e.number == panel && e.layer == 3;
           });
  }));

  // What shows: the accent on the ring's band, the window itself inside it.
  const Box root = *frame;
  const int midY = root.y + root.h / 2;
  EXPECT_TRUE(eventually([&] {
    const QColor band = screenAt(root.x - 3, midY), inside = screenAt(root.x + root.w / 2, midY);
    return std::abs(band.red() - 0x0A) < 40 && std::abs(band.green() - 0x6C) < 40 && band.blue() > 200 &&
           inside.red() > 200 && inside.green() > 200 && inside.blue() > 200;
  })) << "band " << screenAt(root.x - 3, midY).name().toStdString() << ", inside "
      << screenAt(root.x + root.w / 2, midY).name().toStdString();

  // A click inside the ring reaches the window below.
  click(root.x + root.w / 2, midY, window);
  EXPECT_TRUE(client->expect("button 1", bound));

  // With a compositor the ring has an alpha channel; without one only its band is shown.
  auto* geometry = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), panel), nullptr);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->depth, composited() ? 32 : 24);
  std::free(geometry);
  EXPECT_EQ(ring.testAttribute(Qt::WA_TranslucentBackground), composited());
}

// The window manager held up (stopped) while a ring is shown, as a busy one is: it takes the ring only
// after the ring's input shape was set, and the ring's frame still lets the clicks through.
TEST_F(PanelsOnX11, ARingTakenLateByABusyWindowManagerStillLetsClicksThrough) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  const xcb_window_t window = focusedClientWindow(*client);  // 500 x 400 at 200, 200
  ASSERT_NE(window, XCB_NONE);
  const auto frame = platform->desktop().frame(window);
  ASSERT_TRUE(frame);
  const Rect topLeft = platform->desktop().rectTopLeft(*frame);
  nlohmann::json list = nlohmann::json::array();
  list.push_back({{"x", topLeft.origin.x}, {"y", topLeft.origin.y}, {"w", topLeft.size.width}, {"h", topLeft.size.height}});

  const pid_t manager = server->windowManagerPid();
  ASSERT_GT(manager, 0);
  ASSERT_EQ(::kill(manager, SIGSTOP), 0);
  // Continued whatever happens below: the other tests share the window manager.
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{manager};
  ASSERT_TRUE(eventually([&] { return processState(manager) == 'T'; }));
  mosaro_highlight_windows(list.dump().c_str());
  ASSERT_EQ(host::WindowHighlight::shared().rings().size(), 1u);
  const xcb_window_t panel = host::WindowHighlight::shared().rings()[0]->windowNumber();
  ASSERT_TRUE(eventually([&] { return inputShape(panel) && inputShape(panel)->empty(); }))
      << "the ring's input shape is set before the window manager takes the ring";
  EXPECT_FALSE(viewable(panel)) << "the stopped window manager has not taken the ring";

  ::kill(manager, SIGCONT);
  ASSERT_TRUE(eventually([&] { return viewable(panel) && frameOf(panel) != panel; }));
  // The frame takes no input, wherever the ring paints (without a compositor its painted band is also
  // the frame's bounding shape, which lets the clicks inside it through anyway).
  EXPECT_TRUE(eventually([&] {
    const auto shape = inputShape(frameOf(panel));
    return shape && shape->empty();
  })) << "the frame around the ring takes no input";
  const Box root = *frame;
  click(root.x + root.w / 2, root.y + root.h / 2, window);
  EXPECT_TRUE(client->expect("button 1", bound));
}

TEST_F(PanelsOnX11, AToastHangsAtTheTopRightAndItsButtonReportsOnceWithoutTakingFocus) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  const xcb_window_t window = focusedClientWindow(*client);
  ASSERT_NE(window, XCB_NONE);
  auto engine = host::MosaroEngine::shared();
  auto& toasts = dynamic_cast<host::PanelToasts&>(*engine->toasts);
  std::vector<std::pair<std::string, std::string>> pressed;
  toasts.onButton = [&](const std::string& id, const std::string& button) { pressed.emplace_back(id, button); };

  mosaro_show_toast(R"({"id": "t", "title": "Arranged", "text": "Keep it?", "buttons": [{"id": "keep", "title": "Keep"}], "timeout": 0})");
  host::ToastPanel* panel = toasts.panel("t");
  ASSERT_TRUE(panel);
  const xcb_window_t wid = panel->windowNumber();
  ASSERT_TRUE(eventually([&] { return viewable(wid) && panel->shownAlpha() == 1; }));
  x->roundTrip();
  EXPECT_EQ(readActiveWindow(*x), window) << "showing a toast leaves the focus where it was";
  const Box place = placeOf(wid);
  EXPECT_EQ(place.x + place.w, 1920 - 8) << "8 from the right edge";
  EXPECT_EQ(place.y, 6) << "6 below the top of the work area";

  // Qt scales a panel's content by its screen's ratio; the X server counts pixels.
  const double ratio = panel->devicePixelRatioF();
  EXPECT_EQ(place.w, std::lround(host::CardLayout::kWidth * ratio)) << "the card's whole width, in pixels";
  const QPointF button = QRectF(panel->buttons()[0]->geometry()).center() * ratio;
  click(place.x + static_cast<int>(button.x()), place.y + static_cast<int>(button.y()), wid);
  ASSERT_TRUE(eventually([&] { return !pressed.empty() && !viewable(wid); }));
  EXPECT_EQ(pressed, (std::vector<std::pair<std::string, std::string>>{{"t", "keep"}}));
  EXPECT_FALSE(toasts.panel("t"));
  EXPECT_EQ(readActiveWindow(*x), window);
  toasts.onButton = nullptr;
}

TEST_F(PanelsOnX11, AHintShowsUnderThePointerAndItsButtonReportsOnce) {
  events.clear();
  mosaro_init(&PanelsOnX11::collect);
  mosaro_show_hint(R"({"id": "tip", "text": "Hold {key} and drag", "key": "⌥", "counter": "1 of 2", "button": "Got it", "x": 600, "y": 400})");
  host::HintPanel* hint = host::Hints::shared().panel();
  ASSERT_TRUE(hint);
  const xcb_window_t wid = hint->windowNumber();
  ASSERT_TRUE(eventually([&] { return viewable(wid) && hint->shownAlpha() == 1; }));
  const Box place = placeOf(wid);
  const double ratio = hint->devicePixelRatioF();
  EXPECT_EQ(place.x, std::lround(600 - 27.5 * ratio)) << "the nib's tip under the pointer";
  EXPECT_EQ(place.y, std::lround(400 + 14 * ratio));

  const QPointF button = QRectF(hint->button()->geometry()).center() * ratio;
  click(place.x + static_cast<int>(button.x()), place.y + static_cast<int>(button.y()), wid);
  ASSERT_TRUE(eventually([&] { return !events.empty() && !host::Hints::shared().panel(); }));
  EXPECT_EQ(events, std::vector<std::string>{R"({"type":"hint","id":"tip"})"});
}

TEST_F(PanelsOnX11, AToastStaysOnItsDesktopWhenAWindowOfOursTakesTheFocusOnAnother) {
  // openbox brings a program's utility windows along to the desktop of its window that takes the focus:
  // the question about one desktop came along when the editor or the panel opened on another.
  auto engine = host::MosaroEngine::shared();
  auto& toasts = dynamic_cast<host::PanelToasts&>(*engine->toasts);
  const auto desktopOf = [&](xcb_window_t w) { return cardinals(w, Atom::_NET_WM_DESKTOP, XCB_ATOM_CARDINAL); };
  ASSERT_EQ(platform->desktop().desktops().current, 0u);
  mosaro_show_toast(R"({"id": "q", "title": "Desktop 1", "text": "Which preset?", "timeout": 0})");
  host::ToastPanel* panel = toasts.panel("q");
  ASSERT_TRUE(panel);
  const xcb_window_t wid = panel->windowNumber();
  ASSERT_TRUE(eventually([&] { return viewable(wid) && desktopOf(wid) == std::vector<std::uint32_t>{0}; }))
      << ::testing::PrintToString(desktopOf(wid));

  platform->desktop().setCurrentDesktop(1);
  ASSERT_TRUE(eventually([&] { return platform->desktop().desktops().current == 1 && !viewable(wid); }));
  QWidget window;
  window.setWindowTitle("editor");
  window.setGeometry(300, 300, 400, 300);
  window.show();
  window.activateWindow();
  const xcb_window_t ours = static_cast<xcb_window_t>(window.winId());
  ASSERT_TRUE(eventually([&] { return readActiveWindow(*x) == ours; })) << "our window has the focus";
  EXPECT_TRUE(eventually([&] { return desktopOf(wid) == std::vector<std::uint32_t>{0} && !viewable(wid); }))
      << "the toast is back on its own desktop: " << ::testing::PrintToString(desktopOf(wid));

  window.hide();
  mosaro_hide_toast("q");
  platform->desktop().setCurrentDesktop(0);
  EXPECT_TRUE(eventually([&] { return platform->desktop().desktops().current == 0; }));
}

TEST_F(PanelsOnX11, ADividerStandsOnItsSeamOnItsDesktopAndReportsItsDrag) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  client->send("window\tgeometry=400x300+100+100");
  const auto leftId = client->expect("window ", bound);
  const xcb_window_t right = focusedClientWindow(*client);  // 500 x 400 at 200, 200
  ASSERT_TRUE(leftId && right);
  const auto left = static_cast<xcb_window_t>(std::stoul(*leftId));
  auto engine = host::MosaroEngine::shared();
  auto& overlays = dynamic_cast<host::DesktopOverlayPanels&>(*engine->overlays);
  std::vector<std::string> phases;
  overlays.onGrip = [&](const host::JsonValue& report) { phases.push_back(report["phase"].get<std::string>()); };
  std::string current;
  for (const auto& d : host::Desktops(*platform).list())
    if (d.current) current = d.key;
  const std::string group = "preset@" + current;

  nlohmann::json items = nlohmann::json::array();
  items.push_back({{"id", "seam"}, {"frame", {{"x", 500}, {"y", 150}, {"w", 12}, {"h", 300}}}, {"windows", {left, right}}, {"inside", true}});
  items.push_back({{"id", "knob"}, {"frame", {{"x", 600}, {"y", 420}, {"w", 30}, {"h", 30}}}, {"kind", "knob"}, {"windows", {right}}, {"inside", true}});
  mosaro_set_overlays(group.c_str(), items.dump().c_str());
  host::OverlayPanel* seam = overlays.panel(group, "seam");
  host::OverlayPanel* knob = overlays.panel(group, "knob");
  ASSERT_TRUE(seam && knob);
  const xcb_window_t wid = seam->windowNumber();
  ASSERT_TRUE(eventually([&] { return viewable(wid) && viewable(knob->windowNumber()); })) << "shown";
  ASSERT_TRUE(eventually([&] {
    return cardinals(wid, Atom::_NET_WM_DESKTOP, XCB_ATOM_CARDINAL) == std::vector<std::uint32_t>{platform->desktop().desktops().current};
  })) << "pinned to its group's desktop: " << ::testing::PrintToString(cardinals(wid, Atom::_NET_WM_DESKTOP, XCB_ATOM_CARDINAL))
      << " placement " << static_cast<int>(seam->placement());
  const Box place = placeOf(wid);
  EXPECT_EQ(place.x, 500);
  EXPECT_EQ(place.y, 150);
  EXPECT_EQ(readActiveWindow(*x), right) << "a handle never takes the focus";

  // Outside a knob's mark the window below shows (white).
  const Box k = placeOf(knob->windowNumber());
  EXPECT_TRUE(eventually([&] {
    const QColor corner = screenAt(k.x + 2, k.y + 2);
    return corner.red() > 240 && corner.green() > 240 && corner.blue() > 240;
  }));

  // Press, drag and release.
  click(place.x + 6, place.y + 150, wid);
  EXPECT_TRUE(eventually([&] { return std::count(phases.begin(), phases.end(), "up") == 1; }));
  phases.clear();
  ASSERT_TRUE(eventually([&] { return underPointer() == frameOf(wid); }));
  xcb_test_fake_input(x->raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(x->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), static_cast<std::int16_t>(place.x + 40),
                      static_cast<std::int16_t>(place.y + 150), 0);
  xcb_test_fake_input(x->raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  x->roundTrip();
  ASSERT_TRUE(eventually([&] { return !phases.empty() && phases.back() == "up"; })) << ::testing::PrintToString(phases);
  EXPECT_EQ(phases.front(), "down");
  EXPECT_NE(std::find(phases.begin(), phases.end(), "move"), phases.end());
  EXPECT_FALSE(overlays.dragging());

  // A third window raised over its middle hides it within the debounce.
  client->send("window\tgeometry=100x100+460+250");
  const auto third = client->expect("window ", bound);
  ASSERT_TRUE(third);
  overlays.windowsChanged();
  EXPECT_TRUE(eventually([&] { return !viewable(wid); }, std::chrono::seconds(2)));

  // Gone again, the handle comes back; a window another program keeps above the others hides it too,
  // rather than lying under a handle that would take its clicks.
  client->send("close\t" + *third);
  ASSERT_TRUE(client->expect("closed ", bound));
  overlays.windowsChanged();
  EXPECT_TRUE(eventually([&] { return viewable(wid); }, std::chrono::seconds(2)));
  client->send("window\tgeometry=100x100+900+500");
  const auto above = client->expect("window ", bound);
  ASSERT_TRUE(above);
  const auto aboveId = static_cast<xcb_window_t>(std::stoul(*above));
  constexpr std::uint32_t kAdd = 1, kFromApplication = 1;
  x->sendToRoot(aboveId, x->atom(Atom::_NET_WM_STATE), {kAdd, x->atom(Atom::_NET_WM_STATE_ABOVE), 0, kFromApplication, 0});
  x->flush();
  ASSERT_TRUE(eventually([&] {
    const auto states = cardinals(aboveId, Atom::_NET_WM_STATE, XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), x->atom(Atom::_NET_WM_STATE_ABOVE)) != states.end();
  })) << "kept above";
  overlays.windowsChanged();
  ASSERT_TRUE(eventually([&] { return viewable(wid); }, std::chrono::seconds(2))) << "shown beside the window kept above";
  // Over the seam's middle (north-west gravity, x and y given, asked by an application).
  x->sendToRoot(aboveId, x->atom(Atom::_NET_MOVERESIZE_WINDOW), {1u | 1u << 8 | 1u << 9 | 1u << 12, 460, 250, 0, 0});
  x->flush();
  overlays.windowsChanged();
  EXPECT_TRUE(eventually([&] { return !viewable(wid); }, std::chrono::seconds(2))) << "hidden under the window kept above";

  // Another desktop: the handle stays on its own.
  platform->desktop().setCurrentDesktop(1);
  EXPECT_TRUE(eventually([&] { return !viewable(knob->windowNumber()); }));
  platform->desktop().setCurrentDesktop(0);
  // The next test starts on the first desktop, not while the window manager is still switching to it.
  EXPECT_TRUE(eventually([&] { return platform->desktop().desktops().current == 0; }));
  overlays.onGrip = nullptr;
  overlays.set(group, {});
}

// The library sizes a stack's strip in the screen's pixels; at any scale of Qt's the icon under the pointer
// is the one picked, and the strip shows every icon, not the first one's corner.
TEST_F(PanelsOnX11, AStackStripPicksTheAppUnderThePointer) {
  auto engine = host::MosaroEngine::shared();
  auto& overlays = dynamic_cast<host::DesktopOverlayPanels&>(*engine->overlays);
  std::vector<std::string> picked;
  overlays.onStackPick = [&](const std::string&, const std::string& bundle, const std::vector<std::uint32_t>&) {
    picked.push_back(bundle);
  };
  // Icons of 26 pixels every 32, from 6 pixels in: the second one's middle lies 51 pixels down.
  nlohmann::json items = nlohmann::json::array();
  items.push_back({{"id", "stack"}, {"frame", {{"x", 1500}, {"y", 600}, {"w", 38}, {"h", 76}}}, {"kind", "stack"},
                   {"apps", {{{"bundle", "org.a"}, {"count", 1}, {"front", true}}, {{"bundle", "org.b"}, {"count", 1}}}},
                   {"inside", true}});
  mosaro_set_overlays("stacks", items.dump().c_str());
  host::OverlayPanel* stack = overlays.panel("stacks", "stack");
  ASSERT_TRUE(stack);
  const xcb_window_t wid = stack->windowNumber();
  ASSERT_TRUE(eventually([&] { return viewable(wid); }));
  const Box place = placeOf(wid);
  EXPECT_EQ(place.w, 38);
  EXPECT_EQ(place.h, 76);
  EXPECT_TRUE(eventually([&] {
    const QColor second = screenAt(place.x + 19, place.y + 51);
    const QColor card = screenAt(place.x + 19, place.y + 72);
    return second != card;
  })) << "the second icon is drawn";

  click(place.x + 19, place.y + 51, wid);
  ASSERT_TRUE(eventually([&] { return !picked.empty(); }));
  EXPECT_EQ(picked, std::vector<std::string>{"org.b"});
  overlays.onStackPick = nullptr;
  overlays.set("stacks", {});
}

TEST_F(PanelsOnX11, APanelAtTheTopOfTheScreenShowsWhereItWasPut) {
  // fluxbox places a window whose top lies near the screen's top anew as it maps it.
  struct Row {
    const char* name;
    Box place;
  };
  const Row rows[] = {
      {"a handle on a seam that starts at the top", {300, 4, 12, 400}},
      {"a cover over the whole screen", {0, 0, 1920, 1080}},
      {"a panel lower down", {300, 200, 120, 80}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host::FloatingPanel panel(platform, host::FloatingPanel::kFloatingLevel);
    panel.setFrame(mosaro::platform::Rect::make(row.place.x, row.place.y, row.place.w, row.place.h));
    panel.orderFront();
    const xcb_window_t wid = panel.windowNumber();
    ASSERT_TRUE(eventually([&] { return viewable(wid); }));
    const auto there = [&] { return placeOf(wid) == row.place; };
    EXPECT_TRUE(eventually(there)) << "at " << placeOf(wid).x << ", " << placeOf(wid).y;
    // Held there: what the window manager does after taking it comes within a round trip or two.
    x->roundTrip();
    QCoreApplication::processEvents();
    EXPECT_TRUE(there());
    if (!composited()) {
      // A compositor that comes and goes makes the window again each time, new to the window manager.
      auto compositor = server->start({testing::findProgram("xcompmgr"), "-n"});
      for (const bool blended : {true, false}) {
        SCOPED_TRACE(blended ? "a compositor came" : "the compositor went");
        if (!blended) compositor.reset();
        ASSERT_TRUE(eventually([&] { return platform->panelWindows()->compositing() == blended; }));
        const xcb_window_t remade = panel.windowNumber();
        ASSERT_TRUE(eventually([&] { return viewable(remade); }));
        const auto stays = [&] { return placeOf(remade) == row.place; };
        EXPECT_TRUE(eventually(stays)) << "at " << placeOf(remade).x << ", " << placeOf(remade).y;
        x->roundTrip();
        QCoreApplication::processEvents();
        EXPECT_TRUE(stays());
      }
    }
    const xcb_window_t last = panel.windowNumber();
    panel.orderOut();
    EXPECT_TRUE(eventually([&] { return !viewable(last); }));
  }
}

TEST_F(PanelsOnX11, APanelStandsOnThePixelsItWasGivenAtAnyScale) {
  // Qt counts our windows in whole units of its own; scaled, a unit spans 1.5 or 2 pixels, and a handle
  // must still cover its seam's pixels exactly.
  struct Row {
    const char* name;
    Box place;
  };
  const Row rows[] = {
      {"a seam handle on odd pixels", {955, 151, 10, 301}},
      {"a seam handle across, thin", {821, 401, 1091, 7}},
      {"a knob", {613, 427, 31, 31}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host::FloatingPanel panel(platform, host::FloatingPanel::kFloatingLevel);
    const auto put = [&](const Box& b) { panel.setFrame(mosaro::platform::Rect::make(b.x, b.y, b.w, b.h)); };
    put(row.place);
    panel.orderFront();
    const xcb_window_t wid = panel.windowNumber();
    ASSERT_TRUE(eventually([&] { return viewable(wid); }));
    const auto at = [&](const Box& b) {
      return eventually([&] { return placeOf(wid) == b; }, std::chrono::milliseconds(2000));
    };
    const auto shown = [&] { return describe(placeOf(wid)); };
    EXPECT_TRUE(at(row.place)) << shown();

    // A drag moves a handle pixel by pixel: each pixel shows, also one within the same unit.
    for (const int step : {1, 1, -1}) {
      const Box next{row.place.x + step, row.place.y, row.place.w, row.place.h};
      put(next);
      EXPECT_TRUE(at(next)) << "moved by " << step << ": " << shown();
      put(row.place);
      EXPECT_TRUE(at(row.place)) << "back: " << shown();
    }
    panel.orderOut();
    EXPECT_TRUE(eventually([&] { return !viewable(wid); }));
  }
}

TEST_F(PanelsOnX11, ThePreviewsPillIsDrawnForTheScreensPixels) {
  auto engine = host::MosaroEngine::shared();
  auto& overlays = dynamic_cast<host::DesktopOverlayPanels&>(*engine->overlays);
  mosaro_set_preview(R"({"zones": [{"x": 8, "y": 8, "w": 948, "h": 1064}, {"x": 964, "y": 8, "w": 948, "h": 1064}],
                         "hot": {"x": 964, "y": 8, "w": 948, "h": 1064}, "label": "Right half",
                         "area": {"x": 964, "y": 8, "w": 948, "h": 1064}})");
  host::PreviewPanel* preview = overlays.previewPanel();
  ASSERT_TRUE(preview && preview->label());
  ASSERT_TRUE(eventually([&] { return viewable(preview->windowNumber()); }));
  const layers::LayerProperties& pill = preview->label()->second->model();
  // Scaled by 1.5 or 2, a pill drawn for unscaled pixels would show enlarged and blurred.
  const double ratio = preview->devicePixelRatioF();
  EXPECT_NEAR(pill.contents.width(), pill.bounds.width() * ratio, 1) << "at a ratio of " << ratio;
  EXPECT_NEAR(pill.contents.height(), 34 * ratio, 1);
  EXPECT_DOUBLE_EQ(pill.contentsScale, ratio);
  overlays.clearPreview();
}

// xcompmgr with shadows decides on a shadow for a window configured before its first map and keeps it
// once the window shows, whatever its alpha channel: the window manager's fresh frame of the drop preview
// would darken the whole screen under the first drags after the compositor started. The screen shows
// through the preview where it draws nothing.
TEST_F(PanelsOnX11, ThePreviewDarkensNothingItDoesNotDrawUnderACompositorWithShadows) {
  if (composited()) GTEST_SKIP() << "runs a compositor of its own";
  const int cx = 960, cy = 540;  // the screen's middle, outside the preview's zone
  auto compositor = server->start({testing::findProgram("xcompmgr"), "-c"});
  waitForCompositor(server->display());
  ASSERT_TRUE(eventually([&] { return platform->panelWindows()->compositing(); }));
  // xcompmgr paints a root without a background picture grey; the server's own root is black. Once the
  // middle shows that grey, the compositor paints the screen and no window of an earlier test lies there.
  const QColor bare(0x80, 0x80, 0x80);
  ASSERT_TRUE(eventually([&] { return screenAt(cx, cy) == bare; })) << screenAt(cx, cy).name().toStdString();

  auto engine = host::MosaroEngine::shared();
  auto& overlays = dynamic_cast<host::DesktopOverlayPanels&>(*engine->overlays);
  mosaro_set_preview(R"({"zones": [{"x": 8, "y": 8, "w": 300, "h": 1064}]})");
  host::PreviewPanel* preview = overlays.previewPanel();
  ASSERT_TRUE(preview);
  ASSERT_TRUE(eventually([&] { return viewable(frameOf(preview->windowNumber())); }));
  // Painted once its zone shows its tint.
  ASSERT_TRUE(eventually([&] { return screenAt(150, 540) != bare && preview->shownAlpha() == 1.0; }));
  ASSERT_TRUE(eventually([&] { return screenAt(cx, cy) == bare; }, 2s))
      << "the middle shows " << screenAt(cx, cy).name().toStdString() << " instead of "
      << bare.name().toStdString();
  overlays.clearPreview();
  compositor.reset();
  EXPECT_TRUE(eventually([&] { return !platform->panelWindows()->compositing(); }));
}

TEST_F(PanelsOnX11, ShowingHandlesRunsNoOtherWorkMeanwhile) {
  // Work queued before the handles show (here the group sent again, as the library does while windows
  // stack and close) runs after the call that shows them, never inside its walk over the panels.
  auto engine = host::MosaroEngine::shared();
  auto& overlays = dynamic_cast<host::DesktopOverlayPanels&>(*engine->overlays);
  std::string current;
  for (const auto& d : host::Desktops(*platform).list())
    if (d.current) current = d.key;
  const std::string group = "preset@" + current;
  const auto divider = [](const char* id, int x) {
    return nlohmann::json{{"id", id}, {"frame", {{"x", x}, {"y", 150}, {"w", 12}, {"h", 300}}}};
  };
  const std::string first = nlohmann::json::array({divider("a", 300), divider("b", 600)}).dump();
  const std::string second = nlohmann::json::array({divider("c", 900)}).dump();

  bool ran = false;
  loop->post([&] {
    ran = true;
    mosaro_set_overlays(group.c_str(), second.c_str());
  });
  mosaro_set_overlays(group.c_str(), first.c_str());
  EXPECT_FALSE(ran) << "the queued work waited for the handles to show";
  ASSERT_TRUE(overlays.panel(group, "a") && overlays.panel(group, "b"));
  ASSERT_TRUE(eventually([&] { return ran; }));
  EXPECT_FALSE(overlays.panel(group, "a"));
  host::OverlayPanel* c = overlays.panel(group, "c");
  ASSERT_TRUE(c);
  EXPECT_TRUE(eventually([&] { return viewable(c->windowNumber()); }));
  overlays.set(group, {});
}

TEST_F(PanelsOnX11, HintsAskedAgainChangeOnlyTheStatesThatDiffer) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  const xcb_window_t w = focusedClientWindow(*client);
  ASSERT_NE(w, XCB_NONE);
  platform::PanelWindows& panels = *platform->panelWindows();
  const auto has = [&](Atom state) {
    const auto states = cardinals(w, Atom::_NET_WM_STATE, XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), x->atom(state)) != states.end();
  };
  platform::PanelHints hints;
  panels.setHints(w, hints);
  ASSERT_TRUE(eventually([&] { return has(Atom::_NET_WM_STATE_ABOVE) && has(Atom::_NET_WM_STATE_SKIP_TASKBAR); }));
  ASSERT_TRUE(x->syncWithWindowManager(bound));

  // Each state asked makes openbox write the property again, which every client of the window reads.
  x->selectEvents(w, XCB_EVENT_MASK_PROPERTY_CHANGE);
  auto written = x->watch([&](const xcb_generic_event_t& e) {
    if (eventType(e) != XCB_PROPERTY_NOTIFY) return false;
    const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
    return p.window == w && p.atom == x->atom(Atom::_NET_WM_STATE);
  });
  panels.setHints(w, hints);
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  EXPECT_FALSE(written->wait(std::chrono::milliseconds(0))) << "the same hints again, shown already";

  hints.above = false;
  panels.setHints(w, hints);
  EXPECT_TRUE(eventually([&] { return !has(Atom::_NET_WM_STATE_ABOVE); })) << "other hints are asked";
  EXPECT_TRUE(has(Atom::_NET_WM_STATE_SKIP_TASKBAR));
}

// A manager that starts in another's place takes the windows with the states that one left on them, and
// ctwm keeps none of the taskbar's: a shown panel asks again for what it lost as soon as it is taken, or
// it would get a taskbar entry of its own.
TEST_F(PanelsOnX11, APanelTakenByAnotherManagerAsksForTheStatesItLost) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  const xcb_window_t w = focusedClientWindow(*client);
  ASSERT_NE(w, XCB_NONE);
  platform::PanelWindows& panels = *platform->panelWindows();
  const auto has = [&](Atom state) {
    const auto states = cardinals(w, Atom::_NET_WM_STATE, XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), x->atom(state)) != states.end();
  };
  const auto taken = [&] {
    const std::uint32_t normal[] = {1, XCB_NONE};
    xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, w, x->atom(Atom::WM_STATE), x->atom(Atom::WM_STATE), 32, 2,
                        normal);
    x->flush();
  };
  // Hints given to a window taken already are asked again as it is taken next: that take first.
  panels.setHints(w, platform::PanelHints{});
  taken();
  ASSERT_TRUE(eventually([&] { return has(Atom::_NET_WM_STATE_ABOVE) && has(Atom::_NET_WM_STATE_SKIP_TASKBAR); }));
  ASSERT_TRUE(x->syncWithWindowManager(bound));

  // The states the manager before left, and the new one taking the window.
  const xcb_atom_t left = x->atom(Atom::_NET_WM_STATE_ABOVE);
  xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, w, x->atom(Atom::_NET_WM_STATE), XCB_ATOM_ATOM, 32, 1, &left);
  taken();
  EXPECT_TRUE(eventually([&] { return has(Atom::_NET_WM_STATE_SKIP_TASKBAR); }));
  EXPECT_TRUE(has(Atom::_NET_WM_STATE_ABOVE));
}

// Every panel shown (a toast, a hint, a handle) gets its hints: over a slow connection each wait for the
// server costs its latency, so they are set in one turn, for a window the manager has taken and for
// one it has not.
TEST_F(PanelsOnX11, HintsAreSetInOneTurnOfTheServer) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  const xcb_window_t shown = focusedClientWindow(*client);
  ASSERT_NE(shown, XCB_NONE);
  const xcb_window_t unmapped = xcb_generate_id(x->raw());
  xcb_create_window(x->raw(), XCB_COPY_FROM_PARENT, unmapped, x->root(), 0, 0, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  x->roundTrip();

  testing::WaitCounter counter(server->display());
  std::string error;
  auto slow = X11Platform::open(loop, counter.display(), error);
  ASSERT_TRUE(slow) << error;
  platform::PanelHints hints;
  for (const xcb_window_t w : {shown, unmapped}) {
    SCOPED_TRACE(w == shown ? "shown" : "unmapped");
    slow->connection().roundTrip();
    const int before = counter.turns();
    slow->panelWindows()->setHints(w, hints);
    EXPECT_LE(counter.turns() - before, 1);
    // Its events are heard on the slow connection as before: property changes and structure (asked for
    // without waiting; the server has it once the slow connection's requests before are handled).
    slow->connection().roundTrip();
    auto* heard = xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), w), nullptr);
    ASSERT_TRUE(heard);
    const std::uint32_t all = heard->all_event_masks;
    std::free(heard);
    EXPECT_EQ(all & (XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY),
              std::uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY});
  }
  const auto states = cardinals(unmapped, Atom::_NET_WM_STATE, XCB_ATOM_ATOM);
  EXPECT_NE(std::find(states.begin(), states.end(), x->atom(Atom::_NET_WM_STATE_ABOVE)), states.end())
      << "an unmapped window carries its states for the manager to read";
  slow.reset();
  xcb_destroy_window(x->raw(), unmapped);
  x->roundTrip();
}

// The panels' side of the backend starts with the program and its roles are given at each change of the
// main window's kind: its atoms are asked together, and the one a role needs only once.
TEST_F(PanelsOnX11, PanelWindowsStartInTwoTurnsAndARoleAsksItsAtomOnce) {
  testing::WaitCounter counter(server->display());
  std::string error;
  auto slow = X11Platform::open(loop, counter.display(), error);
  ASSERT_TRUE(slow) << error;
  slow->connection().roundTrip();
  int before = counter.turns();
  auto panels = std::make_unique<X11PanelWindows>(slow->desktop());
  EXPECT_LE(counter.turns() - before, 2) << "the atoms and the extension, then the compositor's selection";

  const xcb_window_t w = xcb_generate_id(x->raw());
  xcb_create_window(x->raw(), XCB_COPY_FROM_PARENT, w, x->root(), 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  x->roundTrip();
  const std::string name = "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE";
  auto* override =
      xcb_intern_atom_reply(x->raw(), xcb_intern_atom(x->raw(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  ASSERT_TRUE(override);
  const xcb_atom_t kde = override->atom;
  std::free(override);
  for (const int turns : {2, 1}) {
    slow->connection().roundTrip();
    before = counter.turns();
    panels->setRole(w, platform::PanelWindows::WindowRole::window);
    EXPECT_LE(counter.turns() - before, turns);
    const auto types = cardinals(w, Atom::_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], kde);
  }
  panels.reset();
  slow.reset();
  xcb_destroy_window(x->raw(), w);
  x->roundTrip();
}

TEST_F(PanelsOnX11, HandlesAtRestAskNothingOfTheServer) {
  testing::Process::Options talk;
  talk.talk = true;
  auto client = server->start({MOSARO_X11_CLIENT}, talk);
  client->send("window\tgeometry=400x300+100+100");
  const auto leftId = client->expect("window ", bound);
  const xcb_window_t right = focusedClientWindow(*client);
  ASSERT_TRUE(leftId && right);
  const auto left = static_cast<xcb_window_t>(std::stoul(*leftId));
  auto engine = host::MosaroEngine::shared();
  auto& overlays = dynamic_cast<host::DesktopOverlayPanels&>(*engine->overlays);
  std::string current;
  for (const auto& d : host::Desktops(*platform).list())
    if (d.current) current = d.key;
  const std::string group = "preset@" + current;
  nlohmann::json items = nlohmann::json::array();
  items.push_back({{"id", "seam"}, {"frame", {{"x", 500}, {"y", 150}, {"w", 12}, {"h", 300}}}, {"windows", {left, right}}, {"inside", true}});
  items.push_back({{"id", "knob"}, {"frame", {{"x", 600}, {"y", 420}, {"w", 30}, {"h", 30}}}, {"kind", "knob"}, {"windows", {right}}, {"inside", true}});
  items.push_back({{"id", "stack"}, {"frame", {{"x", 120}, {"y", 200}, {"w", 38}, {"h", 70}}}, {"kind", "stack"},
                   {"apps", {{{"bundle", "org.example.a"}, {"front", true}}, {{"bundle", "org.example.b"}}}}, {"windows", {left}}, {"inside", true}});
  mosaro_set_overlays(group.c_str(), items.dump().c_str());
  host::OverlayPanel* seam = overlays.panel(group, "seam");
  ASSERT_TRUE(seam);
  const std::uint32_t desktop = platform->desktop().desktops().current;
  ASSERT_TRUE(eventually([&] {
    for (host::OverlayPanel* p : overlays.panels(group))
      if (!viewable(p->windowNumber()) || cardinals(p->windowNumber(), Atom::_NET_WM_DESKTOP, XCB_ATOM_CARDINAL) != std::vector<std::uint32_t>{desktop})
        return false;
    return true;
  })) << "shown and pinned";
  // What the window manager answered has been heard, and one pass has read it.
  ASSERT_TRUE(eventually([&] {
    std::vector<std::uint32_t> wids;
    for (host::OverlayPanel* p : overlays.panels(group)) wids.push_back(p->windowNumber());
    const auto on = host::Desktops(*platform).desktops(wids);
    return on && std::all_of(on->begin(), on->end(), [&](const auto& entry) { return entry.second == std::set<std::string>{current}; });
  }));
  // openbox answers what the handles asked of it (their desktop, their state) in its own time, and the
  // program reads each property it changes once more: under load such an answer may come long after the
  // handles show. Once openbox has handled everything sent before, a pass at rest asks nothing.
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(x->syncWithWindowManager(bound)) << "openbox answers";
    return requestsDuring([&] { overlays.updateVisibility(); }) == 0;
  })) << "the handles come to rest";

  EXPECT_EQ(requestsDuring([&] {
              for (int pass = 0; pass < 3; ++pass) overlays.updateVisibility();
            }),
            0u)
      << "a visibility pass with nothing changed";
  EXPECT_EQ(requestsDuring([&] {
              mosaro_set_overlays(group.c_str(), items.dump().c_str());
              QCoreApplication::processEvents();
            }),
            0u)
      << "the same handles sent again";
  overlays.set(group, {});
}

}  // namespace
}  // namespace mosaro::platform::x11
