/*
 * Checks dragging whole windows onto zones, from the plan made under the pointer to the preset it
 * changes. A "move" event plans the drop on a copy of the preset and shows a preview, "drop"
 * carries the plan out, and "cancel" ends the drag with nothing changed. A drop on a screen with
 * an active preset edits that preset as a draft, while one on a screen without any makes a new
 * preset bound to the desktop. The window list is kept for the length of a drag, so several tests
 * check when it is fetched and when it is let go. Later tests change desktops, monitors or presets
 * between the move and the drop.
 */
#include <gtest/gtest.h>

#include <functional>

#include "HandleScenario.h"
#include "controller/DropPlan.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// Four zones side by side, 360 points each, no gap: Mail, Notes, Web and an empty one for Chat; window 9
// belongs to an application no zone names.
class DropWorld : public HandleWorld {
 public:
  // Keys in `extra` replace the preset's own top-level keys. It is static so that tests can build
  // the preset before they have started a world.
  static Json quad(Json extra = Json::object()) {
    Json out = Scenario::flat("P", "Quad", {{"org.mail"}, {"org.notes"}, {"org.web"}, {"org.chat"}});
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
  }

  // No window of org.chat is opened, which is what keeps the fourth zone empty.
  void openAll() {
    open(1, "org.mail");
    open(2, "org.notes");
    open(3, "org.web");
    open(9, "org.other", Bounds(200, 200, 500, 400));
  }

  // The quad applied to the screen (or no preset at all when `applied` is false).
  void startQuad(Json config = Json::object(), bool applied = true) {
    // The windows are opened before the controller starts, so they already exist when the preset
    // is applied.
    openAll();
    start({quad()}, std::move(config));
    if (applied) apply();
  }

  // The pid repeats the wid, which is why pins and log lines name a window as "1:1" or "9:9". The
  // shift key is left out of the event when it is not held, rather than sent as false.
  void dragEvent(const std::string& phase, std::int64_t wid, double x, double y, bool shift = false) {
    Json event = {{"type", "windowDrag"}, {"phase", phase}, {"pid", wid}, {"wid", wid}, {"x", x}, {"y", y}};
    if (shift) event["shift"] = true;
    s.raise(event);
  }

  // A whole Alt-drag: moves to the point, then the release there.
  void dropAt(std::int64_t wid, double x, double y, bool shift = false) {
    dragEvent("move", wid, x, y, shift);
    dragEvent("drop", wid, x, y, shift);
    s.advance(1s);
  }

  // Asks the planner directly, without raising a drag event, and hands it the world's own windows.
  // The window must be open, because the result of the lookup is dereferenced.
  std::optional<DropPlan> plan(std::int64_t wid, double x, double y, bool shift = false) {
    return s.c()._planDrop(*s.world.window(wid), s.world.windows, shift, x, y);
  }

  // A missing preset, a missing zone and a node that is not a zone all give null, so a comparison
  // with a list of applications fails instead of crashing.
  Json appsOf(const std::string& zoneId, const std::string& preset = "P") {
    const Layout* layout = s.c().layoutById(preset);
    if (!layout) return Json();
    const NodePtr node = layout->find(zoneId);
    const ZoneNode* zone = node ? node->asZone() : nullptr;
    return zone ? Json(zone->apps) : Json();
  }

  // Counts since the world began, so tests take the number first and compare the difference.
  std::size_t listings() const { return s.world.callsOf("mosaro_windows").size(); }
};

// For tests that need one world. Tests that run a table of cases build a DropWorld for each row
// instead, so no draft, hint or toast carries over.
class Drops : public ::testing::Test, public DropWorld {};

constexpr double kMid = 450;  // halfway down the visible area

