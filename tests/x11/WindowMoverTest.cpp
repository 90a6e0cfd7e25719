/*
 * Runs WindowMover against a live X server and window manager and checks where the outer frames
 * end up. A typical test makes windows, hands move() a batch of MoveOrders and compares its
 * results, which stand in the order of the orders, with the targets and with window facts read
 * back. A pixel is allowed where the window manager may round; frames compared with frames must
 * match exactly.
 */
#include <cstdlib>

#include "OnXServer.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/WindowMover.h"

namespace mosaro::platform::x11 {
namespace {

class WindowMoverTest : public OnXServer {
 protected:
  // Starts xterm and waits for its window.
  xcb_window_t startXterm(std::unique_ptr<testing::Process>& xterm) {
    xterm = server().start({testing::findProgram("xterm"), "-geometry", "80x24+40+40"});
    xcb_window_t found = XCB_NONE;
    EXPECT_TRUE(eventually([&] {
      // Read afresh at each try: xterm's window joins the list only once the window manager has
      // taken it.
      const auto list = readWindowList(*x, Atom::_NET_CLIENT_LIST);
      for (const auto& f : readWindowFacts(*x, list, Identity))
        if (f.pid == static_cast<std::uint32_t>(xterm->pid())) found = f.id;
      return found != XCB_NONE;
    }));
    // Still XCB_NONE when the wait ran out, since EXPECT_TRUE does not leave the function; the
    // caller has to check.
    return found;
  }

