/*
 * Checks the readers of window, window list and desktop state against a live X server with a real
 * window manager. A helper client creates windows from tab-separated option strings, and the tests
 * compare what the readers return with those options. Client, window manager and test run apart,
 * so changes made after a window exists are polled for with `eventually` instead of being read
 * once. The tests also cover reads asked ahead and taken later, and a window manager that leaves a
 * request unanswered.
 */
#include <algorithm>
#include <map>
#include <optional>

#include "OnXServer.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

// Writes each byte as two lowercase digits, high half first, so "caf\xe9" becomes "636166e9". The
// loop variable is unsigned because a signed char above 0x7f would shift to a negative index into
// `digits`.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

using WindowFactsTest = OnXServer;

// Runs one table of windows through a single read with all facts, then checks a transient window,
// a window with size hints and an id without a window separately.
TEST_F(WindowFactsTest, ReadsWhatClientsSayAboutTheirWindows) {
  auto client = startClient();
  struct Case {
    const char* name;
    std::string options;
    std::string title;
    std::string instance, className;
    WindowKind kind;
    // False means the pid must read as 0; otherwise it must equal the helper client's own pid.
    bool hasPid;
  };
  // Names given as `wmname` carry their property type and raw bytes in hex, while the expected
  // title is UTF-8: the single Latin-1 byte e9 has to come back as the two-byte é. Cases without a
  // `class` option expect the client's default instance and class.
  std::vector<Case> cases = {
      {"Utf8Title", "class=editor,Editor\ttitle=Ünïcode ✓", "Ünïcode ✓", "editor", "Editor", WindowKind::Normal, true},
      {"Latin1Title", "class=latin,Latin\twmname=STRING:" + hex("caf\xe9"), "café", "latin", "Latin",
       WindowKind::Normal, true},
      {"CompoundTitle", "wmname=COMPOUND_TEXT:" + hex("\x1b-L\xbf\xe0\xd8\xd2\xd5\xe2"), "Привет", "mosaro-test",
       "MosaroTest", WindowKind::Normal, true},
      {"Dialog", "type=dialog\ttitle=d", "d", "mosaro-test", "MosaroTest", WindowKind::Dialog, true},
      {"Utility", "type=utility\ttitle=u", "u", "mosaro-test", "MosaroTest", WindowKind::Utility, true},
      {"Splash", "type=splash\ttitle=s", "s", "mosaro-test", "MosaroTest", WindowKind::Splash, true},
      // A local client that names no process has one all the same; the server tells it.
      {"NoPid", "pid=0\ttitle=p", "p", "mosaro-test", "MosaroTest", WindowKind::Normal, true},
      {"AnotherMachine", "machine=elsewhere.example\ttitle=r", "r", "mosaro-test", "MosaroTest", WindowKind::Normal,
       false},
  };
  std::vector<xcb_window_t> ids;
  for (const auto& c : cases) ids.push_back(makeWindow(*client, c.options));
  // Created after the table's windows because it needs the id of the first one as its owner.
  const xcb_window_t transient = makeWindow(*client, "type=none\ttransient=" + std::to_string(ids[0]));
  const xcb_window_t sized =
      makeWindow(*client, "title=sized\tmin=300x200\tmax=900x700\tinc=10x20\tbase=6x8\tgeometry=400x300+200+150");

  // Facts come back in the order of the ids, so `facts[i]` belongs to `cases[i]`.
  const auto facts = readWindowFacts(*x, ids, AllFacts);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto& f = facts[i];
    EXPECT_TRUE(f.exists) << c.name;
    EXPECT_TRUE(f.mapped) << c.name;
    EXPECT_EQ(f.title, c.title) << c.name;
    EXPECT_EQ(f.instance, c.instance) << c.name;
    EXPECT_EQ(f.className, c.className) << c.name;
    EXPECT_EQ(f.kind(), c.kind) << c.name;
    EXPECT_EQ(f.pid, c.hasPid ? static_cast<std::uint32_t>(client->pid()) : 0u) << c.name;
    // Only normal windows must have a title bar here; the frame check below holds for the other
    // kinds too, with or without decorations.
    if (c.kind == WindowKind::Normal) {
      EXPECT_GT(f.decorations.top, 0) << c.name << ": the window manager draws a title bar";
    }
    EXPECT_EQ(f.frame().y, f.client.y - f.decorations.top) << c.name;
  }
  const auto more = readWindowFacts(*x, std::vector<xcb_window_t>{transient, sized}, AllFacts);
  // fluxbox gives a transient without a type the dialog type itself.
  EXPECT_TRUE(more[0].kind() == WindowKind::Transient || more[0].kind() == WindowKind::Dialog);
  EXPECT_EQ(more[0].transientFor, ids[0]);
  ASSERT_TRUE(more[1].hints);
  // The values run minimum, maximum, base, increment, whereas the option string above names the
  // increment before the base.
  EXPECT_EQ(*more[1].hints, (SizeHints{300, 200, 900, 700, 6, 8, 10, 20}));
  // Of the 400 asked for, 6 are base and 394 remain, which holds 39 whole steps of 10: 6 + 390 =
  // 396.
  EXPECT_EQ(more[1].client.w, 396) << "the window manager keeps whole increments over the base";
  EXPECT_EQ(more[1].desktop, 0u);
  EXPECT_FALSE(more[1].maximized());

  // An id that names no window still gets its entry in the result, marked as not existing.
  const auto gone = readWindowFacts(*x, std::vector<xcb_window_t>{0x7ffffff}, AllFacts);
  EXPECT_FALSE(gone[0].exists);
}

