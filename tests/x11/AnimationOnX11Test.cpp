// Glides and window pictures on a real X server with openbox, the widget toolkit on it: pictures of
// covered windows, glides that leave the windows at their targets with one "placed" and overlays the
// window manager never saw, panels along the edges left uncovered, and a click that ends a glide.
#include <gtest/gtest.h>
#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Animation/Overlay.h"
#include "Animation/WindowAnimator.h"
#include "Engine/AXWindows.h"
#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "Engine/NativeLog.h"
#include "Process.h"
#include "QtOnXServer.h"
#include "WaitCounter.h"
#include "XServer.h"
#include "platform/Screens.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Pictures.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"
#include "support/QtLoop.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
constexpr auto bound = std::chrono::seconds(10);

testing::XServer* server = nullptr;

// One X server with openbox and the widget toolkit on it, for the whole program.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new mosaro::testing::QtOnXServer(server));

std::mutex eventsMutex;
std::vector<nlohmann::json> events;

void collect(char* text) {
  {
    std::lock_guard lock(eventsMutex);
    events.push_back(nlohmann::json::parse(text));
  }
  mosaro_free(text);
}

class AnimationOnX11 : public ::testing::Test {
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
    engine = host::MosaroEngine::shared();
    mosaro_init(&collect);
    {
      std::lock_guard lock(eventsMutex);
      events.clear();
    }
    testing::Process::Options talk;
    talk.talk = true;
    client = server->start({MOSARO_X11_CLIENT}, talk);
    pid = static_cast<std::int32_t>(client->pid());
  }

  void TearDown() override {
    client.reset();
    mosaro_init(nullptr);
    engine.reset();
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
      QTimer::singleShot(10, [] {});
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  // A window of the test client in a colour, once the backend lists it.
  xcb_window_t window(const std::string& geometry, const std::string& colour) {
    client->send("window\tgeometry=" + geometry + "\tcolour=" + colour);
    const auto id = client->expect("window ", bound);
    if (!id) {
      ADD_FAILURE() << "no window " << geometry;
      return XCB_NONE;
    }
    const auto w = static_cast<xcb_window_t>(std::stoul(*id));
    EXPECT_TRUE(eventually([&] {
      const auto ws = platform->desktop().windowsOf(pid);
      return std::find(ws.begin(), ws.end(), w) != ws.end();
    }));
    return w;
  }

  Rect frameOf(xcb_window_t w) {
    const auto element = engine->windows.window(pid, w);
    return element ? engine->windows.frame(*element).value_or(Rect{}) : Rect{};
  }

  animation::WindowAnimator& animator() { return dynamic_cast<animation::WindowAnimator&>(*engine->animator); }

  std::vector<nlohmann::json> placedEvents() {
    std::lock_guard lock(eventsMutex);
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
      if (e["type"] == "placed") out.push_back(e);
    return out;
  }

  int eventsOf(const std::string& type) {
    std::lock_guard lock(eventsMutex);
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const nlohmann::json& e) { return e["type"] == type; }));
  }

  std::vector<std::string> glideLines() {
    std::ifstream file(host::NativeLog::shared().path());
    std::vector<std::string> out;
    for (std::string line; std::getline(file, line);)
      if (const auto at = line.find(" +0000 glide"); at != std::string::npos) out.push_back(line.substr(at + 7));
    return out;
  }

  std::string movesJson(const std::vector<std::pair<xcb_window_t, Rect>>& moves, const std::string& more) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [w, r] : moves) list.push_back({pid, w, r.origin.x, r.origin.y, r.size.width, r.size.height});
    return R"({"moves": )" + list.dump() + more + "}";
  }

  bool overrideRedirect(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), w), nullptr);
    const bool yes = r && r->override_redirect;
    std::free(r);
    return yes;
  }

  static int shownOverlays() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<animation::Overlay*>(w) && w->isVisible()) ++n;
    return n;
  }

  mosaro::testing::TempDir temp;
  std::unique_ptr<XConnection> x;
  std::shared_ptr<QtMainLoop> loop;
  std::shared_ptr<X11Platform> platform;
  std::shared_ptr<host::MosaroEngine> engine;
  std::unique_ptr<testing::Process> client;
  std::int32_t pid = 0;
};

// The colour of a picture's pixel.
QColor pixel(const Picture& p, int px, int py) {
  const auto* row = reinterpret_cast<const std::uint32_t*>(p.bits.get() + static_cast<std::size_t>(py) * p.bytesPerLine);
  return QColor::fromRgb(row[px] | 0xFF000000u);
}