TEST_F(Drops, EveryKindOfTargetIsPlannedOnACopyOfThePreset) {
  startQuad();
  const Json root = rootOf();
  // A copy, since `auto` drops the reference; the rows below compare the live pins with it.
  const auto pins = s.c().layoutById("P")->pins;
  struct Case {
    const char* name;
    std::int64_t wid;
    bool shift;
    double x, y;
    DropTarget target;
    std::optional<std::string> hot;  // "new" for a zone the drop makes
    std::optional<std::string> label;
    bool newStack;
  };
  const std::string swap = texts().dropSwap();
  const std::string tab = texts().dropAsTab();
  // The zones meet at x = 360, 720 and 1080, and the visible area starts at y = 25. So 365 is 5
  // points from a seam and goes between the zones, while 740 is 20 points past one and counts as
  // the left edge of P-z3. 540 and 1260 are the middles of the second and fourth zones, and y = 40
  // is 15 points into the top band.
  const Case cases[] = {
      {"the top band takes a tiled window out", 1, false, 540, 40, OutOfTiles{}, std::nullopt, std::nullopt, false},
      {"the top band gives a window from outside a top zone", 9, false, 540, 40, AtScreenEdge{ZoneEdge::top}, "new",
       std::nullopt, false},
      {"a side band", 1, false, 10, kMid, AtScreenEdge{ZoneEdge::left}, "new", std::nullopt, false},
      {"a seam", 3, false, 365, kMid, BetweenZones{"P-root", "P-z1"}, "new", std::nullopt, false},
      {"a zone's edge", 1, false, 740, kMid, BesideZone{"P-z3", ZoneEdge::left}, "new", std::nullopt, false},
      {"an empty zone", 1, false, 1260, kMid, IntoZone{"P-z4", false}, "P-z4", std::nullopt, false},
      {"its own zone", 1, false, 180, kMid, IntoZone{"P-z1", false}, "P-z1", std::nullopt, false},
      {"a tiled window swaps with the occupant", 1, false, 540, kMid, IntoZone{"P-z2", false}, "P-z2", swap, false},
      {"with Shift it joins as a tab", 1, true, 540, kMid, IntoZone{"P-z2", true}, "P-z2", tab, true},
      {"a window from outside always joins as a tab", 9, false, 540, kMid, IntoZone{"P-z2", false}, "P-z2", tab, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DropPlan> p = plan(c.wid, c.x, c.y, c.shift);
    ASSERT_TRUE(p);
    EXPECT_EQ(describe(p->target), describe(c.target));
    EXPECT_FALSE(p->isNew);
    EXPECT_EQ(p->preset.id, "P");
    EXPECT_EQ(p->screen.uuid, "S1");
    EXPECT_EQ(p->label, c.label);
    EXPECT_EQ(p->newStack, c.newStack);
    // The id of a zone made by the drop is not known beforehand, so it is recognised by being in
    // the preview but not in the live preset.
    if (c.hot == "new") {
      ASSERT_TRUE(p->hot);
      EXPECT_FALSE(s.c().layoutById("P")->find(*p->hot)) << "a zone the drop makes";
      EXPECT_TRUE(p->preview.find(*p->hot));
    } else {
      EXPECT_EQ(p->hot, c.hot);
    }
    // Checked after each row because they share one world: a plan that wrote to the preset fails
    // at its own row instead of upsetting a later one.
    EXPECT_EQ(rootOf(), root) << "planning leaves the preset alone";
    EXPECT_EQ(s.c().layoutById("P")->pins, pins);
  }
}

TEST_F(Drops, NoPlanWhereTheWindowCouldLandNowhere) {
  startQuad();
  // The screen covers x from 0 to 1440 with both ends included, so half a point beyond gives no
  // plan while 1440 itself does. A pointer pushed against the right border can therefore still
  // drop.
  EXPECT_FALSE(plan(1, -50, kMid)) << "a pointer on no screen";
  EXPECT_FALSE(plan(1, 1440.5, kMid));
  EXPECT_TRUE(plan(1, 1440, kMid)) << "the screen's edge is on the screen";
}

TEST_F(Drops, OnAScreenWithoutAnActivePresetABlankPresetIsPlannedInsideTheVisibleArea) {
  startQuad(Json::object(), false);
  const std::optional<DropPlan> inside = plan(1, 720, kMid);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->isNew);
  // `fresh` carries the blank preset itself, since the configuration does not hold it yet and its
  // id cannot be looked up there.
  ASSERT_TRUE(inside->fresh);
  EXPECT_EQ(inside->preset.id, inside->fresh->id);
  EXPECT_FALSE(s.c().layoutById(inside->fresh->id)) << "not listed before the drop";
  EXPECT_EQ(describe(inside->target), describe(IntoZone{inside->fresh->root->id, false}));
  EXPECT_EQ(inside->hot, inside->fresh->root->id);
  EXPECT_FALSE(inside->newStack);
  ASSERT_EQ(inside->preview.size(), 1u);
  // The visible area is 1440 by 875 from (0, 25). A gap of 8 on each side gives x = 8, y = 33,
  // width 1440 - 16 = 1424 and height 875 - 16 = 859.
  EXPECT_EQ(*inside->preview.find(*inside->hot), Bounds(8, 33, 1424, 859)) << "the default gap around it";
  EXPECT_EQ(s.c().config.layouts.size(), 1u);

  // The visible area starts at y = 25, so y = 10 is on the screen and still gets no plan.
  EXPECT_FALSE(plan(1, 720, 10)) << "above the visible area";
  EXPECT_FALSE(plan(1, 2000, kMid)) << "on no screen";
}

TEST_F(Drops, AnActivePresetWithoutApplicationsTakesTheWindowIntoItsOneZoneFromAnywhereOnTheVisibleArea) {
  openAll();
  // One zone with an empty list of applications.
  start({Scenario::preset("E", "Empty", {{}})});
  apply("E");
  // In a preset with occupied zones, x = 10 would fall in the side band and y = 30 in the top
  // band. Here there is nothing to split or swap with, so those points and the bottom right corner
  // all lead into the one zone.
  for (const auto& [x, y] : {std::pair{10.0, kMid}, {720.0, 30.0}, {1440.0, 900.0}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    const std::optional<DropPlan> p = plan(9, x, y);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isNew);
    EXPECT_EQ(describe(p->target), describe(IntoZone{"E-z1", false}));
  }
  EXPECT_FALSE(plan(9, 720, 10));
  dropAt(9, 10, kMid);
  EXPECT_EQ(appsOf("E-z1", "E"), Json({"org.other"}));
  // The drop edits the preset that is already active: it becomes a draft, but no second preset is
  // made and it does not count as new.
  EXPECT_EQ(s.c().config.layouts.size(), 1u);
  EXPECT_TRUE(s.c().hasDraft("E"));
  EXPECT_FALSE(s.c().isNewSet("E"));
}

