/*
 * Plays pointer presses, moves and releases on dividers, knobs and stack switchers, then checks
 * the controller's tree, the journal of host calls and the JSON files. A test opens windows,
 * starts the controller on its presets, applies one and looks up a handle by a point on it. After
 * a grip, settle() runs before state is read; advance() passes the time that glides, overlay
 * passes and saves take. Tests that compare modes or layouts build a new HandleWorld per case, so
 * nothing carries over, while the others keep the fixture's world throughout. A divider edit ends
 * as a draft; a switcher's new side goes straight into config.json.
 */
#include <gtest/gtest.h>

#include "HandleScenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

using Drags = HandleScenario;

// Reads the rectangles of the preview the host was last given, in the order sent. A null preview
// gives an empty list, so a caller must check the size before it indexes. An object must hold
// "zones", because operator[] on a const Json cannot add a missing key.
std::vector<Bounds> previewZones(const Json& preview) {
  std::vector<Bounds> out;
  if (!preview.is_object()) return out;
  for (const Json& zone : preview["zones"]) out.push_back(Bounds::fromJson(json::Reader(zone)));
  return out;
}

// The same drag from 720 to 1000 runs in both modes and must end in the same frames; what differs
// is the host calls on the way. The suite has a name apart from Drags because GoogleTest allows
// one fixture class per suite.
TEST(DividerDrags, TheWindowsFollowLiveOrAPreviewShowsTheZonesUntilTheyGlide) {
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "preview");
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    t.start({HandleWorld::pair()}, {{"liveDrag", live}});
    t.apply();
    // Delays the host's liveDone by 50 ms, which leaves a moment after the release in which the
    // drag is over but the edit not yet made.
    t.s.world.liveDoneDelay = 50ms;
    const Json kept = t.rootOf();
    const std::string divider = t.handleAt("divider", 720, 400);

    t.s.world.grip(divider, "down", 720, 400);
    t.s.settle();
    ASSERT_TRUE(t.s.c().drag);
    EXPECT_EQ(t.count("mosaro_prepare_glide"), live ? 0u : 1u) << "pictures are taken for the glide at the press";
    // The second 900 repeats the first, so three moves make two changes of the frames: 720 to 900
    // and 900 to 1000.
    for (const double x : {900.0, 900.0, 1000.0}) {
      t.s.world.grip(divider, "move", x, 400);
      t.s.settle();
    }
    if (live) {
      EXPECT_EQ(t.count("mosaro_live_frames"), 2u) << "a move that changes no frame sends none";
      EXPECT_EQ(t.frameOf(1), Bounds(0, 25, 1000, 875));
      EXPECT_TRUE(t.s.world.preview.is_null());
    } else {
      EXPECT_EQ(t.count("mosaro_live_frames"), 0u);
      EXPECT_EQ(t.frameOf(1), Bounds(0, 25, 720, 875)) << "the windows stay until the glide";
      const std::vector<Bounds> zones = previewZones(t.s.world.preview);
      ASSERT_EQ(zones.size(), 2u);
      EXPECT_TRUE(zones[0].closeTo(Bounds(0, 25, 1000, 875), 1e-6));
      EXPECT_TRUE(zones[1].closeTo(Bounds(1000, 25, 440, 875), 1e-6));
    }
    EXPECT_TRUE(t.s.world.overlays.contains(HandleWorld::kGroup));
    // Counted before the release, so that a larger count later means the handles were sent again
    // for the new seam.
    const std::size_t sends = t.count("mosaro_set_overlays");

    t.s.world.grip(divider, "up", 1000, 400);
    t.s.settle();
    EXPECT_FALSE(t.s.c().drag);
    EXPECT_EQ(t.s.world.preview.is_null(), live) << "a preview stays up until the glide";
    EXPECT_FALSE(t.s.c().hasDraft("P")) << "the edit waits for liveDone";
    // Passes exactly the delay set above, so liveDone is in before the batch of moves is read.
    t.s.advance(50ms);

    // A preview goes with the glide that releases the windows into the zones it showed.
    EXPECT_EQ(t.s.world.preview.is_null(), live);
    // The last batch is the one wanted, since applying the preset placed windows too.
    const JournalEntry moves = t.s.world.callsOf("mosaro_apply_moves").back();
    const Json batch = moves.json(0);
    EXPECT_EQ(batch["animate"], !live);
    if (live) {
      EXPECT_FALSE(batch.contains("release"));
    } else {
      // An entry is x, y, width, height, so [1][2] is the width of the right zone: 1440 - 1000 =
      // 440. It is compared with a tolerance because it is worked out from shares.
      ASSERT_EQ(batch["release"].size(), 2u);
      EXPECT_EQ(batch["release"][0], Json::parse("[0.0,25.0,1000.0,875.0]"));
      EXPECT_NEAR(batch["release"][1][2].get<double>(), 440, 1e-6);
    }
    t.s.advance(200ms);
    EXPECT_EQ(t.frameOf(1), Bounds(0, 25, 1000, 875));
    EXPECT_EQ(t.frameOf(2), Bounds(1000, 25, 440, 875));
    EXPECT_GT(t.count("mosaro_set_overlays"), sends) << "the handles follow the seam";
    EXPECT_TRUE(t.s.c().config.hintsDone.contains(GestureHint::divider));

    // The edit is a draft: drafts.json holds it, config.json the version kept.
    EXPECT_TRUE(t.s.c().hasDraft("P"));
    ASSERT_TRUE(t.s.world.shownToasts.contains("edit-P"));
    EXPECT_EQ(t.s.world.shownToasts["edit-P"]["title"], texts().saveTileSizes());
    // Saving is delayed, so a second passes before the files are read. The draft then holds a left
    // share of 1000 / 1440, about 0.694, while config.json still has the even tree.
    t.s.advance(1s);
    EXPECT_NEAR(leftShare(t.s.readJson("drafts.json")["P"]["root"]), 1000.0 / 1440, 1e-9);
    EXPECT_EQ(t.s.readJson("config.json")["layouts"][0]["root"], kept);
  }
}