TEST_F(AnimationOnX11, APictureOfACoveredWindowShowsItsOwnColourAndTheDesktopLeavesItOut) {
  const xcb_window_t below = window("300x200+100+100", "d02020");
  const xcb_window_t above = window("300x200+250+180", "2040e0");
  const Rect belowFrame = frameOf(below), aboveFrame = frameOf(above);
  ASSERT_GT(aboveFrame.maxX(), belowFrame.maxX() - 60);

  // The window list and window access agree on the frames.
  const auto list = platform->windowServer().windowList(WindowListOption::onScreenOnly);
  ASSERT_TRUE(list);
  for (const auto& [w, frame] : {std::pair{below, belowFrame}, std::pair{above, aboveFrame}}) {
    const auto entry = std::find_if(list->begin(), list->end(), [number = w](const WindowListEntry& e) { return e.number == number; });
    ASSERT_NE(entry, list->end());
    ASSERT_TRUE(entry->bounds);
    EXPECT_NEAR(entry->bounds->minX(), frame.minX(), 1);
    EXPECT_NEAR(entry->bounds->minY(), frame.minY(), 1);
    EXPECT_NEAR(entry->bounds->width(), frame.width(), 1);
    EXPECT_NEAR(entry->bounds->height(), frame.height(), 1);
  }

  PictureService* service = platform->pictures();
  ASSERT_TRUE(service) << "Composite is there";
  std::optional<std::optional<Picture>> shot;
  service->windowPicture(below, {belowFrame.width(), belowFrame.height()}, [&](std::optional<Picture> p) { shot = std::move(p); });
  ASSERT_TRUE(eventually([&] { return shot.has_value(); }));
  ASSERT_TRUE(*shot);
  const Picture& picture = **shot;
  EXPECT_EQ(picture.width, static_cast<int>(belowFrame.width())) << "cut to the frame";
  EXPECT_EQ(picture.height, static_cast<int>(belowFrame.height()));
  // A point of its client area that the other window covers on screen.
  const int px = static_cast<int>(aboveFrame.minX() - belowFrame.minX()) + 20;
  const int py = static_cast<int>(belowFrame.height()) - 20;
  const QColor covered = pixel(picture, px, py);
  EXPECT_EQ(covered.rgb(), QColor(0xd0, 0x20, 0x20).rgb()) << covered.name().toStdString();
  EXPECT_GT(service->bytesHeld(), 0u);
  shot.reset();
  EXPECT_EQ(service->bytesHeld(), 0u) << "released with the last copy";

  // The desktop without the covered window: black where only it stood, the other window where it stands.
  std::optional<std::optional<Picture>> desk;
  const auto display = platform->screens().screens().front().displayId;
  service->displayPicture(display, Rect::make(0, 0, 800, 600), {800, 600}, {below},
                          [&](std::optional<Picture> p) { desk = std::move(p); });
  ASSERT_TRUE(eventually([&] { return desk.has_value(); }));
  ASSERT_TRUE(*desk);
  const int inside = static_cast<int>(belowFrame.minX()) + 30, top = static_cast<int>(belowFrame.maxY()) - 30;
  EXPECT_EQ(pixel(**desk, inside, top).rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(pixel(**desk, static_cast<int>(aboveFrame.maxX()) - 30, static_cast<int>(aboveFrame.maxY()) - 30).rgb(),
            QColor(0x20, 0x40, 0xe0).rgb());
}

// Whether the server keeps the frame that holds `w` in a pixmap of its own: only then can one be named.
bool redirected(XConnection& x, xcb_window_t w) {
  xcb_connection_t* c = x.raw();
  w = topLevels(x, {w})[0];
  if (w == XCB_NONE) return false;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, w, pixmap));
  if (error) {
    std::free(error);
    return false;
  }
  xcb_free_pixmap(c, pixmap);
  return true;
}

TEST_F(AnimationOnX11, WindowsKeepTheirOwnPixmapsOnlyWhilePicturesAreTaken) {
  const xcb_window_t below = window("300x200+100+100", "d02020");
  window("300x200+250+180", "2040e0");
  const Rect frame = frameOf(below);
  EXPECT_FALSE(redirected(*x, below)) << "no picture asked for yet: the server draws the windows as ever";

  std::string error;
  auto pictures = X11Pictures::open(platform->desktop(), *loop, server->display(), &error, 300ms);
  ASSERT_TRUE(pictures) << error;
  std::optional<std::optional<Picture>> shot;
  pictures->windowPicture(below, {frame.width(), frame.height()}, [&](std::optional<Picture> p) { shot = std::move(p); });
  ASSERT_TRUE(eventually([&] { return shot.has_value(); }));
  ASSERT_TRUE(*shot);
  const int px = static_cast<int>(frame.width()) - 20, py = static_cast<int>(frame.height()) - 20;
  EXPECT_EQ(pixel(**shot, px, py).rgb(), QColor(0xd0, 0x20, 0x20).rgb()) << "the covered corner, as the window has it";
  EXPECT_TRUE(redirected(*x, below));
  EXPECT_TRUE(eventually([&] { return !redirected(*x, below); })) << "given back once no picture was taken for a while";
}

