/*
 * Drags handles in a simulated world and checks when an edited preset becomes a draft, what its
 * toast offers, and what reaches config.json and drafts.json. A typical test opens windows, starts
 * the controller, applies preset "P", drags a handle and then advances time, since the finish of
 * an edit and the file writes come later than the drag. Until an answer or a keep settles the
 * draft, config.json holds the version from before the edit and drafts.json the edited one. Tests
 * that loop over cases with lasting effects build a new world for each case; the others share one
 * through the fixture.
 */
#include <gtest/gtest.h>

#include "HandleScenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// Mail and Notes side by side; an edit drags the seam between them to a new x.
class Drafts : public HandleScenario {
 protected:
  // Opens the windows before the start, so that applying "P" finds both to place. `extra` goes
  // into the preset, `config` into the configuration around it.
  void startPair(Json extra = Json::object(), Json config = Json::object()) {
    open(1, "org.mail");
    open(2, "org.notes");
    start({pair(std::move(extra))}, std::move(config));
    apply();
  }
  // Looks the handle up anew at the present seam, because an earlier drag has moved it. The target
  // x is absolute, not a distance.
  void dragSeamTo(double x) {
    const std::string divider = handleAt("divider", seamX(), 400);
    dragHandle(divider, seamX(), 400, {{x, 400}});
  }
  double seamX() { return frameOf(1).right(); }
  Json storedRoot() { return s.readJson("config.json")["layouts"][0]["root"]; }

  // The tree before any edit, which the tests compare whole with stored, live and reverted trees.
  const Json kept = pair()["root"];
};

TEST_F(Drafts, ASeriesOfEditsKeepsTheVersionFromBeforeTheFirst) {
  startPair();
  dragSeamTo(900);
  s.advance(1s);
  dragSeamTo(1100);
  s.advance(1s);
  EXPECT_EQ(frameOf(1).w, 1100);
  // Two edits have finished by now. Had the second replaced the kept version, this root would have
  // its seam at 900 instead of the middle.
  ASSERT_TRUE(s.c().drafts.kept("P"));
  EXPECT_EQ((*s.c().drafts.kept("P"))["root"], kept);
  EXPECT_EQ(storedRoot(), kept);
  EXPECT_NEAR(leftShare(s.readJson("drafts.json")["P"]["root"]), 1100.0 / 1440, 1e-9);

  // One revert undoes both edits: the seam returns from 1100 to 720, half of the 1440 wide screen.
  s.world.pressToast("edit-P", "revert");
  s.advance(1s);
  EXPECT_EQ(rootOf(), kept);
  EXPECT_EQ(frameOf(1), Bounds(0, 25, 720, 875));
  EXPECT_FALSE(s.c().hasDraft("P"));
  EXPECT_FALSE(s.readJson("drafts.json").contains("P"));
}

TEST(EditToast, EachAnswerKeepsRevertsOrLeavesTheDraft) {
  struct Case {
    const char* button;
    bool draftLeft;
    double share;  // of the preset's tree after the answer
    bool saveEdits;
  };
  // The drag from 720 to 900 gives the left tile 900 / 1440 = 0.625 of the width; only "revert"
  // brings back 0.5. "always" keeps the edit as "keep" does and also turns on saveEdits.
  const Case cases[] = {
      {"keep", false, 900.0 / 1440, false},
      {"always", false, 900.0 / 1440, true},
      {"revert", false, 0.5, false},
      {"", true, 900.0 / 1440, false},  // closed or timed out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.button + "'");
    // A new world for each answer, since an answer changes the preset: after "always", saveEdits
    // would keep the next edit without a toast to press.
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    t.start({HandleWorld::pair()});
    t.apply();
    t.dragHandle(t.handleAt("divider", 720, 400), 720, 400, {{900, 400}});
    t.s.advance(1s);
    const Json toast = t.s.world.shownToasts.at("edit-P");
    EXPECT_EQ(toast["icon"], "resize");
    EXPECT_EQ(toast["timeout"], 15.0);
    t.s.world.pressToast("edit-P", c.button);
    t.s.advance(1s);
    EXPECT_EQ(t.s.c().hasDraft("P"), c.draftLeft);
    EXPECT_NEAR(leftShare(t.rootOf()), c.share, 1e-9);
    EXPECT_EQ(t.s.c().layoutById("P")->saveEdits, c.saveEdits);
    const Json stored = t.s.readJson("config.json")["layouts"][0];
    // An unanswered toast leaves the two versions apart: the live tree has 0.625 while config.json
    // still has 0.5.
    EXPECT_NEAR(leftShare(stored["root"]), c.draftLeft ? 0.5 : c.share, 1e-9) << "config.json holds the kept version";
    // A missing saveEdits key reads as false, so the stored preset may omit it.
    EXPECT_EQ(stored.value("saveEdits", false), c.saveEdits);
  }
}