// A drag that ends within a point of its press must leave no trace: no draft, toast, save or
// finished hint.
TEST(DividerDrags, ADragThatNeverLeavesItsPointRestoresTheTreeExactly) {
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "preview");
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    // A weight of 0.3 puts the seam at 0.3 * 1440 = 432. Uneven weights also make it visible if
    // the tree were evened out instead of restored.
    t.start({HandleWorld::pair({{"root", {{"type", "split"}, {"id", "P-root"}, {"axis", "row"},
                                           {"children", {{{"type", "zone"}, {"id", "P-z1"}, {"weight", 0.3}, {"apps", {"org.mail"}}},
                                                         {{"type", "zone"}, {"id", "P-z2"}, {"weight", 0.7}, {"apps", {"org.notes"}}}}}}}})},
            {{"liveDrag", live}});
    t.apply();
    const Json kept = t.rootOf();
    // Lets the saves caused by starting and applying finish first, so that the count taken below
    // can change only through the drag.
    t.s.advance(1s);
    const std::string divider = t.handleAt("divider", 432, 400);
    const int saves = t.s.writes("config.json");
    // The pointer strays by +0.8 and then -0.5 sideways; its vertical way does not matter to this
    // seam. It ends at 431.5, not 432, yet the tree is compared exactly below, so the old weights
    // must come back rather than ones computed from the pointer.
    t.dragHandle(divider, 432, 400, {{432.8, 400.6}, {431.5, 399}});
    EXPECT_TRUE(t.s.world.preview.is_null()) << "hidden at once";
    t.s.advance(1s);
    EXPECT_EQ(t.rootOf(), kept);
    EXPECT_FALSE(t.s.c().hasDraft("P"));
    EXPECT_TRUE(t.s.world.shownToasts.empty());
    EXPECT_EQ(t.s.writes("config.json"), saves);
    EXPECT_FALSE(t.s.c().config.hintsDone.contains(GestureHint::divider));
    EXPECT_EQ(t.s.world.callsOf("mosaro_prepare_glide").back().call.args.at(0), "[]") << "the pictures are dropped";
    EXPECT_EQ(t.frameOf(1), Bounds(0, 25, 432, 875));
  }
}

