// The main window under the test client's stand-in manager playing a manager that drops the configure
// requests of a window it is letting go of (as IceWM does): a change of mode hides the window and asks
// for its new frame in that moment, and the window must still show at that frame.
#include <xcb/xcb.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "MainWindow.h"
#include "XServer.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"
#include "support/QtLoop.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using Mode = MainWindow::Mode;

void ignore(char* text) { mosaro_free(text); }

// The window's place among the root window's pixels, from a connection of the test's own.
class Geometry {
 public:
  explicit Geometry(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Geometry() { xcb_disconnect(c_); }
  QRect onRoot(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    const QRect out = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(g);
    std::free(t);
    return out;
  }
  bool viewable(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool out = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return out;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE;
};

std::string text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

class MainWindowUnderStandIn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mosaro::testing::XServer::Options options;
    options.windowManager = false;
    server = new mosaro::testing::XServer(options);
    for (const std::string& entry : server->env()) {
      const auto eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "x11_main_window_stand_in_tests";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app;
    delete server;
  }

  void SetUp() override {
    mosaro::testing::Process::Options talk;
    talk.talk = true;
    manager = server->start({MOSARO_X11_CLIENT}, talk);
    manager->send("manage");
    ASSERT_EQ(manager->readLine(10s), "managing");
    manager->send("drop-lost\ton");
    ASSERT_EQ(manager->readLine(10s), "drop-lost on");

    NativeLog::shared().useFolder(temp.path());
    std::string error;
    platform = platform::x11::X11Platform::open(std::make_shared<platform::QtMainLoop>(), server->display(), error);
    ASSERT_TRUE(platform) << error;
    MosaroEngine::install(platform, [](platform::Platform& p) { return makeMinimalComponents(p); });
    engine = MosaroEngine::shared();
    window = std::make_shared<MainWindow>(platform);
    engine->window = window;
    mosaro_init(&ignore);
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    MosaroEngine::uninstall();
    QCoreApplication::processEvents();
    platform.reset();
    NativeLog::shared().useFolder(std::nullopt);
    manager.reset();
  }

  static bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return mosaro::testing::runQtUntil(done, timeout);
  }
  xcb_window_t wid() { return window->nativeId(); }

  static inline mosaro::testing::XServer* server = nullptr;
  static inline QApplication* app = nullptr;
  mosaro::testing::TempDir temp;
  std::unique_ptr<mosaro::testing::Process> manager;
  std::shared_ptr<platform::x11::X11Platform> platform;
  std::shared_ptr<MosaroEngine> engine;
  std::shared_ptr<MainWindow> window;
  Geometry geometry{server->display()};
};

// The editor opened from the panel (a window of another kind) is hidden while the manager still holds it;
// the frame asked for then is the one the window shows at, not the panel's. A window hidden and shown
// again in another mode under a manager that holds the windows it takes to their minimum size (kwin) is
// taken at the frame it had, while Qt goes on believing it at the frame it asked for.
TEST_F(MainWindowUnderStandIn, TheEditorOpenedFromThePanelShowsAtItsOwnFrame) {
  for (const bool keepMinimum : {false, true}) {
    SCOPED_TRACE(keepMinimum ? "a manager that keeps the minimum size" : "a manager that drops the request");
    manager->send(std::string("keep-minimum\t") + (keepMinimum ? "on" : "off"));
    ASSERT_TRUE(manager->expect(std::string("keep-minimum ") + (keepMinimum ? "on" : "off"), 10s));
    int step = 0;
    for (const Mode mode : {Mode::panel, Mode::editor, Mode::hidden}) {
      SCOPED_TRACE("step " + std::to_string(++step) + ", mode " + std::to_string(static_cast<int>(mode)));
      window->setMode(mode);
      if (mode == Mode::hidden) {
        ASSERT_TRUE(pump([&] { return !geometry.viewable(wid()); }));
        continue;
      }
      const QRect asked = window->geometry();
      ASSERT_TRUE(pump([&] { return geometry.viewable(wid()); }));
      EXPECT_TRUE(pump([&] { return geometry.onRoot(wid()) == asked; }))
          << "asked for " << text(asked) << ", shows at " << text(geometry.onRoot(wid()));
    }
  }
}

}  // namespace
}  // namespace mosaro::host
