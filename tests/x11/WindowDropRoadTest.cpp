// The real program on Xvfb with openbox takes a window dragged with Alt through the window manager and
// dropped onto an occupied zone of the bound preset: the window joins the zone's window as a stack, and
// the changed preset is a draft while config.json keeps the version from before.
#include <X11/keysym.h>

#include "ProgramRoad.h"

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
    })) << describe(frameOf(w)) << " pointer at " << px << "," << py;
  }

  static bool holds(const json& zone, const std::string& app) {
    const json& apps = zone.value("apps", json::array());
    return std::find(apps.begin(), apps.end(), app) != apps.end();
  }
  static bool inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.right() <= outer.right() + 1 &&
           inner.bottom() <= outer.bottom() + 1 && !inner.empty();
  }
};

TEST_F(WindowDropRoadTest, AWindowFromOutsideDroppedWithAltOntoAnOccupiedZoneJoinsItAsAStack) {
  mosaro::testing::TempDir home;
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  auto gamma = startClient();
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
  // Gamma belongs to no zone and floats over the tiles.
  const xcb_window_t g = watched(*gamma, "gtk=org.example.Gamma\ttitle=gamma\tgeometry=400x300+1300+500");

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box visible = shown().visible;
  const Box left = column(visible, 2, 0);
  const Box right = column(visible, 2, 1);
  ASSERT_TRUE(eventually([&] { return within1(frameOf(a), left) && within1(frameOf(b), right); }, 20s))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b));
  // Its handles drawn, the program has done arranging.
  ASSERT_TRUE(untilLogged(home.path(), "overlays P@"));

  // Gamma taken in its middle with Alt held, and carried to the middle of Alpha's zone.
  const std::string folder = dataFolder(home.path());
  ASSERT_NO_FATAL_FAILURE(focus(g));
  const Box start = frameOf(g);
  int px = start.x + start.w / 2, py = start.y + start.h / 2;
  const int offsetX = start.x - px, offsetY = start.y - py;
  ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
  fakeKey(XK_Alt_L, true);
  fakeButton(true);
  ASSERT_NO_FATAL_FAILURE(beginDrag(g, px, py, 10, 10)) << fileText(folder + "/native.log");
  const int toX = left.x + left.w / 2, toY = left.y + left.h / 2;
  // Steps shorter than the window is wide: the program reads the frame after the pointer.
  for (int i = 24; i > 0; --i) {
    ASSERT_NO_FATAL_FAILURE(dragStep(g, px, py, (toX - px) / i, (toY - py) / i, offsetX, offsetY));
  }
  ASSERT_TRUE(untilLogged(home.path(), "window drag: org.example.Gamma"))
      << "the program saw the drag while the button was down\n"
      << fileText(folder + "/native.log");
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

}  // namespace
}  // namespace mosaro::platform::x11
