// The engine's start-up on the X11 backend, and what it does where X11 has no counterpart of a
// capability: no event tap, no application menus, no enhanced user interface, no Mission Control.
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "Engine/LiveMover.h"
#include "Engine/MosaroInterface.h"
#include "StartedOnX11.h"
#include "common/Concat.h"
#include "platform/ThreadQueue.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class EngineStartOnX11Test : public StartedOnX11 {
 protected:
  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  long count(const std::string& line) {
    const auto lines = logLines();
    return std::count(lines.begin(), lines.end(), line);
  }

  static json parseAndFree(char* text) {
    if (!text) return nullptr;
    json parsed = json::parse(text);
    mosaro_free(text);
    return parsed;
  }
};

TEST_F(EngineStartOnX11Test, StartsOnceAndTakesTheRefusedTapPathOnce) {
  auto events = takeEvents();
  EXPECT_EQ(typesOf(events), std::vector<std::string>{"trust"});
  EXPECT_EQ(events.at(0), (json{{"type", "trust"}, {"trusted", true}})) << "X11 needs no permission";
  EXPECT_EQ(count("⌥-click tap: not allowed"), 1) << "X11 cannot rewrite other programs' clicks";

  engine->start();
  loop->runPending();
  settleDebounces();
  EXPECT_TRUE(takeEvents().empty()) << "a second start installs nothing";
  EXPECT_EQ(count("⌥-click tap: not allowed"), 1);
}

TEST_F(EngineStartOnX11Test, ApplicationsComeAndGoAsEvents) {
  takeEvents();
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  window(*client, "class=tool,Tool\ttitle=one");
  auto events = eventsUntil("apps");
  const auto launched = std::find_if(events.begin(), events.end(), [](const json& e) { return e["type"] == "apps"; });
  EXPECT_EQ(*launched, (json{{"type", "apps"}, {"event", "launched"}, {"pid", pid}, {"bundle", "Tool"}}));
  ASSERT_TRUE(pump([&] { return engine->lastFrontPid == pid; })) << "the activation is seen";

  client->send("quit");
  events = eventsUntil("apps");
  const auto ended = std::find_if(events.begin(), events.end(), [](const json& e) { return e["type"] == "apps"; });
  EXPECT_EQ(*ended, (json{{"type", "apps"}, {"event", "terminated"}, {"pid", pid}, {"bundle", "Tool"}}));
  EXPECT_EQ(engine->lastFrontPid, 0);

  // The next client's window may get the number of the one that went, which the window manager may
  // still name as active: its activation is seen all the same.
  auto next = startClient();
  const auto nextPid = static_cast<std::int32_t>(next->pid());
  window(*next, "class=other,Other\ttitle=two");
  EXPECT_TRUE(pump([&] { return engine->lastFrontPid == nextPid; }));
}

TEST_F(EngineStartOnX11Test, MenusAreAbsentSoInspectionAndTheGuardFindNothing) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  window(*client, "class=tool,Tool\ttitle=inspected");
  ASSERT_TRUE(pump([&] { return engine->lastFrontPid == pid; }));

  const json inspected = parseAndFree(mosaro_inspect(0));
  EXPECT_EQ(inspected["pid"], pid) << "a pid below 1 is the last front application";
  EXPECT_EQ(inspected["app"], "Tool");
  ASSERT_TRUE(inspected.contains("window"));
  EXPECT_EQ(inspected["window"]["AXTitle"], "inspected");
  EXPECT_FALSE(inspected.contains("windowMenu"));
  EXPECT_FALSE(mosaro_press_menu_item(pid, "_zoomUntile:"));
  EXPECT_FALSE(mosaro_press_menu_item(pid, nullptr));
}

TEST_F(EngineStartOnX11Test, TheTilingSwitchIsKeptInTheProgramsOwnPreferences) {
  EXPECT_TRUE(mosaro_system_tiling()) << "unset switches count as on";
  mosaro_set_system_tiling(false);
  EXPECT_FALSE(mosaro_system_tiling());
  mosaro_set_system_tiling(true);
  EXPECT_TRUE(mosaro_system_tiling());
}

TEST_F(EngineStartOnX11Test, LiveFramesMoveWindowsAndEndWithOneLiveDone) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=live\tgeometry=400x300+50+50");
  takeEvents();
  const auto row = [&](int x, int y, int width, int height) {
    return text::concat("[", std::to_string(pid), ",", std::to_string(w), ",", std::to_string(x), ",",
                        std::to_string(y), ",", std::to_string(width), ",", std::to_string(height), "]");
  };
  mosaro_live_frames(text::concat("[", row(100, 100, 500, 400), "]").c_str());
  mosaro_live_frames(text::concat("[", row(200, 150, 600, 420), ",", row(220, 160, 640, 480), "]").c_str());
  mosaro_live_frames("not json");
  mosaro_live_end();
  const auto events = eventsUntil("liveDone");
  EXPECT_EQ(std::count(events.begin(), events.end(), json{{"type", "liveDone"}}), 1);
  const auto element = engine->windows.window(pid, w);
  ASSERT_TRUE(element);
  ASSERT_TRUE(pump([&] { return engine->windows.frame(*element) == Rect::make(220, 160, 640, 480); }))
      << "the newest frame wins";
  AXValue value;
  EXPECT_EQ(platform->accessibility().copyAttributeValue(platform->accessibility().createApplication(pid),
                                                         "AXEnhancedUserInterface", value),
            AXError::attributeUnsupported)
      << "nothing to switch off around live moves";
}

