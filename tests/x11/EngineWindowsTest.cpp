#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "EngineOnX11.h"
#include "Engine/MosaroInterface.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/WindowMover.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;

class EngineWindowsTest : public EngineOnX11 {
 protected:
  // Makes a window and waits until the backend knows it.
  xcb_window_t window(testing::Process& client, const std::string& options) {
    const xcb_window_t w = makeWindow(client, options);
    EXPECT_TRUE(pump([&] { return platform->desktop().client(w).has_value(); })) << options;
    return w;
  }

  // The outer frame in the top-left space of the windows, as the test's own connection reads it.
  json frameOf(xcb_window_t w) {
    const auto f = readWindowFacts(*x, std::vector<xcb_window_t>{w}, Geometry)[0].frame();
    return {{"x", double(f.x)}, {"y", double(f.y)}, {"w", double(f.w)}, {"h", double(f.h)}};
  }

  static bool within1(const Rect& a, const Rect& b) {
    return std::abs(a.origin.x - b.origin.x) <= 1 && std::abs(a.origin.y - b.origin.y) <= 1 &&
           std::abs(a.size.width - b.size.width) <= 1 && std::abs(a.size.height - b.size.height) <= 1;
  }
};

// The desktop learns which child of the root holds a new window from the root's events; it must be the
// one the server names, under each window manager, for windows made before the desktop and after it.
TEST_F(EngineWindowsTest, EachWindowIsHeldByTheChildOfTheRootTheServerNames) {
  auto client = startClient();
  std::vector<xcb_window_t> windows;
  for (const char* options : {"title=one", "title=two\tgeometry=300x200+50+50", "type=dialog\ttitle=three"})
    windows.push_back(window(*client, options));
  std::vector<xcb_window_t> held;
  for (xcb_window_t w : windows) held.push_back(platform->desktop().holderOf(w).value_or(XCB_NONE));
  EXPECT_EQ(held, topLevels(*x, windows));
  EXPECT_NE(held[0], windows[0]) << "the window manager puts its windows into frames";

  // Known from the start: read from the server.
  const auto connection = XConnection::open(server().display());
  ASSERT_TRUE(connection);
  sim::VirtualMainLoop otherLoop;
  X11Desktop started(*connection, otherLoop);
  started.start();
  for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(started.holderOf(windows[i]), held[i]) << i;
}

// A window is found by its number as the application's list of windows holds it, and only among its own
// application's windows.
TEST_F(EngineWindowsTest, AWindowIsFoundByItsNumberAmongItsApplicationsWindowsOnly) {
  auto first = startClient();
  auto second = startClient();
  const xcb_window_t a = window(*first, "title=a"), b = window(*first, "type=dialog\ttitle=b");
  const xcb_window_t c = window(*second, "title=c");
  Accessibility& ax = platform->accessibility();
  const auto pidOf = [&](xcb_window_t w) { return static_cast<std::int32_t>(platform->desktop().client(w)->facts.pid); };
  const AXElement one = ax.createApplication(pidOf(a)), two = ax.createApplication(pidOf(c));
  ASSERT_NE(one.pid, two.pid);

  AXValue listed;
  ASSERT_EQ(ax.copyAttributeValue(one, "AXWindows", listed), AXError::success);
  const auto& elements = std::get<std::vector<AXElement>>(listed);
  ASSERT_EQ(elements.size(), 2u);
  for (const AXElement& element : elements) {
    std::uint32_t number = 0;
    ASSERT_EQ(ax.windowNumber(element, number), AXError::success);
    EXPECT_EQ(ax.windowWithNumber(one, number), element) << number;
    // The way every backend can: through the list.
    EXPECT_EQ(ax.Accessibility::windowWithNumber(one, number), element) << number;
  }
  EXPECT_TRUE(ax.windowWithNumber(one, b));
  EXPECT_EQ(ax.windowWithNumber(two, a), std::nullopt) << "another application's window";
  EXPECT_EQ(ax.windowWithNumber(two, c), (AXElement{two.pid, c, 0}));
  EXPECT_EQ(ax.windowWithNumber(one, 0), std::nullopt);
  EXPECT_EQ(ax.windowWithNumber(one, x->root()), std::nullopt) << "no client";
  EXPECT_EQ(ax.Accessibility::windowWithNumber(two, a), std::nullopt);
}