  // Allows one pixel in each of the four numbers on its own: for 100,80 640x480 a frame of 101,79
  // 641x480 passes, 102,80 640x480 does not.
  static bool near(const Box& a, const Box& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 && std::abs(a.h - b.h) <= 1;
  }
};

TEST_F(WindowMoverTest, LandsOuterFramesWhereAskedWithinWhatEachWindowTakes) {
  auto client = startClient();
  std::unique_ptr<testing::Process> xterm;
  const xcb_window_t plain = makeWindow(*client, "title=plain\tgeometry=300x200+10+10");
  // Starts above its minimum, so the order for 300x200 has to shrink it and meets the limit on
  // both axes.
  const xcb_window_t minimum = makeWindow(*client, "title=min\tmin=500x400\tgeometry=600x500+50+50");
  const xcb_window_t maximized = makeWindow(*client, "title=max\tstate=maximized");
  const xcb_window_t terminal = startXterm(xterm);
  ASSERT_NE(terminal, XCB_NONE);

  const std::vector<MoveOrder> orders = {
      {plain, {100, 80, 640, 480}},
      {minimum, {800, 60, 300, 200}},
      {maximized, {960, 540, 700, 400}},
      {terminal, {20, 600, 500, 300}},
  };
  WindowMover mover(*x);
  const auto results = mover.move(orders);
  ASSERT_EQ(results.size(), orders.size());
  for (const auto& r : results) EXPECT_TRUE(r.found);

  EXPECT_TRUE(near(results[0].frame, orders[0].target)) << describe(results[0].frame);

  const auto facts = readWindowFacts(*x, std::vector<xcb_window_t>{minimum, maximized, terminal}, AllFacts);
  // The facts leave out the plain window, so their indexes run one behind the results: facts[0]
  // belongs to results[1].
  const Extents& d = facts[0].decorations;
  // The minimum binds the client, not the frame: with decorations of 1, 1, 20 and 5 the frame is
  // 502x425, although 300x200 was asked.
  EXPECT_EQ(results[1].frame, (Box{800, 60, 500 + d.left + d.right, 400 + d.top + d.bottom}))
      << "stops at its minimum, top-left on the target: " << describe(results[1].frame);

  EXPECT_FALSE(facts[1].maximized());
  EXPECT_TRUE(near(results[2].frame, orders[2].target)) << describe(results[2].frame);

  ASSERT_TRUE(facts[2].hints);
  const SizeHints& cells = *facts[2].hints;
  EXPECT_TRUE(cells.hasIncrements());
  const Box t = results[3].frame;
  const Extents& xd = facts[2].decorations;
  EXPECT_EQ(t.x, 20);
  EXPECT_EQ(t.y, 600);
  EXPECT_LE(t.w, 500);
  // Together with the check above, the width is the largest that fits: with cells 6 wide it lies
  // in 495 to 500.
  EXPECT_GT(t.w, 500 - cells.incW);
  EXPECT_LE(t.h, 300);
  EXPECT_GT(t.h, 300 - cells.incH);
  // Without decorations and base size only cells remain: 498 wide with borders of 1 and 1 and a
  // base of 4 leaves 492, 82 cells of 6.
  EXPECT_EQ((t.w - xd.left - xd.right - cells.baseW) % cells.incW, 0) << "whole character cells";
  EXPECT_EQ((t.h - xd.top - xd.bottom - cells.baseH) % cells.incH, 0);

  // The frames read afterwards are what the results said.
  const auto now = mover.frames(std::vector<xcb_window_t>{plain, minimum, maximized, terminal});
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(now[i], results[i].frame) << i;
}

// Full screen is a state the user chose: a move leaves such a window in it, where it is, while the other
// windows of the same batch go where they were sent.
TEST_F(WindowMoverTest, AFullScreenWindowStaysInItsStateAndPlace) {
  auto client = startClient();
  const xcb_window_t full = makeWindow(*client, "title=full\tstate=fullscreen\tgeometry=300x200+10+10");
  const xcb_window_t plain = makeWindow(*client, "title=plain\tgeometry=300x200+400+10");
  // Asked again once managed, as a program asks with F11: fluxbox does not always honour the state a
  // window maps with.
  x->sendToRoot(full, x->atom(Atom::_NET_WM_STATE), {1, x->atom(Atom::_NET_WM_STATE_FULLSCREEN), XCB_NONE, 1, 0});
  x->flush();
  const auto isFull = [&] {
    const auto f = readWindowFacts(*x, std::vector<xcb_window_t>{full}, Kind | Geometry)[0];
    // Both are needed: the state may be set before the frame has grown from the 300 it was made
    // with.
    return f.fullscreen() && f.frame().w > 300;
  };
  ASSERT_TRUE(eventually(isFull)) << "the window manager takes the window in full screen";
  // Taken before the move and only once the window is full screen, so the checks below can ask for
  // exact equality.
  const Box shown = readWindowFacts(*x, std::vector<xcb_window_t>{full}, Geometry)[0].frame();

  const std::vector<MoveOrder> orders = {{full, {100, 80, 640, 480}}, {plain, {800, 300, 500, 400}}};
  WindowMover mover(*x);
  const auto results = mover.move(orders);
  ASSERT_EQ(results.size(), orders.size());
  EXPECT_TRUE(results[0].found);
  EXPECT_EQ(results[0].frame, shown) << describe(results[0].frame);
  EXPECT_TRUE(near(results[1].frame, orders[1].target)) << describe(results[1].frame);
  // Synchronised with the window manager: a request it had taken would show by now.
  x->syncWithWindowManager(std::chrono::seconds(2));
  const auto after = readWindowFacts(*x, std::vector<xcb_window_t>{full}, Kind | Geometry)[0];
  EXPECT_TRUE(after.fullscreen());
  EXPECT_EQ(after.frame(), shown) << describe(after.frame());
}

TEST_F(WindowMoverTest, AMoveToWhereTheWindowStandsSendsNoRequest) {
  auto client = startClient();
  const xcb_window_t w = makeWindow(*client, "title=still");
  WindowMover mover(*x);
  const auto first = mover.move(std::vector<MoveOrder>{{w, {300, 300, 400, 300}}});
  const std::uint64_t before = x->requestCounter();
  // Asks for the frame the first move reported, not for its target, since the window manager may
  // have landed it a pixel off.
  const auto second = mover.move(std::vector<MoveOrder>{{w, first[0].frame}});
  const std::uint64_t after = x->requestCounter();
  EXPECT_EQ(second[0].frame, first[0].frame);
  EXPECT_EQ(second[0].before, first[0].frame);
  // Reads only: two batches of window facts (geometry, origin, attributes, four properties) and the
  // window-manager check; no client message and no synchronising request.
  EXPECT_LE(after - before - 1, 20u);
}

TEST_F(WindowMoverTest, TheFramesNotificationsTellWhereAResizedWindowWentWithoutARead) {
  auto client = startClient();
  const xcb_window_t a = makeWindow(*client, "title=a\tgeometry=300x200+10+10");
  const xcb_window_t b = makeWindow(*client, "title=b\tgeometry=300x200+400+10");
  // The backend hears the frames' notifications through the root.
  x->selectEvents(x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  const auto frames = topLevels(*x, {a, b});
  const xcb_window_t frameA = frames[0], frameB = frames[1];
  ASSERT_NE(frameA, a) << "openbox reparents its clients";

  // One order with a right, missing or wrong frame id; readsNothing marks the case where the
  // notifications alone must settle the result.
  struct Case {
    const char* what;
    MoveOrder order;
    bool readsNothing;
  };
  const Case cases[] = {
      {"its own frame", {a, {100, 120, 640, 480}, frameA}, true},
      {"no frame given", {a, {200, 220, 500, 400}, XCB_NONE}, false},
      {"another window's frame", {b, {700, 300, 520, 330}, frameA}, false},
  };
  for (const Case& c : cases) {
    // A new mover for each case, so that confirmReads() cannot include reads of an earlier one.
    WindowMover mover(*x);
    const auto results = mover.move(std::vector<MoveOrder>{c.order});
    ASSERT_EQ(results.size(), 1u) << c.what;
    EXPECT_TRUE(near(results[0].frame, c.order.target)) << c.what << ": " << describe(results[0].frame);
    EXPECT_EQ(mover.frames(std::vector<xcb_window_t>{c.order.window})[0], results[0].frame) << c.what;
    // openbox holds the client directly in its frame; another window manager may nest it deeper.
    if (c.readsNothing && !std::getenv("MOSARO_TEST_WM")) {
      EXPECT_EQ(mover.confirmReads(), 0u) << c.what;
    }
  }
  EXPECT_EQ(topLevels(*x, {b})[0], frameB);
}

TEST_F(WindowMoverTest, AWindowThatIsGoneIsReportedAtItsTarget) {
  WindowMover mover(*x);
  // No window is made in this test, so there is no geometry to read and both frame and before must
  // come back as the target.
  const Box target{10, 20, 30, 40};
  const auto results = mover.move(std::vector<MoveOrder>{{0x7fffff0, target}});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].found);
  EXPECT_EQ(results[0].frame, target);
  EXPECT_EQ(results[0].before, target);
}

}  // namespace
}  // namespace mosaro::platform::x11
