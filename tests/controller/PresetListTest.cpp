/*
 * Runs the preset list of a live controller against the simulated world of Scenario: adding,
 * copying, moving, deleting, restoring, naming and sweeping presets. Each test writes a
 * config.json, starts the controller through the fixture, calls the list methods directly and then
 * compares names and ids in list order. Saves are delayed, so a test advances the simulated clock
 * before it reads a file back. Ids tell presets apart where names are recomputed or numbered.
 */
#include <gtest/gtest.h>

#include "Scenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

std::vector<std::string> names(const Scenario& s) {
  std::vector<std::string> out;
  for (const Layout& layout : s.controller->config.layouts) out.push_back(layout.name);
  return out;
}

std::vector<std::string> ids(const Scenario& s) {
  std::vector<std::string> out;
  for (const Layout& layout : s.controller->config.layouts) out.push_back(layout.id);
  return out;
}

class PresetList : public ::testing::Test {
 protected:
  // Screens, running applications and config.json must all be in place before s.start(), because
  // the controller reads them as it comes up.
  void start(std::vector<Json> presets, Json extra = Json::object()) {
    s.oneScreen();
    s.world.running = {AppInfo{"com.apple.Safari", "Safari", 5}, AppInfo{"org.mail", "Mail", 6}};
    // Unless a test brings its own bindings, desktop 2 is bound to no preset (a null set) and
    // desktop 1 has no binding.
    if (!extra.contains("desktopSets")) extra["desktopSets"] = {{"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}};
    s.writeFile("config.json", Scenario::configText(presets, extra));
    s.start();
  }

  Scenario s;
};

TEST_F(PresetList, NewPresetsTakeTheNextFreeNameAndCopiesGoRightAfterTheirOriginal) {
  start({Scenario::preset("W", "Work", {{"org.mail"}}), Scenario::preset("X", "Extra", {{"org.x"}})});
  s.c().addLayout();
  s.c().addLayout();
  s.c().addLayout();
  EXPECT_EQ(names(s), (std::vector<std::string>{"Work", "Extra", "New Preset", "New Preset 2", "New Preset 3"}));
  // This reference points into the layout list, so it is used up before duplicateLayout below
  // inserts into that list.
  const Layout& added = s.c().config.layouts[2];
  EXPECT_TRUE(added.autoName);
  EXPECT_EQ(added.zones().size(), 2u) << "two columns";
  EXPECT_EQ(added.display, DisplayTarget::external) << "a screen that is not built in is connected";

  const auto copy = s.c().duplicateLayout("W");
  ASSERT_TRUE(copy);
  // The copy takes index 1, right after "W" at 0, and pushes "X" from 1 to 2.
  EXPECT_EQ(ids(s)[1], *copy);
  EXPECT_EQ(names(s)[1], texts().copyOf("Work"));
  EXPECT_EQ(s.c().layoutById(*copy)->zones()[0]->apps, (std::vector<std::string>{"org.mail"}));
  EXPECT_FALSE(s.c().duplicateLayout("gone"));

  // Moving a preset changes which one the first preset key applies.
  s.c().moveLayout(1, 0);
  EXPECT_EQ(ids(s)[0], *copy);
  s.raise({{"type", "hotkey"}, {"id", 100}});
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), *copy);
  // 400 ms is the wait before a changed configuration is written; reading sooner would find the
  // old order.
  s.advance(400ms);
  EXPECT_EQ(s.readJson("config.json")["layouts"][0]["id"], *copy);
}

