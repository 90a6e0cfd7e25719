// The engine's C functions over real windows of other processes on the private X server.
#include <algorithm>
#include <cmath>
#include <set>

#include "EngineOnX11.h"
#include "Engine/MosaroInterface.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Services.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Each test drives the engine through its C functions and then checks the answer against what `x`,
// the test's own connection, reads from the server, so the engine's own records are not what
// proves it right.
class EngineInterfaceTest : public EngineOnX11 {
 protected:
  // Waits until the platform's desktop knows the window, because the engine learns of it from X
  // events and a call made sooner could miss it. A timeout is reported with the options, but the
  // id still comes back.
  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  // Owns the text it is given and releases it with mosaro_free, so a pointer may be passed only
  // once. A null pointer becomes a JSON null, whose size is 0, and the size checks then fail
  // instead of crashing.
  static json take(char* text) {
    if (!text) return nullptr;
    json parsed = json::parse(text);
    mosaro_free(text);
    return parsed;
  }

  // The outer frame as the test's own connection reads it, in the windows' top-left space.
  json frameOf(xcb_window_t w) {
    const auto f = readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame();
    return {{"x", double(f.x)}, {"y", double(f.y)}, {"w", double(f.w)}, {"h", double(f.h)}};
  }

  // What the window manager adds on each side of the client area. Size hints speak of the client
  // area and the engine of outer frames, so tests add these to get from one to the other.
  Extents decorations(xcb_window_t w) {
    return readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].decorations;
  }

  static json rect(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

  // Compares each of the four values by itself and lets it differ by one: 640 against 641 passes,
  // 640 against 642 does not.
  static bool within1(const json& a, const json& b) {
    for (const char* k : {"x", "y", "w", "h"})
      if (std::abs(a[k].get<double>() - b[k].get<double>()) > 1) return false;
    return true;
  }

  // Takes the arguments by value to put the program's path in front, which makes args[1] the first
  // option in a failure message. It returns once xrandr has ended; the engine hears of the change
  // only when the loop is pumped.
  void xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), testing::findProgram("xrandr"));
    EXPECT_EQ(server().start(args)->wait(10s), 0) << args[1];
  }
};

TEST_F(EngineInterfaceTest, WindowsNameTheirProcessTitleAndApplication) {
  // Each row is a process of its own: the application identifier belongs to the application.
  struct Case {
    // Labels the row in failure messages; the window itself never gets it.
    const char* name;
    std::string options;
    std::string title, bundle, app;
  } cases[] = {
      {"GtkApplicationId", "gtk=org.example.Notes\tclass=notes,Notes\ttitle=Заметки", "Заметки", "org.example.Notes",
       "Notes"},
      {"KdeDesktopFile", "kde=/usr/share/applications/org.example.Writer.desktop\tclass=writer,Writer\ttitle=W",
       "W", "org.example.Writer", "Writer"},
      {"ClassWithoutEntry", "class=mosaro-blender,MosaroBlender\ttitle=Blend", "Blend", "MosaroBlender", "MosaroBlender"},
      {"Latin1Name", "class=latin,Latin\twmname=STRING:436166e9", "Café", "Latin", "Latin"},
      {"CompoundTextName", "class=cyr,Cyr\twmname=COMPOUND_TEXT:1b2d4cbfe0d8d2d5e2", "Привет", "Cyr", "Cyr"},
  };
  // The clients stay alive together, so each lookup by pid has to pick one window out of five.
  std::vector<std::unique_ptr<testing::Process>> clients;
  std::vector<xcb_window_t> windows;
  for (const auto& c : cases) {
    clients.push_back(startClient());
    windows.push_back(window(*clients.back(), c.options + "\tgeometry=200x150+30+30"));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto pid = static_cast<std::int32_t>(clients[i]->pid());
    const json listed = windowsOf(pid);
    // Fatal, because the lines below index the first entry.
    ASSERT_EQ(listed.size(), 1u) << c.name << listed.dump(1);
    EXPECT_EQ(listed[0]["wid"], windows[i]) << c.name;
    EXPECT_EQ(listed[0]["pid"], pid) << c.name;
    EXPECT_EQ(listed[0]["title"], c.title) << c.name;
    EXPECT_EQ(listed[0]["bundle"], c.bundle) << c.name;
    EXPECT_EQ(listed[0]["app"], c.app) << c.name << ": the window's class without a desktop entry";
    EXPECT_EQ(listed[0]["frame"], frameOf(windows[i])) << c.name;
  }

  // A window that names no process belongs to the local client that made it; one from another machine
  // names none of ours and has no application to be arranged with.
  auto client = startClient();
  const xcb_window_t unnamed = window(*client, "pid=0\ttitle=no pid");
  const xcb_window_t foreign = window(*client, "pid=0\tmachine=elsewhere.example\ttitle=remote");
  // window() has already seen the desktop take the remote window in, so its absence here is the
  // engine's choice and not a matter of timing. The whole list is searched, since that window has
  // no local pid to look under.
  const json all = take(mosaro_windows());
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [&](const json& w) { return w["wid"] == foreign; }))
      << all.dump(1);
  const json own = windowsOf(static_cast<std::int32_t>(client->pid()));
  // The client made two windows, yet only the one without a foreign machine name counts as its
  // own.
  ASSERT_EQ(own.size(), 1u) << own.dump(1);
  EXPECT_EQ(own[0]["wid"], unnamed);
  EXPECT_EQ(own[0]["title"], "no pid");
}

