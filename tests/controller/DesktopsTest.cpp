/*
 * Checks how the controller ties presets to desktops: which preset becomes active when a desktop
 * is shown, when windows are moved for it, and when the user is asked about a desktop without a
 * binding. A test writes settings, starts the controller and then drives the simulated desktop by
 * events and virtual time. Results are read from the controller's state, from the journal of host
 * calls and from the saved files. Because time is virtual, delays are checked to the millisecond:
 * 450 ms from the last switch to the moves, one second from the sync to the question. Bindings are
 * keyed by desktop key, an at sign and the display, as in S1/desktop-1@S1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Scenario.h"
#include "model/Geometry.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// Counts from the start of the world, so a test compares it with a number it took earlier or with
// the total it expects.
std::size_t batchCount(const Scenario& s) { return s.world.callsOf("mosaro_apply_moves").size(); }

// Needs at least one batch, since back() on an empty vector is undefined; the tests assert the
// count before they call it.
Json lastBatch(const Scenario& s) { return s.world.callsOf("mosaro_apply_moves").back().json(0); }

// The windows a batch moves, by number.
std::vector<std::int64_t> moved(const Json& batch) {
  std::vector<std::int64_t> out;
  // Position 1 of a move is the window number, after the process.
  for (const Json& move : batch["moves"]) out.push_back(move[1]);
  return out;
}

// An unknown key records a failure and returns an empty desktop, so the test goes on to report.
// The ASSERT macros are no choice here, as they need a function that returns void.
DesktopInfo desktopOf(const Scenario& s, const std::string& key) {
  for (const DesktopInfo& desktop : s.world.desktops) {
    if (desktop.key == key) return desktop;
  }
  ADD_FAILURE() << "no desktop " << key;
  return {};
}

// Shows `key` on its display, as the user does, and handles the event.
void show(Scenario& s, const std::string& key) {
  s.world.switchDesktop(key);
  s.settle();
}

// Presets and windows follow a switch on different clocks. The active preset changes as soon as
// the event is handled, while the moves wait until 450 ms have passed without another switch. The
// switches here come 100 ms apart, so each one starts that wait again.
TEST(Desktops, ABurstOfSwitchesArrangesOnceAfterTheLastWhileThePresetsFollowEachSwitchAtOnce) {
  Scenario s;
  s.oneScreen();
  // Window 1 belongs only to preset A and window 2 only to B, so the number in a batch tells which
  // preset was arranged.
  s.world.windows = {s.window(1, 1, "org.a", Bounds(100, 100, 300, 300)),
                     s.window(2, 2, "org.b", Bounds(200, 200, 300, 300))};
  s.writeFile("config.json", Scenario::configText({Scenario::flat("A", "Alpha", {{"org.a"}}), Scenario::flat("B", "Beta", {{"org.b"}})},
                                                  {{"desktopSets",
                                                    {{"S1/desktop-1@S1", Scenario::binding("A", "S1", 1)},
                                                     {"S1/desktop-2@S1", Scenario::binding("B", "S1", 2)}}}}));
  s.start();
  s.advance(2s);
  ASSERT_EQ(batchCount(s), 1u) << "the first sync arranges the shown desktop";
  EXPECT_EQ(moved(lastBatch(s)), std::vector<std::int64_t>{1});
  // Filled by hand, so that the check in the loop can see the first switch empty it.
  s.c().clearedLayouts = {"A"};

  // The burst ends on the desktop that was not shown at the start, so its single batch must move
  // window 2. Had the earlier switch back to desktop 1 been arranged too, window 1 would appear.
  const char* burst[] = {"S1/desktop-2", "S1/desktop-1", "S1/desktop-2"};
  const char* active[] = {"B", "A", "B"};
  for (int i = 0; i < 3; ++i) {
    show(s, burst[i]);
    EXPECT_EQ(*s.c().activeLayouts.find("S1"), active[i]) << "switch " << i;
    EXPECT_TRUE(s.c().clearedLayouts.empty());
    EXPECT_EQ(batchCount(s), 1u) << "nothing moves while the user switches";
    // No time is added after the last switch, so the waits below count from it: 200 + 249 = 449
    // ms, then 1 ms more.
    if (i < 2) s.advance(100ms);
  }
  s.advance(200ms);
  s.advance(249ms);  // 449 ms after the last
  EXPECT_EQ(batchCount(s), 1u);
  s.advance(1ms);
  ASSERT_EQ(batchCount(s), 2u) << "450 ms after the last switch";
  EXPECT_EQ(moved(lastBatch(s)), std::vector<std::int64_t>{2});
  EXPECT_EQ(lastBatch(s)["animate"], true);
  // Two more seconds bring no further batch, so the earlier switches of the burst left nothing
  // pending.
  s.advance(2s);
  EXPECT_EQ(batchCount(s), 2u);

  // Without the auto mode a switch only refreshes the bookkeeping.
  s.c().config.autoMode = false;
  show(s, "S1/desktop-1");
  s.advance(1s);
  EXPECT_EQ(batchCount(s), 2u);
  // Desktop 1 is bound to A, yet B stays active: without the auto mode a switch does not change
  // the preset.
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "B");
}

// Only the binding of S2 varies. S1 is bound to no preset, so it neither activates one nor asks,
// and the toast count speaks for S2 alone.
TEST(Desktops, EachScreenShowsThePresetOfItsDesktopAndOnlyAnUnboundDesktopIsAsked) {
  struct Case {
    const char* name;
    Json binding;  // of S2's shown desktop; null: none
    std::optional<std::string> active;
    bool asked;
  };
  // A binding to no preset and one to a deleted preset both count as an answer already given:
  // nothing is active and nothing is asked. Only the missing binding leads to a question.
  const Case cases[] = {
      {"bound to a preset", Scenario::binding("P", "S2", 1), "P", false},
      {"bound to no preset", Scenario::binding(nullptr, "S2", 1), std::nullopt, false},
      {"bound to a deleted preset", Scenario::binding("deleted", "S2", 1), std::nullopt, false},
      {"unbound", nullptr, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.twoScreens();
    Json sets = {{"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}};
    // The unbound case leaves the key out, because an entry without a preset would mean the user
    // chose none.
    if (!c.binding.is_null()) sets["S2/desktop-1@S2"] = c.binding;
    s.writeFile("config.json",
                Scenario::configText({Scenario::flat("P", "Pe", {{"org.p"}}), Scenario::flat("Q", "Qu", {{"org.q"}})}, {{"desktopSets", sets}}));
    // Q is saved as active on S2 although no case binds it, so the sync has to replace or clear it
    // each time.
    s.writeFile("state.json", Json({{"active", {{"S2", "Q"}}}}).dump());
    s.start();
    EXPECT_EQ(s.c().activeLayouts.find("S2") != nullptr, true) << "restored from the state";
    s.advance(2s);
    EXPECT_EQ(s.c().activeLayouts.find("S1"), nullptr);
    const std::string* active = s.c().activeLayouts.find("S2");
    EXPECT_EQ(active ? std::optional<std::string>(*active) : std::nullopt, c.active);
    // Together 3 s: the sync falls within the first two, and the question follows it by one
    // second.
    s.advance(1s);
    EXPECT_EQ(s.world.shownToasts.contains("desktop-S2/desktop-1"), c.asked);
    if (c.asked) {
      EXPECT_EQ(s.world.shownToasts["desktop-S2/desktop-1"]["title"], texts().desktopName(1) + " · Wide")
          << "two screens: the display is named";
    }
    EXPECT_EQ(s.world.shownToasts.size(), c.asked ? 1u : 0u);
    // The dropped preset leaves the saved state too, so the next start does not restore it.
    EXPECT_EQ(s.readJson("state.json")["active"].contains("S2"), c.active.has_value());
  }
}

// The question about a monitor's desktop goes with the monitor: answered, it would arrange a screen that
// is not there.
TEST(Desktops, TheQuestionForADesktopGoesWithItsDisplay) {
  Scenario s;
  s.twoScreens();
  // S1 is bound to no preset, so the only question is the one for S2.
  const Json sets = {{"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}};
  s.writeFile("config.json", Scenario::configText({Scenario::flat("P", "Pe", {{"org.p"}})}, {{"desktopSets", sets}}));
  s.start();
  s.advance(3s);
  ASSERT_TRUE(s.world.shownToasts.contains("desktop-S2/desktop-1"));
  std::vector<ScreenInfo> now = s.world.screens;
  now.pop_back();
  // The desktops of S2 are removed before changeScreens raises its event, so the sync finds
  // screens and desktops that agree.
  std::erase_if(s.world.desktops, [](const DesktopInfo& d) { return d.display == "S2"; });
  s.world.changeScreens(now);
  s.advance(4s);  // once the screens settle
  // The toast, its handler and the mark that the desktop was asked have to go together; checking
  // the toast alone would miss what stays behind in the controller.
  EXPECT_FALSE(s.world.shownToasts.contains("desktop-S2/desktop-1"));
  EXPECT_FALSE(s.c().toastHandlers.contains("desktop-S2/desktop-1"));
  EXPECT_TRUE(s.c().askedDesktops.empty());
}

// One screen, presets "A" (Mail | Notes) and "B" (Notes), no desktop bound: the first sync asks for the
// shown desktop.
struct AskedDesktop {
  // Ends when the sync has run but the question is still exactly one second away. Tests that need
  // the question open advance by that second themselves.
  void start() {
    s.oneScreen();
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 300, 300)),
                       s.window(2, 2, "org.notes", Bounds(200, 200, 300, 300))};
    // Notes is in both presets and Mail only in A, so window 1 moves only when A is arranged.
    s.writeFile("config.json",
                Scenario::configText({Scenario::flat("A", "Alpha", {{"org.mail"}, {"org.notes"}}), Scenario::flat("B", "Beta", {{"org.notes"}})}));
    s.start();
    s.advance(2s);
  }

  // Null means no binding at all. A desktop bound to no preset gives an entry whose set is empty,
  // so the two must not be mixed up.
  const DesktopBinding* boundTo(const std::string& key) { return s.c().config.desktopSets.find(key + "@S1"); }

  Scenario s;
};

// Deriving from the setup gives the tests direct use of s and start(). The table test further down
// makes a fresh AskedDesktop for each case instead.
class Question : public ::testing::Test, protected AskedDesktop {};

TEST_F(Question, ComesASecondAfterTheSyncWithTheDesktopsNameAndEveryPresetAsAnOption) {
  start();
  EXPECT_TRUE(s.world.shownToasts.empty());
  // One millisecond short of the second, so the next step pins the delay exactly.
  s.advance(999ms);
  EXPECT_TRUE(s.world.shownToasts.empty());
  s.advance(1ms);
  ASSERT_TRUE(s.world.shownToasts.contains("desktop-S1/desktop-1"));
  const Json toast = s.world.shownToasts["desktop-S1/desktop-1"];
  EXPECT_EQ(toast["title"], texts().desktopName(1)) << "one screen, one display known: the desktop alone";
  EXPECT_EQ(toast["text"], texts().whichPreset());
  EXPECT_EQ(toast["icon"], "desktop");
  EXPECT_EQ(toast["buttons"], Json::parse(R"([{"id":"auto","title":"Smart Preset"},{"id":"new","title":"New Preset"},)"
                                          R"({"id":"none","title":"Don’t Arrange"}])"));
  ASSERT_EQ(toast["options"].size(), 2u);
  // The prefix keeps preset ids apart from the button ids: a preset whose id is new would still be
  // answered as set:new.
  EXPECT_EQ(toast["options"][0]["id"], "set:A");
  EXPECT_EQ(toast["options"][0]["title"], "Alpha");
  EXPECT_EQ(toast["options"][0]["subtitle"], "Main") << "bound nowhere: its target's display";
  // One tile for each zone of Alpha, Mail and Notes.
  EXPECT_EQ(toast["options"][0]["tiles"].size(), 2u);
  EXPECT_EQ(toast["options"][0]["selected"], false);
  EXPECT_EQ(toast["closable"], true);
  // In seconds; the simulated host closes the toast with an empty answer when they have passed.
  EXPECT_EQ(toast["timeout"], 30.0);
  EXPECT_FALSE(toast.contains("picture"));
  EXPECT_TRUE(s.c().askedDesktops.contains("S1/desktop-1"));

  // While it is shown, later syncs do not ask again.
  s.c()._syncDesktopSets();
  s.advance(2s);
  // Counts the calls and not the shown toasts: a second toast of the same id would replace the
  // first and leave the map at one entry.
  EXPECT_EQ(s.world.callsOf("mosaro_show_toast").size(), 1u);
}

TEST_F(Question, ASwitchBeforeItsSecondCancelsIt) {
  start();
  // Desktop 2 is bound to no preset and so asks nothing itself. An empty list at the end then
  // shows that the pending question of desktop 1 was dropped.
  s.c().config.desktopSets.set("S1/desktop-2@S1", DesktopBinding{std::nullopt, "S1", 2});
  s.advance(500ms);
  show(s, "S1/desktop-2");
  s.advance(2s);
  EXPECT_TRUE(s.world.shownToasts.empty());
}

// An open question offers the presets as they are now: one deleted meanwhile would only close it when
// chosen, and the question would come back.
TEST_F(Question, FollowsThePresetsAndTheLanguageWhileItIsOpen) {
  start();
  s.advance(1s);
  const std::string id = "desktop-S1/desktop-1";
  ASSERT_TRUE(s.world.shownToasts.contains(id));
  // Reads the toast as it is shown at the moment of the call, one string of id and title for each
  // option.
  const auto offered = [&] {
    std::vector<std::string> out;
    for (const Json& option : s.world.shownToasts[id]["options"]) {
      out.push_back(option["id"].get<std::string>() + " " + option["title"].get<std::string>());
    }
    return out;
  };
  const auto shows = [&] { return s.world.callsOf("mosaro_show_toast").size(); };
  EXPECT_EQ(offered(), (std::vector<std::string>{"set:A Alpha", "set:B Beta"}));

  // Set by the third step and used after the loop, so it has to outlive the steps that capture it
  // by reference.
  std::string added;
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> offered;  // empty: as before
    bool shownAgain;
  };
  // The steps build on one another: B stays deleted and A stays renamed for those that follow. The
  // last one changes a setting the question does not show, so it must cause no new toast.
  const std::vector<Step> steps = {
      {"a preset deleted", [&] { s.c().deleteLayout("B", true); }, {"set:A Alpha"}, true},
      {"a preset renamed",
       [&] {
         s.c().layoutById("A")->name = "Work";
         s.c().layoutsChanged();
       },
       {"set:A Work"},
       true},
      {"a preset added", [&] { added = s.c().addLayout(); }, {}, true},
      {"nothing it shows", [&] { s.c().setAnimate(false); }, {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Taken just before the change, so a change that shows the toast twice fails as surely as one
    // that does not show it.
    const std::size_t before = shows();
    step.change();
    s.settle();
    ASSERT_TRUE(s.world.shownToasts.contains(id)) << "still open";
    EXPECT_EQ(shows(), before + (step.shownAgain ? 1 : 0)) << "shown again once per change, and only then";
    if (!step.offered.empty()) {
      EXPECT_EQ(offered(), step.offered);
    }
  }
  // The id of the added preset is known only once its step has run, so that step leaves its list
  // empty and the options are compared here.
  EXPECT_EQ(offered(), (std::vector<std::string>{"set:A Work", "set:" + added + " " + texts().newPresetName()}));

  // The texts follow the language as the tray menu does.
  s.c().setLanguage(AppLanguage::russian);
  s.settle();
  EXPECT_EQ(s.world.shownToasts[id]["text"], textsFor(Language::russian).whichPreset());
  s.c().setLanguage(AppLanguage::english);
  s.settle();
  EXPECT_EQ(s.world.shownToasts[id]["text"], texts().whichPreset());

  // The option of a preset added meanwhile binds the desktop; the answered question follows nothing more.
  s.world.pressToast(id, "set:" + added);
  s.settle();
  ASSERT_NE(boundTo("S1/desktop-1"), nullptr);
  EXPECT_EQ(boundTo("S1/desktop-1")->set, added);
  // Counted after the answer. Deleting A would have changed the options of an open question, so an
  // unchanged count shows that the answered one is no longer refreshed.
  const std::size_t answered = shows();
  s.c().deleteLayout("A", true);
  s.settle();
  EXPECT_FALSE(s.world.shownToasts.contains(id));
  EXPECT_EQ(shows(), answered);
}

// Puts each answer to a fresh setup and follows it through binding, active preset, moves, editor
// and whether the desktop is asked again. What matters is that an answer goes to the desktop the
// question was about, even when another one is shown by then.
TEST(Desktops, EachAnswerToTheQuestionBindsTheDesktopItWasAskedFor) {
  struct Case {
    const char* name;
    std::string answer;
    bool late;           // the user shows another desktop before answering
    const char* bound;   // null: no binding; "": no preset; "new": the preset made
    const char* active;  // on S1 after the answer
  };
  // In the late cases nothing is active on S1, because it then shows desktop 2, which is bound to
  // no preset. The choice still binds desktop 1, except for the smart preset, which binds nothing
  // when it comes late.
  const Case cases[] = {
      {"a preset", "set:B", false, "B", "B"},
      {"a new preset", "new", false, "new", "new"},
      {"no preset", "none", false, "", nullptr},
      {"closed", "", false, nullptr, nullptr},
      {"a preset that is gone", "set:gone", false, nullptr, nullptr},
      {"a preset, late", "set:B", true, "B", nullptr},
      {"a new preset, late", "new", true, "new", nullptr},
      {"the smart preset, late", "auto", true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since an answer changes bindings and presets and would leak into
    // the next one.
    AskedDesktop world;
    world.start();
    Scenario& t = world.s;
    t.advance(1s);
    ASSERT_TRUE(t.world.shownToasts.contains("desktop-S1/desktop-1"));
    if (c.late) {
      // Binding desktop 2 to no preset keeps the visit from opening a second question or
      // activating a preset.
      t.c().config.desktopSets.set("S1/desktop-2@S1", DesktopBinding{std::nullopt, "S1", 2});
      show(t, "S1/desktop-2");
      t.advance(1s);
    }
    // Both counts are taken after the late switch, so whatever the switch did is not put down to
    // the answer.
    const std::size_t batches = batchCount(t);
    const std::size_t presets = t.c().config.layouts.size();
    t.world.pressToast("desktop-S1/desktop-1", c.answer);
    t.settle();
    // Holds for every answer, also for a plain close; a mark left behind would keep the later sync
    // from asking again.
    EXPECT_FALSE(t.c().askedDesktops.contains("S1/desktop-1"));

    // The id of a new preset is made while the test runs, so the table says new and the real id is
    // filled in here.
    std::optional<std::string> made;
    if (c.answer == "new") {
      ASSERT_EQ(t.c().config.layouts.size(), presets + 1);
      const Layout& preset = t.c().config.layouts.back();
      made = preset.id;
      EXPECT_EQ(preset.name, texts().newPresetName());
      EXPECT_TRUE(preset.autoName);
      EXPECT_EQ(preset.zones().size(), 1u);
      EXPECT_EQ(preset.gap, t.c().config.gap);
    } else {
      EXPECT_EQ(t.c().config.layouts.size(), presets);
    }
    // Turns a table entry into a preset id: null and the empty string both give none, new gives
    // the id just made, and other strings stand for themselves. As null and empty come out alike,
    // whether a binding exists is checked separately below.
    const auto expected = [&](const char* id) -> std::optional<std::string> {
      if (!id || !*id) return std::nullopt;
      return std::string(id) == "new" ? made : std::optional<std::string>(id);
    };
    const DesktopBinding* bound = world.boundTo("S1/desktop-1");
    ASSERT_EQ(bound != nullptr, c.bound != nullptr);
    if (bound) {
      EXPECT_EQ(bound->set, expected(c.bound));
      EXPECT_EQ(bound->index, 1);
    }
    const std::string* active = t.c().activeLayouts.find("S1");
    EXPECT_EQ(active ? std::optional<std::string>(*active) : std::nullopt, expected(c.active));
    EXPECT_EQ(batchCount(t) > batches, c.answer == "set:B" && !c.late) << "only a preset turned on moves windows";
    // The editor opens a little after the answer, not within the same step.
    t.advance(200ms);
    EXPECT_EQ(t.c().windowMode == WindowMode::editor, c.answer == "new") << "a new preset opens in the editor";
    if (c.answer == "new") {
      EXPECT_EQ(t.c().takeEditorLayout(), made);
    }

    // The desktop is asked again at a later sync only while it is still unbound; a late binding applies
    // on its next visit.
    if (c.late) {
      show(t, "S1/desktop-1");
      const std::string* now = t.c().activeLayouts.find("S1");
      EXPECT_EQ(now ? std::optional<std::string>(*now) : std::nullopt, expected(c.bound));
    }
    t.c()._syncDesktopSets();
    t.advance(1s);
    // Closing, naming a deleted preset and the late smart preset leave the desktop unbound, so the
    // question returns. The answer for no preset has an empty string in the table and counts as
    // bound, so it does not.
    EXPECT_EQ(t.world.shownToasts.contains("desktop-S1/desktop-1"), c.bound == nullptr);
  }
}

// Walks through three changes made from the interface: binding the shown desktop, binding a hidden
// one, and forgetting a binding.
TEST_F(Question, BindingFromTheInterfaceWithdrawsItAndArrangesAtOnce) {
  start();
  s.advance(1s);
  ASSERT_TRUE(s.world.shownToasts.contains("desktop-S1/desktop-1"));
  const std::size_t batches = batchCount(s);
  s.c().setDesktopSet(desktopOf(s, "S1/desktop-1"), std::string("A"));
  s.settle();
  EXPECT_FALSE(s.world.shownToasts.contains("desktop-S1/desktop-1"));
  EXPECT_FALSE(s.c().toastHandlers.contains("desktop-S1/desktop-1"));
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "A");
  // The batch is there without advancing the clock: a binding made by hand does not wait the 450
  // ms that a switch does.
  ASSERT_EQ(batchCount(s), batches + 1);
  // Alpha has zones for Mail and Notes, so both windows move.
  EXPECT_EQ(moved(lastBatch(s)), (std::vector<std::int64_t>{1, 2}));

  // Binding a desktop not shown changes nothing on screen; forgetting makes it asked again.
  s.c().setDesktopSet(desktopOf(s, "S1/desktop-2"), std::string("B"));
  s.settle();
  EXPECT_EQ(batchCount(s), batches + 1);
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "A");
  // Forgetting removes the entry altogether, unlike a binding to no preset. The desktop is unbound
  // again and the next sync leads to a question.
  s.c().forgetDesktopSet(desktopOf(s, "S1/desktop-1"));
  EXPECT_EQ(boundTo("S1/desktop-1"), nullptr);
  s.c()._syncDesktopSets();
  s.advance(1s);
  EXPECT_TRUE(s.world.shownToasts.contains("desktop-S1/desktop-1"));
}

// A smart preset made from the panel or a hot key binds the desktop too: the question is answered.
TEST_F(Question, ASmartPresetMadeMeanwhileWithdrawsIt) {
  start();
  s.advance(1s);
  ASSERT_TRUE(s.world.shownToasts.contains("desktop-S1/desktop-1"));
  s.c().config.autoMeasure = false;
  for (WindowInfo& window : s.world.windows) window.frame = Bounds(100, 100, 800, 600);
  s.c().autoArrange();
  s.settle();
  // The toast was never answered here, so it is the new binding itself that has to take away the
  // toast, its handler and the mark.
  ASSERT_NE(boundTo("S1/desktop-1"), nullptr);
  EXPECT_FALSE(s.world.shownToasts.contains("desktop-S1/desktop-1"));
  EXPECT_FALSE(s.c().toastHandlers.contains("desktop-S1/desktop-1"));
  EXPECT_FALSE(s.c().askedDesktops.contains("S1/desktop-1"));
}

// Goes through three stages. Lookups already see the binding the desktop would take over but store
// nothing; a sync while the screens differ from the known ones leaves it alone; a sync once they
// match again moves it to the new key and saves it.
TEST(Desktops, ABindingFollowsItsDesktopToANewKeyOnlyInASyncOfSettledScreens) {
  Scenario s;
  s.oneScreen();
  // A binding of a desktop that is no longer listed, at the shown desktop's place; and one whose desktop
  // is still listed, at the same place.
  s.writeFile("config.json",
              Scenario::configText({Scenario::flat("A", "Alpha", {{"org.a"}}), Scenario::flat("B", "Beta", {{"org.b"}})},
                                   {{"desktopSets",
                                     {{"S1/desktop-2@S1", Scenario::binding("B", "S1", 1)},
                                      {"OLD/desktop-1@S1", Scenario::binding("A", "S1", 1)}}}}));
  s.start();
  // No time is advanced between the start and these lookups, so what they find is not the work of
  // a delayed sync.
  const DesktopInfo shown = desktopOf(s, "S1/desktop-1");
  ASSERT_NE(s.c().setOf(shown), nullptr);
  EXPECT_EQ(s.c().setOf(shown)->id, "A") << "the interface sees the binding the desktop takes over";
  // The preset still names its desktop as gone, because the binding is stored under the old key.
  EXPECT_EQ(s.c().desktopsOf(*s.c().layoutById("A")), std::vector<std::string>{texts().goneDesktop() + " · Main"});
  EXPECT_TRUE(s.c().config.desktopSets.contains("OLD/desktop-1@S1")) << "the lookups move nothing";

  // Screens changing: the sync leaves the binding where it is and asks nothing.
  ScreenInfo monitor = Scenario::screen(2, "S2", Bounds(1440, 0, 800, 600));
  // Pushed straight into the list without an event, so the sync itself has to notice that the
  // screens are not the ones it knows.
  s.world.screens.push_back(monitor);
  s.c()._syncDesktopSets();
  s.advance(2s);
  EXPECT_TRUE(s.c().config.desktopSets.contains("OLD/desktop-1@S1"));
  // Although setOf finds A for this desktop, the sync must not activate it before the binding has
  // moved.
  EXPECT_EQ(s.c().activeLayouts.find("S1"), nullptr);
  EXPECT_TRUE(s.world.shownToasts.empty());

  s.world.screens.pop_back();
  s.c()._syncDesktopSets();
  s.advance(400ms);
  EXPECT_FALSE(s.c().config.desktopSets.contains("OLD/desktop-1@S1"));
  ASSERT_TRUE(s.c().config.desktopSets.contains("S1/desktop-1@S1"));
  // Only the key changes; preset, display and index are carried over as they were.
  EXPECT_EQ(*s.c().config.desktopSets.find("S1/desktop-1@S1"), (DesktopBinding{"A", "S1", 1}));
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "A");
  EXPECT_TRUE(s.readJson("config.json")["desktopSets"].contains("S1/desktop-1@S1")) << "and saved";
  // This binding claims the same place, index 1 on S1, but its own desktop is still listed, so it
  // keeps its key.
  EXPECT_EQ(*s.c().config.desktopSets.find("S1/desktop-2@S1"), (DesktopBinding{"B", "S1", 1}))
      << "a binding whose desktop is listed is never taken over";
}

TEST(Desktops, OnePresetBoundOnBothMonitorsGoesToTheFirstAndMovesEachWindowOnce) {
  Scenario s;
  s.twoScreens();
  // One window of the same application on each monitor, so the preset has to gather both from
  // wherever they are.
  s.world.windows = {s.window(1, 1, "org.a", Bounds(100, 100, 300, 300)),
                     s.window(2, 2, "org.a", Bounds(1500, 100, 300, 300))};
  // The second desktops are bound to no preset, so switching to them clears the active presets
  // without raising a question.
  const Json both = {{"S1/desktop-1@S1", Scenario::binding("P", "S1", 1)}, {"S2/desktop-1@S2", Scenario::binding("P", "S2", 1)},
                     {"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}, {"S2/desktop-2@S2", Scenario::binding(nullptr, "S2", 2)}};
  s.writeFile("config.json", Scenario::configText({Scenario::flat("P", "Pe", {{"org.a"}})}, {{"desktopSets", both}}));
  s.start();
  s.advance(2s);
  // A preset is active on one screen at a time. S2 is bound to it as well but gets nothing,
  // because S1 comes first.
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  ASSERT_EQ(batchCount(s), 1u);
  EXPECT_EQ(moved(lastBatch(s)), (std::vector<std::int64_t>{1, 2}));

  // All monitors switch together: one event, one batch, the same outcome.
  for (DesktopInfo& desktop : s.world.desktops) desktop.current = desktop.index == 2;
  s.world.raise({{"type", "desktop"}});
  s.settle();
  EXPECT_TRUE(s.c().activeLayouts.empty());
  for (DesktopInfo& desktop : s.world.desktops) desktop.current = desktop.index == 1;
  // Moved out of its zone, so that the return to the first desktops has something to arrange.
  s.world.windows[0].frame = Bounds(5, 5, 100, 100);
  s.world.raise({{"type", "desktop"}});
  s.settle();
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  s.advance(450ms);
  // One batch from the start and one from the return; the visit to the second desktops added none.
  EXPECT_EQ(batchCount(s), 2u);
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "P"}}));
  EXPECT_TRUE(s.world.shownToasts.empty());
}

// Two monitors whose presets both take terminals, each holding the terminals on its own monitor. However
// the monitors are listed, and after a monitor went for a moment and the window manager pushed its windows
// onto the other, no preset takes the other monitor's windows: taken, they were moved twice in one batch
// and landed in the wrong preset.
TEST(Desktops, PresetsClaimingTheSameApplicationKeepToTheWindowsOfTheirOwnMonitor) {
  struct Case {
    const char* name;
    bool secondFirst;  // S2 listed before S1 from the start
    bool blink;        // S1 goes and comes back listed after S2 before the screens are read
  };
  const Case cases[] = {{"listed in order", false, false},
                        {"the second monitor listed first", true, false},
                        {"the first monitor gone for a moment", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.twoScreens();
    if (c.secondFirst) std::swap(s.world.screens[0], s.world.screens[1]);
    // Widths snap to cells, so the frame a terminal takes can differ from the one asked for. The
    // weights compared at the end show that this does not creep into the stored sizes.
    s.world.behaviours["org.term"].widthStep = SizeStep(7, 5);
    // Windows 1 and 2 lie on S1 and 3 to 5 on S2, which begins at x = 1440. That matches the two
    // zones of A and the three of B.
    s.world.windows = {s.window(1, 1, "org.term", Bounds(100, 100, 300, 300)),
                       s.window(1, 2, "org.term", Bounds(400, 100, 300, 300)),
                       s.window(1, 3, "org.term", Bounds(1500, 100, 300, 300)),
                       s.window(1, 4, "org.term", Bounds(1600, 200, 300, 300)),
                       s.window(1, 5, "org.term", Bounds(1700, 300, 300, 300))};
    const Json sets = {{"S1/desktop-1@S1", Scenario::binding("A", "S1", 1)},
                       {"S2/desktop-1@S2", Scenario::binding("B", "S2", 1)}};
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("A", "Two", {{"org.term"}, {"org.term"}}),
                                      Scenario::preset("B", "Three", {{"org.term"}, {"org.term"}, {"org.term"}})},
                                     {{"desktopSets", sets}, {"steps", {{"org.term", {{"w", {7.0, 5.0}}}}}}}));
    s.start();
    s.advance(5s);
    ASSERT_EQ(s.c().activeLayouts.size(), 2u);
    // Reads the sizes along the root split. The root must be a split, which holds for these
    // presets of two and three zones.
    const auto weights = [&](const std::string& id) {
      std::vector<double> out;
      for (const auto& child : s.c().layoutById(id)->root->asSplit()->children) out.push_back(child->weight);
      return out;
    };
    // The baseline is taken once the first arrangement has settled and not from the settings, so
    // only a later change counts as drift.
    const std::vector<double> settledA = weights("A");
    const std::vector<double> settledB = weights("B");
    if (c.blink) {
      // The window manager saw S1 go and pushed its windows onto S2; when the screens are read, S1 is back,
      // listed after S2.
      std::swap(s.world.screens[0], s.world.screens[1]);
      // Both frames now lie right of 1440, so going by position alone would count windows 1 and 2
      // among those of S2.
      s.world.window(1)->frame = Bounds(1440, 0, 300, 300);
      s.world.window(2)->frame = Bounds(1460, 20, 300, 300);
      s.world.raise({{"type", "screens"}});
      s.world.raise({{"type", "windows"}, {"bundle", "org.term"}});
      s.settle();
    } else {
      // The other cases get a plain second sync, which has to leave everything where it is.
      s.c()._syncDesktopSets();
    }
    s.advance(10s);
    for (const JournalEntry& batch : s.world.callsOf("mosaro_apply_moves")) {
      // Sorting puts equal numbers side by side, so 3, 1, 3 becomes 1, 3, 3 and adjacent_find
      // stops at the pair. The loop covers all batches since the start.
      std::vector<std::int64_t> wids = moved(batch.json(0));
      std::sort(wids.begin(), wids.end());
      EXPECT_EQ(std::adjacent_find(wids.begin(), wids.end()), wids.end()) << "a window moved twice in one batch";
    }
    for (const WindowInfo& window : s.world.windows) {
      // After the blink this also requires windows 1 and 2 to be brought back from S2.
      const bool onFirst = window.wid <= 2;
      EXPECT_EQ(window.frame.x < 1440, onFirst) << "window " << window.wid << " at " << window.frame.toString();
    }
    EXPECT_EQ(weights("A"), settledA);
    EXPECT_EQ(weights("B"), settledB) << "the stored sizes are as they were";
  }
}

// Shares one setup for many small lookups. S1 and S2 are connected; S8 is absent but known by name
// and size, and S9 is absent and unknown, which is why their captions differ.
TEST(Desktops, NamesListsCaptionsAndTiles) {
  Scenario s;
  s.twoScreens();
  s.world.desktops.push_back(DesktopInfo{"S1/full", "S1", 0, true, false});
  // The first zone holds two applications and the second none; the tile checks at the end rely on
  // both.
  Json presetA = Scenario::preset("A", "Alpha", {{"org.a", "org.x"}, {}}, {{"gap", 0.0}});
  s.writeFile("config.json",
              Scenario::configText(
                  {presetA, Scenario::flat("B", "Beta", {{"org.b"}}), Scenario::flat("C", "Gamma", {{"org.c"}})},
                  {{"desktopSets",
                    {{"S1/desktop-1@S1", Scenario::binding("A", "S1", 1)},
                     {"S2/desktop-2@S2", Scenario::binding("A", "S2", 2)},
                     {"S9/desktop-1@S9", Scenario::binding("B", "S9", 1)},
                     {"S9/desktop-2@S9", Scenario::binding(nullptr, "S9", 2)},
                     {"S8/desktop-1@S8", Scenario::binding("deleted", "S8", 1)},
                     {"S8/desktop-3@S8", Scenario::binding("C", "S8", 3)}}},
                   {"desktopNames", {{"S9/desktop-1", "Mail"}}},
                   {"knownDisplays",
                    {{"S8", {{"name", "Studio"}, {"builtin", false}, {"w", 1512.0}, {"h", 982.0}}}}}}));
  s.start();

  s.c().renameDesktop("S2/desktop-2", "  Work \t");
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-2")), "Work");
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-1")), texts().desktopName(1));
  s.c().renameDesktop("S2/desktop-2", " ");
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-2")), texts().desktopName(2)) << "a blank name is removed";
  s.c().renameDesktop("S2/desktop-2", "\u3000Почта\u00A0");
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-2")), "Почта") << "blanks of input methods are trimmed";
  s.c().renameDesktop("S2/desktop-2", "\u3000\u00A0");
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-2")), texts().desktopName(2))
      << "a name of full-width and no-break spaces is blank too";
  s.c().renameDesktop("S2/desktop-2", "Mail\r\n\tChat\n");
  // The line break with its tab becomes a single space and the trailing break is dropped.
  EXPECT_EQ(*s.c().config.desktopNames.find("S2/desktop-2"), "Mail Chat") << "pasted lines are kept as one";
  s.c().renameDesktop("S2/desktop-2", "\u200B\u2060");
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-2")), texts().desktopName(2))
      << "a name of zero-width characters shows nothing, as a blank one";

  EXPECT_EQ(s.c().desktopsOf(*s.c().layoutById("A")),
            (std::vector<std::string>{texts().desktopName(1) + " · Main", texts().desktopName(2) + " · Wide"}));
  // S9 is not among the known displays, so its caption falls back to a general word instead of a
  // name.
  EXPECT_EQ(s.c().desktopsOf(*s.c().layoutById("B")), std::vector<std::string>{"Mail · Monitor"})
      << "a desktop not listed keeps its user name";

  const auto others = s.c().setsOnOtherDisplays();
  using Rows = std::vector<std::pair<std::string, std::string>>;
  ASSERT_EQ(others.size(), 2u);
  // The order of the bindings is kept: S9 comes first although S8 would sort before it.
  EXPECT_EQ(others.begin()->first, "S9");
  // The second row is bound to no preset on purpose and is listed as such, while the deleted
  // preset on S8 gets no row.
  EXPECT_EQ(*others.find("S9"), (Rows{{"Mail", "Beta"}, {texts().goneDesktop(), texts().noPresetLower()}}));
  EXPECT_EQ(*others.find("S8"), (Rows{{texts().goneDesktop(), "Gamma"}})) << "a deleted preset is listed nowhere";

  // Connected displays appear by name only; the absent S8 also shows the size remembered for it.
  EXPECT_EQ(s.c().setCaption(*s.c().layoutById("A")), "Main, Wide");
  EXPECT_EQ(s.c().setCaption(*s.c().layoutById("C")), "Studio · 1512 × 982");
  // Not part of the settings, so no binding can refer to it and only its display target is left to
  // name it.
  Layout lone("Lone", ZoneNode::make(), LayoutOptions{.display = DisplayTarget::external});
  EXPECT_EQ(s.c().setCaption(lone), "Wide") << "bound nowhere: the title of its target";

  std::vector<DesktopInfo> user = s.c().userDesktops();
  EXPECT_EQ(user.size(), 4u) << "the fullscreen desktop is left out";

  const std::vector<ToastTile> tiles = s.c()._unitTiles(*s.c().layoutById("A"));
  ASSERT_EQ(tiles.size(), 2u);
  // Tiles are fractions of the whole screen, as x, y, width and height: two equal zones side by
  // side take half the width each.
  EXPECT_EQ(tiles[0].rect, Bounds(0, 0, 0.5, 1));
  EXPECT_EQ(tiles[1].rect, Bounds(0.5, 0, 0.5, 1));
  EXPECT_EQ(tiles[0].tint, appTintIndex("org.a")) << "the first application's tint";
  EXPECT_EQ(tiles[1].tint, std::nullopt);
}

TEST(Desktops, BlankNamesWrittenByHandShowTheDefaultNames) {
  // renameDesktop never stores a blank name, but a settings file edited by hand can hold one; shown as it
  // is, the desktop would have no title to click for renaming.
  Scenario s;
  s.twoScreens();
  // Covers plain spaces, control characters with a full-width space, and a desktop that is not
  // listed.
  s.writeFile("config.json",
              Scenario::configText({Scenario::flat("B", "Beta", {{"org.b"}})},
                                   {{"desktopSets", {{"S9/desktop-1@S9", Scenario::binding("B", "S9", 1)}}},
                                    {"desktopNames",
                                     {{"S2/desktop-1", "   "}, {"S2/desktop-2", "\n\t\u3000"}, {"S9/desktop-1", " "}}}}));
  s.start();
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-1")), texts().desktopName(1));
  EXPECT_EQ(s.c().desktopName(desktopOf(s, "S2/desktop-2")), texts().desktopName(2));
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // A listed desktop falls back to its numbered name, one that is no longer listed to the text for
  // a gone desktop.
  EXPECT_EQ(*s.c().setsOnOtherDisplays().find("S9"), (Rows{{texts().goneDesktop(), "Beta"}}))
      << "a desktop not listed with a blank name";
}

TEST(Desktops, StateReadAfterTheFirstEventsLeavesWhatTheyActivated) {
  Scenario s;
  s.twoScreens();
  s.writeFile("config.json", Scenario::configText({Scenario::flat("A", "Alpha", {{"org.a"}}), Scenario::flat("B", "Beta", {{"org.b"}})},
                                                  {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("B", "S1", 1)}}}}));
  // The saved state disagrees with the settings on purpose: it has A on S1, while the desktop
  // shown there is bound to B, and it has B on S2.
  s.writeFile("state.json", Json({{"active", {{"S1", "A"}, {"S2", "B"}}}}).dump());
  // A switch the host saw before the library listened.
  s.world.raise({{"type", "desktop"}});
  s.start();
  // The event before the start has already put B on S1. Restoring must neither overwrite that with
  // A nor add B on S2, since a preset is active on one screen only.
  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "B"}}))
      << "S1 already shows B, and B may not show on S2 as well";
}

}  // namespace
}  // namespace mosaro::testing