// A preset turned on for another screen, or taken off, while the pointer holds one of its handles: the
// drag ends there, and the windows go where the preset is now, not back onto the screen it left.
TEST(DividerDrags, ADragEndsWhenItsPresetLeavesTheScreen) {
  for (const bool live : {true, false}) {
    for (const bool elsewhere : {true, false}) {
      SCOPED_TRACE(std::string(live ? "live, " : "preview, ") + (elsewhere ? "turned on for the main screen" : "taken off"));
      HandleWorld t;
      t.s.twoScreens();
      t.open(1, "org.mail", Bounds(1500, 100, 400, 300));
      t.open(2, "org.notes", Bounds(2000, 100, 400, 300));
      // The binding puts P on the second screen's desktop from the start, so this test does not
      // apply it before the drag.
      t.start({HandleWorld::pair()}, {{"liveDrag", live}, {"desktopSets", {{"S2/desktop-1@S2", Scenario::binding("P", "S2", 1)}}}});
      t.s.advance(2s);
      // Asks for an overlay pass directly and then waits for it, so that the handle on the second
      // screen can be found.
      t.s.c()._refreshOverlays();
      t.s.advance(200ms);
      const std::string* active = t.s.c().activeLayouts.find("S2");
      ASSERT_TRUE(active && *active == "P");
      const Json kept = t.rootOf();
      const std::string group = "P@S2/desktop-1";
      const std::string divider = t.handleAt("divider", 2400, 540, group);

      t.s.world.grip(divider, "down", 2400, 540);
      // Moves the seam by 200 first, so that the drag has changed something that must be undone
      // when the preset leaves.
      t.s.world.grip(divider, "move", 2600, 540);
      t.s.settle();
      ASSERT_TRUE(t.s.c().drag);
      if (elsewhere) {
        t.s.c().applyLayout("P");
      } else {
        t.s.c().clearLayouts();
      }
      t.s.settle();
      // Taken after the preset has left, because live frames sent up to then are allowed. The move
      // and release that follow still name the old handle, as a pointer held down would, and must
      // not raise the count.
      const std::size_t liveSends = t.count("mosaro_live_frames");
      t.s.world.grip(divider, "move", 2800, 540);
      t.s.world.grip(divider, "up", 2800, 540);
      t.s.settle();
      t.s.advance(1s);

      EXPECT_FALSE(t.s.c().drag);
      EXPECT_EQ(t.count("mosaro_live_frames"), liveSends) << "no window follows the pointer any more";
      EXPECT_TRUE(t.s.world.preview.is_null());
      EXPECT_EQ(t.rootOf(), kept) << "the drag is undone";
      EXPECT_FALSE(t.s.c().hasDraft("P"));
      EXPECT_FALSE(t.s.world.shownToasts.contains("edit-P"));
      EXPECT_TRUE(t.handles(group).empty()) << "no handles stay on the screen the preset left";
      if (elsewhere) {
        EXPECT_EQ(t.frameOf(1), Bounds(0, 25, 720, 875));
        EXPECT_EQ(t.frameOf(2), Bounds(720, 25, 720, 875));
        EXPECT_FALSE(t.handles("P@S1/desktop-1").empty());
      } else {
        EXPECT_EQ(t.frameOf(1), Bounds(1500, 100, 400, 300)) << "back where it was before the preset";
        EXPECT_EQ(t.frameOf(2), Bounds(2000, 100, 400, 300));
      }
    }
  }
}

