/*
 * Checks what a preset learns when the user resizes a window directly instead of dragging a
 * divider. The tests apply a preset, write the new frame into the simulated world and raise a
 * "userEdit" event that carries the same frame. The outcome is read from the zone tree, the window
 * frames, the draft state and the toasts. An accepted edit moves zone edges or stores a place
 * inside the zone, and leaves a draft that the toast can revert.
 */
#include <gtest/gtest.h>

#include "HandleScenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// Mail, Notes and Web side by side (480 points each, no gap); the user resizes a window by hand and the
// host reports it after the release.
class HandEdits : public HandleScenario {
 protected:
  // Keys in `extra` replace whole top-level keys of the preset, so passing "root" swaps out the
  // entire zone tree that flat() built.
  void startTrio(Json extra = Json::object()) {
    open(1, "org.mail");
    open(2, "org.notes");
    open(3, "org.web");
    Json preset = Scenario::flat("P", "Trio", {{"org.mail"}, {"org.notes"}, {"org.web"}});
    for (const auto& [key, value] : extra.items()) preset[key] = value;
    start({preset});
    apply();
  }

  // The world's frame is set before the event is raised, so the window and the report agree
  // whichever the controller reads. The pid repeats the wid.
  void resizeByHand(std::int64_t wid, const Bounds& frame, bool command = false) {
    s.world.window(wid)->frame = frame;
    Json event = {{"type", "userEdit"},
                  {"windows", {{{"pid", wid}, {"wid", wid}, {"bundle", s.world.window(wid)->bundle}, {"frame", frame.toJson()}}}}};
    if (command) event["command"] = true;
    s.raise(event);
    s.advance(1s);
  }

  std::vector<double> widths() {
    std::vector<double> out;
    for (std::int64_t wid = 1; wid <= 3; ++wid) out.push_back(frameOf(wid).w);
    return out;
  }

  Json zoneOf(int index) { return rootOf()["children"][index]; }
};

TEST_F(HandEdits, AResizedWindowMovesItsZoneEdgesAndItsNeighboursFollow) {
  startTrio();
  // Notes grows 100 to the right and 40 to the left.
  resizeByHand(2, Bounds(440, 25, 620, 875));
  // Notes began at 480 to 960 and now spans 440 to 1060, so Mail ends at 440 and Web keeps 1440 -
  // 1060 = 380.
  EXPECT_EQ(widths(), (std::vector<double>{440, 620, 380}));
  EXPECT_TRUE(s.c().hasDraft("P"));
  EXPECT_EQ(s.world.shownToasts.at("edit-P")["title"], texts().saveTileSizes());
  EXPECT_FALSE(zoneOf(1).contains("places"));
}

TEST_F(HandEdits, CommandKeepsThePlaceInsideTheZoneInsteadAndEdgeFollowingOffTurnsThatAround) {
  struct Case {
    const char* name;
    bool edgeFollow;
    bool command;
  };
  // Command reverses the edgeFollow setting, so holding it with following on and not holding it
  // with following off must both store a place.
  for (const Case c : {Case{"command held", true, true}, Case{"edge following off", false, false}}) {
    SCOPED_TRACE(c.name);
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    t.open(3, "org.web");
    Json preset = Scenario::flat("P", "Trio", {{"org.mail"}, {"org.notes"}, {"org.web"}});
    preset["edgeFollow"] = c.edgeFollow;
    t.start({preset});
    t.apply();
    const Json zones = t.rootOf();
    const Bounds frame(500, 125, 240, 437.5);
    t.s.world.window(2)->frame = frame;
    Json event = {{"type", "userEdit"}, {"windows", {{{"pid", 2}, {"wid", 2}, {"bundle", "org.notes"}, {"frame", frame.toJson()}}}}};
    if (c.command) event["command"] = true;
    t.s.raise(event);
    t.s.advance(1s);
    const Json zone = t.rootOf()["children"][1];
    ASSERT_TRUE(zone.contains("places"));
    const std::vector<double> place = zone["places"]["org.notes"];
    // A place holds left, top, right and bottom as fractions of the zone. The zone starts at (480,
    // 25): left is 500 - 480 = 20, right is 740 - 480 = 260, and bottom is (562.5 - 25) / 875 =
    // 0.614.
    EXPECT_NEAR(place[0], 20.0 / 480, 1e-9);
    EXPECT_NEAR(place[2], 260.0 / 480, 1e-9);
    EXPECT_NEAR(place[1], 100.0 / 875, 1e-9);
    EXPECT_NEAR(place[3], 0.6142857142857143, 1e-9);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.rootOf()["children"][i]["weight"], zones["children"][i]["weight"]);
    EXPECT_EQ(t.frameOf(2), frame) << "the window stays where the user put it";
    EXPECT_TRUE(t.s.c().hasDraft("P"));
  }
}

TEST_F(HandEdits, EdgeFollowingForgetsAPlaceTheWindowHad) {
  Json zoneWithPlace = Scenario::flat("P", "Trio", {{"org.mail"}, {"org.notes"}, {"org.web"}})["root"];
  zoneWithPlace["children"][1]["places"] = {{"org.notes", {0.1, 0.1, 0.9, 0.9}}};
  startTrio({{"root", zoneWithPlace}});
  const Bounds placed = frameOf(2);
  // The place makes the window 0.8 * 480 = 384 wide. Only its right edge moves, by 60, so the zone
  // grows from 480 to 540 and the window then fills it.
  resizeByHand(2, Bounds(placed.x, placed.y, placed.w + 60, placed.h));
  EXPECT_FALSE(zoneOf(1).contains("places"));
  EXPECT_EQ(frameOf(2).w, 540) << "the zone's edge moved as far as the window's, and the window fills it";
}