TEST_F(PresetList, DeletingDropsItsBindingsAndActiveEntriesAndKeepsItInTheTrash) {
  start({Scenario::preset("A", "Alpha", {{"org.a"}}), Scenario::preset("B", "Beta", {{"org.b"}})},
        {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("A", "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding("A", "S1", 2)},
                          {"S9/desktop-1@S9", Scenario::binding("B", "S9", 1)}}}});
  // Gives the binding of desktop 1 time to make A active. Without that the checks for empty active
  // entries would pass whatever the deletion did.
  s.advance(2s);
  ASSERT_EQ(*s.c().activeLayouts.find("S1"), "A");
  // Start-up registers hotkeys too; clearing the journal leaves only the calls the deletion
  // causes.
  s.world.journal.clear();
  s.c().deleteLayout("A");
  EXPECT_EQ(ids(s), std::vector<std::string>{"B"});
  EXPECT_TRUE(s.c().activeLayouts.empty());
  EXPECT_TRUE(s.c().lastActive.empty());
  // Three bindings less the two of A leave one. It stays although its display S9 is not connected.
  EXPECT_EQ(s.c().config.desktopSets.size(), 1u) << "only B's binding stays";
  ASSERT_EQ(s.c().config.trash.size(), 1u);
  EXPECT_EQ(s.c().config.trash[0].set.id, "A");
  EXPECT_FALSE(s.world.callsOf("mosaro_register_hotkey").empty()) << "the preset keys follow the list";
  s.advance(400ms);
  EXPECT_EQ(s.readJson("state.json")["active"], Json::object());
  EXPECT_EQ(s.readJson("config.json")["trash"][0]["set"]["id"], "A");

  s.c().deleteLayout("B", false);
  EXPECT_EQ(s.c().config.trash.size(), 1u) << "deleted without the trash";

  // Restored under a free name; forgotten for good.
  s.c().addLayout();
  // The list is empty by now, so the added preset is at index 0. Giving it the name "Alpha" forces
  // the restored one to become "Alpha 2", and autoName is switched off so that the name is not
  // recomputed.
  s.c().layoutById(ids(s)[0])->name = "Alpha";
  s.c().layoutById(ids(s)[0])->autoName = false;
  s.c().restoreLayout("A");
  EXPECT_EQ(names(s), (std::vector<std::string>{"Alpha", "Alpha 2"}));
  EXPECT_TRUE(s.c().config.trash.empty());
  // The trash no longer holds A, so a second restore changes nothing.
  s.c().restoreLayout("A");
  EXPECT_EQ(s.c().config.layouts.size(), 2u);
  s.c().deleteLayout("A");
  s.c().forgetLayout("A");
  EXPECT_TRUE(s.c().config.trash.empty());
}

TEST_F(PresetList, AutomaticPresetsAreNamedAfterTheirApplicationsInListOrder) {
  start({Scenario::preset("S1", "x", {{"com.apple.Safari"}}, {{"autoName", true}}),
         Scenario::preset("S2", "y", {{"com.apple.Safari"}}, {{"autoName", true}}),
         Scenario::preset("M", "z", {{"org.mail"}, {"org.notes", "org.mail"}}, {{"autoName", true}})});
  // The given names x, y and z are replaced. Running applications give their own names; org.notes
  // is not running, so the last part of its id serves. org.mail stands in two zones of M but is
  // named once.
  EXPECT_EQ(names(s), (std::vector<std::string>{"Safari", "Safari 2", "Mail, notes"}));
  s.c().moveLayout(1, 0);
  EXPECT_EQ(names(s), (std::vector<std::string>{"Safari", "Safari 2", "Mail, notes"}));
  EXPECT_EQ(ids(s), (std::vector<std::string>{"S2", "S1", "M"})) << "the earlier takes the plain name";
}

TEST_F(PresetList, TheSweepTrashesAutomaticPresetsUnusedForAWeekAndEmptiesTheTrashAWeekLater) {
  start({Scenario::preset("Used", "Used", {{"org.a"}}, {{"autoName", true}}),
         Scenario::preset("Idle", "Idle", {{"org.b"}}, {{"autoName", true}}),
         Scenario::preset("Mine", "Mine", {{"org.c"}})},
        {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("Used", "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}}}});
  s.advance(30s);
  // Idle is automatic and has no binding, so it alone is marked; Used is bound to desktop 1.
  ASSERT_TRUE(s.c().layoutById("Idle")->unusedSince) << "the first sweep, 30 s after the start";
  EXPECT_FALSE(s.c().layoutById("Used")->unusedSince);
  EXPECT_FALSE(s.c().layoutById("Mine")->unusedSince) << "named by the user";
  s.advance(400ms);
  EXPECT_TRUE(s.readJson("config.json")["layouts"][1].contains("unusedSince"));

  // 167 hours and the 400 ms above have passed since the mark, just under the 168 of a week; the
  // one hour after the loop crosses it.
  for (int hour = 0; hour < 7 * 24 - 1; ++hour) s.advance(1h);
  EXPECT_NE(s.c().layoutById("Idle"), nullptr) << "not yet a week";
  s.advance(1h);
  EXPECT_EQ(s.c().layoutById("Idle"), nullptr);
  ASSERT_EQ(s.c().config.trash.size(), 1u);
  EXPECT_EQ(s.logLines("Mosaro: «").size(), 1u);
  EXPECT_NE(s.logLines("Mosaro: «")[0].find("» unused since "), std::string::npos);
  EXPECT_NE(s.logLines("Mosaro: «")[0].find(", to the trash"), std::string::npos);

  for (int hour = 0; hour < 7 * 24; ++hour) s.advance(1h);
  EXPECT_TRUE(s.c().config.trash.empty()) << "a week in the trash";
  EXPECT_NE(s.c().layoutById("Used"), nullptr);
}

}  // namespace
}  // namespace mosaro::testing