TEST_F(Drops, ThePreviewShowsTheZonesAfterTheDropTheHotZoneALabelAndTheArea) {
  startQuad();
  const Json area = Bounds(0, 25, 1440, 875).toJson();
  const auto rects = [](std::vector<Bounds> list) {
    Json out = Json::array();
    for (const Bounds& b : list) out.push_back(b.toJson());
    return out;
  };

  // Taking Mail out leaves three equal zones to share 1440 points, 480 each. No zone receives the
  // window, so the preview has no "hot" entry.
  dragEvent("move", 1, 540, 40);
  EXPECT_EQ(s.world.preview["zones"], rects({{0, 25, 480, 875}, {480, 25, 480, 875}, {960, 25, 480, 875}}))
      << "Mail's zone gives its room to the others";
  EXPECT_FALSE(s.world.preview.contains("hot"));
  EXPECT_EQ(s.world.preview["label"], texts().outOfTiles());
  EXPECT_EQ(s.world.preview["area"], area);

  // A swap changes only which application a zone names, so the four zones keep their 360 points
  // and the second one is hot.
  dragEvent("move", 1, 540, kMid);
  EXPECT_EQ(s.world.preview["zones"].size(), 4u);
  EXPECT_EQ(s.world.preview["hot"], Bounds(360, 25, 360, 875).toJson());
  EXPECT_EQ(s.world.preview["label"], texts().dropSwap());

  dragEvent("move", 1, 10, kMid);
  EXPECT_EQ(s.world.preview["zones"].size(), 4u) << "Mail's zone goes, a new one comes";
  EXPECT_EQ(s.world.preview["hot"], Bounds(0, 25, 360, 875).toJson()) << "the new zone at the left edge";
  EXPECT_FALSE(s.world.preview.contains("label"));

  dragEvent("move", 1, -50, kMid);
  EXPECT_TRUE(s.world.preview.is_null()) << "no plan hides the preview";
  // Four moves were planned and previewed, yet without a drop none of them leaves a draft.
  EXPECT_FALSE(s.c().hasDraft("P"));
}

TEST_F(Drops, ThePreviewKeepsTheWindowsWherePinsPutThem) {
  // Two zones take Mail; both Mail windows are pinned to the first, so the second is empty and collapses.
  open(1, "org.mail");
  open(4, "org.mail");
  open(2, "org.notes");
  start({Scenario::preset("P", "Pinned", {{"org.mail"}, {"org.mail"}, {"org.notes"}}, {{"gap", 0.0}})});
  apply();
  // Set on the live preset after it was applied, with keys made of pid and wid, to force both Mail
  // windows into the first zone.
  s.c().layoutById("P")->pins = {{"1:1", "P-z1"}, {"4:4", "P-z1"}};
  dragEvent("move", 2, 700, 40);
  // With Notes taken out and the second Mail zone empty, the first zone alone remains and covers
  // the whole area.
  EXPECT_EQ(s.world.preview["zones"], Json::array({Bounds(0, 25, 1440, 875).toJson()}));
  EXPECT_EQ(s.world.preview["label"], texts().outOfTiles());
  // Planning must not prune or rewrite the live pins, even though the plan removes a zone.
  EXPECT_EQ(s.c().layoutById("P")->pins.size(), 2u);
}

TEST_F(Drops, ThePreviewOfANewPresetIsLabelledWithItsName) {
  startQuad(Json::object(), false);
  dragEvent("move", 1, 720, kMid);
  EXPECT_EQ(s.world.preview["label"], texts().newPresetName());
  EXPECT_EQ(s.world.preview["hot"], Bounds(8, 33, 1424, 859).toJson());
  EXPECT_EQ(s.c().config.layouts.size(), 1u) << "made only by the drop";
}

// The window manager turns to the next desktop while the window is held still at a screen edge: the
// preview follows to the preset of the desktop the drop would now land on, and back.
TEST_F(Drops, APreviewHeldStillFollowsTheDesktopTheDragIsCarriedTo) {
  startQuad();
  dragEvent("move", 9, 540, kMid);
  ASSERT_EQ(s.world.preview["label"], texts().dropAsTab());
  // Copied whole, so that the way back can be compared with the exact preview and not just its
  // label.
  const Json onQuad = s.world.preview;

  // No further move is raised from here on, so the new preview can only come from the desktop
  // change. The second desktop has no active preset, hence the single zone of a new one.
  s.world.switchDesktop("S1/desktop-2");
  s.settle();
  EXPECT_EQ(s.world.preview["label"], texts().newPresetName()) << s.world.preview;
  EXPECT_EQ(s.world.preview["zones"].size(), 1u) << s.world.preview;

  s.world.switchDesktop("S1/desktop-1");
  s.settle();
  EXPECT_EQ(s.world.preview, onQuad);

  dragEvent("cancel", 9, 540, kMid);
  EXPECT_TRUE(s.world.preview.is_null());
  // The same desktop change that redrew the preview above must not bring it back once the drag has
  // ended.
  s.world.switchDesktop("S1/desktop-2");
  s.settle();
  EXPECT_TRUE(s.world.preview.is_null()) << "no drag, no preview";
}

