// The controller over the real host functions on the simulated desktop, bound by the real bridge, in one
// process: hot keys, menu choices and links raised by the host run their commands on simulated windows.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "SimulatedHost.h"
#include "controller/MosaroController.h"
#include "loop/ManualLoop.h"
#include "store/ConfigStore.h"
#include "store/DataFolder.h"
#include "store/JobRunner.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro::testing {
namespace {

using json::Json;
using namespace std::chrono_literals;

class ControllerRoadTest : public ::testing::Test {
 protected:
  ~ControllerRoadTest() override {
    controller.reset();
    bridge.reset();
    store.reset();
  }

  void settle() {
    while (host.runPending() + loop.runPending() > 0) {
    }
  }

  Bounds frameOf(std::uint32_t wid) {
    for (const WindowInfo& window : bridge->windows()) {
      if (window.wid == wid) return window.frame;
    }
    ADD_FAILURE() << "window " << wid << " not listed";
    return {};
  }

  void start(const Json& config) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.json") << config.dump(2);
    store = std::make_unique<ConfigStore>(DataFolder(folder), loop, std::make_unique<LoopRunner>(loop),
                                          std::make_unique<LoopRunner>(loop));
    controller = std::make_unique<MosaroController>(*bridge, *store, loop);
    const Future<Done> started = controller->start();
    settle();
    ASSERT_TRUE(started.done());
  }

  TempDir temp;
  // The host reads the user's defaults from the home as it is made; the next test must not find this one.
  ScopedVariable home{"HOME", temp.path().c_str()};
  std::string folder = temp.path() + "/Library/Application Support/Mosaro";
  SimulatedHost host{folder};
  ManualLoop loop;
  std::unique_ptr<Engine> bridge = std::make_unique<Engine>(loop);
  std::unique_ptr<ConfigStore> store;
  std::unique_ptr<MosaroController> controller;
};

TEST_F(ControllerRoadTest, HotKeysMenuChoicesAndLinksRunTheirCommandsOnTheDesktop) {
  const std::int32_t editor = host.launch("org.example.Editor", "Editor");
  const std::int32_t viewer = host.launch("org.example.Viewer", "Viewer");
  const std::uint32_t notes = host.open(editor, Bounds(100, 60, 500, 400), "notes.txt");
  const std::uint32_t photo = host.open(viewer, Bounds(300, 200, 400, 300), "photo.png");
  settle();
  const auto zone = [](const char* id, const char* app) {
    return Json{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", Json::array({app})}};
  };
  Json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
  root["children"] = Json::array({zone("left", "org.example.Editor"), zone("right", "org.example.Viewer")});
  start({{"layouts", Json::array({{{"id", "P"}, {"name", "Pair"}, {"gap", 0.0}, {"collapseEmpty", false}, {"root", root}}})}});

  // The first preset key applies the first preset.
  host.hotkey(100);
  settle();
  EXPECT_EQ(frameOf(notes), Bounds(0, 25, 720, 875));
  EXPECT_EQ(frameOf(photo), Bounds(720, 25, 720, 875));
  EXPECT_EQ(controller->activeLayouts, (OrderedMap<std::string>{{"SCREEN-1", "P"}}));

  // The menu takes the preset off and puts the windows back.
  host.menu("clear");
  settle();
  EXPECT_EQ(frameOf(notes), Bounds(100, 60, 500, 400));
  EXPECT_TRUE(controller->activeLayouts.empty());

  // A link applies it by position; a hot key and a link move the focused window.
  host.url("mosaro://layout/1");
  settle();
  EXPECT_EQ(frameOf(notes), Bounds(0, 25, 720, 875));
  host.focus(viewer, photo);
  host.hotkey(1);
  settle();
  EXPECT_EQ(frameOf(photo), Bounds(8, 33, 1424, 859)) << "maximized with the gap";
  host.url("mosaro://action/left-half");
  settle();
  EXPECT_EQ(frameOf(photo), Bounds(8, 33, 708, 859));

  // The dump holds the host's own answers.
  host.url("mosaro://dump");
  settle();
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
