// The menu-bar item on a private X server with openbox, docked in trayer (an XEmbed tray) or with none.
#include <QApplication>
#include <QScreen>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <xcb/xcb.h>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Overlays/PanelPalette.h"
#include "Shell/Tray.h"
#include "WaitCounter.h"
#include "XServer.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"
#include "support/ChildProcess.h"
#include "support/QtLoop.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::vector<json> received;
void collect(char* text) {
  received.push_back(json::parse(text));
  mosaro_free(text);
}

class TrayOnX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new mosaro::testing::XServer();
    // Qt reaches the server through a counter of its waits (without shared memory, which the counter does
    // not pass on), as over a slow connection; everything else goes straight to the server.
    counter = new mosaro::testing::WaitCounter(server->display());
    qputenv("DISPLAY", QByteArray::fromStdString(counter->display()));
    qputenv("QT_XCB_NO_MITSHM", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "x11_tray_tests";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app;
    delete counter;
    delete server;
  }

  void SetUp() override {
    host::NativeLog::shared().useFolder(temp.path());
    loop = std::make_shared<platform::sim::VirtualMainLoop>();
    host::MosaroEngine::install(std::make_shared<platform::sim::SimPlatform>(loop));
    mosaro_init(&collect);
    received.clear();
  }
  void TearDown() override {
    tray.reset();
    host::MosaroEngine::uninstall();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  static bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return mosaro::testing::runQtUntil(done, timeout);
  }

  std::unique_ptr<mosaro::testing::Process> startTrayer(std::vector<std::string> more = {}) {
    std::vector<std::string> argv = {mosaro::testing::findProgram("trayer"), "--edge", "top", "--align", "right",
                                     "--widthtype", "pixel", "--width", "120", "--height", "32", "--SetDockType", "true"};
    argv.insert(argv.end(), more.begin(), more.end());
    return server->start(argv);
  }

  // The screen's colour in the middle of the icon's tall left tile (units 3 to 11 across, 3 to 21 down of
  // the 24-unit square centred in the slot).
  QColor leftTile() {
    const QRect slot = tray->icon()->geometry();
    const int side = std::min(slot.width(), slot.height());
    const QPoint at(slot.x() + (slot.width() - side) / 2 + side * 7 / 24, slot.y() + (slot.height() - side) / 2 + side / 2);
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
  }

  // trayer's strip: 120 x 32 pixels at the top right of the 1920-pixel screen.
  static QRect trayStrip() { return QRect(1800, 0, 120, 32); }
  // The icon is docked and laid out in the strip.
  bool docked() { return trayStrip().contains(tray->icon()->geometry()); }

  // Runs xdotool with the pointer on the icon, then lets Qt hear what it did.
  void onIcon(std::vector<std::string> actions) {
    const QPoint centre = tray->icon()->geometry().center();
    std::vector<std::string> argv = {mosaro::testing::findProgram("xdotool"), "mousemove", std::to_string(centre.x()),
                                     std::to_string(centre.y())};
    argv.insert(argv.end(), actions.begin(), actions.end());
    ASSERT_EQ(server->start(argv)->wait(10s), 0);
  }

  std::string log() {
    std::ifstream in(temp.path() + "/native.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static inline mosaro::testing::XServer* server = nullptr;
  static inline mosaro::testing::WaitCounter* counter = nullptr;
  static inline QApplication* app = nullptr;
  mosaro::testing::TempDir temp;
  std::shared_ptr<platform::sim::VirtualMainLoop> loop;
  std::unique_ptr<Tray> tray = std::make_unique<Tray>();
};

TEST_F(TrayOnX11Test, WithoutATrayThereIsNoIconUntilOneStarts) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  tray->install();
  EXPECT_NE(log().find("tray: no system tray"), std::string::npos);
  EXPECT_FALSE(tray->buttonScreenRect());
  auto trayer = startTrayer();
  ASSERT_TRUE(pump([&] { return docked(); })) << "docked when the tray came";
  const auto rect = tray->buttonScreenRect();
  ASSERT_TRUE(rect);
  // In the screens' bottom-left coordinates, the strip is at y 1080 - 32 and up.
  EXPECT_GE(rect->minX(), 1800);
  EXPECT_GE(rect->minY(), 1080 - 32);
  EXPECT_LE(rect->maxY(), 1080);
}