// A listing reads the frames of its windows together: each must be the frame its position and size give
// read one by one, after the writes waiting for it went out, and nothing where those cannot be read.
TEST_F(EngineWindowsTest, FramesReadTogetherAreTheFramesReadOneByOne) {
  auto first = startClient();
  auto second = startClient();
  const xcb_window_t a = window(*first, "title=a\tgeometry=300x200+40+60");
  const xcb_window_t b = window(*first, "title=b\tgeometry=500x260+400+300");
  const xcb_window_t c = window(*second, "title=c\tgeometry=200x150+700+100");
  Accessibility& ax = platform->accessibility();
  const auto pidOf = [&](xcb_window_t w) { return static_cast<std::int32_t>(platform->desktop().client(w)->facts.pid); };
  const std::int32_t one = pidOf(a), two = pidOf(c);
  ASSERT_NE(one, two);
  // Written, not sent yet: the read sends it first and finds the window there.
  ASSERT_EQ(ax.setAttributeValue(AXElement{one, b, 0}, "AXPosition", AXValue{Point{120, 140}}), AXError::success);

  struct Row {
    const char* what;
    AXElement element;
    bool read;
  };
  const std::vector<Row> rows = {
      {"a window", {one, a, 0}, true},
      {"a window moved by a write waiting to go out", {one, b, 0}, true},
      {"another application's window", {two, c, 0}, true},
      {"a window named with another application", {two, a, 0}, false},
      {"an application", {one, 0, 0}, false},
      {"no client", {one, x->root(), 0}, false},
      {"no process", {0, a, 0}, false},
  };
  std::vector<AXElement> elements;
  for (const Row& row : rows) elements.push_back(row.element);
  const std::vector<std::optional<Rect>> together = ax.copyFrames(elements);
  const std::vector<std::optional<Rect>> alone = ax.Accessibility::copyFrames(elements);
  ASSERT_EQ(together.size(), rows.size());
  ASSERT_EQ(alone.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(together[i].has_value(), rows[i].read) << rows[i].what;
    EXPECT_EQ(alone[i].has_value(), rows[i].read) << rows[i].what;
    if (together[i] && alone[i]) {
      EXPECT_TRUE(within1(*together[i], *alone[i])) << rows[i].what;
    }
  }
  ASSERT_TRUE(together[1]);
  EXPECT_NEAR(together[1]->origin.x, 120, 1);
  EXPECT_NEAR(together[1]->origin.y, 140, 1);
  const json frameOfA = frameOf(a);
  ASSERT_TRUE(together[0]);
  EXPECT_EQ((json{{"x", together[0]->origin.x}, {"y", together[0]->origin.y}, {"w", together[0]->size.width},
                  {"h", together[0]->size.height}}),
            frameOfA);
}

TEST_F(EngineWindowsTest, ListsExactlyTheStandardWindowsWithTheirMembers) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t normal = window(*client, "class=editor,Editor\ttitle=Ünïcode ✓\tgeometry=400x300+100+100");
  const xcb_window_t minimized = window(*client, "title=later\ticonic=1");
  window(*client, "type=dialog\ttitle=dialog");
  window(*client, "type=utility\ttitle=palette");
  window(*client, "type=splash\ttitle=splash");
  window(*client, "type=none\ttitle=transient\ttransient=" + std::to_string(normal));
  window(*client, "type=dock\ttitle=panel\tgeometry=300x20+0+0");
  const xcb_window_t elsewhere = window(*client, "title=elsewhere");
  platform->desktop().moveToDesktop(elsewhere, 2);
  ASSERT_TRUE(eventually([&] { return !readWindowFacts(*x, std::vector<xcb_window_t>{elsewhere}, Geometry)[0].mapped; }));
  xcb_window_t terminal = XCB_NONE;
  auto xterm = startXterm(terminal);
  ASSERT_TRUE(pump([&] { return platform->desktop().activeWindow() == terminal; }));
  engine->lastFrontPid = static_cast<std::int32_t>(xterm->pid());

  const json mine = windowsOf(pid);
  ASSERT_EQ(mine.size(), 2u) << mine.dump(1);
  const json first = mine[0]["wid"] == normal ? mine[0] : mine[1];
  const json second = mine[0]["wid"] == normal ? mine[1] : mine[0];
  EXPECT_EQ(first, (json{{"pid", pid},
                         {"wid", normal},
                         {"bundle", "Editor"},
                         {"app", "Editor"},
                         {"title", "Ünïcode ✓"},
                         {"frame", frameOf(normal)},
                         {"minimized", false},
                         {"fullscreen", false},
                         {"focused", false}}));
  EXPECT_EQ(second["wid"], minimized);
  EXPECT_EQ(second["minimized"], true);
  EXPECT_EQ(second["bundle"], "Editor") << "the identifier belongs to the application";

  const json terminals = windowsOf(static_cast<std::int32_t>(xterm->pid()));
  ASSERT_EQ(terminals.size(), 1u);
  EXPECT_EQ(terminals[0]["wid"], terminal);
  EXPECT_EQ(terminals[0]["bundle"], "debian-xterm") << "its desktop entry names XTerm as its class";
  EXPECT_EQ(terminals[0]["app"], "XTerm");
  EXPECT_EQ(terminals[0]["focused"], true);
  EXPECT_EQ(terminals[0]["frame"], frameOf(terminal));

  // The window on the other desktop comes back with its desktop.
  platform->desktop().setCurrentDesktop(2);
  ASSERT_TRUE(eventually([&] { return readWindowFacts(*x, std::vector<xcb_window_t>{elsewhere}, Geometry)[0].mapped; }));
  ASSERT_TRUE(pump([&] { return platform->desktop().desktops().current == 2; }));
  bool listed = false;
  for (const auto& w : windowsOf(pid)) listed = listed || w["wid"] == elsewhere;
  EXPECT_TRUE(listed);
  platform->desktop().setCurrentDesktop(0);
  ASSERT_TRUE(pump([&] { return platform->desktop().desktops().current == 0; }));
}

