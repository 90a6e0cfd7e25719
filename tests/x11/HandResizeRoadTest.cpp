// The real program on Xvfb with openbox takes a tiled window resized by hand through the window manager
// as a moved edge of its zone: the neighbour follows, and the changed preset is a draft while
// config.json keeps the version from before.
#include "ProgramRoad.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class HandResizeRoadTest : public ProgramRoad {};

TEST_F(HandResizeRoadTest, AWindowWidenedByItsRightBorderMovesTheSeamAndDraftsThePreset) {
  mosaro::testing::TempDir home;
  json root = {{"type", "split"}, {"id", "root"}, {"weight", 1.0}, {"axis", "row"}};
  root["children"] = json::array({zone("left", "org.example.Alpha"), zone("right", "org.example.Beta")});
  ASSERT_NO_FATAL_FAILURE(writeConfig(home.path(), json::array({preset("P", root)})));
  auto alpha = startClient();
  auto beta = startClient();
  // Alpha comes last and keeps the focus: a click that moved the focus now would have the program
  // arrange that application's windows again while the border is held.
  const xcb_window_t b = watched(*beta, "gtk=org.example.Beta\ttitle=beta\tgeometry=320x240+500+300");
  const xcb_window_t a = watched(*alpha, "gtk=org.example.Alpha\ttitle=alpha\tgeometry=300x200+40+60");

  auto program = startProgram(home.path());
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForError("Mosaro: controller started", 30s)) << program->errorOutput();
  const Box visible = shown().visible;
  const Box left = column(visible, 2, 0);
  const Box right = column(visible, 2, 1);
  ASSERT_TRUE(eventually([&] { return within1(frameOf(a), left) && within1(frameOf(b), right); }, 20s))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b));

  // Alpha's right border, taken with the left button and pulled 100 px to the right.
  const std::string folder = dataFolder(home.path());
  int px = left.right() - 1, py = left.y + left.h / 2;
  ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
  fakeButton(true);
  ASSERT_NO_FATAL_FAILURE(beginDrag(a, px, py, 10, 0));
  for (const int step : {30, 30, 30}) {
    fakeMotion(px += step, py);
    ASSERT_TRUE(eventually([&] { return frameOf(a).right() == px + 1; })) << describe(frameOf(a)) << " at " << px;
  }
  ASSERT_TRUE(untilWritten(folder, [&] {
    return fileText(folder + "/native.log").find("hand resize: org.example.Alpha") != std::string::npos;
  })) << "the program saw the resize while the button was down";
  fakeButton(false);

  // The seam follows the border: Beta gives up the 100 px, and both windows fill their zones.
  const Box wider{left.x, left.y, left.w + 100, left.h};
  const Box narrower{right.x + 100, right.y, right.w - 100, right.h};
  EXPECT_TRUE(eventually([&] { return within1(frameOf(a), wider) && within1(frameOf(b), narrower); }))
      << "alpha " << describe(frameOf(a)) << " beta " << describe(frameOf(b)) << "\n"
      << fileText(folder + "/native.log");

  // drafts.json holds the new weights, config.json the tree from before the edit.
  ASSERT_TRUE(untilWritten(folder, [&] { return readJson(folder + "/drafts.json").contains("P"); }))
      << fileText(folder + "/drafts.json");
  const json split = readJson(folder + "/drafts.json")["P"]["root"];
  const double leftWeight = split["children"][0]["weight"];
  const double rightWeight = split["children"][1]["weight"];
  EXPECT_NEAR(leftWeight / (leftWeight + rightWeight), double(left.w + 100) / (left.w + right.w), 0.005) << split;
  EXPECT_EQ(readJson(folder + "/config.json")["layouts"][0]["root"], root);

  stop(*program, home.path());
}

}  // namespace
}  // namespace mosaro::platform::x11