// A glide starts from a picture of the desktop without the windows about to move. Over a slow connection
// each wait for the server costs its latency once: the windows left out are looked up together, so
// leaving out three costs no more waits than leaving out one (each window drawn costs its own).
TEST_F(AnimationOnX11, TheDesktopWithoutSeveralWindowsWaitsNoLongerThanWithoutOne) {
  const xcb_window_t a = window("200x150+100+100", "d02020");
  const xcb_window_t b = window("200x150+350+100", "20a040");
  const xcb_window_t d = window("200x150+600+100", "2040e0");
  testing::WaitCounter counter(server->display());
  std::string error;
  // Kept for the whole test: windows given back to the screen between pictures would be taken again.
  auto pictures = X11Pictures::open(platform->desktop(), *loop, counter.display(), &error, 60s);
  ASSERT_TRUE(pictures) << error;
  const auto display = platform->screens().screens().front().displayId;
  const auto turnsWithout = [&](std::vector<std::uint32_t> without) {
    std::optional<std::optional<Picture>> desk;
    const int before = counter.turns();
    pictures->displayPicture(display, Rect::make(0, 0, 800, 600), {800, 600}, std::move(without),
                             [&](std::optional<Picture> p) { desk = std::move(p); });
    EXPECT_TRUE(eventually([&] { return desk.has_value(); }));
    EXPECT_TRUE(desk && *desk);
    return counter.turns() - before;
  };
  turnsWithout({});  // the first picture has the windows keep pixmaps of their own
  const int one = turnsWithout({a});
  EXPECT_LE(turnsWithout({a, b, d}), one);
}

// A glide of many windows begins with their pictures, taken one after another: over a slow connection
// each wait for the server costs its latency, so a window's picture takes two waits to learn that no
// window is too large, one per level of its frame and one for its pixels.
TEST_F(AnimationOnX11, AWindowsPictureWaitsOncePerLevelOfItsFrame) {
  const xcb_window_t a = window("200x150+100+100", "d02020");
  testing::WaitCounter counter(server->display());
  std::string error;
  auto pictures = X11Pictures::open(platform->desktop(), *loop, counter.display(), &error, 60s);
  ASSERT_TRUE(pictures) << error;
  // The levels from the window up to the root's child that frames it.
  int levels = 0;
  for (xcb_window_t w = a;; ++levels) {
    auto* tree = xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), w), nullptr);
    ASSERT_TRUE(tree);
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root) break;
    w = parent;
  }
  for (const bool first : {true, false}) {
    std::optional<std::optional<Picture>> shot;
    const int before = counter.turns();
    pictures->windowPicture(a, {200, 150}, [&](std::optional<Picture> p) { shot = std::move(p); });
    ASSERT_TRUE(eventually([&] { return shot.has_value(); }));
    ASSERT_TRUE(*shot);
    EXPECT_EQ(pixel(**shot, 100, 75).rgb(), QColor(0xd0, 0x20, 0x20).rgb());
    // The first picture also has the windows keep pixmaps of their own.
    if (!first) {
      EXPECT_LE(counter.turns() - before, 2 + (levels + 1) + 1) << levels << " levels";
    }
  }
}

TEST_F(AnimationOnX11, NoPicturesWhileAWindowOfManyScreensIsShown) {
  // Its own pixmap would cost the server as many bytes as the window has pixels, four at a time.
  const xcb_window_t small = window("300x200+100+100", "d02020");
  const xcb_window_t huge = window("6000x4000+0+0", "2040e0");
  const Rect frame = frameOf(small);
  std::string error;
  auto pictures = X11Pictures::open(platform->desktop(), *loop, server->display(), &error, 300ms);
  ASSERT_TRUE(pictures) << error;
  const auto take = [&] {
    std::optional<std::optional<Picture>> shot;
    pictures->windowPicture(small, {frame.width(), frame.height()}, [&](std::optional<Picture> p) { shot = std::move(p); });
    EXPECT_TRUE(eventually([&] { return shot.has_value(); }));
    return shot && *shot;
  };
  EXPECT_FALSE(take()) << "the glide goes without pictures";
  EXPECT_FALSE(redirected(*x, huge));
  EXPECT_FALSE(redirected(*x, small));

  client->send("close\t" + std::to_string(huge));
  ASSERT_TRUE(client->expect("closed ", bound));
  ASSERT_TRUE(eventually([&] {
    const auto ws = platform->desktop().windowsOf(pid);
    return std::find(ws.begin(), ws.end(), huge) == ws.end();
  }));
  // The window manager takes its frame away a little after the window.
  EXPECT_TRUE(eventually(take)) << "pictures again once it is gone";
}