TEST_F(EngineWindowsTest, SetFrameLandsOuterFramesAndReportsWhatEachWindowTook) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t plain = window(*client, "title=plain\tgeometry=300x200+10+10");
  const xcb_window_t bounded = window(*client, "title=bounded\tmin=500x400\tgeometry=600x500+50+50");
  xcb_window_t terminal = XCB_NONE;
  auto xterm = startXterm(terminal);
  const auto xtermPid = static_cast<std::int32_t>(xterm->pid());

  struct Placed {
    std::uint32_t wid;
    Rect target, actual;
  };
  std::vector<Placed> placed;
  std::vector<std::pair<double, double>> minimums;
  engine->windows.onPlaced = [&](std::int32_t, std::uint32_t wid, Rect target, Rect actual, Rect) {
    placed.push_back({wid, target, actual});
  };
  engine->windows.onMinimumSize = [&](std::int32_t, double w, double h) { minimums.emplace_back(w, h); };

  const Rect plainTarget = Rect::make(100, 80, 640, 480);
  ASSERT_TRUE(engine->windows.setFrame(pid, plain, plainTarget));
  const Rect boundedTarget = Rect::make(800, 60, 300, 200);
  ASSERT_TRUE(engine->windows.setFrame(pid, bounded, boundedTarget));
  const Rect terminalTarget = Rect::make(20, 500, 500, 300);
  ASSERT_TRUE(engine->windows.setFrame(xtermPid, terminal, terminalTarget));
  EXPECT_FALSE(engine->windows.setFrame(pid, 0x7ffffff, plainTarget)) << "no such window";
  loop->runPending();

  ASSERT_EQ(placed.size(), 3u);
  EXPECT_TRUE(within1(placed[0].actual, plainTarget));
  const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{bounded, terminal}, AllFacts);
  const Extents& d = facts[0].decorations;
  EXPECT_EQ(placed[1].actual, Rect::make(800, 60, 500 + d.left + d.right, 400 + d.top + d.bottom))
      << "stops at its minimum, on the target's corner";
  ASSERT_EQ(minimums.size(), 1u);
  EXPECT_EQ(minimums[0], (std::pair<double, double>{500.0 + d.left + d.right, 400.0 + d.top + d.bottom}));

  const Rect t = placed[2].actual;
  const SizeHints cells = *facts[1].hints;
  const Extents& xd = facts[1].decorations;
  EXPECT_LE(t.size.width, 500);
  EXPECT_GT(t.size.width, 500 - cells.incW);
  EXPECT_EQ(int(t.size.width - xd.left - xd.right - cells.baseW) % cells.incW, 0) << "whole character cells";
  EXPECT_EQ(int(t.size.height - xd.top - xd.bottom - cells.baseH) % cells.incH, 0);
  EXPECT_GE(t.minX(), terminalTarget.minX());
  EXPECT_LE(t.maxX(), terminalTarget.maxX());
  EXPECT_GE(t.minY(), terminalTarget.minY());
  EXPECT_LE(t.maxY(), terminalTarget.maxY());
  // What was reported is what the windows keep.
  const std::pair<std::int32_t, std::uint32_t> owners[] = {{pid, plain}, {pid, bounded}, {xtermPid, terminal}};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const auto element = engine->windows.window(owners[i].first, owners[i].second);
    ASSERT_TRUE(element);
    EXPECT_EQ(engine->windows.frame(*element), placed[i].actual) << i;
  }
}

