// Events of the started engine caused by real desktop changes on the X server: desktop switches and
// monitor changes.
#include "StartedOnX11.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class EngineEventsOnX11Test : public StartedOnX11 {
 protected:
  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  void xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), testing::findProgram("xrandr"));
    EXPECT_EQ(server().start(args)->wait(10s), 0) << args[1];
  }
};

TEST_F(EngineEventsOnX11Test, ADesktopSwitchRaisesDesktop) {
  takeEvents();
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {2, 0, 0, 0, 0});
  x->flush();
  EXPECT_EQ(eventsUntil("desktop"), (std::vector<json>{{{"type", "desktop"}}}));
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {0, 0, 0, 0, 0});
  x->flush();
  EXPECT_EQ(eventsUntil("desktop"), (std::vector<json>{{{"type", "desktop"}}})) << "and back";
}

TEST_F(EngineEventsOnX11Test, MonitorChangesRaiseOneScreensAfterTheirDebounce) {
  takeEvents();
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  xrandr({"--setmonitor", "*RIGHT", "960/254x1080/286+960+0", "none"});
  ASSERT_TRUE(pump([&] {
    const auto s = platform->screens().screens();
    return s.size() >= 2 && s[0].uuid == "RIGHT";
  }));
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  loop->runPending();
  loop->advance(799ms);
  EXPECT_TRUE(takeEvents().empty()) << "not before 0.8 s after the last change";
  loop->advance(1ms);
  EXPECT_EQ(takeEvents(), (std::vector<json>{{{"type", "screens"}}})) << "one for the burst";

  xrandr({"--delmonitor", "LEFT"});
  xrandr({"--delmonitor", "RIGHT"});
  ASSERT_TRUE(pump([&] { return platform->screens().screens().size() == 1; }));
  settleDebounces();
  EXPECT_EQ(takeEvents(), (std::vector<json>{{{"type", "screens"}}}));
}

}  // namespace
}  // namespace mosaro::platform::x11
