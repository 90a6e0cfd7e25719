// Events of the started engine caused by real input and real desktop changes on the X server:
// window drags made with XTEST (Option is Alt), desktop switches and monitor changes.
#include <X11/keysym.h>

#include "StartedOnX11.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class EngineEventsOnX11Test : public StartedOnX11 {
 protected:
  void TearDown() override {
    // The suite shares its server: leave no button or key down behind.
    if (x) {
      fakeButton(false);
      fakeKey(XK_Alt_L, false);
    }
    StartedOnX11::TearDown();
  }

  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  Box outerFrame(xcb_window_t w) { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame(); }

  // Waits until `w` has the keyboard focus (the window manager gives it to new windows and on a press).
  void waitForFocus(xcb_window_t w) {
    x->selectEvents(w, XCB_EVENT_MASK_FOCUS_CHANGE);
    ASSERT_TRUE(eventually([&] {
      auto* reply = xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr);
      const bool focused = reply && reply->focus == w;
      std::free(reply);
      return focused;
    })) << "the window has the focus";
  }

  // Puts the pointer at (px, py) and waits until the window manager has taken it there: openbox folds
  // motion events that queue up into the first of them, even across a button press in between, so a
  // press and the motion after it would come before the press.
  void pointAt(int px, int py) {
    fakeMotion(px, py);
    ASSERT_TRUE(x->syncWithWindowManager(bound)) << "the window manager took the pointer's move";
  }

  // With the button down over `w`, which has the focus: moves the pointer past the window manager's drag
  // threshold and waits until its move has begun. openbox begins a move by taking the keyboard, which
  // takes the focus from the window for the grab; until then it folds further motion into the motion
  // that begins the move, and the window would not follow it.
  void beginMove(xcb_window_t w, int& px, int& py) {
    auto grabbed = x->watch([w](const xcb_generic_event_t& e) {
      if (eventType(e) != XCB_FOCUS_OUT) return false;
      const auto& f = reinterpret_cast<const xcb_focus_out_event_t&>(e);
      return f.event == w && f.mode == XCB_NOTIFY_MODE_GRAB;
    });
    fakeMotion(px += 10, py += 10);
    ASSERT_TRUE(grabbed->wait(bound)) << "the window manager began moving the window";
  }

  // Moves the pointer by a step and waits until the desktop model has heard the window follow it (the
  // window manager moves only its frame before the drag ends); the virtual clock then moves on past the
  // throttle of drag reports.
  void dragStep(xcb_window_t w, int& px, int& py, int dx, int dy) {
    const auto before = platform->desktop().client(w);
    ASSERT_TRUE(before && before->frame);
    px += dx;
    py += dy;
    fakeMotion(px, py);
    const bool followed = pump([&] {
      const auto now = platform->desktop().client(w);
      return now && now->frame && (now->frame->x != before->frame->x || now->frame->y != before->frame->y);
    });
    ASSERT_TRUE(followed) << "the window follows the pointer";
    loop->advance(50ms);
    loop->runPending();
  }

  static std::vector<json> drags(const std::vector<json>& events) {
    std::vector<json> out;
    for (const auto& e : events)
      if (e.value("type", "") == "windowDrag") out.push_back(e);
    return out;
  }

  static std::vector<std::string> phases(const std::vector<json>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e["phase"]);
    return out;
  }

  void xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), testing::findProgram("xrandr"));
    EXPECT_EQ(server().start(args)->wait(10s), 0) << args[1];
  }
  // The monitors LEFT and RIGHT a test made go again when it ends, however it ends.
  struct MonitorsTakenAwayAtEnd {
    EngineEventsOnX11Test& test;
    ~MonitorsTakenAwayAtEnd() {
      for (const char* name : {"RIGHT", "LEFT"})
        test.server().start({testing::findProgram("xrandr"), "--delmonitor", name})->wait(10s);
    }
  };
  // The screen as two monitors side by side, LEFT (the main one) and RIGHT, each 960 wide.
  void splitIntoLeftAndRight() {
    xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "screen"});
    xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"});
    ASSERT_TRUE(pump([&] { return platform->screens().screens().size() == 2; }));
  }
};

