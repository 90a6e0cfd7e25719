// Window managers that refuse or ignore what others do: played by the test client's stand-in manager on
// a server of the suite's own.
#include <algorithm>
#include <chrono>

#include "EngineOnX11.h"
#include "Engine/MosaroInterface.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/WindowMover.h"
#include "platform/x11/X11Desktop.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::chrono_literals;

class StandInManagerTest : public EngineOnX11 {
 protected:
  static void SetUpTestSuite() { useOwnServerWithoutManager(); }
  static void TearDownTestSuite() { dropOwnServer(); }

  void SetUp() override {
    manager = startStandInManager();
    ASSERT_TRUE(manager) << "the stand-in manager did not start";
    EngineOnX11::SetUp();
  }

  void TearDown() override {
    EngineOnX11::TearDown();
    manager.reset();
  }

  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  // Moves windows as the library asks, without a glide, and gives the windows the engine then reports
  // placed (none when it reports nothing).
  nlohmann::json placeWithoutGlide(const std::string& moves) {
    mosaro_apply_moves(("{\"moves\": " + moves + ", \"animate\": false}").c_str());
    const auto placed = nextEvent("placed");
    return placed ? (*placed)["windows"] : nlohmann::json::array();
  }

  // Tells the stand-in something and waits for its answer.
  void tell(const std::string& command, const std::string& answer) {
    manager->send(command);
    ASSERT_TRUE(manager->expect(answer, bound)) << command;
  }

  // What the stand-in reported ignoring, up to and with the first line that starts with `last`.
  std::vector<std::string> reportsUntil(const std::string& last) {
    std::vector<std::string> lines;
    while (auto line = manager->readLine(bound)) {
      lines.push_back(*line);
      if (line->rfind(last, 0) == 0) break;
    }
    return lines;
  }

  std::unique_ptr<testing::Process> manager;
};

TEST_F(StandInManagerTest, ARaiseTheManagerIgnoresAnswersFalse) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t lower = window(*client, "title=lower\tgeometry=300x200+10+10");
  const xcb_window_t upper = window(*client, "title=upper\tgeometry=300x200+100+100");
  const std::string id = std::to_string(lower);
  struct Case {
    const char* name;
    std::string supported;
    std::vector<std::string> reports;
  } cases[] = {
      // The request where it is listed, the client's own configure request after it.
      {"RestackListed", "support\t_NET_RESTACK_WINDOW", {"restack " + id, "stack " + id}},
      {"RestackNotListed", "support", {"stack " + id}},
      // Without the manager's stacking list the order is read from the tree.
      {"NoStackingList", "support\tunstacked", {"stack " + id}},
  };
  for (const auto& c : cases) {
    tell(c.supported, "supported");
    EXPECT_FALSE(mosaro_raise(pid, lower)) << c.name;
    EXPECT_EQ(reportsUntil("stack "), c.reports) << c.name;
    const auto stacking = readWindowList(*x, Atom::_NET_CLIENT_LIST_STACKING);
    ASSERT_EQ(stacking.size(), 2u) << c.name;
    EXPECT_EQ(stacking.back(), upper) << c.name;
  }
  EXPECT_TRUE(mosaro_raise(pid, upper)) << "the top window needs nothing";
}

// IceWM rolls a window up by unmapping the client inside its frame, which stays shown: the window is
// still on screen, or an arrangement meanwhile would give its tile to the neighbours, and they would
// cover it once it is rolled down.
TEST_F(StandInManagerTest, ARolledUpWindowStaysOnScreen) {
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=rolled\tgeometry=400x300+50+50");
  const auto onScreen = [&] {
    const auto shown = platform->windowServer().windowList(WindowListOption::onScreenOnly);
    return shown && std::any_of(shown->begin(), shown->end(), [&](const auto& e) { return e.number == w; });
  };
  ASSERT_TRUE(onScreen());
  tell("shade\t" + std::to_string(w) + "\ton", "shaded");
  ASSERT_TRUE(pump([&] {
    const auto known = platform->desktop().knownGeometry({w});
    const auto c = platform->desktop().client(w);
    return known[0] && !known[0]->facts.mapped && c && c->facts.hasState(Atom::_NET_WM_STATE_SHADED);
  })) << "the roll-up is heard";
  EXPECT_TRUE(onScreen()) << "rolled up";
  tell("shade\t" + std::to_string(w) + "\toff", "shaded");
  ASSERT_TRUE(pump([&] { return platform->desktop().knownGeometry({w})[0]->facts.mapped; }));
  EXPECT_TRUE(onScreen()) << "rolled down";
}