TEST_F(AnimationOnX11, AGlideLeavesTheWindowsAtTheirTargetsWithOnePlacedAndUnmanagedOverlays) {
  const xcb_window_t a = window("300x200+100+100", "d02020");
  const xcb_window_t b = window("300x200+500+100", "20a040");
  const Rect ta = Rect::make(100, 500, 400, 300), tb = Rect::make(600, 500, 400, 300);
  mosaro_apply_moves(movesJson({{a, ta}, {b, tb}}, R"(, "release": [])").c_str());
  ASSERT_TRUE(eventually([&] { return !animator().live.empty(); }));
  const auto overlayWindow = static_cast<xcb_window_t>(animator().live.front()->winId());
  EXPECT_TRUE(overrideRedirect(overlayWindow)) << "the window manager never manages it";
  const auto managed = platform->desktop().windowsFrontToBack();
  EXPECT_EQ(std::count(managed.begin(), managed.end(), overlayWindow), 0);

  ASSERT_TRUE(eventually([&] { return !placedEvents().empty(); }));
  EXPECT_TRUE(animator().live.empty());
  EXPECT_EQ(shownOverlays(), 0) << "gone after the glide";
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(placedEvents().size(), 1u);
  for (const auto& [w, target] : {std::pair{a, ta}, std::pair{b, tb}}) {
    const Rect now = frameOf(w);
    EXPECT_NEAR(now.minX(), target.minX(), 1);
    EXPECT_NEAR(now.minY(), target.minY(), 1);
    EXPECT_NEAR(now.width(), target.width(), 1);
    EXPECT_NEAR(now.height(), target.height(), 1);
  }
  ASSERT_EQ(glideLines().size(), 1u);
  EXPECT_TRUE(glideLines()[0].starts_with("glide (release): 2 moves, 2 pictures, ")) << glideLines()[0];
  EXPECT_EQ(platform->pictures()->bytesHeld(), 0u) << "every picture released once the glide returned";
}

TEST_F(AnimationOnX11, AClickDuringAnArrangeGlideEndsIt) {
  const xcb_window_t a = window("300x200+100+100", "d02020");
  const xcb_window_t b = window("300x200+500+100", "20a040");
  mosaro_apply_moves(movesJson({{a, Rect::make(100, 500, 400, 300)}, {b, Rect::make(600, 500, 400, 300)}},
                               R"(, "arrange": {"order": [)" + std::to_string(a) + "," + std::to_string(b) + "]}")
                         .c_str());
  ASSERT_TRUE(eventually([&] { return !animator().live.empty() && animator().clickMonitor.has_value(); }));
  // On the bare desktop, away from every window: the overlay lets the click through.
  xcb_test_fake_input(x->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), 1500, 900, 0);
  xcb_test_fake_input(x->raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(x->raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  x->roundTrip();
  ASSERT_TRUE(eventually([&] { return animator().live.empty(); })) << "the overlays go at once";
  ASSERT_TRUE(eventually([&] { return !placedEvents().empty(); }));
  ASSERT_EQ(glideLines().size(), 1u);
  EXPECT_NE(glideLines()[0].find(" fresh, ended by a click; ms: "), std::string::npos) << glideLines()[0];
  EXPECT_EQ(shownOverlays(), 0);
}

TEST_F(AnimationOnX11, ASizeProbeRunsUnderACoverThatGoesAfterwards) {
  const xcb_window_t w = window("300x200+100+100", "d02020");
  const Rect before = frameOf(w);
  mosaro_set_animation(true);
  animation::Overlay::resetPaintRecord();
  mosaro_measure_min_size(pid, w);
  ASSERT_TRUE(eventually([&] { return eventsOf("measured") > 0; }));
  EXPECT_GT(animation::Overlay::paintRecord().frames, 0u) << "the cover was on screen for the probe";
  EXPECT_TRUE(eventually([&] { return shownOverlays() == 0; })) << "and goes once it is done";
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(eventsOf("measured"), 1);
  const Rect after = frameOf(w);
  EXPECT_NEAR(after.minX(), before.minX(), 1) << "the probe put the window back";
  EXPECT_NEAR(after.width(), before.width(), 1);
}

// The colour the server shows at a point of the root window, whoever draws it.
QColor shownAt(XConnection& x, int px, int py) {
  auto* image = xcb_get_image_reply(
      x.raw(), xcb_get_image(x.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), static_cast<std::int16_t>(px),
                             static_cast<std::int16_t>(py), 1, 1, ~0u),
      nullptr);
  if (!image || xcb_get_image_data_length(image) < 4) {
    std::free(image);
    return {};
  }
  std::uint32_t value = 0;
  std::memcpy(&value, xcb_get_image_data(image), 4);
  std::free(image);
  return QColor::fromRgb(value | 0xFF000000u);
}