// Reads asked before others and taken after them answer as reads on the spot do, also once moved; a
// read let go untaken does not disturb the reads around it.
TEST_F(WindowFactsTest, AReadAskedAheadAnswersAsAReadOnTheSpot) {
  auto client = startClient();
  const xcb_window_t one = makeWindow(*client, "class=one,One\ttitle=first\tgeometry=300x200+20+30");
  const xcb_window_t two = makeWindow(*client, "type=dialog\ttitle=second");
  const std::vector<xcb_window_t> both{one, two};
  const auto onTheSpot = readWindowFacts(*x, both, AllFacts);

  // Held in an optional so that it can be destroyed at a chosen moment, before its answers are
  // taken.
  std::optional<WindowFactsRead> dropped(std::in_place, *x, both, AllFacts);
  WindowFactsRead ahead(*x, both, AllFacts);
  WindowFactsRead parts(*x, std::vector<xcb_window_t>{two}, Title);
  // Let go while `ahead` and `parts` are still waiting, so leftover answers would show up as wrong
  // facts in the reads below.
  dropped.reset();
  const auto later = readWindowFacts(*x, both, Identity);  // answered before the reads asked first are taken
  EXPECT_EQ(later[0].className, "One");
  EXPECT_EQ(parts.take()[0].title, "second");
  // Moved while its answers are still outstanding; the new object must deliver them all.
  WindowFactsRead moved(std::move(ahead));
  const auto taken = moved.take();
  ASSERT_EQ(taken.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(taken[i].exists);
    EXPECT_EQ(taken[i].title, onTheSpot[i].title);
    EXPECT_EQ(taken[i].className, onTheSpot[i].className);
    EXPECT_EQ(taken[i].kind(), onTheSpot[i].kind());
    EXPECT_EQ(taken[i].frame(), onTheSpot[i].frame());
    EXPECT_EQ(taken[i].pid, onTheSpot[i].pid);
  }
  EXPECT_TRUE(moved.take().empty()) << "taken once only";
  // A fresh read after the dropped, moved and emptied ones must get its own answers, not stale
  // ones.
  EXPECT_EQ(readWindowFacts(*x, both, Kind)[1].kind(), WindowKind::Dialog) << "the connection answers on";
}