// A batch written window by window on another thread goes out whole when that thread sends it: neither
// the main loop's flush nor a read of the frame sends part of it first.
// The list read again tells each change made since the last read, however it was made: by the client,
// by another program, or written through the desktop and not sent yet (a read sends it first).
TEST_F(EngineWindowsTest, TheListReadAgainTellsEveryChangeSinceTheLastRead) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t w = window(*client, "title=first\tgeometry=300x200+40+40");
  X11Desktop& desktop = platform->desktop();
  const auto listed = [&]() -> json {
    const json mine = windowsOf(pid);
    return mine.size() == 1 ? mine[0] : json();
  };
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool(const json&)> shown;
    bool atOnce;  // the next read must tell it without waiting for the server
  };
  json before;  // the frame listed before each change
  const std::vector<Change> changes = {
      {"title set by the client", [&] { client->send("title\t" + std::to_string(w) + "\tsecond"); },
       [](const json& l) { return l["title"] == "second"; }, false},
      {"moved by another program",
       [&] {
         const std::uint32_t place[] = {500, 400};
         xcb_configure_window(x->raw(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
         x->flush();
       },
       [&](const json& l) { return l["frame"] == frameOf(w) && l["frame"] != before; }, false},
      {"written and not sent yet", [&] { desktop.writePosition(w, {120, 130}); },
       [](const json& l) { return l["frame"]["x"] == 120.0 && l["frame"]["y"] == 130.0; }, true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_FALSE(listed().is_null());  // read once before the change
    before = listed()["frame"];
    change.make();
    if (change.atOnce) {
      EXPECT_TRUE(change.shown(listed())) << listed().dump();
    } else {
      EXPECT_TRUE(pump([&] { return change.shown(listed()); })) << listed().dump();
    }
  }
}

TEST_F(EngineWindowsTest, WritesOfAThreadThatSendsItsOwnAreLeftToIt) {
  auto client = startClient();
  const xcb_window_t w = window(*client, "title=batched\tgeometry=300x200+10+10");
  X11Desktop& desktop = platform->desktop();
  const json before = frameOf(w);

  std::mutex lock;
  std::condition_variable changed;
  int step = 0;  // 1: written, 2: may send, 3: sent
  const auto reach = [&](int s) {
    std::unique_lock l(lock);
    changed.wait(l, [&] { return step >= s; });
  };
  const auto go = [&](int s) {
    std::lock_guard l(lock);
    step = s;
    changed.notify_all();
  };
  std::thread batch([&] {
    desktop.sendOwnWrites(true);
    desktop.writePosition(w, {400, 300});
    go(1);
    reach(2);
    desktop.sendWrites({w});
    desktop.sendOwnWrites(false);
    go(3);
  });
  reach(1);
  loop->runPending();
  desktop.flushWrites();
  desktop.frames({w});
  EXPECT_EQ(frameOf(w), before) << "left to the thread that wrote it";
  go(2);
  reach(3);
  batch.join();
  EXPECT_EQ(frameOf(w)["x"], 400.0);
  EXPECT_EQ(frameOf(w)["y"], 300.0);
}

TEST_F(EngineWindowsTest, MeasuringFindsTheMinimumAndTheStepsAndRestoresTheWindow) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t bounded = window(*client, "title=bounded\tmin=500x400\tgeometry=600x500+50+50");
  xcb_window_t terminal = XCB_NONE;
  auto xterm = startXterm(terminal);
  const auto xtermPid = static_cast<std::int32_t>(xterm->pid());
  const auto before = readWindowFacts(*x, std::vector<xcb_window_t>{bounded, terminal}, AllFacts);

  const auto probe = engine->windows.measureSize(pid, bounded, false);
  ASSERT_TRUE(probe);
  const Extents& d = before[0].decorations;
  EXPECT_EQ(probe->smallest, (Size{500.0 + d.left + d.right, 400.0 + d.top + d.bottom}));
  EXPECT_EQ(probe->growth, (std::vector<Size>{{20, 20}, {27, 27}}));
  EXPECT_EQ(probe->largest, (Size{0, 0}));

  const auto steps = engine->windows.measureSize(xtermPid, terminal, false);
  ASSERT_TRUE(steps);
  const SizeHints cells = *before[1].hints;
  const Extents& xd = before[1].decorations;
  // The smallest probe asks for 40 by 40: wide enough for whole cells, too low for the minimum.
  const auto [smallestW, smallestH] = cells.constrain(40 - xd.left - xd.right, 40 - xd.top - xd.bottom);
  EXPECT_EQ(steps->smallest, (Size{double(smallestW + xd.left + xd.right), double(smallestH + xd.top + xd.bottom)}));
  EXPECT_EQ(smallestH, cells.minH);
  // Probes 20 and 27 points larger come out as whole cells.
  auto cellsIn = [](int grow, int cell) { return double(grow / cell * cell); };
  EXPECT_EQ(steps->growth, (std::vector<Size>{{cellsIn(20, cells.incW), cellsIn(20, cells.incH)},
                                              {cellsIn(27, cells.incW), cellsIn(27, cells.incH)}}));

  // The restoring writes go out when the main loop comes round.
  loop->runPending();
  const auto after = readWindowFacts(*x, std::vector<xcb_window_t>{bounded, terminal}, Geometry);
  EXPECT_EQ(after[0].frame(), before[0].frame()) << "restored";
  EXPECT_EQ(after[1].frame(), before[1].frame()) << "restored";
  EXPECT_FALSE(engine->windows.measureSize(pid, 0x7ffffff, false));
}

TEST_F(EngineWindowsTest, TheWindowCommandsFocusRaiseAndPostKeys) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t typing = window(*client, "title=typing\tkeys=1\tgeometry=300x200+10+10");
  ASSERT_TRUE(client->expect("focus ", bound));
  const xcb_window_t other = window(*client, "title=other\tgeometry=300x200+100+100");
  ASSERT_TRUE(pump([&] { return platform->desktop().activeWindow() == other; }));

  mosaro_focus_window(pid, typing);
  ASSERT_EQ(client->expect("focus ", bound), std::to_string(typing));
  // The window manager handles the requests one after another: the focus must stay where it went.
  if (x->windowManagerSyncs()) {
    ASSERT_TRUE(x->syncWithWindowManager(bound));
  }
  ASSERT_TRUE(pump([&] { return platform->desktop().activeWindow() == typing; }));
  EXPECT_EQ(readActiveWindow(*x), typing);
  engine->lastFrontPid = pid;
  char* focused = mosaro_focused_window();
  ASSERT_TRUE(focused);
  const json record = json::parse(focused);
  mosaro_free(focused);
  EXPECT_EQ(record["wid"], typing);
  EXPECT_EQ(record["focused"], true);

  // Command-A reaches the focused window as Super and the key of "a".
  mosaro_post_key(0x00, 0x100000);
  const auto key = client->expect("key 38 ", bound);
  ASSERT_TRUE(key) << "the key of a";
  EXPECT_EQ(*key, std::to_string(64));

  // The window below rises over the one it overlaps, and is on top when the answer comes.
  EXPECT_TRUE(mosaro_raise(pid, other));
  const auto stacking = readWindowList(*x, Atom::_NET_CLIENT_LIST_STACKING);
  ASSERT_FALSE(stacking.empty());
  EXPECT_EQ(stacking.back(), other);
  EXPECT_TRUE(mosaro_raise(pid, other)) << "a window on top is raised already";
  EXPECT_FALSE(mosaro_raise(pid, 0x7ffffff));
}

