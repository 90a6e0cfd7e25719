/*
 * Checks which handles the controller sends to the host for a preset on screen, when it sends
 * them, and when it withdraws them; gesture hints and window rings are covered at the end.
 * Windows, settings or host answers are changed, time is advanced past the delayed overlay pass,
 * and the last group sent is read back through handles() or the call journal. Groups are keyed by
 * preset and desktop, as in P@S1/desktop-1, and the controller's grips must go when their handles
 * do. Tests with a table build a new HandleWorld per case.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HandleScenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

using Overlays = HandleScenario;

// Uses at(), which throws when a handle has no frame, so a malformed handle fails the test instead
// of giving an empty rectangle.
Bounds handleFrame(const Json& handle) { return Bounds::fromJson(json::Reader(handle.at("frame"))); }

// Keeps the order sent, so a comparison checks the order of the handles as well as their number.
std::vector<std::string> kinds(const Json& handles) {
  std::vector<std::string> out;
  for (const Json& handle : handles) out.push_back(handle["kind"]);
  return out;
}

TEST_F(Overlays, AGroupHoldsDividersKnobsAndSwitchersInThatOrder) {
  open(1, "org.mail");
  open(2, "org.notes");
  open(3, "org.term");
  open(4, "org.term").focused = true;
  open(5, "org.shell");
  start({grid()});
  apply();

  const Json sent = handles();
  ASSERT_EQ(kinds(sent), (std::vector<std::string>{"divider", "divider", "divider", "divider", "knob", "stack"}));
  // An id is the group's name and the handle's position in it, so inserting or removing a handle
  // changes the ids behind it.
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i]["id"], std::string(kGroup) + ":" + std::to_string(i));

  // The seam between the rows is cut at the crossing of the table; the seams between the columns are
  // whole. Each is as wide as the gap.
  EXPECT_EQ(handleFrame(sent[0]), Bounds(10, 457.5, 705, 10));
  // The axis is the direction the seam moves in: y for the flat seam between the rows, x for the
  // upright one between the columns.
  EXPECT_EQ(sent[0]["axis"], "y");
  EXPECT_EQ(sent[0]["windows"], Json::array({1})) << "only Mail's frame reaches the left piece";
  EXPECT_EQ(handleFrame(sent[2]), Bounds(715, 35, 10, 422.5));
  EXPECT_EQ(sent[2]["axis"], "x");
  EXPECT_EQ(sent[2]["windows"], Json::array({1, 2}));

  // A knob is 24 square around the crossing: 720 - 12 = 708 and 462.5 - 12 = 450.5. It has no axis
  // because it moves both ways.
  EXPECT_EQ(handleFrame(sent[4]), Bounds(708, 450.5, 24, 24));
  EXPECT_FALSE(sent[4].contains("axis"));
  EXPECT_EQ(sent[4]["windows"], Json::array({1, 2}));

  // The switcher sits on top of the tall zone, in the middle, with the focused window's application
  // in front.
  const Json& stack = sent[5];
  // The zone starts at x = 10 and is 705 wide, so its middle is 362.5; a bar 70 wide starts at
  // 362.5 - 35 = 327.5.
  EXPECT_EQ(handleFrame(stack), Bounds(327.5, 467.5, 70, 36));
  EXPECT_EQ(stack["axis"], "x");
  // Windows are grouped by application: three windows give two entries, and Term counts 2. It is
  // in front because window 4 has the focus.
  EXPECT_EQ(stack["apps"], Json::parse(R"([{"bundle":"org.term","count":2,"front":true},
                                           {"bundle":"org.shell","count":1,"front":false}])"));
  EXPECT_EQ(stack["windows"], Json::array({3, 4, 5}));
  EXPECT_EQ(stack["windowApps"], Json::parse(R"({"3":"org.term","4":"org.term","5":"org.shell"})"));
  EXPECT_FALSE(stack.contains("inside"));
}

TEST(OverlaySwitchers, OnlyAStackOfTwoOrMoreWindowsGetsOne) {
  struct Case {
    const char* name;
    std::vector<std::string> bundles;  // windows in the stacked zone
    bool stack;
    bool inside;
    bool switcher;
  };
  // The number of windows decides, not the number of applications: two windows of Term are enough.
  // Two windows with stacking off are not.
  const Case cases[] = {
      {"one window", {"org.term"}, true, false, false},
      {"stacking off", {"org.term", "org.shell"}, false, false, false},
      {"two windows", {"org.term", "org.shell"}, true, false, true},
      {"two windows of one application, bar inside", {"org.term", "org.term"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandleWorld t;
    Json preset = HandleWorld::grid();
    Json& zone = preset["root"]["children"][1]["children"][0];
    zone["stack"] = c.stack;
    zone["stackIn"] = c.inside;
    std::int64_t wid = 10;
    for (const std::string& bundle : c.bundles) t.open(wid++, bundle);
    t.start({preset});
    t.apply();
    const Json sent = t.handles();
    // Searches the whole group, because the grid's dividers and knob are sent in these cases too.
    const bool any = std::any_of(sent.begin(), sent.end(), [](const Json& h) { return h["kind"] == "stack"; });
    EXPECT_EQ(any, c.switcher);
    if (any) {
      // The key is left out when the bar is outside, hence the default of false.
      EXPECT_EQ(sent.back().value("inside", false), c.inside);
    }
  }
}

TEST(OverlayDividers, AreAsWideAsTheGapButNeverThinnerThanSix) {
  // The second number is the greater of the gap and 6. The seam stays at 720 for any gap, so a gap
  // of 4 gives a handle from 717 to 723, wider than the gap itself.
  const std::pair<double, double> cases[] = {{0, 6}, {4, 6}, {10, 10}};
  for (const auto& [gap, width] : cases) {
    SCOPED_TRACE("gap " + std::to_string(gap));
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    t.start({HandleWorld::pair({{"gap", gap}})});
    t.apply();
    const Json sent = t.handles();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(handleFrame(sent[0]).w, width);
    EXPECT_EQ(handleFrame(sent[0]).x, 720 - width / 2) << "centred on the seam";
  }
}

// An event restarts the delay of the overlay pass. The events come 100 ms apart, so the pass never
// falls due within the burst, though 500 ms go by.
TEST_F(Overlays, ABurstOfEventsGivesOnePassAfterTheLastOne) {
  open(1, "org.mail");
  open(2, "org.notes");
  start({pair()});
  apply();
  const std::size_t before = count("mosaro_set_overlays");
  for (int i = 0; i < 5; ++i) {
    s.raise({{"type", "windows"}, {"bundle", "org.other"}});
    s.advance(100ms);
  }
  EXPECT_EQ(count("mosaro_set_overlays"), before) << "each event put the pass off";
  // The last event is 100 ms old here, so 20 ms more bring the pass: the delay lies above 100 ms
  // and within 120 ms.
  s.advance(20ms);
  EXPECT_EQ(count("mosaro_set_overlays"), before + 1);
}

// Handles can be lost through a setting or through the system. Either way the host must be sent an
// empty list, since it keeps showing a group until told otherwise.
TEST(OverlayGroups, EveryGroupGoesOutEmptyWithoutDividersOrTrust) {
  const std::pair<const char*, std::function<void(HandleWorld&)>> cases[] = {
      {"dividers off", [](HandleWorld& t) { t.s.c().setDividers(false); }},
      {"trust lost",
       [](HandleWorld& t) {
         // The host's answer is changed before the event is raised, so that a controller asking
         // again hears the same thing.
         t.s.world.trusted = false;
         t.s.raise({{"type", "trust"}, {"trusted", false}});
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    t.start({HandleWorld::pair()});
    t.apply();
    ASSERT_EQ(t.handles().size(), 1u);
    change(t);
    t.s.advance(200ms);
    EXPECT_TRUE(t.handles().empty());
    EXPECT_EQ(t.s.world.callsOf("mosaro_set_overlays").back().call.args.at(1), "[]");
    EXPECT_FALSE(t.s.c().grips.contains(HandleWorld::kGroup)) << "no grip outlives its handle";
  }
}

// A tiling window manager keeps each window in a tile of its own and answers every move with where the
// window stays: the preset's seams then divide nothing on the screen.
TEST(OverlayGroups, HandlesShowOnlyWhereTheWindowManagerLetsSomeWindowStandAtItsPlace) {
  struct Case {
    const char* name;
    bool mailRefuses, notesRefuses;
    Duration busy;  // the window manager answers no move this long
    std::size_t handles;
  };
  // One window at its place is enough to show the divider. A move not yet answered does not count
  // as refused, so the busy manager's case keeps its handle.
  const Case cases[] = {
      {"both kept in the manager's tiles", true, true, 0s, 0},
      {"one kept there, one at its place", true, false, 0s, 1},
      {"none answered yet by a busy manager", false, false, 30s, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandleWorld t;
    t.s.world.behaviours["org.mail"].refuses = c.mailRefuses;
    t.s.world.behaviours["org.notes"].refuses = c.notesRefuses;
    t.s.world.busyFor = c.busy;
    // Both windows start away from their zones, with Mail on the right and Notes on the left, so
    // the preset has to ask for moves that can be refused.
    t.open(1, "org.mail", Bounds(960, 25, 480, 875));
    t.open(2, "org.notes", Bounds(0, 25, 960, 875));
    t.start({HandleWorld::pair()});
    t.apply();
    // Ten seconds leave time for refusals to come in, yet stay below the 30 s of the busy manager,
    // whose answers are still outstanding.
    t.s.advance(10s);
    EXPECT_EQ(t.handles().size(), c.handles);
    EXPECT_EQ(t.s.c().grips.contains(HandleWorld::kGroup), c.handles > 0) << "no grip without its handle";
  }
}

TEST_F(Overlays, HandlesHeldAwayByTheWindowManagerNeverFlashAndComeBackWithAWindowAtItsPlace) {
  s.world.behaviours["org.mail"].refuses = true;
  s.world.behaviours["org.notes"].refuses = true;
  open(1, "org.mail", Bounds(960, 25, 480, 875));
  open(2, "org.notes", Bounds(0, 25, 960, 875));
  start({pair()});
  apply();
  s.advance(10s);
  // Another window comes, and the manager tiles it too: until it answers, it says nothing either way.
  s.world.windows[1].frame = Bounds(0, 25, 960, 437);
  s.world.openWindow(s.window(2, 3, "org.notes", Bounds(0, 462, 960, 438)));
  s.advance(10s);
  // Collects the number of handles in each list sent for this group since the start, so that even
  // a brief showing between two checks is found.
  const auto sent = [&] {
    std::vector<std::size_t> out;
    for (const JournalEntry& entry : s.world.callsOf("mosaro_set_overlays")) {
      if (entry.call.args.at(0) == kGroup) out.push_back(entry.json(1).size());
    }
    return out;
  };
  const std::vector<std::size_t> held = sent();
  // all_of holds for an empty list, so there must be at least one send for the next check to mean
  // anything.
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](std::size_t n) { return n == 0; }))
      << "no handle ever showed over the manager's tiles";

  // The manager lets Mail go (the user floats it), and it takes its place when asked again.
  s.world.behaviours["org.mail"].refuses = false;
  // The window is moved off its tile and an event is raised for it, which leads the controller to
  // ask for its place once more.
  s.world.window(1)->frame = Bounds(300, 200, 500, 400);
  s.raise({{"type", "windows"}, {"pid", 1}, {"bundle", "org.mail"}});
  s.advance(2s);
  ASSERT_EQ(frameOf(1), Bounds(0, 25, 720, 875));
  // The stack is there because windows 2 and 3, both of Notes, now share the right zone. Mail at
  // its place is enough to bring back the whole group.
  EXPECT_EQ(kinds(handles()), (std::vector<std::string>{"divider", "stack"}));
  EXPECT_FALSE(handleAt("divider", 720, 400).empty()) << "on the preset's seam";
}

TEST(OverlayGroups, AGroupOfADesktopNotShownStaysWhileItIsStillBoundToThePreset) {
  // Four ways for the binding of the first desktop to P to end while that desktop is out of sight.
  const std::pair<const char*, std::function<void(HandleWorld&)>> cases[] = {
      {"bound to another preset",
       [](HandleWorld& t) { t.s.c().bindDesktop(DesktopInfo{"S1/desktop-1", "S1", 1, false, false}, "Q"); }},
      {"bound to no preset",
       [](HandleWorld& t) { t.s.c().bindDesktop(DesktopInfo{"S1/desktop-1", "S1", 1, false, false}, std::nullopt); }},
      {"desktop deleted", [](HandleWorld& t) { t.s.world.desktops.erase(t.s.world.desktops.begin()); }},
      {"preset deleted", [](HandleWorld& t) { t.s.c().deleteLayout("P"); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    // Both desktops are bound to P, so switching gives a second group for the same preset rather
    // than replacing the first.
    const Json sets = {{"S1/desktop-1@S1", Scenario::binding("P", "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding("P", "S1", 2)}};
    t.start({HandleWorld::pair(), Scenario::flat("Q", "Other", {{"org.web"}})}, {{"desktopSets", sets}});
    t.apply();
    t.s.world.switchDesktop("S1/desktop-2");
    t.s.advance(1s);
    EXPECT_EQ(t.handles("P@S1/desktop-2").size(), 1u) << "the desktop shown has a group of its own";
    EXPECT_EQ(t.handles("P@S1/desktop-1").size(), 1u) << "the host keeps the other one for when it comes back";
    EXPECT_TRUE(t.s.c().overlayGroups.contains("P@S1/desktop-1"));

    change(t);
    // Removing a desktop from the world's list raises no event, so the pass is asked for directly,
    // and the same is done in the other cases.
    t.s.c()._refreshOverlays();
    t.s.advance(200ms);
    EXPECT_TRUE(t.handles("P@S1/desktop-1").empty());
    EXPECT_FALSE(t.s.c().overlayGroups.contains("P@S1/desktop-1"));
    EXPECT_FALSE(t.s.c().grips.contains("P@S1/desktop-1"));
  }
}

// Two limits apply: a hint shown within the last eight seconds is not repeated, and one marked
// done is not shown again.
TEST_F(Overlays, ADividerHintShowsOncePerEightSecondsAndNeverOnceDone) {
  open(1, "org.mail");
  open(2, "org.notes");
  start({pair()});
  apply();
  const std::string divider = handleAt("divider", 720, 400);
  const auto hover = [&] {
    s.world.grip(divider, "hover", 720, 400);
    s.settle();
  };
  hover();
  ASSERT_TRUE(s.world.hint);
  const Json expected = {{"id", "divider"},   {"text", texts().hintDivider()}, {"key", nullptr},
                         {"counter", texts().hintCounter(2, 3)}, {"button", texts().ok()}, {"x", 720.0}, {"y", 400.0}};
  EXPECT_EQ(*s.world.hint, expected);
  s.advance(5s);
  hover();
  EXPECT_EQ(count("mosaro_show_hint"), 1u) << "shown less than 8 s ago";
  // Nine seconds have passed since the hint was shown, but four since the hover that showed
  // nothing. It appears again, so a suppressed hover does not restart the eight seconds.
  s.advance(4s);
  hover();
  EXPECT_EQ(count("mosaro_show_hint"), 2u);

  // Its button marks it done for good, and the mark is saved.
  s.raise({{"type", "hint"}, {"id", "divider"}});
  EXPECT_FALSE(s.world.hint);
  s.advance(1s);
  EXPECT_EQ(s.readJson("config.json")["hintsDone"], Json::array({"divider"}));
  // Waits past the eight seconds, so that silence can only come from the done mark.
  s.advance(10s);
  hover();
  EXPECT_EQ(count("mosaro_show_hint"), 2u);
  // An unknown id is ignored and adds nothing to the set that is saved.
  s.raise({{"type", "hint"}, {"id", "bogus"}});
  EXPECT_EQ(s.c().config.hintsDone.size(), 1u);
}

TEST_F(Overlays, HintsOffShowNothingAndHideTheOneShown) {
  open(1, "org.mail");
  open(2, "org.notes");
  start({pair()});
  apply();
  const std::string divider = handleAt("divider", 720, 400);
  s.world.grip(divider, "hover", 720, 400);
  s.settle();
  ASSERT_TRUE(s.world.hint);
  // Switching hints off has to take down a hint already on screen, not just hold back later ones.
  s.c().setGestureHints(false);
  s.settle();
  EXPECT_FALSE(s.world.hint);
  // Longer than the eight seconds between hints, so the setting alone explains why no second one
  // is shown.
  s.advance(10s);
  s.world.grip(divider, "hover", 720, 400);
  s.settle();
  EXPECT_EQ(count("mosaro_show_hint"), 1u);
  EXPECT_TRUE(s.c().config.hintsDone.empty()) << "turned off, not done";
}

TEST_F(Overlays, RingsGoAroundTheShownWindowsOfAnApplicationAndAreClearedOnce) {
  // Two Mail windows are on show and one is minimized; the single Notes window is minimized, so
  // asking for Notes finds nothing to ring.
  open(1, "org.mail", Bounds(10, 40, 300, 200)).title = "Inbox — Mail";
  open(2, "org.mail", Bounds(400, 40, 300, 200)).title = "Draft — Mail";
  open(3, "org.mail", Bounds(800, 40, 300, 200)).minimized = true;
  open(4, "org.notes", Bounds(10, 400, 300, 200)).minimized = true;
  s.world.running = {AppInfo{"org.mail", "Mail", 1}, AppInfo{"org.notes", "Notes", 4}};
  start({pair()});

  s.c().highlightWindows("org.mail");
  EXPECT_EQ(s.world.rings, (std::vector<Bounds>{Bounds(10, 40, 300, 200), Bounds(400, 40, 300, 200)}));
  // The second argument narrows the choice by title: "Draft" matches part of the second window's
  // title.
  s.c().highlightWindows("org.mail", "Draft");
  EXPECT_EQ(s.world.rings, (std::vector<Bounds>{Bounds(400, 40, 300, 200)}));

  // Nothing to ring clears the rings once; after that, clearing sends nothing.
  s.c().highlightWindows("org.notes");
  EXPECT_TRUE(s.world.rings.empty());
  // Counted once the rings are gone. Neither an empty request nor hide() may send another clearing
  // call after that.
  const std::size_t sent = count("mosaro_highlight_windows");
  s.c().highlightWindows();
  s.c().hide();
  EXPECT_EQ(count("mosaro_highlight_windows"), sent);
}

}  // namespace
}  // namespace mosaro::testing