TEST_F(Drafts, TheToastTellsWhatKindOfEditItKeeps) {
  startPair();
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::string title;
    std::string icon;
    std::string revert;
    bool tick;
    bool closable;
  };
  const Texts& t = texts();
  // Moves relative to the present seam, so the drag is a real change wherever the seam stands.
  const auto drag = [&] { dragSeamTo(seamX() + 100); };
  const Case cases[] = {
      {"sizes", drag, t.saveTileSizes(), "resize", t.revertToOld(), true, true},
      {"new tiles",
       [&] {
         // The tree is changed in place below, so its earlier state has to be captured first;
         // _finishEdit receives it as the version before the edit.
         const Json before = rootOf();
         s.c().layoutById("P")->root->asSplit()->children[0]->weight = 3;
         s.c()._finishEdit(s.c()._refOf(*s.c().layoutById("P")), s.c().screens[0], before, {.newTiles = true});
       },
       t.saveNewTiles(), "arranged", t.revertToOld(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit();
    s.advance(200ms);
    ASSERT_TRUE(s.world.shownToasts.contains("edit-P"));
    const Json toast = s.world.shownToasts.at("edit-P");
    // Both cases use the toast id "edit-P" and the first toast is not answered, so its presence
    // alone would prove little for the second case. The title and icon show that the new edit's
    // toast is there.
    EXPECT_EQ(toast["title"], c.title);
    EXPECT_EQ(toast["icon"], c.icon);
    EXPECT_EQ(toast["buttons"][0]["id"], "keep");
    EXPECT_EQ(toast["buttons"][1]["id"], "revert");
    EXPECT_EQ(toast["buttons"][1]["title"], c.revert);
    EXPECT_EQ(toast.contains("check"), c.tick);
    EXPECT_EQ(toast.value("closable", false), c.closable);
  }
}

TEST_F(Drafts, SaveEditsKeepsEveryEditAtOnceWithoutAToast) {
  startPair({{"saveEdits", true}});
  dragSeamTo(900);
  s.advance(1s);
  EXPECT_FALSE(s.c().hasDraft("P"));
  EXPECT_TRUE(s.world.shownToasts.empty());
  // An empty shownToasts could also mean a toast that came and went; counting the calls rules that
  // out.
  EXPECT_EQ(s.world.callsOf("mosaro_show_toast").size(), 0u);
  EXPECT_NEAR(leftShare(storedRoot()), 900.0 / 1440, 1e-9);
}

TEST_F(Drafts, APresetMadeOnTheDesktopIsDeletedWithoutATrashEntryOnRevert) {
  // A preset never kept lives in drafts.json only.
  open(1, "org.mail");
  open(2, "org.notes");
  // Written before the start, so the controller reads a draft for which the configuration has no
  // preset.
  s.writeFile("drafts.json", Json({{"P", pair()}}).dump());
  start({});
  apply();
  ASSERT_TRUE(s.c().isNewSet("P"));
  dragSeamTo(900);
  s.advance(1s);
  EXPECT_TRUE(s.c().isNewSet("P")) << "still new after an edit";
  EXPECT_TRUE(s.readJson("config.json")["layouts"].empty());
  const Json toast = s.world.shownToasts.at("edit-P");
  EXPECT_EQ(toast["title"], texts().newPresetTitle("Pair"));
  EXPECT_EQ(toast["text"], texts().newPresetNote());
  EXPECT_EQ(toast["icon"], "check");
  // Comparing the whole array also fixes the order of the buttons and excludes a third one.
  EXPECT_EQ(toast["buttons"], Json::parse(R"([{"id":"keep","title":")" + texts().keep() + R"("},{"id":"revert","title":")" +
                                          texts().delete_() + R"("}])"));
  EXPECT_FALSE(toast.contains("check"));
  EXPECT_EQ(toast["closable"], false);
  s.world.pressToast("edit-P", "revert");
  s.advance(1s);
  // There is no earlier version to return to, so the revert removes the preset itself.
  EXPECT_FALSE(s.c().layoutById("P"));
  EXPECT_TRUE(s.c().config.trash.empty());
  EXPECT_FALSE(s.c().hasDraft("P"));
}

// The trash keeps what the user kept: a change not yet kept goes with the deletion, and a restore brings
// the preset back as it was before it.
TEST_F(Drafts, ADeletedPresetGoesToTheTrashWithoutItsUnkeptChange) {
  startPair();
  dragSeamTo(900);
  s.advance(1s);
  ASSERT_TRUE(s.c().hasDraft("P"));
  s.c().deleteLayout("P");
  s.advance(1s);
  ASSERT_EQ(s.c().config.trash.size(), 1u);
  // The deleted preset had its seam at 900, yet the trash entry has the even split.
  EXPECT_EQ(s.c().config.trash[0].set.root->toJson(), kept);
  EXPECT_EQ(s.readJson("config.json")["trash"][0]["set"]["root"], kept);
  EXPECT_FALSE(s.readJson("drafts.json").contains("P"));

  s.c().restoreLayout("P");
  s.advance(1s);
  EXPECT_EQ(rootOf(), kept);
  EXPECT_FALSE(s.c().hasDraft("P"));
  EXPECT_EQ(storedRoot(), kept);
}

