// The real program on Xvfb with openbox takes a window dragged with Alt through the window manager and
// dropped onto an occupied zone of the bound preset: the window joins the zone's window as a stack, and
// the changed preset is a draft while config.json keeps the version from before. Split into two monitors,
// the screen also takes drops onto the smaller one, and onto one taken away under the held window.
#include <X11/keysym.h>

#include "Engine/MosaroInterface.h"
#include "ProgramRoad.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class WindowDropRoadTest : public ProgramRoad {
 protected:
  // Moves the pointer by a step and waits until the dragged window has followed it: its frame keeps the
  // offset from the pointer that it had at the press.
  void dragStep(xcb_window_t w, int& px, int& py, int dx, int dy, int offsetX, int offsetY) {
    fakeMotion(px += dx, py += dy);
    ASSERT_TRUE(eventually([&] {
      const Box now = frameOf(w);
      return now.x == px + offsetX && now.y == py + offsetY;
    })) << describe(frameOf(w)) << " pointer at " << px << "," << py << " step " << dx << "," << dy << "\n"
       << pointerReport(w);
  }

  // Takes `w` in its middle with Alt held and carries it in steps to (toX, toY), where the button stays
  // down; the program has seen the drag.
  void carryWithAlt(xcb_window_t w, int toX, int toY, const std::string& home, const std::string& app) {
    ASSERT_NO_FATAL_FAILURE(focus(w));
    const Box start = frameOf(w);
    int px = start.x + start.w / 2, py = start.y + start.h / 2;
    const int offsetX = start.x - px, offsetY = start.y - py;
    ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
    fakeKey(XK_Alt_L, true);
    fakeButton(true);
    ASSERT_NO_FATAL_FAILURE(beginDrag(w, px, py, 10, 10)) << fileText(dataFolder(home) + "/native.log");
    // Steps shorter than the window is wide: the program reads the frame after the pointer.
    for (int i = 24; i > 0; --i) {
      ASSERT_NO_FATAL_FAILURE(dragStep(w, px, py, (toX - px) / i, (toY - py) / i, offsetX, offsetY));
    }
    ASSERT_TRUE(untilLogged(home, "window drag: " + app))
        << "the program saw the drag while the button was down\n"
        << fileText(dataFolder(home) + "/native.log");
  }

  // Preset P bound to the shown desktop: Alpha's zone on the left, Beta's on the right; Gamma belongs to
  // no zone and floats over the tiles. Returns once the program has arranged them.
  void arrangeTwoZones() {
    root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
    root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
    ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
    alpha = startClient();
    beta = startClient();
    gamma = startClient();
    a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
    b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
    g = watched(*gamma, "gtk=org.example.Gamma\ttitle=gamma\tgeometry=400x300+1300+500");
    program = startProgram(home.path());
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
    const Box visible = shown().visible;
    left = column(visible, 2, 0);
    right = column(visible, 2, 1);
    ASSERT_TRUE(eventually([&] { return within1(frameOf(a), left) && within1(frameOf(b), right); }, 20s))
        << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b));
    // Its handles drawn, the program has done arranging.
    ASSERT_TRUE(untilLogged(home.path(), "overlays P@"));
  }

  void carriedOutOfSight(const std::function<void()>& goAway, const std::string& logged);
  // Stops the program: no preset was made or changed.
  void nothingDropped();

  // The screen split into two monitors of different sizes side by side: MAIN (1200 x 1080, the primary
  // one) and SIDE (720 x 800, level with its top), both seen by the program's side of the suite.
  void splitIntoMainAndSide() {
    run({"xrandr", "--setmonitor", "*MAIN", "1200/318x1080/286+0+0", "screen"});
    run({"xrandr", "--setmonitor", "SIDE", "720/190x800/212+1200+0", "none"});
    made = {"SIDE", "MAIN"};
    ASSERT_TRUE(pump([&] { return monitor("SIDE") && monitor("MAIN") && shown().uuid == monitor("MAIN")->uuid; }))
        << "the monitors are listed, the main one first: " << screensText();
  }
  std::string screensText() {
    char* text = mosaro_screens();
    const std::string out = text ? text : "none";
    mosaro_free(text);
    return out;
  }
  // A monitor by its name as the engine lists it: its uuid and visible area.
  std::optional<Shown> monitor(const std::string& name) {
    const json screens = json::parse(screensText(), nullptr, false);
    if (!screens.is_array()) return std::nullopt;
    for (const json& screen : screens) {
      if (screen.value("name", "") != name) continue;
      const json& v = screen["visible"];
      return Shown{screen["uuid"], "",
                   Box{int(v["x"].get<double>()), int(v["y"].get<double>()), int(v["w"].get<double>()),
                       int(v["h"].get<double>())}};
    }
    return std::nullopt;
  }
  // Whether a window of the program stands shown over all of `area`: the drop preview covers the monitor
  // it is drawn on.
  bool programWindowOver(const Box& area) {
    return programWindowWhere([&](const Box& frame) { return within1(frame, area); });
  }
  // Whether a window of the program the size of `area` stands shown anywhere, also moved off it: the
  // window manager brings the windows of a monitor taken away onto one that is left.
  bool programWindowSized(const Box& area) {
    return programWindowWhere([&](const Box& frame) { return frame.w == area.w && frame.h == area.h; });
  }
  bool programWindowWhere(const std::function<bool(const Box&)>& where) {
    // The panel is a child of the window manager's frame.
    std::vector<xcb_window_t> windows;
    const auto childrenOf = [&](xcb_window_t parent) {
      std::vector<xcb_window_t> out;
      if (auto* tree = xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), parent), nullptr)) {
        out.assign(xcb_query_tree_children(tree), xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
        std::free(tree);
      }
      return out;
    };
    for (const xcb_window_t top : childrenOf(x->root())) {
      windows.push_back(top);
      for (const xcb_window_t inner : childrenOf(top)) windows.push_back(inner);
    }
    for (const auto& facts : readWindowFacts(*x, windows, Identity | Geometry)) {
      if (facts.mapped && program && facts.pid == std::uint32_t(program->pid()) && where(facts.frame())) return true;
    }
    return false;
  }
  void TearDown() override {
    // The server is shared by the group's tests: no monitor of ours outlives the test.
    if (x) {
      for (const std::string& name : made) run({"xrandr", "--delmonitor", name}, false);
    }
    ProgramRoad::TearDown();
  }
  void takeAway(const std::string& monitor) {
    run({"xrandr", "--delmonitor", monitor});
    std::erase(made, monitor);
  }
  // The monitors this test made that are still there.
  std::vector<std::string> made;

  static bool holds(const json& zone, const std::string& app) {
    const json& apps = zone.value("apps", json::array());
    return std::find(apps.begin(), apps.end(), app) != apps.end();
  }
  static bool inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.right() <= outer.right() + 1 &&
           inner.bottom() <= outer.bottom() + 1 && !inner.empty();
  }

  mosaro::testing::TempDir home;
  json root;
  std::unique_ptr<testing::Process> alpha, beta, gamma;
  xcb_window_t a = XCB_NONE, b = XCB_NONE, g = XCB_NONE;
  std::unique_ptr<mosaro::testing::ChildProcess> program;
  Box left, right;
};