// The last application in front keeps its place when the user goes to an empty desktop, but its window
// left behind is no longer the focused one: a quick action pressed there must find nothing to move.
TEST_F(EngineWindowsTest, AWindowLeftOnAnotherDesktopIsNotTheFocusedWindow) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t typing = window(*client, "title=typing\tgeometry=300x200+10+10");
  ASSERT_TRUE(pump([&] { return platform->desktop().activeWindow() == typing; }));
  engine->lastFrontPid = pid;
  const auto focusedWid = [] {
    char* text = mosaro_focused_window();
    const json record = text ? json::parse(text) : json();
    mosaro_free(text);
    return record.is_object() ? record["wid"] : json();
  };
  EXPECT_EQ(focusedWid(), typing);

  platform->desktop().setCurrentDesktop(1);
  ASSERT_TRUE(eventually([&] { return !readWindowFacts(*x, std::vector<xcb_window_t>{typing}, Geometry)[0].mapped; }));
  ASSERT_TRUE(pump([&] {
    return platform->desktop().desktops().current == 1 && platform->desktop().activeWindow() != typing;
  }));
  EXPECT_EQ(focusedWid(), json()) << "the window is on desktop 0, the user on the empty desktop 1";

  platform->desktop().setCurrentDesktop(0);
  ASSERT_TRUE(pump([&] { return platform->desktop().desktops().current == 0; }));
  EXPECT_EQ(focusedWid(), typing) << "back on its desktop";
}

