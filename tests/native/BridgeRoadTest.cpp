// The real bridge bound by name to the real host functions over the simulated desktop, in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <memory>
#include <stdexcept>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "loop/ManualLoop.h"
#include "native/Engine.h"
#include "platform/SystemFacts.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"
#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using host::MosaroEngine;
using platform::Rect;

class BridgeRoadTest : public ::testing::Test {
 protected:
  BridgeRoadTest() {
    host::NativeLog::shared().useFolder(temp.path() + "/Library/Application Support/Mosaro");
    platform::sim::SimScreen screen;
    screen.frame = Rect::make(0, 0, 1440, 900);
    screen.menuBar = 25;
    desktop().addScreen(screen);
    MosaroEngine::install(sim);
    host = MosaroEngine::shared();
    settle();
    subscription = bridge->events().listen([this](const json::Json& event) { received.push_back(event.dump()); });
  }

  ~BridgeRoadTest() override {
    bridge.reset();
    host.reset();
    MosaroEngine::uninstall();
    hostLoop->runPending();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  platform::sim::SimDesktop& desktop() { return sim->desktop(); }

  // Runs both loops until neither has anything left to do.
  void settle() {
    while (hostLoop->runPending() + loop.runPending() > 0) {
    }
  }

  std::int32_t launch(const std::string& bundle, const std::string& name) {
    platform::sim::SimApp app;
    app.bundleId = bundle;
    app.name = name;
    app.launchDate = hostLoop->wallNow() - std::chrono::minutes(3);
    return desktop().launch(app);
  }

  std::uint32_t open(std::int32_t pid, Rect frame, const std::string& title) {
    platform::sim::SimWindow window;
    window.pid = pid;
    window.frame = frame;
    window.title = title;
    return desktop().openWindow(window);
  }

  std::string nativeLog() const {
    std::ifstream file(host::NativeLog::shared().path());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  TempDir temp;
  std::shared_ptr<platform::sim::VirtualMainLoop> hostLoop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::sim::SimPlatform> sim = std::make_shared<platform::sim::SimPlatform>(hostLoop);
  std::shared_ptr<MosaroEngine> host;
  ManualLoop loop;
  std::unique_ptr<Engine> bridge = std::make_unique<Engine>(loop);
  std::vector<std::string> received;
  EventSubscription subscription;
};

TEST_F(BridgeRoadTest, TheWindowsOfTheDesktopAreListedAsRecords) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  const std::int32_t viewer = launch("org.example.Viewer", "Viewer");
  const std::uint32_t notes = open(editor, Rect::make(100, 60, 800, 600), "notes.txt");
  const std::uint32_t photo = open(viewer, Rect::make(500, 100, 600, 500), "photo.png");
  settle();

  std::vector<WindowInfo> windows = bridge->windows();
  ASSERT_EQ(windows.size(), 2u);
  std::sort(windows.begin(), windows.end(), [](const WindowInfo& a, const WindowInfo& b) { return a.pid < b.pid; });
  EXPECT_EQ(windows[0].key(), windowKey(editor, notes));
  EXPECT_EQ(windows[0].bundle, "org.example.Editor");
  EXPECT_EQ(windows[0].app, "Editor");
  EXPECT_EQ(windows[0].title, "notes.txt");
  EXPECT_EQ(windows[0].frame, Bounds(100, 60, 800, 600));
  EXPECT_EQ(windows[1].key(), windowKey(viewer, photo));

  EXPECT_FALSE(bridge->focusedWindow()) << "no application has been in front yet";
  host->lastFrontPid = viewer;
  desktop().setFocusedWindow(viewer, photo, false);
  const auto focused = bridge->focusedWindow();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->key(), windowKey(viewer, photo));
  EXPECT_TRUE(focused->focused);

  bridge->activateApp(editor);
  settle();
  EXPECT_EQ(desktop().frontmostPid(), editor);
}

TEST_F(BridgeRoadTest, HostEventsReachListenersOnTheLibrarysLoopInTheOrderRaised) {
  host->emit(host::events::trust());
  host->emit(host::events::windows(42, "org.example.Editor"));
  bridge->start();
  host->emit(host::events::desktop());
  EXPECT_TRUE(received.empty()) << "the host's call only queues for the library's loop";
  settle();
  EXPECT_EQ(received, (std::vector<std::string>{R"({"type":"trust","trusted":true})",
                                                R"({"type":"windows","pid":42,"bundle":"org.example.Editor"})",
                                                R"({"type":"desktop"})"}));
  EXPECT_EQ(host->pendingEvents(), 0u);
}

TEST_F(BridgeRoadTest, TheLibrarysLinesAndUncaughtErrorsGoToTheNativeLog) {
  bridge->log("controller: started");
  bridge->runGuarded([] { throw std::runtime_error("no such preset"); });
  const std::string log = nativeLog();
  EXPECT_NE(log.find(" controller: started\n"), std::string::npos) << log;
  const auto error = log.find(" Mosaro: uncaught error: no such preset\n  ");
  EXPECT_NE(error, std::string::npos) << log;
}

TEST_F(BridgeRoadTest, BuildInformationComesFromTheProgramsBundle) {
  desktop().setBundleValue(platform::BundleKey::shortVersion, "2.4");
  desktop().setBundleValue(platform::BundleKey::version, "2401");
  const BuildInfo build = bridge->buildInfo();
  EXPECT_EQ(build.version, "2.4");
  EXPECT_EQ(build.build, "2401");
  EXPECT_FALSE(build.updates);
}

}  // namespace
}  // namespace mosaro::testing