// A manager that publishes no work area: the panels' struts alone tell of them, so a panel that comes,
// changes its strut or goes must be heard as a change of the screens, or nothing is arranged anew.
TEST_F(StandInManagerTest, APanelIsHeardWithoutAWorkArea) {
  int changes = 0;
  const auto heard = platform->screens().onParametersChanged([&] { ++changes; });
  const auto visibleHeight = [&] { return platform->screens().screens().at(0).visibleFrame.size.height; };
  auto client = startClient();
  const xcb_window_t panel = window(*client, "type=dock\tstrut=0,0,40,0\tgeometry=1920x40+0+0");
  EXPECT_TRUE(pump([&] { return changes > 0; })) << "a panel that came";
  EXPECT_EQ(visibleHeight(), 1040);
  const struct {
    const char* name;
    const char* strut;
    double height;
  } steps[] = {{"Grown", "0,0,80,0", 1000}, {"Nothing", "0,0,0,0", 1080}, {"Back", "0,0,40,0", 1040}};
  for (const auto& step : steps) {
    changes = 0;
    client->send(std::string("strut\t") + std::to_string(panel) + "\t" + step.strut);
    EXPECT_TRUE(pump([&] { return changes > 0 && visibleHeight() == step.height; }))
        << step.name << ": " << visibleHeight();
  }
  changes = 0;
  client->send("close\t" + std::to_string(panel));
  ASSERT_TRUE(client->expect("closed ", bound));
  EXPECT_TRUE(pump([&] { return changes > 0; })) << "a panel that went";
  EXPECT_EQ(visibleHeight(), 1080);
}

TEST_F(StandInManagerTest, ASizeTheManagerHoldsTeachesNoMinimum) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  // Maximized without saying so, as some managers keep windows: its hints allow any size.
  const xcb_window_t held = window(*client, "title=held\tgeometry=400x300+50+50");
  tell("keep\t" + std::to_string(held) + "\t1920x1080+0+0", "kept");
  const xcb_window_t bounded = window(*client, "title=bounded\tmin=1000x800\tgeometry=1000x800+60+60");

  std::vector<std::pair<double, double>> minimums;
  std::vector<Rect> actuals;
  engine->windows.onMinimumSize = [&](std::int32_t, double w, double h) { minimums.emplace_back(w, h); };
  engine->windows.onPlaced = [&](std::int32_t, std::uint32_t, Rect, Rect actual, Rect) { actuals.push_back(actual); };

  ASSERT_TRUE(engine->windows.setFrame(pid, held, Rect::make(100, 100, 800, 600)));
  loop->runPending();
  ASSERT_EQ(actuals.size(), 1u);
  EXPECT_EQ(actuals[0], Rect::make(0, 0, 1920, 1080)) << "the frame obtained is reported as it is";
  EXPECT_TRUE(minimums.empty()) << "but not as the application's minimum";
  // Before giving up, the window was taken out of the states that hold windows large.
  const auto reports = reportsUntil("state " + std::to_string(held) + " 0 _NET_WM_STATE_FULLSCREEN");
  EXPECT_EQ(reports.back(), "state " + std::to_string(held) + " 0 _NET_WM_STATE_FULLSCREEN");

  ASSERT_TRUE(engine->windows.setFrame(pid, bounded, Rect::make(100, 100, 500, 400)));
  loop->runPending();
  EXPECT_EQ(minimums, (std::vector<std::pair<double, double>>{{1000, 800}})) << "a declared minimum still is";
}