TEST_F(EngineEventsOnX11Test, ADragWithAltHeldFromTheStartIsReportedInPhasesAndDrops) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=dragged\tgeometry=400x300+200+200");
  ASSERT_NO_FATAL_FAILURE(waitForFocus(w));
  const Box start = outerFrame(w);
  int px = start.x + start.w / 2, py = start.y + start.h / 2;
  ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
  takeEvents();
  json seen = json::array();

  fakeKey(XK_Alt_L, true);
  fakeButton(true);
  ASSERT_NO_FATAL_FAILURE(beginMove(w, px, py));
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(dragStep(w, px, py, 30, 20));
  fakeButton(false);
  ASSERT_TRUE(pump([&] {
    for (const auto& e : drags(takeEvents())) seen.push_back(e);
    return !seen.empty() && seen.back()["phase"] == "drop";
  })) << seen.dump();
  fakeKey(XK_Alt_L, false);

  const auto list = phases(std::vector<json>(seen.begin(), seen.end()));
  EXPECT_EQ(list.front(), "move") << "no plain phase with Alt held";
  EXPECT_GE(std::count(list.begin(), list.end(), "move"), 2);
  EXPECT_EQ(std::count(list.begin(), list.end(), "drop"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "plain") + std::count(list.begin(), list.end(), "cancel"), 0);
  const json& drop = seen.back();
  EXPECT_EQ(drop["pid"], pid);
  EXPECT_EQ(drop["wid"], w);
  // Pointer in the windows' top-left space: root coordinates on a single screen.
  EXPECT_EQ(drop["x"], double(px));
  EXPECT_EQ(drop["y"], double(py));
  EXPECT_EQ(drop["shift"], false);
}

TEST_F(EngineEventsOnX11Test, AltPressedAndLetGoDuringATitleBarDragShowsAndCancelsThePreview) {
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=titled\tgeometry=400x300+300+150");
  ASSERT_NO_FATAL_FAILURE(waitForFocus(w));
  const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0];
  ASSERT_GT(facts.decorations.top, 4) << "a title bar to take";
  const Box start = facts.frame();
  int px = start.x + start.w / 2, py = start.y + facts.decorations.top / 2;
  ASSERT_NO_FATAL_FAILURE(pointAt(px, py));
  takeEvents();
  json seen = json::array();
  // Heard after the engine's own monitors of the same release.
  bool released = false;
  auto monitor = platform->input().addGlobalMonitor(eventMask(InputEventType::leftMouseUp),
                                                    [&](const InputEvent&) { released = true; });
  ASSERT_TRUE(monitor);

  fakeButton(true);
  ASSERT_NO_FATAL_FAILURE(beginMove(w, px, py));
  ASSERT_NO_FATAL_FAILURE(dragStep(w, px, py, 25, 25));
  ASSERT_NO_FATAL_FAILURE(dragStep(w, px, py, 25, 25));
  fakeKey(XK_Alt_L, true);
  ASSERT_NO_FATAL_FAILURE(dragStep(w, px, py, 25, 25));
  fakeKey(XK_Alt_L, false);
  ASSERT_NO_FATAL_FAILURE(dragStep(w, px, py, 25, 25));
  fakeButton(false);
  ASSERT_TRUE(pump([&] { return released; }));
  for (const auto& e : drags(takeEvents())) seen.push_back(e);

  const auto list = phases(std::vector<json>(seen.begin(), seen.end()));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), "plain");
  EXPECT_EQ(std::count(list.begin(), list.end(), "plain"), 1) << "once per press";
  EXPECT_EQ(list.back(), "cancel") << "letting Alt go takes the preview down; the release adds nothing";
  EXPECT_GE(std::count(list.begin(), list.end(), "move"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "drop"), 0);
}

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
    return s.size() >= 2 && s[0].uuid == uuidText("RIGHT");
  }));
  ASSERT_TRUE(x->syncWithWindowManager(bound));
  loop->runPending();
  loop->advance(799ms);
  EXPECT_TRUE(takeEvents().empty()) << "not before 0.8 s after the last change";
  loop->advance(1ms);
  EXPECT_EQ(takeEvents(), (std::vector<json>{{{"type", "screens"}}})) << "one for the burst";

  xrandr({"--delmonitor", "LEFT"});
  xrandr({"--delmonitor", "RIGHT"});
  // One monitor is left after the first deletion too: wait for the whole output to be the screen again.
  ASSERT_TRUE(pump([&] {
    const auto s = platform->screens().screens();
    return s.size() == 1 && s[0].uuid != uuidText("LEFT") && s[0].uuid != uuidText("RIGHT");
  }));
  settleDebounces();
  EXPECT_EQ(takeEvents(), (std::vector<json>{{{"type", "screens"}}}));
}

