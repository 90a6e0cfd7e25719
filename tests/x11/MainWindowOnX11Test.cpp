// The main window on a private X server with openbox and trayer: the panel under the real tray icon, hidden
// by a click elsewhere but not by one on the icon, and centred once the tray has gone; the editor without
// decorations, dragged by its strip, in the taskbar, and put back where it was by a window made anew.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QMouseEvent>
#include <QDeadlineTimer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "MainWindow.h"
#include "Overlays/FloatingPanel.h"
#include "Shell/Hotkeys.h"
#include "Shell/ShellInterface.h"
#include "Shell/Tray.h"
#include "XServer.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"
#include "support/QtLoop.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Mode = MainWindow::Mode;

std::vector<json> received;
void collect(char* text) {
  received.push_back(json::parse(text));
  mosaro_free(text);
}
int count(const std::string& type) {
  return static_cast<int>(std::count_if(received.begin(), received.end(), [&](const json& e) { return e["type"] == type; }));
}

// Reads properties of windows from a connection of the test's own.
class Properties {
 public:
  explicit Properties(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Properties() { xcb_disconnect(c_); }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }
  std::vector<std::uint32_t> values(xcb_window_t w, const char* property) {
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                     nullptr);
    std::vector<std::uint32_t> out;
    if (r && r->format == 32) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
  }
  bool has(xcb_window_t w, const char* property, const char* value) {
    const auto list = values(w, property);
    return std::find(list.begin(), list.end(), atom(value)) != list.end();
  }
  // Whether the window is mapped, its parents too.
  bool viewable(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool out = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return out;
  }
  // The window's map state (0 unmapped, 1 unviewable, 2 viewable), WM_STATE and _NET_WM_STATE, for failure
  // messages.
  std::string describe(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    std::string out = "window " + std::to_string(w) + " map state " + (r ? std::to_string(r->map_state) : "none");
    std::free(r);
    out += ", WM_STATE";
    for (std::uint32_t v : values(w, "WM_STATE")) out += " " + std::to_string(v);
    out += ", _NET_WM_STATE";
    for (std::uint32_t v : values(w, "_NET_WM_STATE")) {
      auto* name = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, v), nullptr);
      out += " " + (name ? std::string(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)) : std::to_string(v));
      std::free(name);
    }
    return out;
  }
  // Starts listening to the window's focus changes.
  void watchFocus(xcb_window_t w) {
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }
  // Whether the window lost the focus to a grab since the last call (the window manager begins its moves
  // with one); reads what has come.
  bool focusGrabbed(xcb_window_t w) {
    bool grabbed = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_FOCUS_OUT) {
        const auto* f = reinterpret_cast<const xcb_focus_out_event_t*>(e);
        grabbed = grabbed || (f->event == w && f->mode == XCB_NOTIFY_MODE_GRAB);
      }
      std::free(e);
    }
    return grabbed;
  }
  // How many rectangles make the window's bounding shape; 1 for a window without a shape of its own.
  int shapeRectangles(xcb_window_t w) {
    auto* r = xcb_shape_get_rectangles_reply(c_, xcb_shape_get_rectangles(c_, w, XCB_SHAPE_SK_BOUNDING), nullptr);
    const int n = r ? xcb_shape_get_rectangles_rectangles_length(r) : -1;
    std::free(r);
    return n;
  }
  // The window's place among the root window's pixels.
  QRect onRoot(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    const QRect out = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(g);
    std::free(t);
    return out;
  }
  xcb_window_t active() {
    const auto v = values(root_, "_NET_ACTIVE_WINDOW");
    return v.empty() ? XCB_NONE : v.front();
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE;
};

// Counts the presses a window gets and keeps where the pointer last moved over it; installed after the
// main window's own filter, it sees them first.
class PressWatch final : public QObject {
 public:
  int count = 0;
  QPoint lastMove;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++count;
    if (event->type() == QEvent::MouseMove) lastMove = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    return false;
  }
};

class MainWindowOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new mosaro::testing::XServer();
    for (const std::string& entry : server->env()) {
      const auto eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "x11_main_window_tests";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    trayer = startTrayer();
  }
  static mosaro::testing::Process* startTrayer() {
    return server
        ->start({mosaro::testing::findProgram("trayer"), "--edge", "top", "--align", "right", "--widthtype", "pixel",
                 "--width", "120", "--height", "32", "--SetDockType", "true"})
        .release();
  }
  static void TearDownTestSuite() {
    delete trayer;
    delete app;
    delete server;
  }

  void SetUp() override {
    NativeLog::shared().useFolder(temp.path());
    std::string error;
    platform = platform::x11::X11Platform::open(std::make_shared<platform::QtMainLoop>(), server->display(), error);
    ASSERT_TRUE(platform) << error;
    MosaroEngine::install(platform, [](platform::Platform& p) {
      EngineComponents c = makeMinimalComponents(p);
      c.tray = std::make_unique<shell::Tray>();
      c.hotkeys = std::make_unique<shell::Hotkeys>(p);
      return c;
    });
    engine = MosaroEngine::shared();
    engine->tray->install();
    window = std::make_shared<MainWindow>(platform);
    engine->window = window;
    mosaro_init(&collect);
    received.clear();
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    MosaroEngine::uninstall();
    QCoreApplication::processEvents();
    platform.reset();
    NativeLog::shared().useFolder(std::nullopt);
  }

  static bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return mosaro::testing::runQtUntil(done, timeout);
  }
  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), mosaro::testing::findProgram("xdotool"));
    ASSERT_EQ(server->start(args)->wait(10s), 0);
  }
  xcb_window_t wid() { return window->nativeId(); }
  shell::Tray& tray() { return static_cast<shell::Tray&>(*engine->tray); }

  static inline mosaro::testing::XServer* server = nullptr;
  static inline QApplication* app = nullptr;
  static inline mosaro::testing::Process* trayer = nullptr;
  mosaro::testing::TempDir temp;
  std::shared_ptr<platform::x11::X11Platform> platform;
  std::shared_ptr<MosaroEngine> engine;
  std::shared_ptr<MainWindow> window;
  Properties properties{server->display()};
};