TEST_F(EngineInterfaceTest, ApplyMovesAnswersPlacedWithTheFramesTheWindowsTook) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t plain = window(*client, "title=plain\tgeometry=300x200+10+10");
  const xcb_window_t bounded = window(*client, "title=bounded\tmin=500x400\tgeometry=600x500+50+50");
  xcb_window_t terminal = XCB_NONE;
  auto xterm = startXterm(terminal);
  const auto xtermPid = static_cast<std::int32_t>(xterm->pid());
  takeEvents();

  // A row is pid, window, x, y, width and height. The second asks for 300x200, less than that
  // window's minimum of 500x400, and the third for a size that need not be a whole number of
  // character cells.
  const json moves = {{"moves",
                       {{pid, plain, 100, 80, 640, 480}, {pid, bounded, 800, 60, 300, 200},
                        {xtermPid, terminal, 20, 500, 500, 300}}},
                      {"animate", false}};
  mosaro_apply_moves(moves.dump().c_str());
  const auto placed = nextEvent("placed");
  ASSERT_TRUE(placed);
  const json& answered = (*placed)["windows"];
  // The answers come in the order of the moves, which the indexes below rely on.
  ASSERT_EQ(answered.size(), 3u) << placed->dump(1);
  for (const json& w : answered) EXPECT_EQ(w["frame"], frameOf(w["wid"])) << "what the window really has";

  EXPECT_EQ(answered[0]["wid"], plain);
  EXPECT_EQ(answered[0]["target"], rect(100, 80, 640, 480));
  EXPECT_TRUE(within1(answered[0]["frame"], rect(100, 80, 640, 480))) << answered[0].dump();

  // The minimum of 500x400 holds for the client area, so the outer frame is larger by the
  // decorations: with borders of 1 on the left and right it would be 502 wide.
  const Extents d = decorations(bounded);
  EXPECT_EQ(answered[1]["frame"], rect(800, 60, 500 + d.left + d.right, 400 + d.top + d.bottom))
      << "stops at its minimum, on the target's corner";

  const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{terminal}, AllFacts)[0];
  const json& t = answered[2]["frame"];
  EXPECT_EQ(answered[2]["pid"], xtermPid);
  EXPECT_LE(t["w"].get<double>(), 500);
  // Snapping rounds down by less than one cell. With cells 6 wide and 24 taken by base size and
  // decorations, 500 leaves 476, which holds 79 cells, and the frame becomes 474 + 24 = 498, above
  // 494 and not over 500.
  EXPECT_GT(t["w"].get<double>(), 500 - facts.hints->incW);
  // Only what remains without decorations and base size is made of cells; in the same example 498
  // - 24 = 474, and 474 % 6 is 0.
  const int cellsW = int(t["w"].get<double>()) - facts.decorations.left - facts.decorations.right - facts.hints->baseW;
  const int cellsH = int(t["h"].get<double>()) - facts.decorations.top - facts.decorations.bottom - facts.hints->baseH;
  EXPECT_EQ(cellsW % facts.hints->incW, 0) << "xterm snaps to whole character cells";
  EXPECT_EQ(cellsH % facts.hints->incH, 0);

  // Malformed batches are no moves and no answer; the windows stay.
  const json before = frameOf(plain);
  for (const char* bad : {"", "[]", "{\"moves\": 3}", "{\"moves\": [[1, 2, 3]]}", "not json"}) {
    mosaro_apply_moves(bad);
    // Runs whatever the call may have queued, so a wrongly accepted batch would show in the events
    // and the frame checked below.
    loop->runPending();
  }
  mosaro_apply_moves(nullptr);
  loop->runPending();
  for (const json& e : takeEvents()) EXPECT_NE(e["type"], "placed") << e.dump();
  EXPECT_EQ(frameOf(plain), before);
}

