// The real program under a tiling window manager that keeps every window in a tile of its own, as bspwm
// does: it lists no _NET_MOVERESIZE_WINDOW, never answers a frame-extents request and answers each move
// with where the window stays. Played by the test client's stand-in manager on a server of its own.
#include <cstdlib>
#include <optional>

#include "Engine/MosaroInterface.h"
#include "ProgramRoad.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto givenUp = 30s;

class TilingManagerRoad : public ProgramRoad {
 protected:
  static void SetUpTestSuite() { useOwnServerWithoutManager(); }
  static void TearDownTestSuite() { dropOwnServer(); }

  void SetUp() override {
    manager = startStandInManager();
    ASSERT_TRUE(manager) << "the stand-in manager did not start";
    tell("support\tnomoveresize", "supported");
    ProgramRoad::SetUp();
  }

  void TearDown() override {
    ProgramRoad::TearDown();
    manager.reset();
  }

  void tell(const std::string& command, const std::string& answer) {
    manager->send(command);
    ASSERT_TRUE(manager->expect(answer, bound)) << command;
  }

  // The manager puts the window in this tile and keeps it there.
  void tile(xcb_window_t w, const Box& b) {
    tell("keep\t" + std::to_string(w) + "\t" + std::to_string(b.w) + "x" + std::to_string(b.h) + "+" +
             std::to_string(b.x) + "+" + std::to_string(b.y),
         "kept");
    ASSERT_TRUE(eventually([&] { return frameOf(w) == b; })) << "the manager's tile";
  }