TEST_F(StandInManagerTest, AWindowTheManagerDoesNotAnswerInTimeIsPlacedAsNotSettledAndLeftAlone) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t plain = window(*client, "title=plain\tgeometry=400x300+50+50");
  // Larger than its target and unable to shrink: settled, it would be centred and taught as a minimum.
  const xcb_window_t busy = window(*client, "title=busy\tmin=1000x800\tgeometry=1000x800+60+60");
  tell("mute\t" + std::to_string(busy), "muted");
  std::vector<std::pair<double, double>> minimums;
  engine->windows.onMinimumSize = [&](std::int32_t, double w, double h) { minimums.emplace_back(w, h); };
  takeEvents();

  const std::string moves = "[[" + std::to_string(pid) + "," + std::to_string(plain) + ",100,100,500,400],[" +
                            std::to_string(pid) + "," + std::to_string(busy) + ",700,100,500,400]]";
  const nlohmann::json list = placeWithoutGlide(moves);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["frame"], (nlohmann::json{{"x", 100.0}, {"y", 100.0}, {"w", 500.0}, {"h", 400.0}}));
  EXPECT_FALSE(list[0].contains("settled")) << "answered in time";
  EXPECT_EQ(list[1]["settled"], false);
  EXPECT_EQ(list[1]["frame"], (nlohmann::json{{"x", 60.0}, {"y", 60.0}, {"w", 1000.0}, {"h", 800.0}}))
      << "where it stood: no correction was sent after it";
  loop->runPending();
  EXPECT_TRUE(minimums.empty()) << "a frame still on its way teaches no minimum";
}

// A manager far behind on its queue, as when a thousand windows open at once: it has not come to a
// request yet, and a copy of it would only be one more for it to work through.
TEST_F(StandInManagerTest, ARequestTheManagerHasNotComeToIsNotSentAgainUntilItsBoundRunsOut) {
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=queued\tgeometry=400x300+50+50");
  tell("mute\t" + std::to_string(w), "muted");
  const Box there{300, 200, 400, 300}, elsewhere{600, 200, 400, 300};
  struct Case {
    const char* name;
    std::chrono::milliseconds askAgainAfter;
    std::vector<Box> targets;
    std::uint64_t requests;
  } cases[] = {
      {"the same target again", 10s, {there, there, there}, 1},
      {"another target", 10s, {there, elsewhere}, 2},
      {"the same target once its bound ran out", 0ms, {there, there}, 2},
  };
  for (const Case& c : cases) {
    WindowMover mover(*x, 50ms, c.askAgainAfter);
    for (const Box& target : c.targets) {
      const auto results = mover.move(std::vector<MoveOrder>{{w, target}});
      ASSERT_EQ(results.size(), 1u) << c.name;
      EXPECT_FALSE(results[0].answered) << c.name;
      EXPECT_EQ(results[0].frame, (Box{50, 50, 400, 300})) << c.name << ": still where it stood";
    }
    EXPECT_EQ(mover.moveRequests(), c.requests) << c.name;
  }
}

// The round trip that timed out is no mark where the manager never answered one: it may never answer, and
// the request is asked again once its bound ran out.
TEST_F(StandInManagerTest, ARequestToAManagerThatNeverAnsweredIsAskedAgainOnceItsBoundRanOut) {
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=queued\tgeometry=400x300+50+50");
  tell("mute\t" + std::to_string(w), "muted");
  WindowMover mover(*x, 50ms, 0ms);
  for (int ask = 0; ask < 2; ++ask)
    EXPECT_FALSE(mover.move(std::vector<MoveOrder>{{w, {300, 200, 400, 300}}})[0].answered) << "ask " << ask;
  EXPECT_EQ(mover.moveRequests(), 2u);
}