TEST_F(WindowDropRoadTest, AWindowFromOutsideDroppedWithAltOntoAnOccupiedZoneJoinsItAsAStack) {
  ASSERT_NO_FATAL_FAILURE(arrangeTwoZones());

  // Gamma taken in its middle with Alt held, and carried to the middle of Alpha's zone.
  const std::string folder = dataFolder(home.path());
  ASSERT_NO_FATAL_FAILURE(carryWithAlt(g, left.x + left.w / 2, left.y + left.h / 2, home.path(), "org.example.Gamma"));
  // Alt is let go right after the button, as a hand does.
  fakeButton(false);
  fakeKey(XK_Alt_L, false);

  // Alpha and Gamma share the left zone; Beta keeps the right one.
  EXPECT_TRUE(eventually([&] {
    return inside(frameOf(a), left) && inside(frameOf(g), left) && frameOf(g).w >= left.w - 1 &&
           within1(frameOf(b), right);
  })) << "alpha " << describe(frameOf(a)) << " gamma " << describe(frameOf(g)) << " beta " << describe(frameOf(b))
      << "\n"
      << fileText(folder + "/native.log");

  // drafts.json holds the zone with both applications, config.json the tree from before the drop.
  ASSERT_TRUE(untilWritten(folder, [&] { return readJson(folder + "/drafts.json").contains("P"); }))
      << fileText(folder + "/drafts.json");
  const json drafted = readJson(folder + "/drafts.json")["P"]["root"];
  ASSERT_EQ(drafted.value("children", json::array()).size(), 2u) << drafted;
  EXPECT_TRUE(holds(drafted["children"][0], "org.example.Alpha") && holds(drafted["children"][0], "org.example.Gamma"))
      << drafted;
  EXPECT_FALSE(holds(drafted["children"][1], "org.example.Gamma")) << drafted;
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root);

  stop(*program, home.path());
}

// Gamma goes out of sight (`goAway`) while the user carries it with Alt over Alpha's zone: the drag ends
// with it, and letting go, Alt still held, changes neither the preset nor the tiled windows.
void WindowDropRoadTest::carriedOutOfSight(const std::function<void()>& goAway, const std::string& logged) {
  ASSERT_NO_FATAL_FAILURE(arrangeTwoZones());
  const std::string folder = dataFolder(home.path());
  ASSERT_NO_FATAL_FAILURE(carryWithAlt(g, left.x + left.w / 2, left.y + left.h / 2, home.path(), "org.example.Gamma"));
  ASSERT_NO_FATAL_FAILURE(goAway());
  // Heard while the button is still down.
  EXPECT_TRUE(untilLogged(home.path(), logged)) << fileText(folder + "/native.log");
  fakeButton(false);
  fakeKey(XK_Alt_L, false);

  // The program ends the normal way, writing what it had pending: no draft, the stored tree as before,
  // and the tiled windows where they were.
  EXPECT_TRUE(within1(frameOf(a), left) && within1(frameOf(b), right))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b));
  stop(*program, home.path());
  EXPECT_FALSE(readJson(folder + "/drafts.json").contains("P")) << fileText(folder + "/drafts.json");
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root);
}

