/*
 * Follows one built-in screen and one added display through a transaction and an unplugging, and
 * compares the screen list with the display list after each step. Both views share the simulated
 * desktop, and their notices arrive through the same virtual loop. The steps build on each other,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::platform::sim {
namespace {

// The simulated screens follow the display table: switching a display off takes its screen away, a new
// display brings a screen right of the others, a mode sets the screen's size; each change is heard.
TEST(SimDisplaysTest, TheScreensFollowTheDisplays) {
  auto loop = std::make_shared<VirtualMainLoop>();
  SimPlatform platform(loop);
  SimDesktop& desktop = platform.desktop();
  SimScreen panel;
  panel.builtin = true;
  panel.uuid = "P";
  panel.frame = Rect::make(0, 0, 1440, 900);
  const std::uint32_t builtin = desktop.addScreen(panel);
  SimDisplay dell;
  dell.uuid = "D";
  // The second mode has 1920 by 1080 points on 3840 by 2160 pixels, hence the backing scale of 2
  // expected later.
  dell.modes = {{1, 2560, 1440, 2560, 1440, 60, true}, {2, 1920, 1080, 3840, 2160, 60, true}};
  dell.currentMode = 1;
  const std::uint32_t external = desktop.addDisplay(dell);
  // Delivers the setup's notices before anyone subscribes, so the counts below start at zero.
  loop->runPending();

  int screenNotices = 0;
  std::vector<DisplayChange> notices;
  const Subscription screensHeard = platform.screens().onParametersChanged([&] { ++screenNotices; });
  const Subscription displaysHeard = platform.displays().onReconfigured([&](const DisplayChange& c) { notices.push_back(c); });

  auto screens = platform.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].displayId, builtin);
  EXPECT_EQ(screens[1].displayId, external);
  EXPECT_EQ(screens[1].uuid, "D");
  // The new screen starts where the 1440 wide panel ends, with the tops aligned.
  EXPECT_EQ(toTopLeft(screens[1].frame, 900), Rect::make(1440, 0, 2560, 1440));
  const auto online = platform.displays().onlineDisplays();
  ASSERT_EQ(online.size(), 2u);
  EXPECT_TRUE(online[0].builtin);
  // 1440 points at scale 2 make 2880 pixels.
  EXPECT_EQ(online[0].currentMode->pixelWidth, 2880) << "the screen's own display: its size at its scale";

  // Two changes go into one transaction. They lead to one screen notice, but to one display notice
  // for each display changed.
  auto configuration = platform.displays().beginConfiguration();
  ASSERT_EQ(configuration->setEnabled(builtin, false), 0);
  ASSERT_EQ(configuration->setMode(external, 2), 0);
  ASSERT_EQ(configuration->complete(ConfigurationScope::session), 0);
  loop->runPending();
  screens = platform.screens().screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].displayId, external);
  EXPECT_EQ(screens[0].frame.size, (Size{1920, 1080}));
  EXPECT_EQ(screens[0].backingScale, 2);
  EXPECT_EQ(screenNotices, 1);
  EXPECT_EQ(notices, (std::vector<DisplayChange>{{builtin, false, true}, {external, false, false}}));

  desktop.changeDisplay(external, [](SimDisplay& d) { d.connected = false; });
  loop->runPending();
  // The panel is still disabled from the transaction, so unplugging the other display leaves no
  // screen at all.
  EXPECT_TRUE(platform.screens().screens().empty());
  EXPECT_EQ(notices.back(), (DisplayChange{external, false, true}));
}

}  // namespace
}  // namespace mosaro::platform::sim