// A manager that answers the marks sent after the moves, in their order, tells when it came to a request:
// until then the request is not sent again, however long it takes (a thousand new windows keep openbox
// busy for tens of seconds); once it did and the window is not there, it is.
TEST_F(StandInManagerTest, ARequestIsSentAgainOnlyOnceTheManagerCameToIt) {
  tell("support\t_NET_REQUEST_FRAME_EXTENTS", "supported");
  tell("extents\ton", "extents on");
  auto client = startClient();
  ASSERT_TRUE(x->windowManagerSyncs()) << "the stand-in answers marks";
  const Box start{50, 50, 400, 300}, there{300, 200, 400, 300};
  struct Case {
    const char* name;
    bool refused;  // the manager takes no move of the window
    Box after;     // where the window stands once the manager came to the requests
    std::uint64_t requests;
  } cases[] = {
      {"taken once the manager came to it", false, there, 1},
      {"refused once the manager came to it: asked again", true, start, 2},
  };
  for (const Case& c : cases) {
    const xcb_window_t w = window(*client, "title=queued\tgeometry=400x300+50+50");
    if (c.refused) tell("mute\t" + std::to_string(w), "muted");
    tell("hold\ton", "hold on");
    // Without the marks every ask would go out again: the bound of a request left alone is none.
    WindowMover mover(*x, 50ms, 0ms);
    for (int ask = 0; ask < 3; ++ask) {
      const auto results = mover.move(std::vector<MoveOrder>{{w, there}});
      ASSERT_EQ(results.size(), 1u) << c.name;
      EXPECT_FALSE(results[0].answered) << c.name;
      EXPECT_EQ(results[0].frame, start) << c.name << ": still where it stood";
    }
    EXPECT_EQ(mover.moveRequests(), 1u) << c.name << ": not sent again while the manager had not come to it";
    tell("hold\toff", "hold off");
    const auto results = mover.move(std::vector<MoveOrder>{{w, there}});
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].frame, c.after) << c.name;
    EXPECT_EQ(mover.moveRequests(), c.requests) << c.name;
  }
}