TEST_F(EngineInterfaceTest, MeasureMinSizeAnswersMeasuredAndTheSteps) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t bounded = window(*client, "title=bounded\tmin=500x400\tmax=900x700\tgeometry=600x500+50+50");
  xcb_window_t terminal = XCB_NONE;
  auto xterm = startXterm(terminal);
  const auto xtermPid = static_cast<std::int32_t>(xterm->pid());
  const json boundedBefore = frameOf(bounded);
  takeEvents();

  mosaro_measure_min_size(pid, bounded);
  const auto measured = nextEvent("measured");
  ASSERT_TRUE(measured);
  const Extents d = decorations(bounded);
  // Compares the whole object, so an extra field fails too. The limits are given as outer sizes,
  // the hints plus the decorations.
  EXPECT_EQ(*measured, (json{{"type", "measured"},
                             {"pid", pid},
                             {"wid", bounded},
                             {"w", 500.0 + d.left + d.right},
                             {"h", 400.0 + d.top + d.bottom},
                             {"maxW", 900.0 + d.left + d.right},
                             {"maxH", 700.0 + d.top + d.bottom}}));
  // Lets queued work finish before the frame is read back.
  loop->runPending();
  EXPECT_EQ(frameOf(bounded), boundedBefore) << "measuring gives the window its frame back";

  mosaro_measure_min_size(xtermPid, terminal);
  // Has to be asked for before "measured": nextEvent drops everything ahead of the event it finds,
  // so the other order would throw the steps away.
  const auto stepped = nextEvent("stepped");
  ASSERT_TRUE(stepped) << "xterm's cells are steps";
  const auto hints = *readWindowFacts(*x, std::vector<xcb_window_t>{terminal}, AllFacts)[0].hints;
  // Integer division rounds the growth down to whole cells: for a cell of 6, a growth of 20 gives
  // 18 and one of 27 gives 24.
  const auto cellsIn = [](int grow, int cell) { return double(grow / cell * cell); };
  EXPECT_EQ((*stepped)["grow"], (json{{cellsIn(20, hints.incW), cellsIn(20, hints.incH)},
                                      {cellsIn(27, hints.incW), cellsIn(27, hints.incH)}}));
  const auto terminalMeasured = nextEvent("measured");
  ASSERT_TRUE(terminalMeasured);
  EXPECT_EQ((*terminalMeasured)["wid"], terminal);
  EXPECT_EQ((*terminalMeasured)["w"], (*stepped)["min"][0]);
  EXPECT_EQ((*terminalMeasured)["h"], (*stepped)["min"][1]);

  // An id that belongs to no window still gets an answer, so a caller waiting for "measured" is
  // not left hanging.
  mosaro_measure_min_size(pid, 0x7ffffff);
  const auto missing = nextEvent("measured");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, (json{{"type", "measured"}, {"pid", pid}, {"wid", 0x7ffffff}})) << "no sizes for no window";
}