// Over an occupied zone a window from outside always joins as a tab, but a tiled one does so only
// with Shift and otherwise swaps. The hint has to follow that same choice.
TEST(DropHints, TheStackHintShowsWhileTheDropWouldMakeATab) {
  struct Case {
    const char* name;
    std::int64_t wid;
    bool shift;
    bool stackHint;
  };
  for (const Case& c : {Case{"from outside", 9, false, true}, Case{"tiled, with Shift", 1, true, true},
                        Case{"tiled, swapping", 1, false, false}}) {
    SCOPED_TRACE(c.name);
    DropWorld t;
    t.startQuad();
    t.dragEvent("move", c.wid, 540, kMid, c.shift);
    // Testing the optional first makes a missing hint count as "not the stack hint" instead of
    // reading an empty value.
    EXPECT_EQ(t.s.world.hint && (*t.s.world.hint)["id"] == "stack", c.stackHint);
  }
}

// A "plain" drag is one without the key held. It may point out the gesture but plans nothing, so
// it shows no preview.
TEST(DropHints, APlainDragShowsTheDragHintOnlyOverAScreenWithAnActivePreset) {
  struct Case {
    const char* name;
    bool applied;
    double x;
    bool dragHint;
  };
  // The screen ends at x = 1440, so 2000 is on no screen even though a preset is active.
  for (const Case& c : {Case{"active preset", true, 700, true}, Case{"no active preset", false, 700, false},
                        Case{"on no screen", true, 2000, false}}) {
    SCOPED_TRACE(c.name);
    DropWorld t;
    t.startQuad(Json::object(), c.applied);
    t.dragEvent("plain", 1, c.x, kMid);
    EXPECT_EQ(t.s.world.hint && (*t.s.world.hint)["id"] == "drag", c.dragHint);
    // The key to hold, as the keyboard labels it.
    if (c.dragHint) {
      EXPECT_EQ((*t.s.world.hint)["key"], "Alt");
    }
    EXPECT_TRUE(t.s.world.preview.is_null());
    EXPECT_FALSE(t.s.c().dragWindows) << "a plain drag lists no windows";
  }
}

TEST_F(Drops, TheWindowsAreListedOncePerDragAndOnceMoreForAWindowMissingFromTheList) {
  startQuad();
  std::size_t before = listings();
  // The first move fetches the list, and the next two find window 1 in it.
  for (double x : {500.0, 540.0, 580.0}) dragEvent("move", 1, x, kMid);
  EXPECT_EQ(listings(), before + 1);
  dragEvent("cancel", 1, 580, kMid);

  // A window opened after the drag began.
  before = listings();
  // Window 7 is not open yet. This move begins a new drag and lists once; not finding the window
  // in a list just fetched does not cause a second listing within the same event.
  dragEvent("move", 7, 540, kMid);
  EXPECT_EQ(listings(), before + 1);
  EXPECT_TRUE(s.world.preview.is_null());
  open(7, "org.other");
  // The list kept from the previous move lacks window 7, so it is fetched once more. The move
  // after this one finds the window and fetches nothing.
  dragEvent("move", 7, 540, kMid);
  EXPECT_EQ(listings(), before + 2);
  EXPECT_EQ(s.world.preview["label"], texts().dropAsTab());
  dragEvent("move", 7, 560, kMid);
  EXPECT_EQ(listings(), before + 2);

  // Carried to another desktop: listed afresh there as the desktop changes, to show its preset.
  before = listings();
  s.world.switchDesktop("S1/desktop-2");
  // Only a millisecond passes, so the count covers the direct answer to the desktop change and not
  // later work.
  s.advance(1ms);
  EXPECT_EQ(listings(), before + 2) << "the desktop change's own listing, and the drag's afresh";
  s.settle();
  before = listings();
  // The list fetched at the desktop change already holds window 7, so moving on within the new
  // desktop needs no other.
  dragEvent("move", 7, 580, kMid);
  EXPECT_EQ(listings(), before);
  dragEvent("cancel", 7, 580, kMid);
}

TEST_F(Drops, ADropSwapsTwoTiledWindowsAsADraft) {
  startQuad();
  const Json kept = rootOf();
  // The point is the middle of the second zone. The two zones exchange their applications and keep
  // their sizes, so the windows end up in each other's frames.
  dropAt(1, 540, kMid);
  EXPECT_EQ(appsOf("P-z1"), Json({"org.notes"}));
  EXPECT_EQ(appsOf("P-z2"), Json({"org.mail"}));
  EXPECT_EQ(frameOf(1), Bounds(360, 25, 360, 875));
  EXPECT_EQ(frameOf(2), Bounds(0, 25, 360, 875));
  EXPECT_TRUE(s.world.preview.is_null());
  EXPECT_FALSE(s.c().dragWindows);
  // The version from before the edit is held beside the draft, and config.json keeps that version
  // too until the user answers the toast.
  ASSERT_TRUE(s.c().drafts.kept("P"));
  EXPECT_EQ((*s.c().drafts.kept("P"))["root"], kept);
  EXPECT_EQ(s.readJson("config.json")["layouts"][0]["root"], kept);
  EXPECT_EQ(s.world.shownToasts.at("edit-P")["title"], texts().saveNewTiles());
  // A swap completes the drag gesture but makes no stack, so the stack hint stays open.
  EXPECT_TRUE(s.c().config.hintsDone.contains(GestureHint::drag));
  EXPECT_FALSE(s.c().config.hintsDone.contains(GestureHint::stack));

  s.world.pressToast("edit-P", "revert");
  s.advance(1s);
  EXPECT_EQ(rootOf(), kept);
  EXPECT_EQ(frameOf(1), Bounds(0, 25, 360, 875));
}