// Also run with the widget toolkit scaled: the cover's picture must stand where the screen stood, not
// grow by the scale.
TEST_F(AnimationOnX11, ACoverShowsTheScreenWhereItStands) {
  const xcb_window_t w = window("300x200+100+100", "d02020");
  const Rect frame = frameOf(w);
  mosaro_set_animation(true);
  const QPoint inside(static_cast<int>(frame.midX()), static_cast<int>(frame.midY()));
  // Bare desktop, as far right and down of the window as the window's corner lies from the screen's.
  const QPoint away(static_cast<int>(frame.maxX() * 2 - 20), static_cast<int>(frame.maxY() * 2 - 20));
  ASSERT_EQ(shownAt(*x, away.x(), away.y()).rgb(), QColor(Qt::black).rgb());

  bool ran = false;
  QColor atWindow, atDesktop;
  animator().covering(pid, w, frame, [&] {
    ran = true;
    EXPECT_EQ(shownOverlays(), 1) << "the probe runs under the cover";
    atWindow = shownAt(*x, inside.x(), inside.y());
    atDesktop = shownAt(*x, away.x(), away.y());
  });
  ASSERT_TRUE(eventually([&] { return ran; }));
  EXPECT_EQ(atWindow.rgb(), QColor(0xd0, 0x20, 0x20).rgb()) << atWindow.name().toStdString();
  EXPECT_EQ(atDesktop.rgb(), QColor(Qt::black).rgb()) << "the picture grew: " << atDesktop.name().toStdString();
  EXPECT_TRUE(eventually([&] { return shownOverlays() == 0; }));
}

// Also run with the widget toolkit scaled: through a whole glide the overlay shows the desktop where it
// stands (here a window that stays put) and the moving window's picture only on its way.
TEST_F(AnimationOnX11, AGlideShowsTheDesktopAndTheWindowWhereTheyStand) {
  const xcb_window_t moving = window("300x200+100+100", "d02020");
  const xcb_window_t still = window("200x100+750+150", "2040e0");
  const Rect from = frameOf(moving), stays = frameOf(still);
  const Rect to = Rect::make(from.minX() + 600, from.minY() + 400, from.width(), from.height());
  const QColor red(0xd0, 0x20, 0x20), blue(0x20, 0x40, 0xe0);
  const QPoint inside(static_cast<int>(stays.midX()), static_cast<int>(stays.midY()));
  // Right of the old frame and above every frame on the way: only a picture grown past its frame gets there.
  const QPoint aside(static_cast<int>(from.minX() + from.width() * 1.6), static_cast<int>(from.minY() + from.height() * 0.4));
  ASSERT_EQ(shownAt(*x, inside.x(), inside.y()).rgb(), blue.rgb());

  mosaro_apply_moves(
      movesJson({{moving, to}}, R"(, "arrange": {"order": [)" + std::to_string(moving) + "]}").c_str());
  int shown = 0, notBlue = 0, redAside = 0;
  ASSERT_TRUE(eventually([&] {
    if (!animator().live.empty() && animator().live.front()->painted()) {
      ++shown;
      if (shownAt(*x, inside.x(), inside.y()).rgb() != blue.rgb()) ++notBlue;
      if (shownAt(*x, aside.x(), aside.y()).rgb() == red.rgb()) ++redAside;
    }
    return !placedEvents().empty();
  }));
  EXPECT_GT(shown, 0) << "the glide was on screen";
  EXPECT_EQ(notBlue, 0) << "of " << shown << " looks, the still window was gone: the desktop's picture grew";
  EXPECT_EQ(redAside, 0) << "of " << shown << " looks, the moving window's picture grew";
  const Rect now = frameOf(moving);
  EXPECT_NEAR(now.minX(), to.minX(), 1);
  EXPECT_NEAR(now.minY(), to.minY(), 1);
}