// Snapping is decided anew at each move: the same point, 726, first snaps back to 720 and then,
// with the last argument of grip true, does not. The release passes it as well, so the unsnapped
// place is the one kept.
TEST_F(Drags, OptionTurnsSnappingOffForThatMove) {
  for (std::int64_t wid = 1; wid <= 4; ++wid) open(wid, std::vector<std::string>{"org.mail", "org.notes", "org.term", "org.web"}[wid - 1]);
  start({grid()});
  apply();
  // The top seam continues the bottom one, whose position it snaps to.
  const std::string top = handleAt("divider", 720, 200);
  // Reads the tree afresh at each call; children[0] is the top row and children[1] the bottom row,
  // each with a seam of its own.
  const auto topShare = [&] { return leftShare(rootOf()["children"][0]); };
  s.world.grip(top, "down", 720, 200);
  s.world.grip(top, "move", 726, 200);
  s.settle();
  EXPECT_DOUBLE_EQ(topShare(), 0.5);
  s.world.grip(top, "move", 726, 200, 1, true);
  s.settle();
  EXPECT_GT(topShare(), 0.5);
  EXPECT_DOUBLE_EQ(leftShare(rootOf()["children"][1]), 0.5) << "the bottom seam stays";
  s.world.grip(top, "up", 726, 200, 1, true);
  s.settle();
  EXPECT_GT(topShare(), 0.5);
}

TEST_F(Drags, ADoubleClickEvensTheTwoTilesOutWithoutADrag) {
  open(1, "org.mail");
  open(2, "org.notes");
  Json preset = pair();
  // Weights of 1 and 3 put the seam at 1440 / 4 = 360, where the handle is looked up; evened out
  // it stands at 720.
  preset["root"]["children"][0]["weight"] = 1.0;
  preset["root"]["children"][1]["weight"] = 3.0;
  start({preset});
  apply();
  const std::string divider = handleAt("divider", 360, 400);
  // The 2 is the click count. The edit is made at the press, so the tree, draft and toast are
  // checked before the button comes up.
  s.world.grip(divider, "down", 360, 400, 2);
  s.settle();
  EXPECT_FALSE(s.c().drag);
  EXPECT_DOUBLE_EQ(leftShare(rootOf()), 0.5);
  EXPECT_TRUE(s.c().hasDraft("P"));
  EXPECT_TRUE(s.world.shownToasts.contains("edit-P"));
  s.world.grip(divider, "up", 360, 400, 2);
  s.advance(1s);
  EXPECT_EQ(frameOf(1), Bounds(0, 25, 720, 875));
  // The release of a double click must not end a live drag, since none was begun.
  EXPECT_EQ(count("mosaro_live_end"), 0u);
}

// The knob sits on the crossing at (720, 462.5) and moves the column seam and the row seam
// together.
TEST_F(Drags, AKnobMovesBothSeamsBehindItsDeadZone) {
  for (std::int64_t wid = 1; wid <= 4; ++wid) open(wid, std::vector<std::string>{"org.mail", "org.notes", "org.term", "org.web"}[wid - 1]);
  start({grid()});
  apply();
  const Bounds mail = frameOf(1);
  const std::string knob = handleAt("knob", 720, 462.5);
  s.world.grip(knob, "down", 720, 462.5);
  // This is 3 points across and 1.5 down, too little to start moving.
  s.world.grip(knob, "move", 723, 464);
  s.settle();
  EXPECT_EQ(rootOf(), HandleWorld::grid()["root"]) << "inside the dead zone nothing moves";
  // The offset counts from the press, not from the edge of the dead zone: 820 - 720 = 100 and
  // 512.5 - 462.5 = 50, so Mail grows by exactly that much.
  s.world.grip(knob, "move", 820, 512.5);
  s.world.grip(knob, "up", 820, 512.5);
  s.advance(1s);
  EXPECT_EQ(frameOf(1), Bounds(mail.x, mail.y, mail.w + 100, mail.h + 50));
  EXPECT_EQ(frameOf(3).right(), mail.right() + 100) << "the seam below follows";
}