// While the manager has not come to a request and nothing is heard of the window, a later batch that finds
// the request still on its way takes where the window stands from the read made when the request's wait ran
// out: with a crowd of windows waiting on a busy manager, every batch would read all of them again.
TEST_F(StandInManagerTest, AWindowStillOnItsWayIsReadAgainOnlyOnceSomethingIsHeardOfIt) {
  tell("support\t_NET_REQUEST_FRAME_EXTENTS", "supported");
  tell("extents\ton", "extents on");
  auto client = startClient();
  ASSERT_TRUE(x->windowManagerSyncs()) << "the stand-in answers marks";
  const xcb_window_t w = window(*client, "title=queued\tgeometry=400x300+50+50");
  tell("hold\ton", "hold on");
  WindowMover mover(*x, 50ms, 0ms);
  const std::vector<MoveOrder> orders{{w, {300, 200, 400, 300}}};
  mover.watchWindows(std::vector<xcb_window_t>{w});
  const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry | Kind | Hints);
  ASSERT_FALSE(mover.moveKnown(orders, facts, false)[0].answered);
  for (int ask = 0; ask < 2; ++ask) {
    const std::uint64_t before = x->requestCounter();
    const auto outcome = mover.moveKnown(orders, facts, false);
    // The counter's own request, and the round trip that stands for the manager's answer.
    EXPECT_EQ(x->requestCounter() - before, 2u) << "ask " << ask << ": nothing read of the window";
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_FALSE(outcome[0].answered) << "ask " << ask;
    ASSERT_TRUE(outcome[0].geometry) << "ask " << ask;
    EXPECT_EQ(outcome[0].geometry->facts.frame(), (Box{50, 50, 400, 300})) << "ask " << ask;
  }
  EXPECT_EQ(mover.moveRequests(), 1u);

  // Moved meanwhile as a program asks for its own window (the stand-in still serves configure requests):
  // where it stands now is read, not taken from before.
  const std::uint32_t corner[] = {120, 90};
  xcb_configure_window(x->raw(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
  x->flush();
  Box moved;
  ASSERT_TRUE(pump([&] {
    moved = readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame();
    return moved != Box{50, 50, 400, 300};
  }));
  const auto outcome = mover.moveKnown(orders, facts, false);
  ASSERT_TRUE(outcome[0].geometry);
  EXPECT_EQ(outcome[0].geometry->facts.frame(), moved);
}

// A manager replaced while it had not come to our requests never answers them, and the next one answers
// only its own: an answer of the new one must not pass for one of the old.
TEST_F(StandInManagerTest, ThoseAskedOfAManagerThatWentAreNotWaitedForAndTheNextOneIsHeard) {
  tell("support\t_NET_REQUEST_FRAME_EXTENTS", "supported");
  tell("extents\ton", "extents on");
  XConnection& ours = platform->desktop().connection();
  ASSERT_TRUE(ours.windowManagerSyncs());
  tell("hold\ton", "hold on");
  const auto mark = ours.markForWindowManager();
  ASSERT_TRUE(mark) << "a manager that answered is sent marks";
  ours.flush();

  manager->stop();
  manager.reset();
  ASSERT_TRUE(pump([&] { return !windowManagerRuns(*x) && ours.windowManagerCameTo(*mark); }))
      << "the mark of the manager that went is not waited for";
  manager = startStandInManager();
  ASSERT_TRUE(manager);
  tell("support\t_NET_REQUEST_FRAME_EXTENTS", "supported");
  tell("extents\ton", "extents on");
  ASSERT_TRUE(pump([&] { return windowManagerRuns(*x); }));
  EXPECT_TRUE(ours.syncWithWindowManager(bound)) << "the new manager's answer is taken as its own";
}

TEST_F(StandInManagerTest, AMoveSettlesAtOnceWhenTheNotificationsPositionIsOff) {
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=bordered\tgeometry=400x300+50+50");
  tell("skew\t2", "skewed");
  // A bound far above a round trip: the move must not wait for it.
  WindowMover mover(*x, 5s);
  const auto start = std::chrono::steady_clock::now();
  const auto results = mover.move(std::vector<MoveOrder>{{w, {300, 200, 400, 300}}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "waited for its bound";
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].frame, (Box{300, 200, 400, 300}));
}

// A manager that moves the window at once but resizes it only after the move's bound: the frame read
// halfway would pass for a window that refused the size, and the next write would send the old size back.
// Its answer to the round trip is told apart from the changes of the same property made unasked before.
TEST_F(StandInManagerTest, AResizeTheManagerFinishesLateIsWaitedFor) {
  tell("support\t_NET_REQUEST_FRAME_EXTENTS", "supported");
  tell("extents\ton", "extents on");
  auto client = startClient();
  for (const bool changedUnasked : {false, true}) {
    SCOPED_TRACE(changedUnasked ? "the helper's extents changed unasked before" : "plain");
    const xcb_window_t w = window(*client, "title=late\tgeometry=300x200+50+50");
    tell("lag\t400", "lagging");
    if (changedUnasked) {
      const std::uint32_t none[4] = {0, 0, 0, 0};
      xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, x->helperWindow(), x->atom(Atom::_NET_FRAME_EXTENTS),
                          XCB_ATOM_CARDINAL, 32, 4, none);
      x->roundTrip();
    }
    WindowMover mover(*x, 100ms);
    const auto results = mover.move(std::vector<MoveOrder>{{w, {8, 8, 1200, 900}}});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].frame, (Box{8, 8, 1200, 900}));
    tell("lag\t0", "lagging");
  }
}

TEST_F(StandInManagerTest, AFrameExtentsRequestLeftUnansweredIsNotAskedAgain) {
  tell("support\t_NET_REQUEST_FRAME_EXTENTS", "supported");
  tell("extents\ton", "extents on");
  EXPECT_TRUE(x->syncWithWindowManager(bound));
  EXPECT_TRUE(x->syncWithWindowManager(bound));
  // From now on the manager lets the requests go unanswered, as fluxbox does.
  tell("extents\toff", "extents off");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(x->syncWithWindowManager(200ms));
  EXPECT_FALSE(x->windowManagerSyncs());
  manager->send("sync");
  const auto reports = reportsUntil("sync");
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const std::string& l) { return l.rfind("extents ", 0) == 0; }),
            1)
      << "asked once after the answers stopped";
}

