// The controller over the real host functions on the X11 backend, bound by the real bridge, in one
// process on a private Xvfb with openbox: the smart preset key arranges the test client's windows, and
// the report's undo puts them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "ControllerOnX11.h"
#include "X11Host.h"
#include "controller/MosaroController.h"
#include "loop/ManualLoop.h"
#include "store/ConfigStore.h"
#include "store/DataFolder.h"
#include "store/JobRunner.h"
#include "support/ChildProcess.h"

namespace mosaro::testing {
namespace {

using json::Json;
using namespace std::chrono_literals;

class AutoArrangeOnX11 : public ControllerOnX11 {
 protected:
  std::map<std::int64_t, Bounds> frames() {
    std::map<std::int64_t, Bounds> out;
    for (const WindowInfo& window : bridge->windows()) out[window.wid] = window.frame;
    return out;
  }

  static bool within1(const Bounds& a, const Bounds& b) { return a.closeTo(b, 1.0); }
};

TEST_F(AutoArrangeOnX11, TheSmartPresetKeyArrangesTheWindowsAndUndoPutsThemBack) {
  const std::uint32_t alpha = host.open("gtk=org.example.Alpha\tclass=alpha,Alpha\ttitle=Alpha\tgeometry=700x550+40+60\tmin=900x300");
  const std::uint32_t beta = host.open("gtk=org.example.Beta\tclass=beta,Beta\ttitle=Beta\tgeometry=800x600+900+200\tmin=300x200");
  ASSERT_NE(alpha, 0u);
  ASSERT_NE(beta, 0u);
  // The host moves at once: nothing here waits for a glide.
  start({{"animate", false}});
  ASSERT_TRUE(controller->trusted);
  const std::map<std::int64_t, Bounds> before = frames();
  ASSERT_EQ(before.size(), 2u);
  const auto declared = bridge->windowMinimums({alpha, beta});
  ASSERT_EQ(declared.size(), 2u) << "the size hints the windows declare";

  // The key measures both applications first, behind the measuring toast.
  host.hotkey(91);
  ASSERT_TRUE(until([&] {
    return controller->config.maxSizes.contains("org.example.Alpha") &&
           controller->config.maxSizes.contains("org.example.Beta");
  }));
  EXPECT_TRUE(controller->measuring);
  EXPECT_TRUE(controller->config.layouts.empty());
  loop.advance(MosaroController::kMeasuringToast);
  EXPECT_FALSE(controller->measuring);

  // Then a new preset, bound to the shown desktop, with every window in its tile.
  ASSERT_TRUE(until([&] { return controller->autoUndo && !controller->autoCheck; }));
  ASSERT_EQ(controller->config.layouts.size(), 1u);
  const Layout& made = controller->config.layouts[0];
  ASSERT_EQ(controller->screens.size(), 1u);
  const ScreenInfo screen = controller->screens[0];
  const auto shown = controller->_currentDesktopOf(screen);
  ASSERT_TRUE(shown);
  const DesktopBinding* bound = controller->config.desktopSets.find(DesktopBinding::keyOf(shown->key, shown->display));
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->set, made.id);
  const std::vector<Placement> placements =
      solveLayout(made, screen.visible, bridge->windows(), controller->appMinimumFn());
  ASSERT_EQ(placements.size(), 2u);
  // A window the busy window manager had not finished resizing is asked again a moment later.
  const auto inTiles = [&] {
    const auto now = frames();
    return std::all_of(placements.begin(), placements.end(),
                       [&](const Placement& p) { return now.contains(p.window.wid) && within1(now.at(p.window.wid), p.frame); });
  };
  EXPECT_TRUE(until(inTiles, true));
  const auto now = frames();
  for (const Placement& placement : placements) {
    const std::int64_t wid = placement.window.wid;
    EXPECT_TRUE(within1(now.at(wid), placement.frame)) << wid << ": " << now.at(wid).toString() << " in "
                                                       << placement.frame.toString();
    EXPECT_GE(placement.frame.w, declared.at(wid).w) << wid;
    EXPECT_GE(placement.frame.h, declared.at(wid).h) << wid;
  }

  // "undo" on the report puts every window back.
  host.toast("auto", "undo");
  ASSERT_TRUE(until([&] {
    const auto after = frames();
    for (const auto& [wid, frame] : before) {
      if (!after.contains(wid) || !within1(after.at(wid), frame)) return false;
    }
    return true;
  })) << "the windows did not go back";
  EXPECT_TRUE(controller->config.layouts.empty());
  EXPECT_FALSE(controller->autoUndo);
}

TEST_F(AutoArrangeOnX11, TheSmartPresetKeyTakesWindowsAPresetGrewFromASmallSize) {
  // Both open at the client's small default size; only the preset's tiles make them big enough.
  const std::uint32_t alpha = host.open("gtk=org.example.Alpha\tclass=alpha,Alpha\ttitle=Alpha");
  const std::uint32_t beta = host.open("gtk=org.example.Beta\tclass=beta,Beta\ttitle=Beta");
  ASSERT_NE(alpha, 0u);
  ASSERT_NE(beta, 0u);
  const Json zones = Json::array({{{"type", "zone"}, {"id", "p-z1"}, {"weight", 1.0}, {"apps", {"org.example.Alpha"}}},
                                  {{"type", "zone"}, {"id", "p-z2"}, {"weight", 1.0}, {"apps", {"org.example.Beta"}}}});
  const Json preset = {{"id", "p"},
                       {"name", "Pair"},
                       {"root", {{"type", "split"}, {"id", "p-root"}, {"weight", 1.0}, {"axis", "row"}, {"children", zones}}}};
  start({{"version", 1},
         {"animate", false},
         {"autoMeasure", false},
         {"layouts", Json::array({preset})}});
  for (const auto& [wid, frame] : frames()) ASSERT_LT(std::max(frame.w, frame.h), 500) << wid;

  controller->applyLayout("p");
  ASSERT_TRUE(until([&] {
    const auto now = frames();
    return std::all_of(now.begin(), now.end(), [](const auto& entry) { return entry.second.h >= 500; });
  }, true)) << "the preset did not grow the windows";

  host.hotkey(91);
  ASSERT_TRUE(until([&] { return controller->autoUndo.has_value(); }));
  EXPECT_EQ(controller->autoUndo->windows.size(), 2u);
  EXPECT_EQ(controller->autoUndo->target, "p") << "the active preset takes the planned tree";
}

}  // namespace
}  // namespace mosaro::testing