TEST_F(WindowDropRoadTest, AWindowClosedWhileDraggedWithAltIsDroppedNowhere) {
  carriedOutOfSight(
      [&] {
        gamma->send("close\t" + std::to_string(g));
        ASSERT_TRUE(gamma->expect("closed ", bound));
      },
      " closed, no drop");
}

TEST_F(WindowDropRoadTest, AWindowMinimizedWhileDraggedWithAltIsDroppedNowhere) {
  carriedOutOfSight([&] { run({"xdotool", "windowminimize", std::to_string(g)}); }, " minimized, no drop");
}

// With the larger monitor the main one, no display target gives the smaller one; a window dropped there
// with Alt still makes that monitor's preset, and fills it.
TEST_F(WindowDropRoadTest, AWindowDroppedWithAltOnASmallerMonitorBesideTheMainOneMakesAPresetThere) {
  ASSERT_NO_FATAL_FAILURE(splitIntoMainAndSide());
  ASSERT_NO_FATAL_FAILURE(arrangeTwoZones());
  const Shown side = *monitor("SIDE");
  const std::string folder = dataFolder(home.path());
  ASSERT_NO_FATAL_FAILURE(carryWithAlt(g, side.visible.x + side.visible.w / 2, side.visible.y + side.visible.h / 2,
                                       home.path(), "org.example.Gamma"));
  EXPECT_TRUE(eventually([&] { return programWindowOver(side.visible); })) << "the preview on the side monitor";
  fakeButton(false);
  fakeKey(XK_Alt_L, false);

  const Box filled{side.visible.x + kGap, side.visible.y + kGap, side.visible.w - 2 * kGap, side.visible.h - 2 * kGap};
  EXPECT_TRUE(eventually([&] { return within1(frameOf(g), filled); }, 20s))
      << "gamma " << describe(frameOf(g)) << "\n"
      << fileText(folder + "/native.log");
  EXPECT_TRUE(within1(frameOf(a), left) && within1(frameOf(b), right)) << "the main monitor's preset as it was";
  // The new preset is a draft holding Gamma, not yet kept in config.json.
  ASSERT_TRUE(untilWritten(folder, [&] { return readJson(folder + "/drafts.json").size() == 1; }))
      << fileText(folder + "/drafts.json");
  const json drafted = readJson(folder + "/drafts.json").begin().value();
  EXPECT_EQ(drafted["root"].value("apps", json::array()), json::array({"org.example.Gamma"})) << drafted;
  stop(*program, home.path());
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"].size(), 1u);
}

// The monitor under a window held with Alt, the pointer held still, is taken away: its preview goes while
// the button is still down, with no motion to tell of it, and letting go there changes nothing.
TEST_F(WindowDropRoadTest, AMonitorTakenAwayUnderAWindowHeldWithAltTakesItsPreviewAndTheDrop) {
  ASSERT_NO_FATAL_FAILURE(splitIntoMainAndSide());
  ASSERT_NO_FATAL_FAILURE(arrangeTwoZones());
  const Shown side = *monitor("SIDE");
  const Box main = monitor("MAIN")->visible;
  const std::string folder = dataFolder(home.path());
  ASSERT_NO_FATAL_FAILURE(carryWithAlt(g, side.visible.x + side.visible.w / 2, side.visible.y + side.visible.h / 2,
                                       home.path(), "org.example.Gamma"));
  ASSERT_TRUE(eventually([&] { return programWindowOver(side.visible); })) << "the preview on the side monitor";

  takeAway("SIDE");
  // Hidden, not moved onto the main monitor by the window manager, nor spread over it with its zones
  // out of sight.
  EXPECT_TRUE(eventually([&] { return !programWindowSized(side.visible) && !programWindowSized(main); }))
      << "the preview went with its monitor\n"
      << fileText(folder + "/native.log");
  fakeButton(false);
  fakeKey(XK_Alt_L, false);
  EXPECT_TRUE(untilLogged(home.path(), "window drop: ")) << fileText(folder + "/native.log");
  nothingDropped();
}

void WindowDropRoadTest::nothingDropped() {
  const std::string folder = dataFolder(home.path());
  stop(*program, home.path());
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"].size(), 1u);
  const json drafts = readJson(folder + "/drafts.json");
  EXPECT_TRUE(drafts.is_null() || drafts.empty()) << drafts;
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root);
}

}  // namespace
}  // namespace mosaro::platform::x11