// A manager killed outright (or fluxbox, which leaves them as it ends) leaves its check window's name and
// its client list on the root, and the extents of its frames on the windows. Its windows then stand where
// it left them, without frames, and nobody answers a move request: the windows are moved by our own
// requests, as with no manager at all.
TEST_F(StandInManagerTest, AManagerWithoutMoveMessagesIsAskedByConfigureRequests) {
  tell("support\tnomoveresize", "supported");
  ASSERT_TRUE(pump([&] { return !platform->desktop().mover().movesByMessage(); })) << "the list is read again";
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=asked\tgeometry=400x300+50+50");
  takeEvents();

  const std::string moves = "[[" + std::to_string(pid) + "," + std::to_string(w) + ",120,90,500,400]]";
  const nlohmann::json list = placeWithoutGlide(moves);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["frame"], (nlohmann::json{{"x", 120.0}, {"y", 90.0}, {"w", 500.0}, {"h", 400.0}}));
  EXPECT_FALSE(list[0].contains("settled"));

  auto* g = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), w), nullptr);
  ASSERT_TRUE(g);
  EXPECT_EQ((std::pair<int, int>{g->width, g->height}), (std::pair<int, int>{500, 400})) << "where the server has it";
  std::free(g);

  // Listed again (a manager that takes them started), the message is what goes.
  tell("support", "supported");
  EXPECT_TRUE(pump([&] { return platform->desktop().mover().movesByMessage(); }));
}

// A tiling manager (bspwm) never answers a frame-extents request and keeps each window in a tile of its
// own: it answers a move it refuses by telling the window where it stays. That is a refusal, not a
// manager still busy: the window is reported settled where it stands, after one request, however the
// move was asked for.
TEST_F(StandInManagerTest, AManagerThatKeepsItsTilesAnswersAMoveWithWhereTheWindowStays) {
  struct Case {
    const char* name;
    std::string supported;
    bool byMessage;
  } cases[] = {{"asked by message", "support", true}, {"asked by configure request", "support\tnomoveresize", false}};
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tell(c.supported, "supported");
    ASSERT_TRUE(pump([&] { return platform->desktop().mover().movesByMessage() == c.byMessage; }));
    const xcb_window_t w = window(*client, "title=tiled\tgeometry=400x300+50+50");
    tell("keep\t" + std::to_string(w) + "\t600x400+720+33", "kept");
    ASSERT_TRUE(pump([&] { return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame() == Box{720, 33, 600, 400}; }));
    takeEvents();
    const std::uint64_t requests = platform->desktop().mover().moveRequests();

    const std::string moves = "[[" + std::to_string(pid) + "," + std::to_string(w) + ",0,0,700,800]]";
    const nlohmann::json list = placeWithoutGlide(moves);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["frame"], (nlohmann::json{{"x", 720.0}, {"y", 33.0}, {"w", 600.0}, {"h", 400.0}}));
    EXPECT_FALSE(list[0].contains("settled")) << "answered: a refusal";
    EXPECT_EQ(platform->desktop().mover().moveRequests(), requests + 1);
    client->send("close\t" + std::to_string(w));
    ASSERT_TRUE(client->expect("closed ", bound));
  }
}