TEST_F(WindowFactsTest, FollowsTitlesStatesAndTheActiveWindow) {
  auto client = startClient();
  const xcb_window_t first = makeWindow(*client, "title=one");
  const xcb_window_t second = makeWindow(*client, "title=two\tstate=maximized");
  x->selectEvents(first, XCB_EVENT_MASK_PROPERTY_CHANGE);

  EXPECT_TRUE(eventually([&] { return readActiveWindow(*x) == second; })) << "the window manager focuses new windows";
  // Asking for `Kind` alone is enough for the maximized state.
  EXPECT_TRUE(readWindowFacts(*x, std::vector<xcb_window_t>{second}, Kind)[0].maximized());

  // The first letter of the new title is Cyrillic, here and in the comparison; retyping one of
  // them in Latin makes the test fail.
  client->send("title\t" + std::to_string(first) + "\tрenamed");
  EXPECT_TRUE(eventually([&] { return readWindowFacts(*x, std::vector<xcb_window_t>{first}, Title)[0].title == "рenamed"; }));
  // The Latin-1 name set last must replace the UTF-8 title set before it. The space after \xe0
  // also ends the escape, which would otherwise swallow any hex digit following it.
  client->send("wmname\t" + std::to_string(first) + "\tSTRING:" + hex("\xe0 la carte"));
  EXPECT_TRUE(eventually([&] { return readWindowFacts(*x, std::vector<xcb_window_t>{first}, Title)[0].title == "à la carte"; }));

  const auto stacking = readWindowList(*x, Atom::_NET_CLIENT_LIST_STACKING);
  const auto firstAt = std::find(stacking.begin(), stacking.end(), first);
  const auto secondAt = std::find(stacking.begin(), stacking.end(), second);
  // Both windows must be found before their positions are compared: a missing `second` would sit
  // at the end and pass the order check.
  ASSERT_NE(firstAt, stacking.end());
  ASSERT_NE(secondAt, stacking.end());
  EXPECT_LT(firstAt, secondAt) << "the stacking list runs bottom to top";
  // Read together, in the order asked; a list the root lacks is empty.
  const auto lists = readWindowLists(*x, {Atom::_NET_WM_STRUT, Atom::_NET_CLIENT_LIST_STACKING, Atom::_NET_CLIENT_LIST});
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_TRUE(lists[0].empty());
  EXPECT_EQ(lists[1], stacking);
  EXPECT_EQ(lists[2], readWindowList(*x, Atom::_NET_CLIENT_LIST));

  client->send("close\t" + std::to_string(second));
  EXPECT_TRUE(eventually([&] { return !listed(second); }));
}

TEST_F(WindowFactsTest, ReadsTheDesktopsOfTheWindowManager) {
  DesktopState desktops = readDesktopState(*x);
  EXPECT_EQ(desktops.count, 4u);
  EXPECT_EQ(desktops.current, 0u);
  ASSERT_EQ(desktops.workareas.size(), 4u);
  EXPECT_EQ(desktops.workareas[0], (Box{0, 0, 1920, 1080}));
  EXPECT_TRUE(windowManagerRuns(*x));

  // This only asks the window manager to switch, with the desktop's index as the first value; the
  // flush sends the request out, and the change shows some time later.
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {2, 0, 0, 0, 0});
  x->flush();
  EXPECT_TRUE(eventually([&] { return readDesktopState(*x).current == 2; }));
  // Returns to desktop 0, which the first checks of this test and the desktop check of the sized
  // window count on.
  x->sendToRoot(x->root(), x->atom(Atom::_NET_CURRENT_DESKTOP), {0, 0, 0, 0, 0});
  x->flush();
  EXPECT_TRUE(eventually([&] { return readDesktopState(*x).current == 0; }));
}

TEST_F(WindowFactsTest, TheWindowManagerAnswersOurSynchronisingRequestOrIsNotAskedAgain) {
  // fluxbox lists the frame-extents request but never answers it.
  const bool answers = testing::XServer::windowManagerName() != "fluxbox";
  EXPECT_EQ(x->windowManagerSyncs(), answers);
  // Repeated calls must keep giving the same answer quickly, whether the window manager replies or
  // is known not to.
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(x->syncWithWindowManager(std::chrono::seconds(5)), answers);
    // Asking a manager that does not answer would wait out the 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "asked again";
  }
}

}  // namespace
}  // namespace mosaro::platform::x11