TEST_F(EngineInterfaceTest, BenchFramesTimesWritesTheWindowReallyTakes) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=bench\tgeometry=600x400+200+150");
  ASSERT_TRUE(pump([&] { return platform->desktop().activeWindow() == w; }));
  const json start = frameOf(w);
  // Configure events carry the client's width without decorations, so the outer frame's width
  // would not match them.
  const int clientWidth = readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].client.w;
  x->selectEvents(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  // Makes sure the server has taken the event selection before the bench starts; otherwise the
  // first configures could be missed.
  x->roundTrip();
  auto configures = x->watch([w](const xcb_generic_event_t& e) {
    return eventType(e) == XCB_CONFIGURE_NOTIFY && reinterpret_cast<const xcb_configure_notify_event_t&>(e).window == w;
  });

  // Nothing runs the main loop meanwhile: every write has to reach the window within the call.
  const json answer = take(mosaro_bench_frames(pid, 10));
  ASSERT_FALSE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["app"], "MosaroTest");
  EXPECT_EQ(answer["moves"], 22);
  EXPECT_EQ(frameOf(w), start) << "back where it was";
  // The test's own connection hears of it in its own time.
  std::set<int> widths;
  EXPECT_TRUE(eventually([&] {
    for (const auto& e : configures->take()) widths.insert(reinterpret_cast<const xcb_configure_notify_event_t&>(*e).width);
    // For a client 600 wide, both 540 and 600 have to turn up, in whichever round they arrive.
    return widths.contains(clientWidth - 60) && widths.contains(clientWidth);
  })) << "the left edge travelled 60 points out and back";
  // A write that only stores a value takes well under a microsecond; one the server answers, far more.
  EXPECT_GT(answer["avgMs"].get<double>(), 0.05) << answer.dump();
}

TEST_F(EngineInterfaceTest, DesktopsFollowTheWindowManagersCurrentDesktop) {
  engine->start();
  loop->runPending();
  auto client = startClient();
  const xcb_window_t stays = window(*client, "title=stays\tgeometry=300x200+10+10");

  const json before = take(mosaro_desktops());
  ASSERT_EQ(before.size(), 4u) << before.dump(1);
  const std::string display = platform->desktop().monitors()[0].uuid;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The key is built from the number counted from zero, while the index starts at one: the third
    // desktop has key number 2 and index 3.
    EXPECT_EQ(before[i]["key"], desktopKey(display, static_cast<std::uint32_t>(i)));
    EXPECT_EQ(before[i]["display"], before[0]["display"]);
    EXPECT_EQ(before[i]["index"], i + 1) << "counted from one, as users count them";
    EXPECT_EQ(before[i]["current"], i == 0);
    EXPECT_EQ(before[i]["fullscreen"], false);
  }
  EXPECT_EQ(before[0]["display"], take(mosaro_screens())[0]["uuid"]) << "desktops name their screen's display";
  EXPECT_EQ(take(mosaro_windows_elsewhere()), json::array());
  // Clears earlier events, so that the "desktop" event awaited below comes from the switch.
  takeEvents();

  // Asks the window manager for the switch, as a pager would. The first value is the desktop
  // counted from zero, so 2 makes the third one current.
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {2, 0, 0, 0, 0});
  // xcb holds requests back in a buffer; without the flush the wait below could run out with
  // nothing sent.
  x->flush();
  ASSERT_TRUE(nextEvent("desktop"));
  const json after = take(mosaro_desktops());
  ASSERT_EQ(after.size(), 4u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i]["key"], before[i]["key"]) << "keys stay when the desktop changes";
    EXPECT_EQ(after[i]["current"], i == 2);
  }
  // The window manager hides the window of the first desktop a little after the switch.
  ASSERT_TRUE(eventually([&] { return !readWindowFacts(*x, std::vector<xcb_window_t>{stays}, Geometry)[0].mapped; }));
  // The engine's connection hears of the hidden window separately from the test's, so it gets a
  // wait of its own.
  ASSERT_TRUE(pump([&] { return !take(mosaro_windows_elsewhere()).empty(); }));
  const json elsewhere = take(mosaro_windows_elsewhere());
  ASSERT_EQ(elsewhere.size(), 1u) << elsewhere.dump(1);
  EXPECT_EQ(elsewhere[0]["wid"], stays);
  EXPECT_EQ(elsewhere[0]["pid"], client->pid());
  EXPECT_EQ(elsewhere[0]["desktop"], before[0]["key"]);

  // Goes back to the first desktop, which the checks at the top of this test expect to be current.
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {0, 0, 0, 0, 0});
  x->flush();
  ASSERT_TRUE(nextEvent("desktop"));
  EXPECT_EQ(take(mosaro_desktops())[0]["current"], true);
}