TEST_F(HandEdits, WhatIsNoEditChangesNothing) {
  startTrio();
  const Json before = rootOf();
  // The rows share one world, because each must leave the preset untouched. The first differs by a
  // single point in each dimension, which still counts as a move. In the last, Mail's right edge
  // stays at 10 + 470 = 480 and only the edge at the screen's border moves.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"moved, not resized", [&] { resizeByHand(2, Bounds(400, 60, 481, 874)); }},
      {"a window of no preset",
       [&] {
         open(9, "org.other", Bounds(10, 10, 300, 300));
         resizeByHand(9, Bounds(10, 10, 500, 300));
       }},
      {"an edge on the screen's border", [&] { resizeByHand(1, Bounds(10, 25, 470, 875)); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    edit();
    EXPECT_EQ(rootOf(), before);
    EXPECT_FALSE(s.c().hasDraft("P"));
    EXPECT_TRUE(s.world.shownToasts.empty());
  }
}

TEST_F(HandEdits, AreIgnoredWhileADividerDragRuns) {
  startTrio();
  const Json before = rootOf();
  s.world.grip(handleAt("divider", 480, 400), "down", 480, 400);
  s.settle();
  ASSERT_TRUE(s.c().drag);
  s.world.window(2)->frame = Bounds(480, 25, 600, 875);
  // Raised without advancing the clock, so the tree is compared while the drag still runs.
  s.raise({{"type", "userEdit"}, {"windows", {{{"pid", 2}, {"wid", 2}, {"bundle", "org.notes"}, {"frame", Bounds(480, 25, 600, 875).toJson()}}}}});
  EXPECT_EQ(rootOf(), before);
  // Cancelling means the divider drag itself leaves no draft; one found below could only come from
  // the ignored edit.
  s.world.grip(handleAt("divider", 480, 400), "cancel", 480, 400);
  s.advance(1s);
  EXPECT_FALSE(s.c().hasDraft("P"));
}

TEST_F(HandEdits, ASecondEditBeforeAnAnswerKeepsTheFirstVersionForRevert) {
  startTrio();
  const Json kept = rootOf();
  resizeByHand(2, Bounds(480, 25, 580, 875));
  resizeByHand(2, Bounds(480, 25, 680, 875));
  EXPECT_EQ(widths(), (std::vector<double>{480, 680, 280}));
  s.world.pressToast("edit-P", "revert");
  s.advance(1s);
  // Revert goes back to the tree from before the first edit, not to the one between the two edits.
  EXPECT_EQ(rootOf(), kept);
  EXPECT_EQ(widths(), (std::vector<double>{480, 480, 480}));
}

TEST_F(HandEdits, ASteppedApplicationResizedOffItsStepLearnsItAgain) {
  startTrio();
  // Planted after the preset was applied: widths in multiples of 7 from a base of 0. 543 is 77 * 7
  // + 4, which contradicts it.
  s.c().config.steps.set("org.notes", WindowSteps(SizeStep(7, 0), std::nullopt));
  resizeByHand(2, Bounds(480, 25, 543, 875));
  const WindowSteps* steps = s.c().config.steps.find("org.notes");
  EXPECT_TRUE(!steps || !steps->w()) << "543 wide is no whole number of 7-point cells";
  EXPECT_EQ(frameOf(2).w, 543);
}

TEST_F(HandEdits, TheFewPointsASteppedWindowFellShortOfItsZoneAreNoEdgeTheUserMoved) {
  // The Term and Shell stack bottom left: their width comes out a little short of the zone, the way a
  // terminal sizes itself in whole character cells.
  s.world.behaviours["org.term"].widthStep = SizeStep(13, 4);
  open(1, "org.mail");
  open(2, "org.notes");
  open(3, "org.term");
  open(4, "org.shell");
  open(5, "org.web");
  start({grid()});
  apply();
  const Bounds term = frameOf(3);
  const Bounds web = frameOf(5);
  // Beyond the 10 points between the zones, more than 2 must be missing; otherwise the test could
  // not tell a shortfall from a moved edge.
  ASSERT_GT(web.x - 10 - term.right(), 2) << "Term's width is short of its zone";

  // Term's top border pulled 50 points up.
  s.world.window(3)->frame = Bounds(term.x, term.y - 50, term.w, term.h + 50);
  s.raise({{"type", "userEdit"},
           {"windows", {{{"pid", 3}, {"wid", 3}, {"bundle", "org.term"}, {"frame", s.world.window(3)->frame.toJson()}}}}});
  s.advance(1s);

  ASSERT_TRUE(s.c().hasDraft("P"));
  EXPECT_NEAR(frameOf(3).y, term.y - 50, 1) << "Mail above gave Term the room";
  EXPECT_EQ(frameOf(5), web) << "the seam beside Term stays";
}

}  // namespace
}  // namespace mosaro::testing