// The host drops without a move first when it heard the drag too late to show a preview.
TEST_F(Drops, ADropWithNoMoveBeforeItLandsAsWithAPreview) {
  startQuad();
  // No move has fetched the windows or made a plan, so the drop must do both itself, and still let
  // go of the window list afterwards.
  dragEvent("drop", 1, 540, kMid);
  s.advance(1s);
  EXPECT_EQ(appsOf("P-z1"), Json({"org.notes"}));
  EXPECT_EQ(appsOf("P-z2"), Json({"org.mail"}));
  EXPECT_EQ(frameOf(1), Bounds(360, 25, 360, 875));
  EXPECT_FALSE(s.c().dragWindows);
}

TEST(DropStacks, ATabPutsTheNewStacksBarWhereTheTabBarSettingSays) {
  struct Case {
    const char* name;
    Json config;
    std::int64_t wid;
    bool shift;
    bool inside;
  };
  // The third row leaves "tabBar" out, so the side used last decides. It also drops a tiled window
  // with Shift, while the others bring in a window from outside.
  const Case cases[] = {
      {"inside", {{"tabBar", "inside"}}, 9, false, true},
      {"outside", {{"tabBar", "outside"}}, 9, false, false},
      {"last used: inside", {{"lastTabBarInside", true}}, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropWorld t;
    t.startQuad(c.config);
    // Copied before the drop, to be compared with the zone's list afterwards.
    const std::string bundle = t.s.world.window(c.wid)->bundle;
    t.dropAt(c.wid, 540, kMid, c.shift);
    const Layout* preset = t.s.c().layoutById("P");
    const ZoneNode* zone = preset->find("P-z2")->asZone();
    // The application already in the zone stays first and the dropped one is added behind it.
    EXPECT_EQ(zone->apps, (std::vector<std::string>{"org.notes", bundle}));
    EXPECT_TRUE(zone->stack);
    EXPECT_EQ(zone->stackInside, c.inside);
    EXPECT_TRUE(t.s.c().hasDraft("P"));
    EXPECT_TRUE(t.s.c().config.hintsDone.contains(GestureHint::stack));
    EXPECT_TRUE(t.s.c().config.hintsDone.contains(GestureHint::drag));
    EXPECT_EQ(t.frameOf(c.wid), t.frameOf(2)) << "the two share the zone";
  }
}

TEST_F(Drops, AStackOfTwoKeepsItsBarWhereItWas) {
  startQuad({{"tabBar", "inside"}});
  dropAt(9, 540, kMid);
  s.world.pressToast("edit-P", "keep");
  // Moves the bar against the "inside" setting. The setting applies when a stack is made, so a
  // third window joining must leave the bar outside.
  s.c().layoutById("P")->find("P-z2")->asZone()->stackInside = false;
  open(8, "org.more");
  dropAt(8, 540, kMid);
  EXPECT_EQ(appsOf("P-z2"), Json({"org.notes", "org.other", "org.more"}));
  EXPECT_FALSE(s.c().layoutById("P")->find("P-z2")->asZone()->stackInside);
}

TEST_F(Drops, AutomaticNamesFollowTheNewContents) {
  openAll();
  start({quad({{"autoName", true}})});
  apply();
  // The preset is still called "Quad" at this point. Computing the automatic name first means that
  // the difference found below comes from the new application, not from the first automatic
  // naming.
  s.c()._renameAuto();
  const std::string name = s.c().layoutById("P")->name;
  // The middle of the empty fourth zone, so org.other joins the preset without making a stack.
  dropAt(9, 1260, kMid);
  const std::string renamed = s.c().layoutById("P")->name;
  EXPECT_NE(renamed, name);
  EXPECT_NE(renamed.find(s.c().appName("org.other")), std::string::npos) << renamed;
}

TEST_F(Drops, ADropOnAScreenWithoutAPresetMakesANewBoundActivePresetThatRevertDeletes) {
  startQuad(Json::object(), false);
  // Time enough for the question about the unbound desktop to appear; the next line makes sure it
  // did, or its disappearance would prove nothing.
  s.advance(5s);
  ASSERT_TRUE(s.world.shownToasts.contains("desktop-S1/desktop-1")) << "which preset for the unbound desktop";
  dropAt(1, 720, kMid);
  EXPECT_FALSE(s.world.shownToasts.contains("desktop-S1/desktop-1")) << "the drop answered it";
  ASSERT_EQ(s.c().config.layouts.size(), 2u);
  const Layout& made = s.c().config.layouts.back();
  // Copied because `made` refers into the list of presets and must not be used after the revert
  // removes its entry.
  const std::string id = made.id;
  EXPECT_TRUE(made.autoName);
  EXPECT_EQ(made.name, s.c().appName("org.mail"));
  EXPECT_EQ(made.root->asZone()->apps, (std::vector<std::string>{"org.mail"}));
  // Marks a preset that has no earlier version, which is why reverting deletes it instead of
  // restoring something.
  EXPECT_TRUE(s.c().isNewSet(id));
  ASSERT_TRUE(s.c().activeLayouts.find("S1"));
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), id);
  const DesktopBinding* binding = s.c().bindingOf(s.c().desktops.at(0));
  // The drop also ties the desktop to the new preset, so it counts as the answer to the open
  // question.
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->set, id);
  EXPECT_EQ(frameOf(1), Bounds(8, 33, 1424, 859));

  // Until the user keeps it, the new preset is stored only in drafts.json, under its id.
  EXPECT_EQ(s.readJson("config.json")["layouts"].size(), 1u) << "only the kept preset";
  EXPECT_TRUE(s.readJson("drafts.json").contains(id));
  const Json toast = s.world.shownToasts.at("edit-" + id);
  EXPECT_EQ(toast["title"], texts().newPresetTitle(made.name));

  s.world.pressToast("edit-" + id, "revert");
  s.advance(1s);
  EXPECT_FALSE(s.c().layoutById(id));
  // A preset that was never kept is removed outright and does not go through the trash.
  EXPECT_TRUE(s.c().config.trash.empty());
  EXPECT_FALSE(s.c().hasDraft(id));
}