TEST_F(EngineInterfaceTest, ScreensFollowTheMonitorsXrandrSets) {
  engine->start();
  loop->runPending();
  const json one = take(mosaro_screens());
  ASSERT_EQ(one.size(), 1u) << one.dump(1);
  EXPECT_EQ(one[0]["main"], true);
  EXPECT_EQ(one[0]["frame"], rect(0, 0, 1920, 1080));
  EXPECT_EQ(one[0]["visible"], rect(0, 0, 1920, 1080));

  // Whatever happens below, the server's next test finds one monitor again.
  struct Restore {
    EngineInterfaceTest& test;
    bool needed = true;
    // Also runs when a failed ASSERT leaves the test early. The results are ignored, as either
    // monitor may not have been made yet.
    ~Restore() {
      if (!needed) return;
      for (const char* name : {"LEFT", "RIGHT"})
        test.server().start({testing::findProgram("xrandr"), "--delmonitor", name})->wait(10s);
    }
  } restore{*this};
  takeEvents();
  // The geometry is width in pixels/millimetres x height in pixels/millimetres + x + y, and "none"
  // ties the monitor to no output. The two halves of 960 fill the 1920 of the screen, and the star
  // marks the primary one.
  xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "none"});
  xrandr({"--setmonitor", "*RIGHT", "960/254x1080/286+960+0", "none"});
  // The output's own monitor stays beside the two made without outputs.
  json two;
  // Reads `two` by reference, so it searches the latest answer; a name that is not there gives a
  // JSON null.
  const auto named = [&](const char* name) {
    const std::string uuid = uuidText(name);
    const auto it = std::find_if(two.begin(), two.end(), [&](const json& s) { return s["uuid"] == uuid; });
    return it == two.end() ? json() : *it;
  };
  // Each xrandr call changes the monitors by itself, so the engine may show a state between the
  // two; wait until RIGHT leads and LEFT is there.
  ASSERT_TRUE(pump([&] {
    two = take(mosaro_screens());
    return two.size() >= 2 && two[0]["uuid"] == uuidText("RIGHT") && !named("LEFT").is_null();
  })) << two.dump(1);
  EXPECT_EQ(two[0]["main"], true);
  EXPECT_EQ(two[0]["frame"], rect(0, 0, 960, 1080)) << "the primary monitor is the main screen";
  const json left = named("LEFT");
  EXPECT_EQ(left["main"], false);
  // Coordinates start at the main screen's corner. RIGHT lies at 960 on the X screen, so LEFT, at
  // 0, comes out at 0 - 960 = -960.
  EXPECT_EQ(left["frame"], rect(-960, 0, 960, 1080));
  EXPECT_EQ(left["visible"], left["frame"]);
  EXPECT_NE(left["id"], two[0]["id"]);
  // The "screens" event is debounced, so the virtual clock has to move on before it can be
  // expected.
  settleDebounces();
  const auto events = takeEvents();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const json& e) { return e["type"] == "screens"; }))
      << "the library hears that the screens changed";

  xrandr({"--delmonitor", "LEFT"});
  xrandr({"--delmonitor", "RIGHT"});
  // Set only after both removals, so that the destructor does not delete them again.
  restore.needed = false;
  EXPECT_TRUE(pump([&] { return take(mosaro_screens()).size() == 1; }));
}

// Two monitors showing the same area (mirrored outputs) are one screen, as the system makes one screen of
// a mirror set: the main one when it is among them. Otherwise the library would ask about a second
// screen and could lay a second preset over the same windows.
TEST_F(EngineInterfaceTest, MirroredMonitorsAreOneScreen) {
  engine->start();
  loop->runPending();
  struct Restore {
    EngineInterfaceTest& test;
    // Needs no flag here, because the test never removes the monitor itself.
    ~Restore() { test.server().start({testing::findProgram("xrandr"), "--delmonitor", "MIRROR"})->wait(10s); }
  } restore{*this};
  // Covers exactly the area of the output's own monitor, which stays, and is made primary so that
  // it should be the one kept.
  xrandr({"--setmonitor", "*MIRROR", "1920/508x1080/286+0+0", "none"});
  json screens;
  // `screens` keeps the last answer, so the count below is checked on the very list that had
  // MIRROR in front.
  EXPECT_TRUE(pump([&] {
    screens = take(mosaro_screens());
    return !screens.empty() && screens[0]["uuid"] == uuidText("MIRROR");
  })) << screens.dump(1);
  ASSERT_EQ(screens.size(), 1u) << screens.dump(1);
  EXPECT_EQ(screens[0]["main"], true);
  EXPECT_EQ(screens[0]["frame"], rect(0, 0, 1920, 1080));
}

}  // namespace
}  // namespace mosaro::platform::x11