// Panels of another program along the left and the bottom edge: a window gliding to a target that reaches
// under both is never pictured over them, though the glide's box spans their strips.
TEST_F(AnimationOnX11, AGlideLeavesThePanelsOnTheSideAndBottomEdgesUncovered) {
  const QColor leftColour(0xe0, 0xc0, 0x20), bottomColour(0x20, 0xc0, 0xe0);
  const auto visibleFrame = [&] {
    const auto screens = platform->screens().screens();
    return screens.empty() ? Rect{} : platform::toTopLeft(screens[0].visibleFrame, platform::mainScreenHeight(screens));
  };
  std::vector<std::string> panels;
  for (const char* panel : {"geometry=60x1080+0+0\tstrut=60,0,0,0\tcolour=e0c020",
                            "geometry=1920x50+0+1030\tstrut=0,0,0,50\tcolour=20c0e0"}) {
    client->send(std::string("window\ttype=dock\t") + panel);
    const auto id = client->expect("window ", bound);
    ASSERT_TRUE(id);
    panels.push_back(*id);
  }
  ASSERT_TRUE(eventually([&] { return visibleFrame() == Rect::make(60, 0, 1860, 1030); })) << "the panels' struts are known";
  const QPoint onLeft(30, 950), onBottom(200, 1055);
  ASSERT_EQ(shownAt(*x, onLeft.x(), onLeft.y()).rgb(), leftColour.rgb());
  ASSERT_EQ(shownAt(*x, onBottom.x(), onBottom.y()).rgb(), bottomColour.rgb());

  const xcb_window_t moving = window("300x200+400+300", "d02020");
  const Rect from = frameOf(moving);
  // Its picture ends over both sampled points.
  const Rect to = Rect::make(10, 870, from.width(), from.height());
  mosaro_apply_moves(movesJson({{moving, to}}, R"(, "release": [])").c_str());
  int shown = 0, overLeft = 0, overBottom = 0;
  ASSERT_TRUE(eventually([&] {
    if (!animator().live.empty() && animator().live.front()->painted()) {
      ++shown;
      if (shownAt(*x, onLeft.x(), onLeft.y()).rgb() != leftColour.rgb()) ++overLeft;
      if (shownAt(*x, onBottom.x(), onBottom.y()).rgb() != bottomColour.rgb()) ++overBottom;
    }
    return !placedEvents().empty();
  }));
  EXPECT_GT(shown, 0) << "the glide was on screen";
  EXPECT_EQ(overLeft, 0) << "of " << shown << " looks, the left panel was covered";
  EXPECT_EQ(overBottom, 0) << "of " << shown << " looks, the bottom panel was covered";
  // The tests after this one glide over the whole screen again.
  for (const std::string& id : panels) {
    client->send("close\t" + id);
    EXPECT_TRUE(client->expect("closed " + id, bound));
  }
  EXPECT_TRUE(eventually([&] { return visibleFrame() == Rect::make(0, 0, 1920, 1080); }));
}

// A window without alpha: once its picture reached the target, the fade to the landed window's picture
// shows the window throughout and never the desktop under it.
TEST_F(AnimationOnX11, AGlideFadesToTheLandedWindowWithoutGoingDark) {
  const xcb_window_t w = window("300x200+100+100", "d02020");
  const Rect from = frameOf(w);
  const Rect to = Rect::make(from.minX() + 600, from.minY() + 400, 500, 300);
  const QPoint middle(static_cast<int>(to.midX()), static_cast<int>(to.midY()));
  mosaro_apply_moves(movesJson({{w, to}}, R"(, "arrange": {"order": [)" + std::to_string(w) + "]}").c_str());
  bool arrived = false;
  std::vector<std::string> dark;
  ASSERT_TRUE(eventually([&] {
    if (!animator().live.empty() && animator().live.front()->painted()) {
      const QColor c = shownAt(*x, middle.x(), middle.y());
      if (c.red() > 0x80) arrived = true;
      else if (arrived) dark.push_back(c.name().toStdString());
    }
    return !placedEvents().empty() && animator().live.empty();
  }));
  EXPECT_TRUE(arrived) << "the picture reached the target during the glide";
  EXPECT_TRUE(dark.empty()) << dark.size() << " looks after it arrived showed " << dark.front();
}