TEST_F(Drafts, ThePanelKeepsOrRevertsAndHidesTheToast) {
  startPair();
  dragSeamTo(900);
  s.advance(1s);
  s.c().keepDraft("P");
  s.advance(1s);
  EXPECT_FALSE(s.world.shownToasts.contains("edit-P"));
  EXPECT_FALSE(s.c().toastHandlers.contains("edit-P"));
  EXPECT_NEAR(leftShare(storedRoot()), 900.0 / 1440, 1e-9);

  dragSeamTo(1000);
  s.advance(1s);
  // The keep above made 900 the version to return to, so this undoes only the drag to 1000, not
  // the first one.
  s.c().revertDraft("P");
  s.advance(1s);
  EXPECT_FALSE(s.world.shownToasts.contains("edit-P"));
  EXPECT_NEAR(leftShare(rootOf()), 900.0 / 1440, 1e-9) << "back to the version kept last";
  EXPECT_EQ(frameOf(1).w, 900);
  // "P" has no draft any more and "gone" names no preset; both calls must leave the tree alone.
  s.c().revertDraft("P");
  s.c().revertDraft("gone");
  s.advance(1s);
  EXPECT_NEAR(leftShare(rootOf()), 900.0 / 1440, 1e-9) << "nothing to revert";
}

TEST_F(Drafts, AnEditorEditEndsTheDraftAndItsToast) {
  startPair();
  dragSeamTo(900);
  s.advance(1s);
  ASSERT_TRUE(s.world.shownToasts.contains("edit-P"));
  s.c().layoutById("P")->name = "Renamed";
  s.c().layoutsChanged({.edited = std::string("P")});
  s.advance(1s);
  EXPECT_FALSE(s.c().hasDraft("P"));
  EXPECT_FALSE(s.world.shownToasts.contains("edit-P"));
  EXPECT_FALSE(s.c().toastHandlers.contains("edit-P"));
}

// --- drags that do not end as they should ---

TEST_F(Drafts, APressWhileADragRunsCancelsItFirst) {
  startPair();
  const std::string divider = handleAt("divider", 720, 400);
  s.world.grip(divider, "down", 720, 400);
  s.world.grip(divider, "move", 900, 400);
  s.settle();
  // The "up" was lost; the next press finds the seam where it began.
  s.world.grip(divider, "down", 720, 400);
  s.settle();
  // The second press has put back the tree that the first drag had changed, and the new drag
  // starts from there.
  EXPECT_EQ(rootOf(), kept);
  ASSERT_TRUE(s.c().drag);
  s.world.grip(divider, "move", 1000, 400);
  s.world.grip(divider, "up", 1000, 400);
  s.advance(1s);
  EXPECT_EQ(frameOf(1).w, 1000);
  EXPECT_EQ((*s.c().drafts.kept("P"))["root"], kept);
}

TEST_F(Drafts, ALostLiveDoneDelaysTheFinishByTwoSecondsAtMost) {
  startPair();
  // With no delay set, the world sends no liveDone, so only the controller's own time limit can
  // finish the edit.
  s.world.liveDoneDelay.reset();
  dragSeamTo(900);
  // The two steps enclose the limit: at 1.9 s the edit still waits, at 2.1 s it is finished.
  s.advance(1900ms);
  EXPECT_FALSE(s.c().hasDraft("P"));
  s.advance(200ms);
  EXPECT_TRUE(s.c().hasDraft("P"));
  EXPECT_EQ(s.logLines("Mosaro: no liveDone").size(), 1u);

  // The late answer finds nothing to finish; the next drag's own answer is waited for no longer than that.
  s.raise({{"type", "liveDone"}});
  s.world.liveDoneDelay = 10ms;
  dragSeamTo(1000);
  // Longer than the 10 ms answer but far below two seconds, so a finish that waited for the time
  // limit would fail here.
  s.advance(100ms);
  EXPECT_FALSE(s.c().afterLive);
  EXPECT_EQ(frameOf(1).w, 1000);
}