// The grid is a column of two rows, so its row seam runs across both columns. To move just the
// left piece, the tree is turned into a row of two columns, each with its own row seam. With an
// empty zone left out, the tree keeps its axis and the seam moves as a whole.
TEST(DividerDrags, APieceOfARegularTableTurnsItAroundOnlyWhenTheWholeTreeIsShown) {
  struct Case {
    const char* name;
    std::vector<std::string> bundles;
    const char* rootAxis;
  };
  const Case cases[] = {
      {"every zone shown", {"org.mail", "org.notes", "org.term", "org.web"}, "row"},
      {"an empty zone left out", {"org.mail", "org.notes", "org.term"}, "column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandleWorld t;
    std::int64_t wid = 1;
    for (const std::string& bundle : c.bundles) t.open(wid++, bundle);
    t.start({HandleWorld::grid({{"collapseEmpty", true}})});
    t.apply();
    const std::string piece = t.handleAt("divider", 200, 462.5);
    t.dragHandle(piece, 200, 462.5, {{200, 500}});
    t.s.advance(1s);
    EXPECT_EQ(t.rootOf()["axis"], c.rootAxis);
    // Turned around, Mail alone grows, from 422.5 to about 460. Not turned, Mail and Notes share
    // the row and grow alike, which the 1 point of slack admits.
    EXPECT_GT(t.frameOf(1).h, t.frameOf(2).h - 1) << "the grabbed side moved";
  }
}

// --- stack switchers ---

class Switchers : public HandleScenario {
 protected:
  // The stacked zone holds Term twice and Shell; its rectangle is (10, 467.5, 705, 422.5).
  void SetUp() override {
    // Windows are opened but the controller is not started, so that a test can choose its preset.
    // Both Term windows and Shell share the bottom left zone, which makes it a stack.
    open(1, "org.mail");
    open(2, "org.notes");
    open(3, "org.term");
    open(4, "org.term");
    open(5, "org.shell");
    open(6, "org.web");
  }
  // The switcher comes last in its group. Its id is looked up at each use because ids are
  // positions in the group and may change when handles are sent again.
  std::string switcher() { return handles().back()["id"]; }
  // The bottom row's first child, which is the stacked zone.
  Json zone() { return rootOf()["children"][1]["children"][0]; }
};

// The nearest side of the zone wins. Whether the bar lies inside depends on where it started: from
// outside, the pointer must go 48 deep to bring it in; from inside, it stays in until the pointer
// leaves the zone.
TEST_F(Switchers, APointerMovesTheSwitcherToTheNearestSideInsideOrOutside) {
  struct Case {
    const char* name;
    bool startInside;
    std::vector<std::pair<double, double>> path;
    const char* side;
    bool inside;
  };
  // The zone spans x 10 to 715 and y 467.5 to 890. So x = 40 is 30 deep and stays outside, x = 60
  // is 50 deep and goes in, x = 711 is still within the right edge and x = 716 is past it.
  const Case cases[] = {
      {"to the bottom, outside", false, {{300, 895}}, "bottom", false},
      {"into the zone, but not 48 deep", false, {{40, 600}}, "left", false},
      {"48 deep into the zone", false, {{60, 700}}, "left", true},
      {"inside up to its edge", true, {{60, 700}, {711, 700}}, "right", true},
      {"out of the zone", true, {{60, 700}, {716, 700}}, "right", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A world per case, since the preset differs; the windows opened by SetUp play no part here.
    HandleWorld t;
    for (std::int64_t wid = 1; wid <= 6; ++wid) {
      t.open(wid, std::vector<std::string>{"org.mail", "org.notes", "org.term", "org.term", "org.shell", "org.web"}[wid - 1]);
    }
    Json preset = HandleWorld::grid();
    preset["root"]["children"][1]["children"][0]["stackIn"] = c.startInside;
    t.start({preset});
    t.apply();
    const std::string id = t.handles().back()["id"];
    t.dragHandle(id, 360, 480, c.path);
    const auto moves = t.s.world.callsOf("mosaro_move_overlay");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().call.args.at(0), id);
    EXPECT_EQ(moves.back().call.args.at(5), std::string(c.side) == "bottom" ? "true" : "false") << "along the side";
    const Json zone = t.rootOf()["children"][1]["children"][0];
    EXPECT_EQ(zone["stackSide"], c.side);
    // The key may be absent, which counts as outside.
    EXPECT_EQ(zone.value("stackIn", false), c.inside);
    EXPECT_EQ(t.s.c().config.lastTabBarInside, c.inside);
    t.s.advance(1s);
    // Unlike a divider edit, this one is no draft: it must be in config.json once the delayed save
    // has run.
    EXPECT_EQ(t.s.readJson("config.json")["layouts"][0]["root"]["children"][1]["children"][0], zone) << "kept at once";
  }
}

TEST_F(Switchers, ReleasedWhereItStartedTheSwitcherSnapsBack) {
  start({grid()});
  apply();
  const Json before = zone();
  // One more send is expected after the release: the host has to be given the switcher's old place
  // again.
  const std::size_t sends = count("mosaro_set_overlays");
  s.world.grip(switcher(), "down", 360, 480);
  s.world.grip(switcher(), "up", 360, 480);
  s.advance(200ms);
  EXPECT_EQ(zone(), before);
  EXPECT_EQ(count("mosaro_set_overlays"), sends + 1);
  EXPECT_FALSE(s.c().switcherDrag);

  // A hover or cancel drops a switcher drag the same way.
  s.world.grip(switcher(), "down", 360, 480);
  // Goes below the zone first, so the cancel has a changed side to drop.
  s.world.grip(switcher(), "move", 300, 895);
  s.world.grip(switcher(), "cancel", 300, 895);
  s.advance(200ms);
  EXPECT_EQ(zone(), before);
  EXPECT_FALSE(s.c().switcherDrag);
}

// A pick depends on the order of the windows, front to back, that the event carries. If the picked
// application is in front, its next window comes forward; otherwise its frontmost one does.
TEST_F(Switchers, PickingAnApplicationBringsItsWindowForwardAndRepeatedPicksCycle) {
  start({grid()});
  apply();
  struct Pick {
    const char* bundle;
    std::vector<std::int64_t> order;
    std::int64_t focused;
  };
  const Pick picks[] = {
      {"org.term", {3, 5, 4}, 4},  // Term is in front: its deeper window comes forward
      {"org.term", {4, 3, 5}, 3},
      {"org.shell", {3, 4, 5}, 5},
      {"org.term", {5, 4, 3}, 4},  // Shell is in front: Term's frontmost window
      {"org.term", {}, 3},         // no order: the zone's first
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(std::string(pick.bundle) + " over " + Json(pick.order).dump());
    // The event carries its own order, so a row of the table does not depend on which window the
    // row before it brought forward.
    s.raise({{"type", "stackPick"}, {"id", switcher()}, {"bundle", pick.bundle}, {"order", pick.order}});
    const auto focus = s.world.callsOf("mosaro_focus_window");
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().call.args.at(1), std::to_string(pick.focused));
    EXPECT_EQ(s.c().stackFronts["P-c"], std::to_string(pick.focused) + ":" + std::to_string(pick.focused));
    s.advance(200ms);
    // The switcher is sent again after a pick. Term stays first in its list, so its front flag is
    // false only after the pick of Shell.
    const Json apps = handles().back()["apps"];
    EXPECT_EQ(apps[0]["front"], std::string(pick.bundle) == "org.term");
  }
  // The count must not move: Web has a zone of its own outside this stack, and the group has no
  // handle at position 99.
  const std::size_t focused = count("mosaro_focus_window");
  s.raise({{"type", "stackPick"}, {"id", switcher()}, {"bundle", "org.web"}, {"order", {3}}});
  s.raise({{"type", "stackPick"}, {"id", "P@S1/desktop-1:99"}, {"bundle", "org.term"}, {"order", {3}}});
  EXPECT_EQ(count("mosaro_focus_window"), focused) << "an application not in the stack or a stale id picks nothing";
}

}  // namespace
}  // namespace mosaro::testing