// Deleting the preset a drop made puts the desktop back as it was before the drop: a desktop turned off,
// or told not to arrange, stays so and is not asked about again; one that had no answer is asked again.
TEST_F(Drops, RevertingAPresetADropMadeGivesTheDesktopItsBindingBack) {
  struct Case {
    const char* name;
    bool applied;                                   // the quad on the screen before `answer`
    std::function<void(MosaroController&)> answer;  // what the desktop was told before the drop
    bool panel;                                     // reverted from the panel rather than the toast
  };
  const std::vector<Case> cases = {
      {"turned off", true, [](MosaroController& c) { c.clearLayouts(); }, false},
      {"turned off, reverted from the panel", true, [](MosaroController& c) { c.clearLayouts(); }, true},
      {"told not to arrange", false,
       [](MosaroController& c) { c.setDesktopSet(c.desktops.at(0), std::nullopt); }, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    DropWorld world;
    world.startQuad(Json::object(), row.applied);
    // Must run before the drop: it gives the desktop the answer that reverting has to bring back.
    row.answer(world.s.c());
    world.s.advance(5s);
    // The drop makes a new preset only on a screen without an active one, so each row has to reach
    // this state first.
    ASSERT_FALSE(world.s.c().activeLayouts.find("S1"));
    world.dropAt(1, 720, kMid);
    ASSERT_EQ(world.s.c().config.layouts.size(), 2u);
    const std::string id = world.s.c().config.layouts.back().id;
    ASSERT_TRUE(world.s.c().isNewSet(id));
    if (row.panel) {
      world.s.c().revertDraft(id);
    } else {
      world.s.world.pressToast("edit-" + id, "revert");
    }
    // As long as the wait after which an unanswered desktop is asked about its preset, so a
    // question wrongly raised again would be visible by now.
    world.s.advance(5s);
    EXPECT_FALSE(world.s.c().layoutById(id));
    const DesktopBinding* binding = world.s.c().bindingOf(world.s.c().desktops.at(0));
    // A binding without a preset is an answer, "arrange nothing here", and differs from having no
    // binding, which means that the desktop was never answered for.
    ASSERT_TRUE(binding) << "the desktop lost the answer it had";
    EXPECT_EQ(binding->set, std::nullopt);
    EXPECT_FALSE(world.s.world.shownToasts.contains("desktop-S1/desktop-1")) << "asked again";
    const Json stored = world.s.readJson("config.json")["desktopSets"];
    ASSERT_EQ(stored.size(), 1u) << stored.dump();
    // The file must keep the distinction too: the entry is present and its "set" is null.
    EXPECT_EQ(stored.begin().value()["set"], Json(nullptr));
  }
  // Without an answer before, the desktop has none again.
  DropWorld world;
  world.startQuad(Json::object(), false);
  world.s.advance(5s);
  world.dropAt(1, 720, kMid);
  const std::string id = world.s.c().config.layouts.back().id;
  world.s.world.pressToast("edit-" + id, "revert");
  world.s.advance(5s);
  // Here the lookup finds no binding at all, unlike the rows above, where one exists without a
  // preset.
  EXPECT_FALSE(world.s.c().bindingOf(world.s.c().desktops.at(0)));
}

// A monitor that no display target gives, beside or across a gap from the main one: a drop there makes
// its preset all the same, on that monitor, and the monitor's desktop keeps it there.
TEST(DropOnAnyMonitor, ADropOnAMonitorNoTargetGivesMakesAPresetThatStaysOnIt) {
  struct Case {
    const char* name;
    std::vector<ScreenInfo> screens;  // the first is the main one
    // Must be the uuid of one of `screens`, since the lookup in the loop dereferences what it
    // finds.
    std::string onto;
  };
  // Gives the main screen a visible area that starts 25 points below its top.
  const auto main = [](const Bounds& frame) {
    ScreenInfo out = Scenario::screen(1, "S1", frame, true);
    out.visible = Bounds(frame.x, frame.y + 25, frame.w, frame.h - 25);
    return out;
  };
  const Case cases[] = {
      {"a smaller monitor beside a larger main one",
       {main(Bounds(0, 0, 1920, 1080)), Scenario::screen(2, "S2", Bounds(1920, 0, 1280, 1024))},
       "S2"},
      {"the third of three, neither main nor largest",
       {main(Bounds(0, 0, 1440, 900)), Scenario::screen(2, "S2", Bounds(1440, 0, 1920, 1080)),
        Scenario::screen(3, "S3", Bounds(3360, 0, 1280, 1024))},
       "S3"},
      {"a smaller monitor across a gap, lower down",
       {main(Bounds(0, 0, 1920, 1080)), Scenario::screen(2, "S2", Bounds(2100, 300, 1600, 900))},
       "S2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropWorld t;
    t.s.world.screens = c.screens;
    // The world's own desktops would not match the screens of this row. Each monitor gets two, so
    // that the test can switch away from the first and back.
    t.s.world.desktops.clear();
    for (const ScreenInfo& screen : c.screens) {
      t.s.world.desktops.push_back(DesktopInfo{screen.uuid + "/desktop-1", screen.uuid, 1, false, true});
      t.s.world.desktops.push_back(DesktopInfo{screen.uuid + "/desktop-2", screen.uuid, 2, false, false});
    }
    const ScreenInfo& onto = *std::find_if(c.screens.begin(), c.screens.end(), [&](const ScreenInfo& s) { return s.uuid == c.onto; });
    const Bounds area = onto.visible;
    t.open(1, "org.mail");
    // The preset is configured but not applied, so no monitor has an active one when the drop
    // comes.
    t.start({DropWorld::quad()});
    t.s.advance(5s);

    // The middle of the visible area, far from the monitor's edges in each row.
    const double x = area.x + area.w / 2, y = area.y + area.h / 2;
    const std::optional<DropPlan> planned = t.plan(1, x, y);
    ASSERT_TRUE(planned) << "a new preset is offered on the monitor";
    EXPECT_TRUE(planned->isNew);
    EXPECT_EQ(planned->screen.uuid, c.onto);

    t.dropAt(1, x, y);
    ASSERT_EQ(t.s.c().config.layouts.size(), 2u);
    const std::string id = t.s.c().config.layouts.back().id;
    ASSERT_TRUE(t.s.c().activeLayouts.find(c.onto));
    EXPECT_EQ(*t.s.c().activeLayouts.find(c.onto), id);
    EXPECT_EQ(t.s.c().activeLayouts.size(), 1u) << "no other monitor took it";
    // The one zone keeps the default gap of 8 points on each side.
    EXPECT_EQ(t.frameOf(1), area.deflate(8)) << "the window fills the monitor's one zone";

    // Away to the monitor's other desktop and back: the binding brings the preset back to this monitor.
    t.s.world.switchDesktop(c.onto + "/desktop-2");
    t.s.advance(1s);
    t.s.world.switchDesktop(c.onto + "/desktop-1");
    t.s.advance(1s);
    ASSERT_TRUE(t.s.c().activeLayouts.find(c.onto));
    EXPECT_EQ(*t.s.c().activeLayouts.find(c.onto), id);
    // On returning, the preset must come back on the monitor it was dropped on and not on the main
    // one.
    EXPECT_FALSE(t.s.c().activeLayouts.find("S1"));
  }
}

// The host tells of a monitor change only once it settled: a window let go over a monitor unplugged (or
// changed) just before lands nowhere, rather than in a preset of a screen that is not there.
TEST(DropOnAnyMonitor, ADropOntoAMonitorGoneBeforeTheHostToldOfItChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(std::vector<ScreenInfo>&)> change;
  };
  // In the second row the monitor still spans 1440 to 2720, so the pointer at 2400 remains on it.
  // That drop is refused because the monitor is no longer the one last reported, not because the
  // pointer is off it.
  const Case cases[] = {
      {"unplugged", [](std::vector<ScreenInfo>& screens) { screens.pop_back(); }},
      {"given another size", [](std::vector<ScreenInfo>& screens) { screens.back().frame.w = 1280; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropWorld t;
    t.s.twoScreens();
    t.openAll();
    t.start({DropWorld::quad()});
    t.apply();
    const Bounds before = t.frameOf(9);
    const double x = 1440 + 960, y = 540;  // the middle of S2
    // Plans on the second monitor while it is still there, and the label confirms that a new
    // preset was on offer.
    t.dragEvent("move", 9, x, y);
    ASSERT_EQ(t.s.world.preview["label"], texts().newPresetName()) << t.s.world.preview;

    c.change(t.s.world.screens);  // no screens event yet
    t.dragEvent("drop", 9, x, y);
    t.s.settle();
    EXPECT_EQ(t.s.c().config.layouts.size(), 1u) << "no preset for the gone monitor";
    EXPECT_EQ(t.frameOf(9), before);
    EXPECT_TRUE(t.s.world.preview.is_null());
    // The refusal is logged once, naming the window by pid and wid.
    const auto logged = t.s.logLines("window drop: 9:9 onto a monitor that went away");
    EXPECT_EQ(logged.size(), 1u);
  }
}

// The monitors change under a window held still with Alt: once the host tells of it, the preview is
// planned again on the monitors left, without waiting for the pointer to move.
TEST(DropOnAnyMonitor, APreviewHeldStillFollowsAMonitorChangeUnderIt) {
  struct Case {
    const char* name;
    std::function<void(std::vector<ScreenInfo>&)> change;
    Json area;  // the preview's area afterwards; null: no preview
  };
  // After narrowing, the monitor spans 1440 to 2720, so the pointer at 1440 + 600 = 2040 is still
  // over it and the preview only shrinks.
  const Case cases[] = {
      {"unplugged", [](std::vector<ScreenInfo>& screens) { screens.pop_back(); }, Json()},
      {"narrowed, still under the pointer",
       [](std::vector<ScreenInfo>& screens) { screens.back().frame.w = screens.back().visible.w = 1280; },
       Bounds(1440, 0, 1280, 1080).toJson()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropWorld t;
    t.s.twoScreens();
    t.openAll();
    t.start({DropWorld::quad()});
    t.apply();
    const double x = 1440 + 600, y = 540;
    t.dragEvent("move", 9, x, y);
    ASSERT_EQ(t.s.world.preview["area"], Bounds(1440, 0, 1920, 1080).toJson()) << t.s.world.preview;

    // Changes a copy and passes it to changeScreens(), so the controller is told of the change,
    // unlike in the test before, which alters the world's screens silently.
    std::vector<ScreenInfo> now = t.s.world.screens;
    c.change(now);
    t.s.world.changeScreens(now);
    t.s.settle();
    if (c.area.is_null()) {
      EXPECT_TRUE(t.s.world.preview.is_null()) << t.s.world.preview;
    } else {
      EXPECT_EQ(t.s.world.preview["area"], c.area) << t.s.world.preview;
    }

    // Let go there: nothing lands on a monitor that is gone.
    t.dragEvent("drop", 9, x, y);
    t.s.advance(5s);
    // Over the narrowed monitor the drop goes ahead on the new size and adds a preset to the quad;
    // over the unplugged one the quad stays alone.
    EXPECT_EQ(t.s.c().config.layouts.size(), c.area.is_null() ? 1u : 2u);
  }
}

TEST_F(Drops, APreviewEndedByItsDragStaysAwayWhenTheMonitorsChange) {
  startQuad();
  dragEvent("move", 9, 540, kMid);
  ASSERT_FALSE(s.world.preview.is_null());
  dragEvent("cancel", 9, 540, kMid);
  // The screens are the same as before, so only the event itself could bring the preview back, and
  // with the drag over it must not.
  s.world.changeScreens(s.world.screens);
  s.settle();
  EXPECT_TRUE(s.world.preview.is_null()) << s.world.preview;
}

TEST_F(Drops, ACancelledDragLeavesEverythingAsItWas) {
  startQuad();
  const Json root = rootOf();
  // Counted after the start, because applying the quad already moved windows.
  const std::size_t moves = count("mosaro_apply_moves");
  dragEvent("move", 1, 540, kMid);
  // Moves of two different windows come before the cancel, and neither may leave a trace.
  dragEvent("move", 9, 10, kMid);
  dragEvent("cancel", 9, 10, kMid);
  s.advance(1s);
  EXPECT_EQ(rootOf(), root);
  EXPECT_TRUE(s.world.preview.is_null());
  EXPECT_FALSE(s.c().dragWindows);
  EXPECT_FALSE(s.c().hasDraft("P"));
  EXPECT_TRUE(s.world.shownToasts.empty());
  EXPECT_EQ(count("mosaro_apply_moves"), moves);
  // A gesture counts as learned only when a drop completes it, so the hints may still be shown.
  EXPECT_TRUE(s.c().config.hintsDone.empty());
}

TEST(DropGone, APresetGoneOrReadAnewSinceTheLastMoveTakesNoDrop) {
  const std::pair<const char*, std::function<void(DropWorld&)>> cases[] = {
      {"deleted", [](DropWorld& t) { t.s.c().deleteLayout("P", false); }},
      {"read anew", [](DropWorld& t) { t.s.c().reload(); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    DropWorld t;
    t.startQuad();
    const Json root = t.rootOf();
    t.dragEvent("move", 1, 540, kMid);
    // Happens between the move that made the plan and the drop, so the drop meets a preset that is
    // gone or has been replaced by a freshly read one.
    change(t);
    t.s.settle();
    t.dragEvent("drop", 1, 540, kMid);
    t.s.advance(1s);
    // Deleting leaves no preset and reading anew leaves one, so the bound holds for both rows; a
    // preset made by the drop would break it after the reload.
    EXPECT_LE(t.s.c().config.layouts.size(), 1u) << "no new preset in its place";
    if (t.s.c().layoutById("P")) {
      EXPECT_EQ(t.rootOf(), root);
    }
    EXPECT_TRUE(t.s.c().drafts.empty());
    EXPECT_TRUE(t.s.world.shownToasts.empty());
    EXPECT_TRUE(t.s.world.preview.is_null());
    // Even a drop that is turned away ends the drag, so the window list and the preview are both
    // cleared.
    EXPECT_FALSE(t.s.c().dragWindows);
  }
}

}  // namespace
}  // namespace mosaro::testing