// The mover's thread sends each step of a window whole and at once: left to the main loop, a position
// and a size written one after the other could go out in two sends racing each other, each with the
// other half still old, and a window dragged by a knob (moved and shrunk at once) kept its old place.
// The main loop is not run here, so only the mover's own sends can move the window.
TEST_F(EngineStartOnX11Test, TheLiveMoverSendsEachStepItselfWithoutTheMainLoop) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=knob\tgeometry=400x300+50+50");
  x->selectEvents(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  takeEvents();
  host::LiveMover mover(*platform, engine->windows, std::make_unique<platform::ThreadQueue>("test.live"));
  const auto frame = [&] { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame(); };
  const Box steps[] = {{100, 100, 600, 500}, {300, 250, 400, 300}, {340, 290, 360, 260}};
  for (const Box& b : steps) {
    mover.move({{pid, w, Rect::make(b.x, b.y, b.w, b.h)}});
    EXPECT_TRUE(eventually([&] { return frame() == b; }, 5s))
        << "asked " << b.x << "," << b.y << " " << b.w << "x" << b.h << "; the window stands at " << frame().x << ","
        << frame().y << " " << frame().w << "x" << frame().h;
  }
  bool done = false;
  mover.finish([&] { done = true; });
  EXPECT_TRUE(pump([&] { return done; }));
}

TEST_F(EngineStartOnX11Test, SleepAndWakeToldByTheLoginManagerRaisePowerAndScreens) {
  EXPECT_FALSE(platform->hearsLoginManager()) << "no Qt event loop here: the clocks tell wakes";
  takeEvents();
  platform->desktop().systemSleep(true);
  EXPECT_EQ(eventsUntil("power"), (std::vector<json>{{{"type", "power"}, {"asleep", true}}}));
  platform->desktop().systemSleep(false);
  EXPECT_EQ(eventsUntil("power"), (std::vector<json>{{{"type", "power"}, {"asleep", false}}}));
  loop->advance(799ms);
  EXPECT_TRUE(takeEvents().empty());
  loop->advance(1ms);
  EXPECT_EQ(takeEvents(), (std::vector<json>{{{"type", "screens"}}})) << "a wake looks at the screens again";
}

TEST_F(EngineStartOnX11Test, TheProgramStartsItsEngineOnX11) {
  mosaro::testing::TempDir home;
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  auto& mosaro = *program;
  const std::string log = home.path() + "/Library/Application Support/Mosaro/native.log";
  const auto logged = [&](const std::string& text) {
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
  };
  // Started: the engine took its path for the missing tap and logged its memory.
  ASSERT_TRUE(pump([&] { return logged("⌥-click tap: not allowed") && logged("memory: "); }, 30s))
      << mosaro.errorOutput();
  // The library's controller started over it, wrote the default configuration and met no error.
  ASSERT_TRUE(mosaro.waitForError("Mosaro: controller started", 30s)) << mosaro.errorOutput();
  EXPECT_TRUE(std::ifstream(home.path() + "/Library/Application Support/Mosaro/config.json").good());
  mosaro.signal(SIGTERM);
  EXPECT_EQ(mosaro.wait(30s), 0) << mosaro.errorOutput();
  EXPECT_FALSE(logged("app error")) << "the library failed on X11";
}

TEST_F(EngineStartOnX11Test, ASecondStartOnX11HandsItsLinkToTheFirstAndEnds) {
  mosaro::testing::TempDir home;
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  std::vector<std::string> env = server().env();
  env.push_back("HOME=" + home.path());
  env.push_back("XDG_RUNTIME_DIR=" + home.path());
  env.push_back("MOSARO_PLATFORM=");
  mosaro::testing::ChildProcess second({MOSARO_BINARY, "mosaro://clear?t=1.00"}, env);
  EXPECT_EQ(second.wait(30s), 0) << second.errorOutput();
  const std::string log = home.path() + "/Library/Application Support/Mosaro/native.log";
  const auto logged = [&](const std::string& text) {
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
  };
  EXPECT_TRUE(pump([&] { return logged("link rejected (no fresh signature): clear"); }, 30s));
  program->signal(SIGTERM);
  EXPECT_EQ(program->wait(30s), 0) << program->errorOutput();
}