TEST_F(EngineWindowsTest, ObserversHearWindowsComeMoveChangeAndGo) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t first = window(*client, "title=first\tgeometry=300x200+10+10");
  std::vector<std::int32_t> changes, focus;
  std::vector<std::tuple<std::uint32_t, bool>> motions;
  engine->windows.onChange = [&](std::int32_t p) { changes.push_back(p); };
  engine->windows.onFocusChange = [&](std::int32_t p) { focus.push_back(p); };
  engine->windows.onMotion = [&](std::int32_t, std::uint32_t wid, bool resized) { motions.emplace_back(wid, resized); };
  engine->windows.observe(pid);

  // A window that comes: one change after the debounce.
  const xcb_window_t second = window(*client, "title=second\tgeometry=300x200+400+10");
  settleDebounces();
  EXPECT_EQ(changes, std::vector<std::int32_t>{pid});
  ASSERT_TRUE(pump([&] { return !focus.empty(); })) << "the new window took the focus";

  // Moves and resizes by someone else are heard at once, each once.
  WindowMover other(*x);
  const Box size = readWindowFacts(*x, std::vector<xcb_window_t>{first}, Geometry)[0].frame();
  other.move(std::vector<MoveOrder>{{first, {50, 300, size.w, size.h}}});
  ASSERT_TRUE(pump([&] { return !motions.empty(); }));
  EXPECT_EQ(motions, (std::vector<std::tuple<std::uint32_t, bool>>{{first, false}}));
  motions.clear();
  const auto now = readWindowFacts(*x, std::vector<xcb_window_t>{first}, Geometry)[0].frame();
  other.move(std::vector<MoveOrder>{{first, {now.x, now.y, now.w + 60, now.h}}});
  ASSERT_TRUE(pump([&] { return !motions.empty(); }));
  EXPECT_EQ(std::get<1>(motions.back()), true) << "a resize";

  // A title change reaches an observer that asked for it.
  std::vector<std::string> heard;
  AXError error = AXError::success;
  auto observer = platform->accessibility().createObserver(
      pid, [](AXObserver&, const AXElement& element, const std::string& name, void* refcon) {
        static_cast<std::vector<std::string>*>(refcon)->push_back(name + " " + std::to_string(element.id));
      },
      error);
  ASSERT_TRUE(observer);
  ASSERT_EQ(observer->addNotification(platform->accessibility().createApplication(pid), "AXTitleChanged", &heard),
            AXError::success);
  observer->addToMainRunLoop();
  client->send("title\t" + std::to_string(second) + "\tрenamed");
  ASSERT_TRUE(pump([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, std::vector<std::string>{"AXTitleChanged " + std::to_string(second)});
  AXValue title;
  ASSERT_EQ(platform->accessibility().copyAttributeValue(AXElement{pid, second, 0}, "AXTitle", title), AXError::success);
  EXPECT_EQ(std::get<std::string>(title), "рenamed");

  // Minimizing and closing are window-set changes too.
  changes.clear();
  ASSERT_EQ(platform->accessibility().setAttributeValue(AXElement{pid, second, 0}, "AXMinimized", AXValue{true}),
            AXError::success);
  ASSERT_TRUE(pump([&] { return platform->desktop().client(second)->facts.minimized(); }));
  settleDebounces();
  EXPECT_EQ(changes, std::vector<std::int32_t>{pid});
  // So are leaving the tiles shown and coming back: the window gives up its tile, then needs it again.
  X11Desktop& desktop = platform->desktop();
  const auto fullscreen = [&](bool on) {
    return platform->accessibility().setAttributeValue(AXElement{pid, first, 0}, "AXFullScreen", AXValue{on});
  };
  const std::uint32_t shown = desktop.desktops().current;
  const std::uint32_t elsewhere = (shown + 1) % desktop.desktops().count;
  const auto onDesktop = [&](std::uint32_t d) { return desktop.client(first)->facts.desktop == d; };
  const struct {
    const char* what;
    std::function<void()> make;
    std::function<bool()> done;
  } steps[] = {
      {"full screen", [&] { ASSERT_EQ(fullscreen(true), AXError::success); },
       [&] { return desktop.client(first)->facts.fullscreen(); }},
      {"back from full screen", [&] { ASSERT_EQ(fullscreen(false), AXError::success); },
       [&] { return !desktop.client(first)->facts.fullscreen(); }},
      {"to another desktop", [&] { desktop.moveToDesktop(first, elsewhere); }, [&] { return onDesktop(elsewhere); }},
      {"back to the desktop shown", [&] { desktop.moveToDesktop(first, shown); }, [&] { return onDesktop(shown); }},
  };
  for (const auto& step : steps) {
    changes.clear();
    step.make();
    ASSERT_TRUE(pump(step.done)) << step.what;
    settleDebounces();
    EXPECT_EQ(changes, std::vector<std::int32_t>{pid}) << step.what;
  }
  changes.clear();
  client->send("close\t" + std::to_string(first));
  ASSERT_TRUE(pump([&] { return !platform->desktop().client(first); }));
  settleDebounces();
  EXPECT_EQ(changes, std::vector<std::int32_t>{pid});
}

// Some programs name a window's application only after mapping it, or turn one program's window into
// another's (a start window that becomes a document's); some name their process late, after a launcher's.
// The window then counts among its new application's windows, which hears of it as of a window that came.
TEST_F(EngineWindowsTest, AWindowNamedAnewAfterMappingMovesToItsNewApplication) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  auto other = startClient();
  const auto launcher = static_cast<std::int32_t>(other->pid());
  const xcb_window_t renamed = window(*client, "class=start,Start\ttitle=start\tgeometry=300x200+10+10");
  const xcb_window_t late =
      window(*client, "title=late\tpid=" + std::to_string(launcher) + "\tgeometry=300x200+400+10");
  const auto wids = [&](std::int32_t of) {
    std::vector<std::uint32_t> out;
    for (const json& w : windowsOf(of)) out.push_back(w["wid"].get<std::uint32_t>());
    std::sort(out.begin(), out.end());
    return out;
  };
  ASSERT_TRUE(pump([&] { return platform->desktop().activeWindow() == late; })) << "the newest window took the focus";
  // Listing them observes both applications.
  ASSERT_EQ(wids(pid), std::vector<std::uint32_t>{renamed});
  ASSERT_EQ(wids(launcher), std::vector<std::uint32_t>{late});
  settleDebounces();
  std::vector<std::int32_t> changes;
  engine->windows.onChange = [&](std::int32_t p) { changes.push_back(p); };

  const std::string before = platform->desktop().client(renamed)->appId;
  client->send("class\t" + std::to_string(renamed) + "\twriter,Writer");
  ASSERT_TRUE(pump([&] { return platform->desktop().client(renamed)->appId != before; }));
  settleDebounces();
  EXPECT_EQ(changes, std::vector<std::int32_t>{pid}) << "the application's window set changed";
  const json listed = windowsOf(pid);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["bundle"], platform->desktop().client(renamed)->appId);

  changes.clear();
  client->send("pid\t" + std::to_string(late));
  ASSERT_TRUE(pump([&] { return platform->desktop().client(late)->facts.pid == static_cast<std::uint32_t>(pid); }));
  settleDebounces();
  std::sort(changes.begin(), changes.end());
  EXPECT_EQ(changes, (std::vector<std::int32_t>{std::min(pid, launcher), std::max(pid, launcher)}))
      << "a window went from one application and came to the other";
  EXPECT_EQ(wids(pid), (std::vector<std::uint32_t>{std::min(renamed, late), std::max(renamed, late)}));
  EXPECT_EQ(wids(launcher), std::vector<std::uint32_t>{});
}

