/*
 * Checks the conversion between bottom-left and top-left coordinates and how simulated screens are
 * reported through the platform interface. Desktop screens are set up in top-left coordinates,
 * while the reported frames are bottom-left, so expected values are flipped around the main
 * screen's height. Change notices wait in the virtual main loop until a test runs it.
 */
#include <gtest/gtest.h>

#include "platform/Screens.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::platform {
namespace {

TEST(ScreenCoordinates, FlipAroundTheMainScreenHeight) {
  // A screen above the main one (bottom-left y 900..1980) lies at negative top-left y.
  EXPECT_EQ(toTopLeft(Rect::make(0, 900, 1920, 1080), 900), Rect::make(0, -1080, 1920, 1080));
  // The negative width is normalized first: x 100 with width -20 becomes 80 with width 20. Then y
  // is 900 - 50 - 10 = 840.
  EXPECT_EQ(toTopLeft(Rect::make(100, 50, -20, 10), 900), Rect::make(80, 840, 20, 10));
  const Rect r = Rect::make(12, 34, 56, 78);
  EXPECT_EQ(toBottomLeft(toTopLeft(r, 1117), 1117), r);
  EXPECT_EQ(toTopLeft(Point{5, 900}, 900), (Point{5, 0}));
  EXPECT_EQ(mainScreenHeight({}), 0);
}

TEST(SimScreens, AreReportedBottomLeftWithMenuBarAndDockOutsideTheVisibleFrame) {
  auto loop = std::make_shared<sim::VirtualMainLoop>();
  sim::SimPlatform platform(loop);
  sim::SimScreen main;
  main.frame = Rect::make(0, 0, 1440, 900);
  main.menuBar = 25;
  main.dock = 70;
  sim::SimScreen above;
  above.frame = Rect::make(-240, -1080, 1920, 1080);
  above.menuBar = 25;  // only the main screen carries one
  above.dockEdge = sim::DockEdge::left;
  above.dock = 50;
  platform.desktop().addScreen(main);
  platform.desktop().addScreen(above);

  const auto screens = platform.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].frame, Rect::make(0, 0, 1440, 900));
  // The dock takes 70 from the bottom and the menu bar 25 from the top: 900 - 70 - 25 = 805.
  EXPECT_EQ(screens[0].visibleFrame, Rect::make(0, 70, 1440, 805));
  EXPECT_EQ(screens[1].frame, Rect::make(-240, 900, 1920, 1080));
  // The left dock moves x from -240 to -190 and narrows 1920 to 1870. The height stays 1080, since
  // this screen's menuBar value is ignored.
  EXPECT_EQ(screens[1].visibleFrame, Rect::make(-190, 900, 1870, 1080));
  EXPECT_EQ(toTopLeft(screens[0].visibleFrame, mainScreenHeight(screens)), Rect::make(0, 25, 1440, 805));
}

TEST(SimScreens, ChangesAreAnnouncedOnTheMainLoop) {
  auto loop = std::make_shared<sim::VirtualMainLoop>();
  sim::SimPlatform platform(loop);
  int changes = 0;
  Subscription subscription = platform.screens().onParametersChanged([&] { ++changes; });
  platform.desktop().addScreen({});
  EXPECT_EQ(changes, 0);
  loop->runPending();
  EXPECT_EQ(changes, 1);
  subscription.cancel();
  platform.desktop().addScreen({});
  loop->runPending();
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace mosaro::platform
