// The controller over the real host functions on the simulated desktop, bound by the real bridge, in one
// process: hot keys, menu choices and links raised by the host run their commands on simulated windows.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "controller/MosaroController.h"
#include "loop/ManualLoop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"
#include "store/ConfigStore.h"
#include "store/DataFolder.h"
#include "store/JobRunner.h"
#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using host::MosaroEngine;
using json::Json;
using platform::Rect;
using namespace std::chrono_literals;

class ControllerRoadTest : public ::testing::Test {
 protected:
  ControllerRoadTest() {
    host::NativeLog::shared().useFolder(folder);
    platform::sim::SimScreen screen;
    screen.frame = Rect::make(0, 0, 1440, 900);
    screen.uuid = "SCREEN-1";
    screen.menuBar = 25;
    sim->desktop().addScreen(screen);
    MosaroEngine::install(sim);
    host = MosaroEngine::shared();
    settle();
  }

  ~ControllerRoadTest() override {
    controller.reset();
    bridge.reset();
    store.reset();
    host.reset();
    MosaroEngine::uninstall();
    hostLoop->runPending();
    host::NativeLog::shared().useFolder(std::nullopt);
  }

  void settle() {
    while (hostLoop->runPending() + loop.runPending() > 0) {
    }
  }

  std::int32_t launch(const std::string& bundle, const std::string& name) {
    platform::sim::SimApp app;
    app.bundleId = bundle;
    app.name = name;
    app.launchDate = hostLoop->wallNow() - std::chrono::minutes(3);
    return sim->desktop().launch(app);
  }

  std::uint32_t open(std::int32_t pid, Rect frame, const std::string& title) {
    platform::sim::SimWindow window;
    window.pid = pid;
    window.frame = frame;
    window.title = title;
    return sim->desktop().openWindow(window);
  }

  Bounds frameOf(std::uint32_t wid) {
    for (const WindowInfo& window : bridge->windows()) {
      if (window.wid == wid) return window.frame;
    }
    ADD_FAILURE() << "window " << wid << " not listed";
    return {};
  }

  void raise(const host::JsonValue& event) {
    host->emit(event);
    settle();
  }

  void start(const Json& config) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.json") << config.dump(2);
    ::setenv("HOME", temp.path().c_str(), 1);
    store = std::make_unique<ConfigStore>(DataFolder(folder), loop, std::make_unique<LoopRunner>(loop),
                                          std::make_unique<LoopRunner>(loop));
    controller = std::make_unique<MosaroController>(*bridge, *store, loop);
    const Future<Done> started = controller->start();
    settle();
    ASSERT_TRUE(started.done());
  }

  TempDir temp;
  std::string folder = temp.path() + "/Library/Application Support/Mosaro";
  std::shared_ptr<platform::sim::VirtualMainLoop> hostLoop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::sim::SimPlatform> sim = std::make_shared<platform::sim::SimPlatform>(hostLoop);
  std::shared_ptr<MosaroEngine> host;
  ManualLoop loop;
  std::unique_ptr<Engine> bridge = std::make_unique<Engine>(loop);
  std::unique_ptr<ConfigStore> store;
  std::unique_ptr<MosaroController> controller;
};

TEST_F(ControllerRoadTest, HotKeysMenuChoicesAndLinksRunTheirCommandsOnTheDesktop) {
  const std::int32_t editor = launch("org.example.Editor", "Editor");
  const std::int32_t viewer = launch("org.example.Viewer", "Viewer");
  const std::uint32_t notes = open(editor, Rect::make(100, 60, 500, 400), "notes.txt");
  const std::uint32_t photo = open(viewer, Rect::make(300, 200, 400, 300), "photo.png");
  const auto zone = [](const char* id, const char* app) {
    return Json{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", Json::array({app})}};
  };
  Json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
  root["children"] = Json::array({zone("left", "org.example.Editor"), zone("right", "org.example.Viewer")});
  start({{"layouts", Json::array({{{"id", "P"}, {"name", "Pair"}, {"gap", 0.0}, {"collapseEmpty", false}, {"root", root}}})}});

  // The first preset key applies the first preset.
  raise(host::events::hotkey(100));
  EXPECT_EQ(frameOf(notes), Bounds(0, 25, 720, 875));
  EXPECT_EQ(frameOf(photo), Bounds(720, 25, 720, 875));
  EXPECT_EQ(controller->activeLayouts, (OrderedMap<std::string>{{"SCREEN-1", "P"}}));

  // The menu takes the preset off and puts the windows back.
  raise(host::events::menu("clear"));
  EXPECT_EQ(frameOf(notes), Bounds(100, 60, 500, 400));
  EXPECT_TRUE(controller->activeLayouts.empty());

  // A link applies it by position; a hot key and a link move the focused window.
  raise(host::events::url("mosaro://layout/1"));
  EXPECT_EQ(frameOf(notes), Bounds(0, 25, 720, 875));
  host->lastFrontPid = viewer;
  sim->desktop().setFocusedWindow(viewer, photo, false);
  raise(host::events::hotkey(1));
  EXPECT_EQ(frameOf(photo), Bounds(8, 33, 1424, 859)) << "maximized with the gap";
  raise(host::events::url("mosaro://action/left-half"));
  EXPECT_EQ(frameOf(photo), Bounds(8, 33, 708, 859));

  // The dump holds the host's own answers.
  raise(host::events::url("mosaro://dump"));
  std::ifstream in(folder + "/dump.json");
  const Json dump = Json::parse(in, nullptr, false);
  ASSERT_TRUE(dump.is_object());
  EXPECT_EQ(dump["screens"][0]["uuid"], "SCREEN-1");
  EXPECT_EQ(dump["windows"].size(), 2u);
  EXPECT_EQ(dump["focused"]["wid"], photo);
  EXPECT_EQ(dump["activeLayouts"]["SCREEN-1"], "P");
  EXPECT_EQ(dump["trusted"], true);
}

}  // namespace
}  // namespace mosaro::testing