// ctwm puts each window in a frame with a title bar and borders but tells nothing of them, and a manager
// that ran before it may have left its own extents on the windows: the frame is what the manager's frame
// window covers, and a move puts that frame where it was asked, however the manager is asked.
TEST_F(StandInManagerTest, AFrameTheManagerTellsNothingOfIsMeasured) {
  auto before = startClient();
  // Read once while the manager still tells its frames, so that what it lists is known before it changes.
  const xcb_window_t told = window(*before, "title=told\tgeometry=400x300+50+50");
  ASSERT_TRUE(pump([&] {
    const auto known = platform->desktop().knownGeometry({told});
    return known[0] && known[0]->facts.frame() == Box{50, 50, 400, 300};
  }));
  before.reset();
  tell("decorate\t6\t6\t31\t6", "decorated");
  struct Case {
    const char* name;
    std::string supported;
    bool byMessage;
    std::vector<std::uint32_t> leftBehind;  // _NET_FRAME_EXTENTS of a manager before
  } cases[] = {
      {"asked by message", "support", true, {}},
      {"asked by configure request", "support\tnomoveresize", false, {}},
      {"extents left by a manager before", "support\tnomoveresize", false, {4, 4, 27, 4}},
  };
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const auto frameOnServer = [&](xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), topLevels(*x, {w}).at(0)), nullptr);
    const Box box = g ? Box{g->x, g->y, g->width, g->height} : Box{};
    std::free(g);
    return box;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tell(c.supported, "supported");
    ASSERT_TRUE(pump([&] { return platform->desktop().mover().movesByMessage() == c.byMessage; }));
    const xcb_window_t w = window(*client, "title=framed\tgeometry=400x300+50+50");
    if (!c.leftBehind.empty()) {
      xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, w, x->atom(Atom::_NET_FRAME_EXTENTS), XCB_ATOM_CARDINAL,
                          32, 4, c.leftBehind.data());
      x->roundTrip();
    }
    ASSERT_EQ(describe(frameOnServer(w)), "412x337+50+50");
    EXPECT_TRUE(pump([&] {
      const auto known = platform->desktop().knownGeometry({w});
      return known[0] && known[0]->facts.frame() == Box{50, 50, 412, 337};
    })) << "the frame as it stands";
    takeEvents();

    const std::string moves = "[[" + std::to_string(pid) + "," + std::to_string(w) + ",120,90,500,400]]";
    const nlohmann::json list = placeWithoutGlide(moves);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["frame"], (nlohmann::json{{"x", 120.0}, {"y", 90.0}, {"w", 500.0}, {"h", 400.0}}));
    EXPECT_FALSE(list[0].contains("settled"));
    EXPECT_EQ(describe(frameOnServer(w)), "500x400+120+90") << "where the server has the frame";
    client->send("close\t" + std::to_string(w));
    ASSERT_TRUE(client->expect("closed ", bound));
  }
}

