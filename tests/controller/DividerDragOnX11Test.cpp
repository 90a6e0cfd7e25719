// The controller over the real host functions on the X11 backend, in one process on Xvfb with openbox: a
// divider dragged through the host's grip events moves real windows of other processes through live
// frames, and the edit becomes a draft once the host has applied the last of them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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

class DividerDragOnX11 : public ControllerOnX11 {
 protected:
  // Library time passes (debounces, the save delay) while the host keeps up.
  void advance(Duration span) {
    loop.advance(span);
    settle();
  }

  // The window's frame as the host lists it.
  Bounds frame(std::uint32_t wid) {
    for (const WindowInfo& window : bridge->windows()) {
      if (window.wid == wid) return window.frame;
    }
    return {};
  }

  Json readJson(const std::string& name) {
    std::ifstream in(folder + "/" + name);
    const Json parsed = Json::parse(in, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
  }

  static double leftShare(const Json& split) {
    const double a = split["children"][0]["weight"];
    const double b = split["children"][1]["weight"];
    return a / (a + b);
  }
};

TEST_F(DividerDragOnX11, ALiveDragMovesTheWindowsAndDraftsThePresetOnLiveDone) {
  const std::uint32_t mail = host.open("gtk=org.example.Mail\ttitle=Mail\tgeometry=400x300+50+60");
  const std::uint32_t notes = host.open("gtk=org.example.Notes\ttitle=Notes\tgeometry=400x300+600+200");
  ASSERT_TRUE(mail && notes);
  const auto zone = [](const char* id, const char* app) {
    return Json{{"type", "zone"}, {"id", id}, {"weight", 1.0}, {"apps", Json::array({app})}};
  };
  Json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = Json::array({zone("left", "org.example.Mail"), zone("right", "org.example.Notes")});
  const Json preset = {{"id", "P"}, {"name", "Pair"}, {"gap", 8.0}, {"collapseEmpty", false}, {"root", root}};
  start({{"layouts", Json::array({preset})}, {"liveDrag", true}});

  controller->applyLayout("P");
  ASSERT_EQ(controller->activeLayouts.size(), 1u);
  const ScreenInfo screen = controller->screens.at(0);
  const Bounds& visible = screen.visible;
  const double seam = visible.x + visible.w / 2;
  // Both windows are placed beside the seam (a window missing its first move is asked again later).
  ASSERT_TRUE(until(
      [&] { return std::abs(frame(mail).right() - (seam - 4)) <= 1 && std::abs(frame(notes).x - (seam + 4)) <= 1; },
      true))
      << frame(mail).w;
  advance(200ms);

  // The divider's handle, as the overlay pass recorded it.
  std::string divider;
  for (const auto& [group, handles] : controller->grips) {
    for (const auto& [id, grip] : handles) {
      if (!grip.junction && !grip.stackZone) divider = id;
    }
  }
  ASSERT_FALSE(divider.empty());
  const double y = visible.y + visible.h / 2;
  const auto grip = [&](const char* phase, double x) {
    host.raise(Json{{"type", "grip"}, {"id", divider}, {"phase", phase}, {"x", x}, {"y", y}, {"clicks", 1}, {"alt", false}}.dump());
    settle();
  };

  const int leftBefore = frame(mail).w;
  grip("down", seam);
  ASSERT_TRUE(controller->drag);
  grip("move", seam + 100);
  grip("move", seam + 200);
  EXPECT_TRUE(until([&] { return std::abs(frame(mail).w - (leftBefore + 200)) <= 1; }))
      << "the window follows live: " << frame(mail).w;
  EXPECT_TRUE(until([&] { return std::abs(frame(notes).x - (seam + 204)) <= 1; })) << frame(notes).x;

  grip("up", seam + 200);
  EXPECT_FALSE(controller->drag);
  ASSERT_TRUE(until([&] { return controller->hasDraft("P"); })) << "liveDone finishes the edit";
  EXPECT_FALSE(controller->afterLive);

  advance(400ms);
  ASSERT_TRUE(until([&] { return readJson("drafts.json").is_object(); }));
  const double share = (visible.w / 2 + 200) / visible.w;
  EXPECT_NEAR(leftShare(readJson("drafts.json")["P"]["root"]), share, 0.01);
  EXPECT_EQ(readJson("config.json")["layouts"][0]["root"], root) << "config.json keeps the version before the edit";
  EXPECT_TRUE(std::abs(frame(mail).w - (leftBefore + 200)) <= 1);
}

}  // namespace
}  // namespace mosaro::testing