// A monitor taken away: openbox keeps only an edge of its windows on the monitor left, as the system
// would not; they come wholly onto it. A window the change did not touch stays where it is, and a
// maximized one is left to the window manager, which keeps it maximized on the monitor left.
TEST_F(EngineEventsOnX11Test, WindowsOfAMonitorTakenAwayComeOntoTheOneLeft) {
  const MonitorsTakenAwayAtEnd restore{*this};
  ASSERT_NO_FATAL_FAILURE(splitIntoLeftAndRight());
  auto client = startClient();
  const xcb_window_t away = window(*client, "title=away\tgeometry=400x200+1300+500");
  const xcb_window_t kept = window(*client, "title=kept\tgeometry=300x200+100+100");
  const xcb_window_t large = window(*client, "title=large\tgeometry=400x300+1200+300\tstate=maximized");
  const auto maximized = [&] { return readWindowFacts(*x, std::vector<xcb_window_t>{large}, States)[0].maximized(); };
  ASSERT_TRUE(pump([&] { return outerFrame(away).x >= 960 && outerFrame(large).x >= 960; }))
      << describe(outerFrame(away)) << " " << describe(outerFrame(large));
  ASSERT_TRUE(maximized());
  const Box awayBefore = outerFrame(away), keptBefore = outerFrame(kept);

  xrandr({"--delmonitor", "RIGHT"});
  const Box left{0, 0, 960, 1080};
  Box now;
  EXPECT_TRUE(pump([&] {
    now = outerFrame(away);
    return intersection(now, left) == now;
  })) << describe(now);
  EXPECT_EQ(now.y, awayBefore.y) << "moved across only";
  EXPECT_EQ(now.w, awayBefore.w);
  EXPECT_EQ(outerFrame(kept), keptBefore);
  EXPECT_TRUE(pump([&] { return outerFrame(large).x < 960; })) << describe(outerFrame(large));
  EXPECT_TRUE(maximized());
}

// A monitor taken away beside one with a panel at its foot: the window brought over lands above the
// panel, not under it, and one that was mostly on the monitor left loses its overhang onto the gone one.
TEST_F(EngineEventsOnX11Test, WindowsBroughtOverLandClearOfPanelsAndWhole) {
  const MonitorsTakenAwayAtEnd restore{*this};
  ASSERT_NO_FATAL_FAILURE(splitIntoLeftAndRight());
  auto client = startClient();
  window(*client, "title=panel\ttype=dock\tgeometry=960x80+0+1000\tstrut=0,0,0,80");
  const xcb_window_t low = window(*client, "title=low\tgeometry=400x150+1300+880");
  const xcb_window_t straddling = window(*client, "title=straddling\tgeometry=400x200+700+300");
  ASSERT_TRUE(pump([&] { return outerFrame(low).x >= 960 && outerFrame(straddling).right() > 960; }))
      << describe(outerFrame(low)) << " " << describe(outerFrame(straddling));
  const Box straddlingBefore = outerFrame(straddling);
  ASSERT_GT(2 * intersection(straddlingBefore, Box{0, 0, 960, 1080}).w, straddlingBefore.w) << "mostly on the left";

  xrandr({"--delmonitor", "RIGHT"});
  const Box clear{0, 0, 960, 1000};
  Box now;
  EXPECT_TRUE(pump([&] {
    now = outerFrame(low);
    return now.x < 960 && intersection(now, clear) == now;
  })) << describe(now);
  EXPECT_TRUE(pump([&] {
    now = outerFrame(straddling);
    return intersection(now, clear) == now;
  })) << describe(now);
  EXPECT_EQ(now.y, straddlingBefore.y) << "moved across only";
  EXPECT_EQ(now.w, straddlingBefore.w);
}

// The main monitor taken away, the one left standing lower: positions count from the main monitor's
// corner, which moves with the change, and the windows brought over land where they were meant to. One
// wider than the monitor left is made to fit it.
TEST_F(EngineEventsOnX11Test, WindowsOfTheMainMonitorTakenAwayComeOntoALowerMonitorLeft) {
  const MonitorsTakenAwayAtEnd restore{*this};
  xrandr({"--setmonitor", "LEFT", "960/254x960/254+0+120", "screen"});
  xrandr({"--setmonitor", "*RIGHT", "960/254x1080/286+960+0", "none"});
  ASSERT_TRUE(pump([&] { return platform->screens().screens().size() == 2; }));
  auto client = startClient();
  const xcb_window_t away = window(*client, "title=away\tgeometry=400x200+1300+700");
  const xcb_window_t wide = window(*client, "title=wide\tgeometry=1000x300+930+200");
  ASSERT_TRUE(pump([&] { return outerFrame(away).x >= 960 && outerFrame(wide).x >= 920; }))
      << describe(outerFrame(away)) << " " << describe(outerFrame(wide));
  const Box awayBefore = outerFrame(away);

  xrandr({"--delmonitor", "RIGHT"});
  const Box left{0, 120, 960, 960};
  Box now;
  EXPECT_TRUE(pump([&] {
    now = outerFrame(away);
    return now.x < 960 && intersection(now, left) == now;
  })) << describe(now);
  EXPECT_EQ(now.y, awayBefore.y) << "moved across only";
  EXPECT_TRUE(pump([&] {
    now = outerFrame(wide);
    return intersection(now, left) == now;
  })) << describe(now);
}

}  // namespace
}  // namespace mosaro::platform::x11