  std::size_t logged(const std::string& home, const std::string& text) {
    const std::string log = fileText(dataFolder(home) + "/native.log");
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  // How many handles the program last drew for the group, from its log; none before it drew any.
  std::optional<int> lastHandles(const std::string& home, const std::string& group) {
    const std::string log = fileText(dataFolder(home) + "/native.log");
    const std::string text = "overlays " + group + ": ";
    const std::size_t at = log.rfind(text);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(log.c_str() + at + text.size());
  }

  std::unique_ptr<testing::Process> manager;
};

// The windows stay in the manager's tiles: the program asks a few times, gives each window up with one
// line, asks a window the manager tiled anew once more, and never reshapes the preset to the manager's
// tiles.
TEST_F(TilingManagerRoad, WindowsTheManagerKeepsInItsTilesAreGivenUpWithoutReshapingThePreset) {
  mosaro::testing::TempDir home;
  json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
  json left = zone("left", "org.example.Alpha");
  left["weight"] = 2.0;
  root["children"] = json::array({left, zone("right", "org.example.Beta")});
  writeConfig(home.path(), json::array({preset("P", root)}));
  const Box visible = shown().visible;
  const Box leftHalf = column(visible, 2, 0), rightHalf = column(visible, 2, 1);

  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=300x200+500+300");
  tile(a, rightHalf);
  tile(b, leftHalf);

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  const std::string alphaMissed = ":" + std::to_string(a) + " of org.example.Alpha missed ";
  const std::string betaMissed = ":" + std::to_string(b) + " of org.example.Beta missed ";
  ASSERT_TRUE(untilLogged(home.path(), alphaMissed, givenUp));
  ASSERT_TRUE(untilLogged(home.path(), betaMissed, givenUp));
  EXPECT_EQ(frameOf(a), rightHalf);
  EXPECT_EQ(frameOf(b), leftHalf);

  // A second window of alpha's application opens, and the manager tiles anew: the first takes the right
  // half's upper quarter, the new one the lower one.
  const Box upper{rightHalf.x, rightHalf.y, rightHalf.w, (rightHalf.h - kGap) / 2};
  const Box lower{rightHalf.x, upper.y + upper.h + kGap, rightHalf.w, upper.h};
  const xcb_window_t a2 = watched(*alpha, "gtk=org.example.Alpha\ttitle=second\tgeometry=300x200+600+400");
  tile(a, upper);
  tile(a2, lower);
  ASSERT_TRUE(untilWritten(dataFolder(home.path()), [&] { return logged(home.path(), alphaMissed) >= 2; }, givenUp))
      << "the moved window is asked once more, and given up again\n" << fileText(dataFolder(home.path()) + "/native.log");

  stop(*program, home.path());
  EXPECT_EQ(frameOf(a), upper);
  EXPECT_EQ(logged(home.path(), betaMissed), 1u) << "given up once";
  const json zones = readJson(dataFolder(home.path()) + "/config.json")["layouts"][0]["root"]["children"];
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_DOUBLE_EQ(zones[0].value("weight", 1.0), 2.0) << "the preset as the user made it";
  EXPECT_DOUBLE_EQ(zones[1].value("weight", 1.0), 1.0);
}

// Another manager replacing the one that held the windows is a new chance: the windows given up on are
// asked for their places again, and the new manager, which takes moves, puts them there.
TEST_F(TilingManagerRoad, WindowsGivenUpOnAreAskedAgainWhenAnotherManagerTakesOver) {
  mosaro::testing::TempDir home;
  json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  writeConfig(home.path(), json::array({preset("P", root)}));
  const Box visible = shown().visible;
  const Box leftHalf = column(visible, 2, 0), rightHalf = column(visible, 2, 1);

  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=300x200+500+300");
  tile(a, rightHalf);
  tile(b, leftHalf);
  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(untilLogged(home.path(), ":" + std::to_string(a) + " of org.example.Alpha missed ", givenUp));
  ASSERT_TRUE(untilLogged(home.path(), ":" + std::to_string(b) + " of org.example.Beta missed ", givenUp));

  // The manager goes; the windows stay where it held them, and the next one takes them in there.
  manager.reset();
  manager = startStandInManager();
  ASSERT_TRUE(manager) << "the second manager did not start";
  EXPECT_TRUE(eventually([&] { return frameOf(a) == leftHalf && frameOf(b) == rightHalf; }, givenUp))
      << "still where the first manager held them\n" << fileText(dataFolder(home.path()) + "/native.log");
  stop(*program, home.path());
}

// The preset's seam handles would float over the manager's tiles, where dragging them moves nothing: they
// go once the manager holds every window away from its place, and come back when a window the manager
// floats takes its place at the next arrange.
TEST_F(TilingManagerRoad, SeamHandlesShowOnlyWhileAWindowStandsAtItsPlace) {
  mosaro::testing::TempDir home;
  json root = {{"type", "split"}, {"id", "root"}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  writeConfig(home.path(), json::array({preset("P", root)}));
  const Shown where = shown();
  const std::string group = "P@" + where.desktop;
  const Box leftHalf = column(where.visible, 2, 0), rightHalf = column(where.visible, 2, 1);
  const Box upper{leftHalf.x, leftHalf.y, leftHalf.w, (leftHalf.h - kGap) / 2};
  const Box lower{leftHalf.x, upper.y + upper.h + kGap, leftHalf.w, upper.h};

  auto alpha = startClient();
  auto beta = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=300x200+500+300");
  const xcb_window_t b2 = watched(*beta, "gtk=org.example.Beta\ttitle=second\tgeometry=300x200+600+400");
  tile(a, rightHalf);
  tile(b, upper);
  tile(b2, lower);

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  for (const auto& [w, app] : {std::pair{a, "Alpha"}, std::pair{b, "Beta"}, std::pair{b2, "Beta"}}) {
    ASSERT_TRUE(untilLogged(home.path(), ":" + std::to_string(w) + " of org.example." + app + " missed ", givenUp));
  }
  const auto drawn = [&] { return lastHandles(home.path(), group).value_or(0); };
  EXPECT_EQ(drawn(), 0) << "no handle over the manager's tiles\n" << fileText(dataFolder(home.path()) + "/native.log");

  // The user floats alpha, and closes beta's second window: at the arrange that follows, alpha takes its
  // place, and the seam's handle is back.
  tell("float\t" + std::to_string(a) + "\t300x200+100+100", "floated");
  beta->send("close\t" + std::to_string(b2));
  ASSERT_TRUE(beta->expect("closed ", bound));
  ASSERT_TRUE(untilWritten(dataFolder(home.path()), [&] { return drawn() == 1; }, givenUp))
      << "the seam's handle is back\n" << fileText(dataFolder(home.path()) + "/native.log");
  EXPECT_EQ(frameOf(a), leftHalf);
  EXPECT_EQ(frameOf(b), upper) << "still in the manager's tile";

  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