TEST_F(AnimationOnX11, NoGlideOverAScreenLockerAndAGlideOnceItIsGone) {
  const xcb_window_t a = window("300x200+100+100", "d02020");
  // A locker's window: another program's, unmanaged, over the whole screen, and a small pop-up above it.
  xcb_connection_t* other = xcb_connect(server->display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
  const auto unmanaged = [&](int x, int y, int w, int h) {
    const xcb_window_t id = xcb_generate_id(other);
    const std::uint32_t values[] = {0x202020, 1};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(other, id);
    return id;
  };
  const xcb_window_t locker = unmanaged(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  unmanaged(200, 200, 120, 40);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

  const auto glide = [&](const Rect& target) {
    const std::size_t before = placedEvents().size();
    mosaro_apply_moves(movesJson({{a, target}}, R"(, "release": [])").c_str());
    bool overlay = false;
    EXPECT_TRUE(eventually([&] {
      overlay = overlay || shownOverlays() > 0;
      return placedEvents().size() > before;
    }));
    EXPECT_NEAR(frameOf(a).minY(), target.minY(), 1);
    return overlay;
  };
  EXPECT_FALSE(glide(Rect::make(100, 500, 400, 300))) << "the windows under the locker must not show over it";
  ASSERT_FALSE(glideLines().empty());
  EXPECT_TRUE(glideLines().back().starts_with("glide: the screen is covered, 1 windows jump instead")) << glideLines().back();

  xcb_unmap_window(other, locker);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  EXPECT_TRUE(glide(Rect::make(600, 100, 400, 300))) << "unlocked: windows glide again, the pop-up notwithstanding";
  EXPECT_TRUE(glideLines().back().starts_with("glide (release): 1 moves")) << glideLines().back();
  xcb_disconnect(other);
}

TEST_F(AnimationOnX11, AGlideStandsOverTheWindowsAndUnderMenusOpenAboveThem) {
  const xcb_window_t a = window("300x200+100+100", "d02020");
  xcb_connection_t* other = xcb_connect(server->display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;

  // Where a window stands among the root's children, bottom first; -1 when it is not shown.
  const auto order = [&](xcb_window_t w) {
    xcb_connection_t* c = x->raw();
    xcb_window_t top = w;
    for (int depth = 0; depth < 8; ++depth) {
      auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
      if (!t) return -1;
      const bool atRoot = t->parent == t->root;
      if (!atRoot) top = t->parent;
      std::free(t);
      if (atRoot) break;
    }
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x->root()), nullptr);
    if (!tree || !shown) {
      std::free(tree);
      return -1;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    const int at = static_cast<int>(std::find(children, children + n, top) - children);
    std::free(tree);
    return at < n ? at : -1;
  };

  struct Row {
    const char* name;
    // A pop-up of another program is unmanaged (override-redirect); openbox shows its own menus in windows
    // that are not, yet that it does not manage either.
    bool redirected;
  };
  const Row rows[] = {{"another program's pop-up", false}, {"the window manager's menu", true}};
  double y = 500;
  for (const Row& row : rows) {
    const xcb_window_t menu = xcb_generate_id(other);
    const std::uint32_t values[] = {0xf0f0f0, 1};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, menu, screen->root, 150, 150, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(other, menu);
    if (row.redirected) {
      // Shown past the window manager, then no longer marked so: as unmanaged as its own menu.
      const std::uint32_t no = 0;
      xcb_change_window_attributes(other, menu, XCB_CW_OVERRIDE_REDIRECT, &no);
    }
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

    const std::size_t before = placedEvents().size();
    y = y == 500 ? 600 : 500;
    mosaro_apply_moves(movesJson({{a, Rect::make(100, y, 400, 300)}}, R"(, "release": [])").c_str());
    ASSERT_TRUE(eventually([&] { return !animator().live.empty(); })) << row.name;
    const auto overlay = static_cast<xcb_window_t>(animator().live.front()->winId());
    std::string seen;
    EXPECT_TRUE(eventually([&] {
      const int window = order(a), glide = order(overlay), open = order(menu);
      seen = "window " + std::to_string(window) + ", glide " + std::to_string(glide) + ", menu " + std::to_string(open);
      return window >= 0 && glide > window && open > glide;
    })) << row.name << ": the glide lies over the window and under the menu; last seen " << seen;
    ASSERT_TRUE(eventually([&] { return placedEvents().size() > before; })) << row.name;
    xcb_destroy_window(other, menu);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  }
  xcb_disconnect(other);
}

// A window of one colour right on a screen's root, with no window manager to take it.
xcb_window_t bareWindow(xcb_connection_t* c, const xcb_screen_t& screen, std::uint32_t colour) {
  const xcb_window_t w = xcb_generate_id(c);
  const std::uint32_t values[] = {colour};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen.root, 50, 50, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen.root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(c, w);
  return w;
}

TEST(OnTheSecondScreen, APictureOfTheScreenShowsTheWindowsOfThatScreen) {
  // The program runs on ":N.1"; the first screen has a window of another colour at the same place.
  testing::XServer two({.windowManager = false, .secondWidth = 800, .secondHeight = 600});
  xcb_connection_t* c = xcb_connect(two.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
  const xcb_screen_t first = *roots.data;
  xcb_screen_next(&roots);
  ASSERT_TRUE(roots.rem);
  const xcb_screen_t second = *roots.data;
  bareWindow(c, first, 0xd02020);
  bareWindow(c, second, 0x2040e0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  std::string error;
  auto loop = std::make_shared<QtMainLoop>();
  auto platform = X11Platform::open(loop, two.display() + ".1", error);
  ASSERT_TRUE(platform) << error;
  ASSERT_TRUE(platform->pictures());
  const auto screens = platform->screens().screens();
  ASSERT_FALSE(screens.empty());
  std::optional<std::optional<Picture>> shot;
  platform->pictures()->displayPicture(screens.front().displayId, Rect::make(0, 0, 400, 300), {400, 300}, {},
                                       [&](std::optional<Picture> p) { shot = std::move(p); });
  ASSERT_TRUE(mosaro::testing::runQtUntil([&] { return shot.has_value(); }, bound));
  ASSERT_TRUE(*shot);
  EXPECT_EQ(pixel(**shot, 150, 150).rgb(), QColor(0x20, 0x40, 0xe0).rgb()) << "the second screen's window";
  platform.reset();
  xcb_disconnect(c);
}

// At 15 and 16-bit colour the server hands out pixels of two bytes: glides would have no pictures, and
// the windows would jump. Each colour is the one the server itself gives back for the window's pixel.
TEST(AtFewerColours, PicturesOfAWindowAndOfTheScreenShowItsColour) {
  for (const char* depth : {"16", "15"}) {
    SCOPED_TRACE(std::string(depth) + "-bit colour");
    testing::XServer server({.windowManager = false, .arguments = {"-screen", "0", std::string("800x600x") + depth}});
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t screen = *xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ASSERT_EQ(screen.root_depth, std::stoi(depth));
    auto* colour = xcb_alloc_color_reply(c, xcb_alloc_color(c, screen.default_colormap, 0xd000, 0x2000, 0x8000), nullptr);
    ASSERT_TRUE(colour);
    const QColor shown(colour->red >> 8, colour->green >> 8, colour->blue >> 8);
    const xcb_window_t w = bareWindow(c, screen, colour->pixel);
    std::free(colour);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    std::string error;
    auto loop = std::make_shared<QtMainLoop>();
    auto platform = X11Platform::open(loop, server.display(), error);
    ASSERT_TRUE(platform) << error;
    ASSERT_TRUE(platform->pictures());
    std::optional<std::optional<Picture>> own, desk;
    platform->pictures()->windowPicture(w, {300, 200}, [&](std::optional<Picture> p) { own = std::move(p); });
    platform->pictures()->displayPicture(platform->screens().screens().front().displayId, Rect::make(0, 0, 400, 300),
                                         {400, 300}, {}, [&](std::optional<Picture> p) { desk = std::move(p); });
    ASSERT_TRUE(mosaro::testing::runQtUntil([&] { return own.has_value() && desk.has_value(); }, bound));
    ASSERT_TRUE(*own) << "no picture of the window";
    ASSERT_TRUE(*desk) << "no picture of the screen";
    EXPECT_EQ(pixel(**own, 150, 100).rgb(), shown.rgb());
    EXPECT_EQ(pixel(**desk, 150, 150).rgb(), shown.rgb()) << "the window on the screen";
    EXPECT_EQ(pixel(**desk, 20, 20).rgb(), QColor(Qt::black).rgb()) << "the bare root beside it";
    platform.reset();
    xcb_disconnect(c);
  }
}

TEST(OnTheSecondScreen, ThePointerOnTheFirstScreenIsOverNoneOfOurs) {
  testing::XServer two({.windowManager = false, .secondWidth = 800, .secondHeight = 600});
  xcb_connection_t* c = xcb_connect(two.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
  const xcb_window_t firstRoot = roots.data->root;
  xcb_screen_next(&roots);
  ASSERT_TRUE(roots.rem);
  const xcb_window_t secondRoot = roots.data->root;
  std::string error;
  auto loop = std::make_shared<QtMainLoop>();
  auto platform = X11Platform::open(loop, two.display() + ".1", error);
  ASSERT_TRUE(platform) << error;
  const auto screens = platform->screens().screens();
  ASSERT_FALSE(screens.empty());
  const auto onOurs = [&] {
    const Point at = platform->input().mouseLocation();
    return std::any_of(screens.begin(), screens.end(), [&](const Screen& s) { return s.frame.contains(at); });
  };
  for (const auto& [root, ours] : {std::pair{secondRoot, true}, std::pair{firstRoot, false}}) {
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, 300, 200);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_EQ(onOurs(), ours) << (ours ? "on our screen" : "on the other screen: a toast there must not stop for it");
  }
  platform.reset();
  xcb_disconnect(c);
}

}  // namespace
}  // namespace mosaro::platform::x11
