// The real program on Xvfb with openbox beside other programs' panels, on two monitors: a panel on the
// second monitor only, and one on the arranged monitor that grows, reserves nothing, comes back and goes.
// openbox's work area is one rectangle for the whole screen, cut by every panel; the tiles must fill
// what the panels leave free on their own monitor and follow each change.
#include "ProgramRoad.h"

#include "Engine/MosaroInterface.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto rearranged = 20s;

class StrutRoad : public ProgramRoad {
 protected:
  void TearDown() override {
    // The server is shared by this program's tests: no monitor of ours outlives the test.
    if (x) {
      run({"xrandr", "--delmonitor", "RIGHT"}, false);
      run({"xrandr", "--delmonitor", "LEFT"}, false);
    }
    ProgramRoad::TearDown();
  }

  static json take(char* text) {
    if (!text) return nullptr;
    json parsed = json::parse(text);
    mosaro_free(text);
    return parsed;
  }

  // openbox's work area on the current desktop, once it has taken a panel's change.
  bool untilWorkAreaTop(int top) {
    return eventually([&] {
      const auto d = readDesktopState(*x);
      return d.current < d.workareas.size() && d.workareas[d.current].y == top;
    });
  }

  mosaro::testing::TempDir home;
  const std::string folder = dataFolder(home.path());
};

TEST_F(StrutRoad, TilesFillWhatPanelsLeaveOnTheirOwnMonitorAndFollowTheirChanges) {
  // LEFT takes the output, so it keeps the identity (and the desktops) of the one monitor there was.
  run({"xrandr", "--setmonitor", "*LEFT", "960/254x1080/286+0+0", "screen"});
  run({"xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"});
  ASSERT_TRUE(pump([&] { return take(mosaro_screens()).size() == 2; })) << "two monitors";
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  auto panels = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const auto tiledIn = [&](const Box& free) {
    return eventually(
        [&] { return within1(frameOf(a), column(free, 2, 0)) && within1(frameOf(b), column(free, 2, 1)); }, rearranged);
  };
  const auto where = [&] { return "alpha " + describe(frameOf(a)) + " beta " + describe(frameOf(b)); };
  const Box whole{0, 0, 960, 1080};
  ASSERT_TRUE(tiledIn(whole)) << where();

  // A panel along the top of RIGHT only: openbox cuts its work area across both monitors.
  const xcb_window_t farPanel =
      makeWindow(*panels, "type=dock\tgeometry=960x40+960+0\tstrut=0,0,40,0,0,0,0,0,960,1919,0,0");
  ASSERT_TRUE(untilWorkAreaTop(40));
  // One along the top of LEFT, lower than the other: the tiles go under it, not under the other.
  const xcb_window_t nearPanel =
      makeWindow(*panels, "type=dock\tgeometry=960x30+0+0\tstrut=0,0,30,0,0,0,0,0,0,959,0,0");
  EXPECT_TRUE(tiledIn(Box{0, 30, 960, 1050})) << where();

  // The panel grows, reserves nothing (as a hidden one does), and comes back.
  const struct {
    const char* name;
    const char* strut;
    Box free;
  } steps[] = {{"Grown", "0,0,60,0,0,0,0,0,0,959,0,0", {0, 60, 960, 1020}},
               {"ReservesNothing", "0,0,0,0,0,0,0,0,0,0,0,0", whole},
               {"Back", "0,0,30,0,0,0,0,0,0,959,0,0", {0, 30, 960, 1050}}};
  for (const auto& step : steps) {
    panels->send("strut\t" + std::to_string(nearPanel) + "\t" + step.strut);
    EXPECT_TRUE(tiledIn(step.free)) << step.name << ": " << where();
  }

  // The panels go: the tiles take the whole monitor again.
  panels->send("close\t" + std::to_string(nearPanel));
  ASSERT_TRUE(panels->expect("closed ", bound));
  EXPECT_TRUE(tiledIn(whole)) << where();
  panels->send("close\t" + std::to_string(farPanel));
  ASSERT_TRUE(panels->expect("closed ", bound));
  ASSERT_TRUE(untilWorkAreaTop(0));
  EXPECT_TRUE(tiledIn(whole)) << where();
  ASSERT_TRUE(program->wait(0ms) == std::nullopt) << "the program runs throughout\n"
                                                  << fileText(folder + "/native.log") << program->errorOutput();

  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
