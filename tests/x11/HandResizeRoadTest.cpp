// The real program on Xvfb with openbox takes a tiled window resized by hand through the window manager
// as a moved edge of its zone: the neighbour follows, and the changed preset is a draft while
// config.json keeps the version from before.
#include <X11/keysym.h>

#include "ProgramRoad.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Alpha and Beta side by side in the preset "P", arranged by the real program.
class HandResizeRoadTest : public ProgramRoad {
 protected:
  void SetUp() override {
    ProgramRoad::SetUp();
    root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
    root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
    ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
    alpha = startClient();
    beta = startClient();
    // Alpha comes last and keeps the focus: a click that moved the focus now would have the program
    // arrange that application's windows again while the window is held.
    b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
    a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");
    program = startProgram(home.path());
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
    const Box visible = shown().visible;
    left = column(visible, 2, 0);
    right = column(visible, 2, 1);
    ASSERT_TRUE(eventually([&] { return within1(frameOf(a), left) && within1(frameOf(b), right); }, 20s))
        << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b));
    // Its handles drawn, the program has done arranging: a pass that came while the window is held would
    // move it under the hand.
    ASSERT_TRUE(untilLogged(home.path(), "overlays P@")) << fileText(folder + "/native.log");
  }

  void TearDown() override {
    if (program) stop(*program, home.path());
    ProgramRoad::TearDown();
  }

  // Moves the pointer in steps by `by` along x, each time waiting until Alpha's right edge has followed
  // (it keeps `edge`, its distance from the pointer at the press), then until the program has noted the
  // resize while the button is still down.
  void pullRightEdge(int& px, int py, int by, int edge) {
    for (int moved = 0; moved != by;) {
      const int step = std::abs(by - moved) < 25 ? by - moved : (by > 0 ? 25 : -25);
      moved += step;
      fakeMotion(px += step, py);
      ASSERT_TRUE(eventually([&] { return frameOf(a).right() == px + edge; }))
          << describe(frameOf(a)) << " pointer at " << px;
    }
    ASSERT_TRUE(untilLogged(home.path(), "hand resize: org.example.Alpha"))
        << "the program saw the resize while the button was down";
  }

  // The seam moved by `by`: both windows fill their new zones, drafts.json holds the new weights and
  // config.json the tree from before the edit.
  void expectSeamMoved(int by) {
    const Box alphaZone{left.x, left.y, left.w + by, left.h};
    const Box betaZone{right.x + by, right.y, right.w - by, right.h};
    EXPECT_TRUE(eventually([&] { return within1(frameOf(a), alphaZone) && within1(frameOf(b), betaZone); }))
        << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b)) << "\n"
        << fileText(folder + "/native.log");
    ASSERT_TRUE(untilWritten(folder, [&] { return readJson(folder + "/drafts.json").contains("P"); }))
        << fileText(folder + "/drafts.json");
    const json split = readJson(folder + "/drafts.json")["P"]["root"];
    const double leftWeight = split["children"][0]["weight"];
    const double rightWeight = split["children"][1]["weight"];
    EXPECT_NEAR(leftWeight / (leftWeight + rightWeight), double(left.w + by) / (left.w + right.w), 0.005) << split;
    EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root);
  }

  mosaro::testing::TempDir home;
  const std::string folder = dataFolder(home.path());
  json root;
  std::unique_ptr<testing::Process> alpha, beta;
  xcb_window_t a = XCB_NONE, b = XCB_NONE;
  std::unique_ptr<mosaro::testing::ChildProcess> program;
  Box left, right;
};

TEST_F(HandResizeRoadTest, AWindowWidenedByItsRightBorderMovesTheSeamAndDraftsThePreset) {
  // Alpha's right border, taken with the left button and pulled 100 px to the right.
  const int pressed = left.right() - 1;
  int px = pressed, py = left.y + left.h / 2;
  ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
  fakeButton(true);
  // The home and process of this road's program, to tell them from whatever holds the focus.
  ASSERT_NO_FATAL_FAILURE(beginDrag(a, px, py, 10, 0))
      << "this road's program: process " << program->pid() << ", HOME " << home.path() << "\n"
      << fileText(folder + "/native.log");
  ASSERT_NO_FATAL_FAILURE(pullRightEdge(px, py, pressed + 100 - px, 1));
  fakeButton(false);
  expectSeamMoved(100);
}

TEST_F(HandResizeRoadTest, AWindowNarrowedWithAltAndTheRightButtonMovesTheSeamAndIsNoDrag) {
  // openbox resizes by the edge nearest to the pointer: Alpha taken near its right edge with Alt and the
  // right button, and pulled 100 px to the left.
  const int pressed = left.right() - 20;
  int px = pressed, py = left.y + left.h / 2;
  ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
  fakeKey(XK_Alt_L, true);
  fakeButton(true, 3);
  ASSERT_NO_FATAL_FAILURE(beginDrag(a, px, py, -10, 0)) << fileText(folder + "/native.log");
  ASSERT_NO_FATAL_FAILURE(pullRightEdge(px, py, pressed - 100 - px, 20));
  fakeButton(false, 3);
  fakeKey(XK_Alt_L, false);
  expectSeamMoved(-100);
  EXPECT_EQ(fileText(folder + "/native.log").find("window drag:"), std::string::npos) << "Alt held in a resize";
}

}  // namespace
}  // namespace mosaro::platform::x11