// A window whose type or transient owner changes after mapping is another kind of window: its application
// hears of it as of a window that went and came, so that a new dialog leaves the tiles and a former one joins.
TEST_F(EngineWindowsTest, AWindowThatChangesItsKindAfterMappingIsToldToItsApplication) {
  auto client = startClient();
  const auto pid = static_cast<std::int32_t>(client->pid());
  const xcb_window_t owner = window(*client, "title=owner\tgeometry=300x200+10+10");
  const xcb_window_t w = window(*client, "title=changing\tgeometry=300x200+400+10");
  const auto wids = [&] {
    std::vector<std::uint32_t> out;
    for (const json& e : windowsOf(pid)) out.push_back(e["wid"].get<std::uint32_t>());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::uint32_t> both{std::min(owner, w), std::max(owner, w)};
  ASSERT_EQ(wids(), both);
  settleDebounces();
  std::vector<std::int32_t> changes;
  engine->windows.onChange = [&](std::int32_t p) { changes.push_back(p); };
  const auto kindOf = [&] { return platform->desktop().client(w)->facts.kind(); };
  struct Step {
    const char* what;
    std::string command;
    WindowKind kind;
    std::vector<std::uint32_t> listed;
  };
  const Step steps[] = {
      {"becomes a dialog", "type\t" + std::to_string(w) + "\tdialog", WindowKind::Dialog, {owner}},
      {"a normal window again", "type\t" + std::to_string(w) + "\tnormal", WindowKind::Normal, both},
      {"gets a transient owner", "transient\t" + std::to_string(w) + "\t" + std::to_string(owner),
       WindowKind::Transient, {owner}},
      {"loses it", "transient\t" + std::to_string(w) + "\t0", WindowKind::Normal, both},
  };
  for (const Step& step : steps) {
    changes.clear();
    client->send(step.command);
    ASSERT_TRUE(pump([&] { return kindOf() == step.kind; })) << step.what;
    settleDebounces();
    EXPECT_EQ(changes, std::vector<std::int32_t>{pid}) << step.what;
    EXPECT_EQ(wids(), step.listed) << step.what;
  }
  changes.clear();
  client->send("title\t" + std::to_string(w) + "\trenamed");
  ASSERT_TRUE(pump([&] { return platform->desktop().client(w)->facts.title == "renamed"; }));
  settleDebounces();
  EXPECT_TRUE(changes.empty()) << "a new title is the same kind of window";
}

// A program that quits takes all its windows at once, and another program's windows may go in the same
// batch of events: each window is heard gone once, and only the applications left without a window end.
// An application that comes is heard once, with its first window.
TEST_F(EngineWindowsTest, WindowsGoneTogetherEndOnlyTheApplicationsLeftWithoutWindows) {
  X11Desktop& desktop = platform->desktop();
  auto quitting = startClient();
  auto staying = startClient();
  const auto gonePid = static_cast<std::int32_t>(quitting->pid());
  const auto stayingPid = static_cast<std::int32_t>(staying->pid());
  std::vector<xcb_window_t> gone;
  for (int i = 0; i < 3; ++i)
    gone.push_back(window(*quitting, "class=alpha,Alpha\ttitle=a" + std::to_string(i) + "\tgeometry=200x150+10+10"));
  // One window of the quitting client that names the staying client's process as its own.
  gone.push_back(window(*quitting, "title=borrowed\tpid=" + std::to_string(stayingPid) + "\tgeometry=200x150+10+10"));
  const xcb_window_t kept = window(*staying, "class=beta,Beta\ttitle=kept\tgeometry=200x150+300+10");
  const xcb_window_t closed = window(*staying, "class=beta,Beta\ttitle=closed\tgeometry=200x150+300+10");
  gone.push_back(closed);
  ASSERT_TRUE(pump([&] { return desktop.holderOf(closed).has_value(); }));

  std::vector<xcb_window_t> destroyed;
  std::vector<std::optional<RunningApplication>> ended, launched;
  auto heard = desktop.listen([&](const DesktopChange& c) {
    if (c.kind == DesktopChange::Kind::windowDestroyed) destroyed.push_back(c.wid);
    if (c.kind == DesktopChange::Kind::appTerminated) ended.push_back(c.app);
    if (c.kind == DesktopChange::Kind::appLaunched) launched.push_back(c.app);
  });
  // Both go before the desktop handles any of it, so that their events come in one batch.
  quitting->send("quit");
  staying->send("close\t" + std::to_string(closed));
  ASSERT_TRUE(eventually([&] {
    return std::none_of(gone.begin(), gone.end(), [&](xcb_window_t w) { return listed(w); });
  }));
  ASSERT_TRUE(pump([&] { return desktop.windowsOf(gonePid).empty() && !desktop.client(closed); }));

  std::sort(destroyed.begin(), destroyed.end());
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(destroyed, gone);
  ASSERT_EQ(ended.size(), 1u);
  ASSERT_TRUE(ended[0]);
  EXPECT_EQ(ended[0]->processIdentifier, gonePid);
  EXPECT_EQ(ended[0]->localizedName, "Alpha");
  EXPECT_FALSE(desktop.application(gonePid));
  EXPECT_EQ(desktop.windowsOf(stayingPid), std::vector<xcb_window_t>{kept});
  ASSERT_TRUE(desktop.application(stayingPid));
  EXPECT_EQ(desktop.application(stayingPid)->localizedName, "Beta");
  for (const xcb_window_t w : gone) EXPECT_FALSE(desktop.holderOf(w)) << "the frame of " << w << " is free";
  EXPECT_TRUE(desktop.holderOf(kept)) << "the frame of the window that stays is kept";
  EXPECT_TRUE(launched.empty());

  // A window of a living application launches nothing; the first of a new one launches it, named by it.
  const xcb_window_t more = window(*staying, "class=beta,Beta\ttitle=more\tgeometry=200x150+300+10");
  auto newcomer = startClient();
  const auto newPid = static_cast<std::int32_t>(newcomer->pid());
  window(*newcomer, "class=gamma,Gamma\ttitle=new\tgeometry=200x150+600+10");
  ASSERT_TRUE(pump([&] { return desktop.application(newPid).has_value() && desktop.client(more).has_value(); }));
  ASSERT_EQ(launched.size(), 1u);
  ASSERT_TRUE(launched[0]);
  EXPECT_EQ(launched[0]->processIdentifier, newPid);
  EXPECT_EQ(launched[0]->localizedName, "Gamma");
  EXPECT_TRUE(desktop.holderOf(more)) << "a new window's frame is known";
}

}  // namespace
}  // namespace mosaro::platform::x11