// Without Composite there are no window pictures, so every glide of the run is a jump: the log says why,
// once, as the engine starts.
class EngineWithoutCompositeTest : public StartedOnX11 {
 protected:
  static void SetUpTestSuite() { useOwnServer({.composite = false}); }
  static void TearDownTestSuite() { dropOwnServer(); }
};

TEST_F(EngineWithoutCompositeTest, SaysOnceWhyWindowsJumpIntoPlace) {
  const auto lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("glide: ", 0) == 0; }), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "glide: no window pictures: the X server has no Composite extension; windows jump into place"),
            lines.end());
}

// Without a window manager that lists its windows (none yet, or one without EWMH such as twm) no window
// is known: the engine must not say it has access, must say why once, and must take the windows up as
// soon as a manager lists them.
class EngineWithoutWindowListTest : public StartedOnX11 {
 protected:
  static void SetUpTestSuite() { useOwnServerWithoutManager(); }
  static void TearDownTestSuite() { dropOwnServer(); }

  long linesStartingWith(const std::string& start) {
    const auto lines = logLines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
};

TEST_F(EngineWithoutWindowListTest, WaitsForAManagerThatListsItsWindowsAndSaysSoOnce) {
  EXPECT_EQ(typesOf(takeEvents()), std::vector<std::string>{}) << "no access is granted before windows are listed";
  EXPECT_FALSE(mosaro_ax_trusted(false));
  EXPECT_EQ(linesStartingWith("windows: no access: the window manager lists no windows"), 1);
  loop->advance(5s);
  EXPECT_FALSE(mosaro_ax_trusted(true)) << "asking again finds no list either";
  loop->runPending();
  EXPECT_EQ(typesOf(takeEvents()), std::vector<std::string>{});
  EXPECT_EQ(linesStartingWith("windows: "), 1) << "the poll asks again quietly";
  EXPECT_FALSE(platform->workspace().openURL("x-apple.systempreferences:com.apple.preference.security"))
      << "no settings pane grants access here";

  // A manager starts and lists its windows: asked again, the engine takes them up without waiting for
  // its next poll.
  auto manager = startStandInManager();
  ASSERT_TRUE(manager) << "the stand-in manager did not start";
  ASSERT_TRUE(pump([&] { return platform->desktop().listsWindows(); }));
  EXPECT_TRUE(mosaro_ax_trusted(true));
  loop->runPending();
  EXPECT_EQ(takeEvents(), (std::vector<json>{{{"type", "trust"}, {"trusted", true}}}));
  EXPECT_EQ(linesStartingWith("windows: access granted"), 1);
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  xcb_window_t w = makeWindow(*client, "class=tool,Tool\ttitle=listed");
  ASSERT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); }));
  eventsUntil("apps");

  // The list goes (the manager was replaced by one that keeps none): the windows go with it, and so does
  // access, said again in the log.
  const xcb_atom_t list = x->atom(Atom::_NET_CLIENT_LIST);
  xcb_delete_property(x->raw(), x->root(), list);
  xcb_flush(x->raw());
  std::vector<json> events;
  const auto at = [&events](const json& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  const json terminated{{"type", "apps"}, {"event", "terminated"}, {"pid", pid}, {"bundle", "Tool"}};
  const json launched{{"type", "apps"}, {"event", "launched"}, {"pid", pid}, {"bundle", "Tool"}};
  const json lost{{"type", "trust"}, {"trusted", false}};
  events = eventsUntil("trust");
  ASSERT_LT(at(lost), std::ssize(events));
  EXPECT_LT(at(terminated), at(lost));
  EXPECT_FALSE(mosaro_ax_trusted(false));
  EXPECT_EQ(linesStartingWith("windows: no access: the window manager lists no windows"), 2);

  // Listed again: access is told before the window, so that the library arranges it.
  xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, x->root(), list, XCB_ATOM_WINDOW, 32, 1, &w);
  xcb_flush(x->raw());
  events = eventsUntil("apps");
  ASSERT_LT(at(launched), std::ssize(events));
  EXPECT_LT(at(json{{"type", "trust"}, {"trusted", true}}), at(launched)) << "without a poll of the clock";
  EXPECT_EQ(linesStartingWith("windows: access granted"), 2);

  // The manager ends and leaves an empty list behind, as openbox does: that lists nothing either, told
  // once its end is heard.
  manager->stop();
  manager.reset();
  xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, x->root(), list, XCB_ATOM_WINDOW, 32, 0, nullptr);
  xcb_flush(x->raw());
  events = eventsUntil("apps");
  ASSERT_LT(at(terminated), std::ssize(events));
  ASSERT_TRUE(pump([&] { return !platform->desktop().listsWindows(); }));
  loop->advance(1500ms);
  for (auto& e : takeEvents()) events.push_back(std::move(e));
  EXPECT_EQ(std::count(events.begin(), events.end(), lost), 1);
  EXPECT_LT(at(terminated), at(lost));
  EXPECT_EQ(linesStartingWith("windows: no access: the window manager lists no windows"), 3);
}

}  // namespace
}  // namespace mosaro::platform::x11