// A manager far behind on a crowd of windows closing at once goes on listing them (openbox does for
// seconds when a client with a thousand windows quits): the windows heard destroyed are reported gone at
// once and never read, neither then nor while the lists still name them.
TEST_F(StandInManagerTest, WindowsHeardDestroyedAreNotReadWhileTheManagerStillListsThem) {
  X11Desktop& desktop = platform->desktop();
  auto quitting = startClient();
  auto staying = startClient();
  const auto gonePid = static_cast<std::int32_t>(quitting->pid());
  constexpr int kCount = 8;
  std::vector<xcb_window_t> gone;
  for (int i = 0; i < kCount; ++i)
    gone.push_back(window(*quitting, "title=gone" + std::to_string(i) + "\tgeometry=200x150+10+10"));
  const xcb_window_t kept = window(*staying, "title=kept\tgeometry=200x150+300+10");
  std::vector<xcb_window_t> destroyed;
  int created = 0, ended = 0;
  auto heard = desktop.listen([&](const DesktopChange& c) {
    if (c.kind == DesktopChange::Kind::windowDestroyed) destroyed.push_back(c.wid);
    if (c.kind == DesktopChange::Kind::windowCreated) ++created;
    if (c.kind == DesktopChange::Kind::appTerminated && c.pid == gonePid) ++ended;
  });
  tell("linger\ton", "linger on");
  XConnection& backend = desktop.connection();
  const std::uint64_t before = backend.requestCounter();
  quitting->send("quit");
  ASSERT_TRUE(quitting->wait(bound).has_value());
  // Once the stand-in answers again it has let them all go, and its lists still name them.
  tell("linger\ton", "linger on");
  const auto listed = readWindowList(*x, Atom::_NET_CLIENT_LIST);
  for (const xcb_window_t w : gone)
    ASSERT_NE(std::find(listed.begin(), listed.end(), w), listed.end()) << "still listed: " << w;
  // Its title changed after all that, the staying window tells when the desktop has heard everything.
  staying->send("title\t" + std::to_string(kept) + "\tlater");
  ASSERT_TRUE(pump([&] {
    const auto c = desktop.client(kept);
    return c && c->facts.title == "later";
  }));
  // Reading the gone windows would cost some sixteen requests each; the lists, the active window and the
  // title a handful in all.
  EXPECT_LT(backend.requestCounter() - before, std::uint64_t{kCount}) << "none of the gone windows is read";
  EXPECT_TRUE(desktop.windowsOf(gonePid).empty());
  EXPECT_EQ(ended, 1);

  // Let go of at last, they are neither read nor told of again.
  const std::uint64_t lingered = backend.requestCounter();
  tell("linger\toff", "linger off");
  staying->send("title\t" + std::to_string(kept) + "\tlast");
  ASSERT_TRUE(pump([&] {
    const auto c = desktop.client(kept);
    return c && c->facts.title == "last";
  }));
  EXPECT_LT(backend.requestCounter() - lingered, std::uint64_t{kCount});
  std::sort(destroyed.begin(), destroyed.end());
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(destroyed, gone) << "each told gone once";
  EXPECT_EQ(created, 0);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(desktop.windowsOf(static_cast<std::int32_t>(staying->pid())), std::vector<xcb_window_t>{kept});
}

TEST_F(StandInManagerTest, AManagerGoneWithoutTidyingUpLeavesTheMovesToUs) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=left\tgeometry=400x300+50+50");
  ASSERT_TRUE(windowManagerRuns(*x));
  const xcb_window_t check = readWindowList(*x, Atom::_NET_SUPPORTING_WM_CHECK).at(0);

  manager->stop();
  manager.reset();
  EXPECT_EQ(readWindowList(*x, Atom::_NET_SUPPORTING_WM_CHECK), std::vector<xcb_window_t>{check})
      << "the root still names the check window";
  // The server frees the manager's windows once it has read the end of its connection, which may come
  // after our own requests.
  EXPECT_TRUE(pump([&] { return !windowManagerRuns(*x); })) << "but that window is gone";
  // A manager that decorated its windows leaves their extents behind as well.
  const std::uint32_t extents[] = {1, 1, 20, 4};
  xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, w, x->atom(Atom::_NET_FRAME_EXTENTS), XCB_ATOM_CARDINAL, 32,
                      4, extents);
  x->flush();
  // The events come in order: once the new title is heard, so is the end of the check window.
  client->send("title\t" + std::to_string(w) + "\tafter");
  ASSERT_TRUE(pump([&] {
    const auto c = platform->desktop().client(w);
    return c && c->facts.title == "after";
  }));
  takeEvents();

  const std::string moves = "[[" + std::to_string(pid) + "," + std::to_string(w) + ",100,100,500,400]]";
  const nlohmann::json list = placeWithoutGlide(moves);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["frame"], (nlohmann::json{{"x", 100.0}, {"y", 100.0}, {"w", 500.0}, {"h", 400.0}}));
  EXPECT_FALSE(list[0].contains("settled"));
  auto* g = xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), w), nullptr);
  auto* at = xcb_translate_coordinates_reply(x->raw(), xcb_translate_coordinates(x->raw(), w, x->root(), 0, 0), nullptr);
  ASSERT_TRUE(g && at);
  EXPECT_EQ((Box{at->dst_x, at->dst_y, g->width, g->height}), (Box{100, 100, 500, 400})) << "where the server has it";
  std::free(g);
  std::free(at);
}

}  // namespace
}  // namespace mosaro::platform::x11