TEST_F(Drafts, AFinishStillWaitingRunsBeforeTheNextOne) {
  for (std::int64_t wid = 1; wid <= 4; ++wid) open(wid, std::vector<std::string>{"org.mail", "org.notes", "org.term", "org.web"}[wid - 1]);
  start({grid()}, {{"liveDrag", true}});
  apply();
  const Bounds mail = frameOf(1);
  const Bounds term = frameOf(3);
  // Long enough that the first drag's answer is still due when the second drag ends.
  s.world.liveDoneDelay = 1s;
  dragHandle(handleAt("divider", 720, 200), 720, 200, {{800, 200}});
  dragHandle(handleAt("divider", 720, 700), 720, 700, {{600, 700}});
  EXPECT_TRUE(s.c().hasDraft("P")) << "the first edit finished when the second drag ended";
  s.advance(3s);
  // The seams move apart from 720: the upper one to 800 adds 80 to window 1, the lower one to 600
  // takes 120 from window 3.
  EXPECT_EQ(frameOf(1).w, mail.w + 80);
  EXPECT_EQ(frameOf(3).w, term.w - 120);
  // Two finishes in a row still leave the version from before the first as the kept one.
  EXPECT_EQ((*s.c().drafts.kept("P"))["root"], grid()["root"]);
}

TEST(DragFaults, APresetThatLeavesOrIsReadAgainDuringADragGetsNoDraft) {
  const std::pair<const char*, std::function<void(HandleWorld&)>> cases[] = {
      {"deleted", [](HandleWorld& t) { t.s.c().deleteLayout("P"); }},
      {"read again", [](HandleWorld& t) { t.s.c().reload(); }},
      {"screens changed", [](HandleWorld& t) { t.s.raise({{"type", "screens"}}); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    HandleWorld t;
    t.open(1, "org.mail");
    t.open(2, "org.notes");
    t.start({HandleWorld::pair()});
    t.apply();
    const std::string divider = t.handleAt("divider", 720, 400);
    t.s.world.grip(divider, "down", 720, 400);
    t.s.world.grip(divider, "move", 900, 400);
    t.s.settle();
    change(t);
    t.s.settle();
    // The host goes on sending the rest of the gesture after the change; these events must neither
    // resume the drag nor make a draft.
    t.s.world.grip(divider, "move", 1000, 400);
    t.s.world.grip(divider, "up", 1000, 400);
    // Outlasts the two-second wait for liveDone, so a finish that was merely delayed would show up
    // as a draft.
    t.s.advance(3s);
    EXPECT_FALSE(t.s.c().drag);
    EXPECT_TRUE(t.s.c().drafts.empty());
    EXPECT_FALSE(t.s.readJson("drafts.json").is_object() && t.s.readJson("drafts.json").contains("P"));
    // After the deletion there is no preset to compare; the other two cases must show the even
    // split again.
    if (const Layout* preset = t.s.c().layoutById("P")) {
      EXPECT_EQ(preset->root->toJson(), HandleWorld::pair()["root"]) << "the drag was undone";
    }
  }
}

TEST_F(Drafts, ReadingAgainDropsTheToastOfThePresetReadBefore) {
  startPair();
  dragSeamTo(900);
  s.advance(1s);
  s.c().reload();
  s.advance(1s);
  EXPECT_FALSE(s.world.shownToasts.contains("edit-P")) << "the toast spoke of the preset read before";
  EXPECT_FALSE(s.c().toastHandlers.contains("edit-P"));
  // The draft read again from drafts.json is offered by the panel.
  EXPECT_TRUE(s.c().hasDraft("P"));
  EXPECT_NEAR(leftShare(rootOf()), 900.0 / 1440, 1e-9);
  // Reverting works without the toast, and the version to return to survives the reload.
  s.c().revertDraft("P");
  s.advance(1s);
  EXPECT_EQ(rootOf(), kept);
}

TEST_F(Drafts, ASwitcherMovedAfterADividerEndsTheDraftAndItsToast) {
  for (std::int64_t wid = 1; wid <= 6; ++wid) {
    open(wid, std::vector<std::string>{"org.mail", "org.notes", "org.term", "org.term", "org.shell", "org.web"}[wid - 1]);
  }
  start({grid()});
  apply();
  dragHandle(handleAt("divider", 720, 200), 720, 200, {{800, 200}});
  s.advance(1s);
  ASSERT_TRUE(s.world.shownToasts.contains("edit-P"));
  // Takes the last listed handle as the switcher, so this depends on the order in which handles
  // are listed.
  const std::string switcher = handles().back()["id"];
  dragHandle(switcher, 360, 480, {{300, 895}});
  s.advance(1s);
  // The divider edit alone had left a draft; moving the switcher settles it without any answer to
  // the toast.
  EXPECT_FALSE(s.c().hasDraft("P"));
  EXPECT_FALSE(s.world.shownToasts.contains("edit-P"));
  EXPECT_FALSE(s.c().toastHandlers.contains("edit-P"));
}

}  // namespace
}  // namespace mosaro::testing