TEST_F(TrayOnX11Test, ClicksOnTheDockedIconAskForThePanelOrOpenTheMenu) {
  auto trayer = startTrayer();
  ASSERT_TRUE(pump([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  tray->install();
  ASSERT_TRUE(pump([&] { return docked(); }));
  host::TrayMenuItem arrange;
  arrange.title = "Arrange";
  arrange.id = "arrange";
  tray->setMenu({arrange});

  onIcon({"click", "1"});
  ASSERT_TRUE(pump([] { return !received.empty(); }));
  EXPECT_EQ(received, (std::vector<json>{{{"type", "tray"}}}));
  EXPECT_EQ(tray->shownMenu(), nullptr);

  for (std::vector<std::string> click : {std::vector<std::string>{"click", "3"},
                                         std::vector<std::string>{"keydown", "ctrl", "click", "1", "keyup", "ctrl"}}) {
    received.clear();
    onIcon(click);
    ASSERT_TRUE(pump([&] { return tray->shownMenu() && tray->shownMenu()->isVisible(); })) << click[0] << " " << json(received).dump();
    EXPECT_TRUE(received.empty()) << click[0];
    QMenu* menu = tray->shownMenu();
    if (click[0] == "click") {
      menu->close();
      continue;
    }
    // Clicked only once it is on screen.
    ASSERT_TRUE(pump([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(menu->actions().front()).center());
    ASSERT_EQ(server->start({mosaro::testing::findProgram("xdotool"), "mousemove", std::to_string(at.x()),
                             std::to_string(at.y()), "click", "1"})
                  ->wait(10s),
              0);
    ASSERT_TRUE(pump([] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<json>{{{"type", "menu"}, {"id", "arrange"}}}));
  }
}

// A tray manager that owns the screen's tray selection and publishes the colours its icons should use,
// as xfce4-panel's tray does from its theme.
class ColouredTray {
 public:
  ColouredTray(const std::string& display, std::array<uint32_t, 3> ink) : c_(xcb_connect(display.c_str(), nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    setInk(ink);
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(c_, window_, selection, XCB_CURRENT_TIME);
    // Announced to the clients, as every new tray manager does.
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = atom("MANAGER");
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = window_;
    xcb_send_event(c_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&announce));
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // all of it is done
  }
  void setInk(std::array<uint32_t, 3> ink) {
    std::array<uint32_t, 12> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = ink[i % 3];
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32,
                        colours.size(), colours.data());
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~ColouredTray() { xcb_disconnect(c_); }
  ColouredTray(const ColouredTray&) = delete;
  ColouredTray& operator=(const ColouredTray&) = delete;

 private:
  xcb_atom_t atom(const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
  }

  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
};

// The tiles are drawn in the ink the tray publishes, so that they stand out on a dark panel as well as on
// a light one; a tray that publishes none gets the panels' text colour.
TEST_F(TrayOnX11Test, TheIconTakesTheInkTheTrayPublishes) {
  struct Row {
    const char* name;
    std::optional<std::array<uint32_t, 3>> ink;
    QColor expected;
  };
  const std::vector<Row> rows = {
      {"light ink of a dark panel", std::array<uint32_t, 3>{0xEEEE, 0xEEEE, 0xECEC}, QColor(0xEE, 0xEE, 0xEC)},
      {"dark ink of a light panel", std::array<uint32_t, 3>{0x2020, 0x4040, 0x6060}, QColor(0x20, 0x40, 0x60)},
      {"no published ink", std::nullopt, host::PanelPalette::text().current()},
  };
  for (const Row& row : rows) {
    std::unique_ptr<ColouredTray> manager;
    if (row.ink) manager = std::make_unique<ColouredTray>(server->display(), *row.ink);
    Tray shown;
    shown.install();
    // The middle of the tall tile on the left of the 24-pixel icon.
    const QColor ink = shown.icon()->icon().pixmap(QSize(24, 24)).toImage().pixelColor(7, 12);
    EXPECT_EQ(ink.name(QColor::HexArgb).toStdString(), row.expected.name(QColor::HexArgb).toStdString()) << row.name;
  }
}

// The icon is drawn again at each docking, move and change of colour or badge, and each drawing asks the
// tray for its ink: over a slow connection every wait for the server costs its latency, so that takes the
// two turns of asking who the tray is and what it publishes.
TEST_F(TrayOnX11Test, ADrawingAsksTheTrayForItsInkInTwoTurns) {
  ColouredTray manager(server->display(), {0x2020, 0x4040, 0x6060});
  tray->install();
  const auto ink = [&] { return tray->icon()->icon().pixmap(QSize(24, 24)).toImage().pixelColor(7, 12); };
  ASSERT_TRUE(pump([&] { return ink() == QColor(0x20, 0x40, 0x60); })) << ink().name().toStdString();
  xcb_connection_t* c = app->nativeInterface<QNativeInterface::QX11Application>()->connection();
  for (const bool badge : {true, false}) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const int before = counter->turns();
    tray->setBadge(badge);
    EXPECT_LE(counter->turns() - before, 2) << (badge ? "badge on" : "badge off");
    EXPECT_EQ(ink(), QColor(0x20, 0x40, 0x60));
  }
}

// Trays often start with the program or after it, and a theme change gives them other colours.
TEST_F(TrayOnX11Test, TheIconFollowsATrayThatComesLaterAndItsNewInk) {
  tray->install();
  const auto ink = [&] { return tray->icon()->icon().pixmap(QSize(24, 24)).toImage().pixelColor(7, 12); };
  EXPECT_EQ(ink(), host::PanelPalette::text().current()) << "no tray yet";

  ColouredTray manager(server->display(), {0xEEEE, 0xEEEE, 0xECEC});
  EXPECT_TRUE(pump([&] { return ink() == QColor(0xEE, 0xEE, 0xEC); })) << ink().name().toStdString();

  manager.setInk({0x2020, 0x4040, 0x6060});
  EXPECT_TRUE(pump([&] { return ink() == QColor(0x20, 0x40, 0x60); })) << ink().name().toStdString();

  // An icon made while the tray was there follows its colours too, once it docked and again later.
  tray = std::make_unique<Tray>();
  tray->install();
  EXPECT_EQ(ink(), QColor(0x20, 0x40, 0x60));
  manager.setInk({0xEEEE, 0xEEEE, 0xECEC});
  EXPECT_TRUE(pump([&] { return ink() == QColor(0xEE, 0xEE, 0xEC); })) << ink().name().toStdString();
  manager.setInk({0x2020, 0x4040, 0x6060});
  EXPECT_TRUE(pump([&] { return ink() == QColor(0x20, 0x40, 0x60); })) << ink().name().toStdString();
}

// Toasts hang under the icon, which stands in the screen's top left corner until the tray docks it: once
// docked, they are told to hang again, and the icon is in the tray then.
TEST_F(TrayOnX11Test, ToastsAreToldWhenTheTrayDocksTheIcon) {
  struct Recorder final : host::Toasts {
    explicit Recorder(Tray& t) : tray(t) {}
    void show(const std::string&, const host::ToastCard&, const std::optional<platform::Rect>&, double) override {}
    void hide(const std::string&, bool) override {}
    void trayIconMoved() override { seen.push_back(tray.icon()->geometry()); }
    Tray& tray;
    std::vector<QRect> seen;
  };
  const auto engine = host::MosaroEngine::shared();
  auto recorder = std::make_unique<Recorder>(*tray);
  Recorder& told = *recorder;
  engine->toasts = std::move(recorder);
  auto trayer = startTrayer();
  ASSERT_TRUE(pump([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  tray->install();
  ASSERT_TRUE(pump([&] { return docked() && !told.seen.empty() && trayStrip().contains(told.seen.back()); }))
      << told.seen.size() << " times told";
  engine->toasts.reset();
}

TEST_F(TrayOnX11Test, TheTilesStandOutOnDarkAndLightTrays) {
  struct Row {
    const char* name;
    std::vector<std::string> look;
    bool lightTiles;
  };
  const Row rows[] = {
      {"trayer's own light grey", {}, false},
      {"a black tray", {"--transparent", "true", "--alpha", "0", "--tint", "0x000000"}, true},
      {"a dark grey tray", {"--transparent", "true", "--alpha", "0", "--tint", "0x303030"}, true},
      {"a white tray", {"--transparent", "true", "--alpha", "0", "--tint", "0xffffff"}, false},
  };
  tray->install();
  // Each row starts the tray again in the same place, as a user changing its look does.
  for (const Row& row : rows) {
    auto trayer = startTrayer(row.look);
    ASSERT_TRUE(pump([&] { return docked() && tray->icon()->geometry().width() > 0; })) << row.name;
    const bool seen = pump([&] { return (leftTile().lightnessF() > 0.5) == row.lightTiles; }, 5s);
    EXPECT_TRUE(seen) << row.name << ": the tile is " << leftTile().name().toStdString();
    trayer.reset();
    ASSERT_TRUE(pump([&] { return !QSystemTrayIcon::isSystemTrayAvailable(); })) << row.name;
  }
}

TEST_F(TrayOnX11Test, TheMenuOpensBesideTheIconWithoutCoveringIt) {
  struct Row {
    const char* name;
    std::vector<std::string> place;
  };
  const Row rows[] = {
      {"tray at the top right", {"--edge", "top", "--align", "right"}},
      {"tray at the bottom", {"--edge", "bottom", "--align", "center"}},
      {"tray mid-way down the left edge", {"--edge", "left", "--align", "center"}},
      {"tray mid-way down the right edge", {"--edge", "right", "--align", "center"}},
  };
  tray->install();
  for (const Row& row : rows) {
    std::vector<std::string> argv = {mosaro::testing::findProgram("trayer"), "--widthtype", "request", "--height", "32"};
    argv.insert(argv.end(), row.place.begin(), row.place.end());
    auto trayer = server->start(argv);
    ASSERT_TRUE(pump([&] { return QSystemTrayIcon::isSystemTrayAvailable() && !tray->icon()->geometry().isEmpty(); }))
        << row.name;
    // trayer tells where the icon is before it takes clicks there: a click that found it not ready yet
    // is made again.
    ASSERT_TRUE(pump([&] {
      if (tray->shownMenu() && tray->shownMenu()->isVisible()) return true;
      onIcon({"click", "3"});
      return pump([&] { return tray->shownMenu() && tray->shownMenu()->isVisible(); }, 500ms);
    })) << row.name;
    const QRect icon = tray->icon()->geometry();
    const QRect menu = tray->shownMenu()->geometry();
    EXPECT_FALSE(menu.intersects(icon)) << row.name;
    // By the icon: level with it on one side, touching its top or bottom edge.
    EXPECT_TRUE(menu.left() <= icon.right() && menu.right() >= icon.left()) << row.name;
    EXPECT_TRUE(menu.top() == icon.bottom() + 1 || menu.bottom() + 1 == icon.top()) << row.name;
    tray->shownMenu()->close();
    trayer.reset();
    ASSERT_TRUE(pump([&] { return !QSystemTrayIcon::isSystemTrayAvailable(); })) << row.name;
  }
}

// Items sent while the menu is open (a preset deleted or renamed behind it): the open menu shows them, still
// beside the icon however much it grew or shrank, and a click on a row chooses the item shown there.
TEST_F(TrayOnX11Test, AnOpenMenuFollowsNewItemsBesideTheIcon) {
  const auto items = [](int count, const std::string& prefix) {
    std::vector<host::TrayMenuItem> list;
    for (int i = 0; i < count; ++i) {
      host::TrayMenuItem item;
      item.title = prefix + " " + std::to_string(i);
      item.id = prefix + ":" + std::to_string(i);
      list.push_back(item);
    }
    return list;
  };
  tray->install();
  for (const char* edge : {"top", "bottom"}) {
    auto trayer = server->start({mosaro::testing::findProgram("trayer"), "--widthtype", "request", "--height", "32",
                                 "--edge", edge, "--align", "right"});
    ASSERT_TRUE(pump([&] { return QSystemTrayIcon::isSystemTrayAvailable() && !tray->icon()->geometry().isEmpty(); }))
        << edge;
    tray->setMenu(items(3, "old"));
    ASSERT_TRUE(pump([&] {
      if (tray->shownMenu() && tray->shownMenu()->isVisible()) return true;
      onIcon({"click", "3"});
      return pump([&] { return tray->shownMenu() && tray->shownMenu()->isVisible(); }, 500ms);
    })) << edge;
    QPointer<QMenu> menu = tray->shownMenu();
    for (const int count : {12, 2}) {
      tray->setMenu(items(count, "new"));
      ASSERT_TRUE(pump([&] { return menu && menu->windowHandle() && menu->windowHandle()->isExposed(); })) << edge;
      const QRect icon = tray->icon()->geometry();
      ASSERT_TRUE(pump([&] { return menu->geometry().height() == menu->sizeHint().height(); })) << edge << " " << count;
      const QRect shown = menu->geometry();
      EXPECT_FALSE(shown.intersects(icon)) << edge << " " << count;
      EXPECT_TRUE(shown.top() == icon.bottom() + 1 || shown.bottom() + 1 == icon.top()) << edge << " " << count;
      EXPECT_EQ(menu->actions().size(), count + 2) << "the new items, a separator and Quit";
    }
    received.clear();
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(menu->actions().at(1)).center());
    ASSERT_EQ(server->start({mosaro::testing::findProgram("xdotool"), "mousemove", std::to_string(at.x()),
                             std::to_string(at.y()), "click", "1"})
                  ->wait(10s),
              0);
    ASSERT_TRUE(pump([] { return !received.empty(); })) << edge;
    EXPECT_EQ(received, (std::vector<json>{{{"type", "menu"}, {"id", "new:1"}}})) << edge;
    trayer.reset();
    ASSERT_TRUE(pump([&] { return !QSystemTrayIcon::isSystemTrayAvailable(); })) << edge;
  }
}

TEST_F(TrayOnX11Test, TheSlotIsASquareOfTheTraysThickness) {
  struct Row {
    const char* name;
    std::vector<std::string> place;
    int side;  // trayer keeps a pixel of border round its slots
  };
  const Row rows[] = {
      {"a 16-pixel bar at the bottom", {"--edge", "bottom", "--align", "center", "--height", "16"}, 14},
      {"a 24-pixel bar at the top", {"--edge", "top", "--align", "right", "--height", "24"}, 22},
      {"a 48-pixel bar at the top", {"--edge", "top", "--align", "right", "--height", "48"}, 46},
      {"a 32-pixel bar on the left edge", {"--edge", "left", "--align", "center", "--height", "32"}, 30},
      {"a 64-pixel bar on the right edge", {"--edge", "right", "--align", "center", "--height", "64"}, 62},
  };
  tray->install();
  // One icon through trays of every thickness in turn, as a user trying them does.
  for (const Row& row : rows) {
    std::vector<std::string> argv = {mosaro::testing::findProgram("trayer"), "--widthtype", "request"};
    argv.insert(argv.end(), row.place.begin(), row.place.end());
    auto trayer = server->start(argv);
    const bool square = pump([&] { return tray->icon()->geometry().size() == QSize(row.side, row.side); }, 5s);
    const QSize got = tray->icon()->geometry().size();
    EXPECT_TRUE(square) << row.name << ": " << got.width() << " x " << got.height();
    trayer.reset();
    ASSERT_TRUE(pump([&] { return !QSystemTrayIcon::isSystemTrayAvailable(); })) << row.name;
  }
}

}  // namespace
}  // namespace mosaro::shell