TEST_F(MainWindowOnX11, ThePanelHangsUnderTheIconAndHidesOnAClickElsewhereOnly) {
  // Docked and laid out in trayer's strip: 120 x 32 pixels at the top right.
  ASSERT_TRUE(pump([&] { return QRect(1800, 0, 120, 32).contains(tray().icon()->geometry()); }));
  const QRect icon = tray().icon()->geometry();
  auto xterm = server->start({mosaro::testing::findProgram("xterm"), "-geometry", "60x20+40+300"});
  xdotool({"search", "--sync", "--onlyvisible", "--class", "XTerm"});

  window->setMode(Mode::panel);
  ASSERT_TRUE(pump([&] { return properties.active() == wid(); })) << "the panel has the focus";
  EXPECT_EQ(window->geometry().top(), icon.bottom() + 1 + 6);
  EXPECT_LE(window->geometry().right() + 1, 1920 - 8);
  EXPECT_EQ(window->width(), 360);
  for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_TRUE(properties.has(wid(), "_NET_WM_STATE", state)) << state;
  }
  EXPECT_EQ(properties.values(wid(), "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFFu});
  EXPECT_TRUE(properties.has(wid(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"));

  // A click on the icon is the icon's: it asks for the panel, which stays until the library decides.
  xdotool({"mousemove", std::to_string(icon.center().x()), std::to_string(icon.center().y()), "click", "1"});
  ASSERT_TRUE(pump([] { return count("tray") == 1; }));
  EXPECT_EQ(count("hidden"), 0);
  EXPECT_EQ(window->mode(), Mode::panel);

  // A click in the xterm takes the focus there and hides the panel once.
  xdotool({"mousemove", "120", "360", "click", "1"});
  ASSERT_TRUE(pump([&] { return count("hidden") == 1 && properties.active() != wid(); }));
  ASSERT_TRUE(pump([&] { return !window->isVisible(); }));
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(count("hidden"), 1);
}

TEST_F(MainWindowOnX11, AClickOnAToastOverThePanelLeavesThePanelOpen) {
  ASSERT_TRUE(pump([&] { return QRect(1800, 0, 120, 32).contains(tray().icon()->geometry()); }));
  const QRect icon = tray().icon()->geometry();
  window->setMode(Mode::panel);
  ASSERT_TRUE(pump([&] { return properties.active() == wid(); })) << "the panel has the focus";
  // A toast hangs under the icon, over the panel's top.
  FloatingPanel toast(platform, FloatingPanel::kPopUpLevel);
  toast.setKeepsTrayPanel(true);
  const QRect panel = window->geometry();
  toast.setFrame(platform::Rect::make(panel.x() + 20, panel.y() + 10, 300, 80));
  toast.orderFront();
  ASSERT_TRUE(pump([&] { return toast.windowHandle() && toast.windowHandle()->isExposed(); }));

  xdotool({"mousemove", std::to_string(panel.x() + 170), std::to_string(panel.y() + 50), "click", "1"});
  // The icon's click comes after the toast's: a hiding by the toast's click would have come first.
  xdotool({"mousemove", std::to_string(icon.center().x()), std::to_string(icon.center().y()), "click", "1"});
  ASSERT_TRUE(pump([] { return count("tray") == 1; }));
  EXPECT_EQ(count("hidden"), 0);
  EXPECT_EQ(window->mode(), Mode::panel);
}

TEST_F(MainWindowOnX11, EscLeavesThePanelAsAClickElsewhereDoes) {
  window->setMode(Mode::panel);
  ASSERT_TRUE(pump([&] { return properties.active() == wid(); })) << "the panel has the focus";
  xdotool({"key", "Escape"});
  ASSERT_TRUE(pump([&] { return count("hidden") == 1; }));
  ASSERT_TRUE(pump([&] { return !window->isVisible(); }));
  EXPECT_EQ(window->mode(), Mode::hidden);
}

TEST_F(MainWindowOnX11, TheEditorIsUndecoratedInTheTaskbarDraggedByItsStripAndRemembered) {
  window->setMode(Mode::editor);
  ASSERT_TRUE(pump([&] { return properties.active() == wid(); }));
  EXPECT_EQ(properties.values(wid(), "_NET_FRAME_EXTENTS"), (std::vector<std::uint32_t>{0, 0, 0, 0}))
      << "no decorations";
  EXPECT_FALSE(properties.has(wid(), "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(properties.has(wid(), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(properties.has(wid(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"));

  const QRect before = window->geometry();
  const QPoint grab = before.topLeft() + QPoint(400, 20);
  PressWatch presses;
  window->windowHandle()->installEventFilter(&presses);
  const auto pointer = [&](QPoint at, const char* button = nullptr) {
    std::vector<std::string> args{"mousemove", std::to_string(at.x()), std::to_string(at.y())};
    if (button) args.insert(args.end(), {button, "1"});
    xdotool(args);
  };
  // A quick click there moves nothing, also when the pointer goes on afterwards: the window goes on
  // getting the pointer's moves, which the window manager would take while it moves the window.
  pointer(grab, "click");
  ASSERT_TRUE(pump([&] { return presses.count == 1; }));
  for (const QPoint by : {QPoint(80, 60), QPoint(120, 90)}) {
    pointer(grab + by);
    ASSERT_TRUE(pump([&] { return presses.lastMove == grab + by; })) << "the window sees the pointer";
  }
  EXPECT_EQ(window->geometry(), before);

  // Held, the press hands the move to the window manager, which takes the pointer and carries the window.
  properties.watchFocus(wid());
  pointer(grab, "mousedown");
  bool grabbed = false;
  ASSERT_TRUE(pump([&] { return (grabbed = grabbed || properties.focusGrabbed(wid())); })) << "the move began";
  pointer(grab + QPoint(60, 40));
  pointer(grab + QPoint(120, 80), "mouseup");
  ASSERT_TRUE(pump([&] { return window->geometry().topLeft() == before.topLeft() + QPoint(120, 80); }))
      << "at " << window->geometry().x() << "," << window->geometry().y();
  const QRect moved = window->geometry();

  // Left, and made anew over the same preferences, it comes back there.
  window->setMode(Mode::hidden);
  window = std::make_shared<MainWindow>(platform);
  window->setMode(Mode::editor);
  ASSERT_TRUE(pump([&] { return window->isVisible() && properties.active() == wid(); }));
  EXPECT_EQ(window->geometry(), moved);
}

// The native window is made anew when the window changes kind: each mode's properties, size, shape and
// keyboard focus reach the window that shows, also after the other modes.
TEST_F(MainWindowOnX11, EachModeShowsWithItsOwnPropertiesAfterTheOthers) {
  int step = 0;
  for (const Mode mode : {Mode::panel, Mode::editor, Mode::panel, Mode::dialog, Mode::editor, Mode::panel}) {
    SCOPED_TRACE("step " + std::to_string(++step) + ", mode " + std::to_string(static_cast<int>(mode)));
    window->setMode(mode);
    ASSERT_TRUE(pump([&] { return window->isVisible() && properties.viewable(wid()); }))
        << "shown " << window->isVisible() << ", " << properties.describe(wid());
    // With the focus, Qt too must take it for the active window, or no key reaches a control.
    ASSERT_TRUE(pump([&] { return properties.active() == wid(); }));
    EXPECT_TRUE(pump([&] { return window->isActiveWindow(); })) << "Qt's active window";
    const bool panel = mode == Mode::panel;
    const auto states = [&] {
      std::vector<bool> out;
      for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        out.push_back(properties.has(wid(), "_NET_WM_STATE", state));
      }
      return out;
    };
    EXPECT_TRUE(pump([&] { return states() == std::vector<bool>(3, panel); }))
        << "above, out of the taskbar and pager: " << states()[0] << states()[1] << states()[2];
    EXPECT_EQ(properties.has(wid(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"), panel);
    // Tiling window managers float dialogs; the editor the dialog's window goes on as is no dialog.
    EXPECT_EQ(properties.has(wid(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"), mode != Mode::editor);
    if (panel) {
      EXPECT_TRUE(pump([&] { return properties.values(wid(), "_NET_WM_DESKTOP") == std::vector<std::uint32_t>{0xFFFFFFFFu}; }))
          << "on every desktop; _NET_WM_DESKTOP " << ::testing::PrintToString(properties.values(wid(), "_NET_WM_DESKTOP"))
          << ", " << properties.describe(wid());
      // A size of the window that the change of kind replaced may reach Qt late; the panel's own follows.
      EXPECT_TRUE(pump([&] { return window->width() == 360; })) << window->width() << " wide";
    }
    // This server has no compositor: the panel is cut to its rounded corners, the others are whole.
    EXPECT_TRUE(pump([&] { return (properties.shapeRectangles(wid()) > 1) == panel; }))
        << properties.shapeRectangles(wid()) << " rectangles, " << window->width() << " wide";
  }
}

TEST_F(MainWindowOnX11, WithoutATrayThePanelIsCentredUnderThePointerAndStillHidesOnAClickElsewhere) {
  ASSERT_TRUE(pump([&] { return tray().buttonScreenRect().has_value(); }));
  delete std::exchange(trayer, nullptr);
  ASSERT_TRUE(pump([&] { return !tray().buttonScreenRect(); }));
  auto xterm = server->start({mosaro::testing::findProgram("xterm"), "-geometry", "60x20+40+300"});
  xdotool({"search", "--sync", "--onlyvisible", "--class", "XTerm"});
  xdotool({"mousemove", "960", "540"});

  window->setMode(Mode::panel);
  ASSERT_TRUE(pump([&] { return properties.active() == wid(); })) << "the panel has the focus";
  EXPECT_EQ(window->geometry(), QRect(960 - 180, 540 - 260, 360, 520));

  xdotool({"mousemove", "120", "360", "click", "1"});
  ASSERT_TRUE(pump([&] { return count("hidden") == 1 && !window->isVisible(); }));
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(count("hidden"), 1);
  trayer = startTrayer();
}

// Qt may count the interface in scaled units (QT_SCALE_FACTOR) while the screens count the X server's
// pixels: each mode still lands where its frame was reckoned, on the screen.
TEST_F(MainWindowOnX11, EachModeLandsOnTheScreensPixels) {
  ASSERT_TRUE(pump([&] { return tray().buttonScreenRect().has_value() && !tray().icon()->geometry().isEmpty(); }));
  const double ratio = window->devicePixelRatioF();
  const QRect screen(0, 0, 1920, 1080);
  const platform::Screen main = platform->screens().screens().front();
  const QPointF visibleMiddle(main.visibleFrame.midX(), main.frame.height() - main.visibleFrame.midY());

  window->setMode(Mode::dialog);
  EXPECT_TRUE(pump([&] {
    const QPointF middle = QRectF(properties.onRoot(wid())).center();
    return properties.viewable(wid()) && std::abs(middle.x() - visibleMiddle.x()) <= 2 * ratio &&
           std::abs(middle.y() - visibleMiddle.y()) <= 2 * ratio;
  }));
  const QRect dialog = properties.onRoot(wid());
  EXPECT_TRUE(screen.contains(dialog)) << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height();
  EXPECT_NEAR(QRectF(dialog).center().x(), visibleMiddle.x(), 2 * ratio);
  EXPECT_NEAR(QRectF(dialog).center().y(), visibleMiddle.y(), 2 * ratio);
  EXPECT_NEAR(dialog.width(), 720 * ratio, 1) << "the dialog's size is the interface's";
  // The frame others take for it (a glide leaves it uncovered) counts the server's pixels, not Qt's units.
  const platform::Rect told = window->frame();
  EXPECT_NEAR(told.minX(), dialog.x(), 1);
  EXPECT_NEAR(told.minY(), dialog.y(), 1);
  EXPECT_NEAR(told.width(), dialog.width(), 1);
  EXPECT_NEAR(told.height(), dialog.height(), 1);

  window->setMode(Mode::editor);
  ASSERT_TRUE(pump([&] { return properties.onRoot(wid()) != dialog; }));
  const QRect editor = properties.onRoot(wid());
  EXPECT_TRUE(screen.contains(editor)) << editor.x() << "," << editor.y() << " " << editor.width() << "x" << editor.height();

  // The panel hangs 6 units under the icon, 8 units or more from the screen's right edge; low enough
  // for the window manager to leave it where it was put on a screen of 540 units.
  window->setPanelHeight(300);
  window->setMode(Mode::panel);
  const QRectF icon(QPointF(tray().icon()->geometry().topLeft()) * ratio, QSizeF(tray().icon()->geometry().size()) * ratio);
  // The window manager maps the window where Qt first put it and moves it a moment later.
  const auto hangs = [&] {
    const QRect r = properties.onRoot(wid());
    return r.width() == std::lround(360 * ratio) && std::abs(r.top() - (icon.bottom() + 6 * ratio)) <= 2 * ratio;
  };
  EXPECT_TRUE(pump(hangs)) << properties.onRoot(wid()).y() << " under an icon ending at " << icon.bottom();
  const QRect panel = properties.onRoot(wid());
  EXPECT_LE(panel.right() + 1, 1920 - 8 * ratio);
  EXPECT_TRUE(screen.contains(panel)) << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();
  window->setMode(Mode::hidden);
}

TEST_F(MainWindowOnX11, ARegisteredHotKeyPressedGivesOneEventThroughTheEngine) {
  engine->start();
  constexpr int kKey1 = 0x12, kKey2 = 0x13, kCommand = 0x100, kOption = 0x800;
  ASSERT_TRUE(mosaro_register_hotkey(7, kKey1, kCommand));
  ASSERT_TRUE(mosaro_register_hotkey(8, kKey2, kCommand | kOption));
  // The second key's event closes the wait: the first is then heard exactly once.
  xdotool({"key", "super+1", "key", "super+alt+2"});
  ASSERT_TRUE(pump([] { return count("hotkey") == 2; })) << json(received).dump();
  std::vector<json> hotkeys;
  for (const json& e : received) {
    if (e["type"] == "hotkey") hotkeys.push_back(e);
  }
  EXPECT_EQ(hotkeys, (std::vector<json>{{{"type", "hotkey"}, {"id", 7}}, {{"type", "hotkey"}, {"id", 8}}}));
  mosaro_unregister_hotkeys();
}

}  // namespace
}  // namespace mosaro::host
