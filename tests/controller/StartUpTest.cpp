/*
 * Starts the controller on prepared files and host answers, and checks what it restores, repairs,
 * leaves untouched and writes back. Most tests write the stored files, start, compare the
 * controller's state, then ask for a save and advance the clock to see what reaches the disk. Two
 * tests call the controller's own start() and turn the loop by hand, to look at the state while
 * drafts are still being merged. Bad data is tried in config.json, drafts.json, state.json and
 * usage.json, and log lines are counted to show that a problem is neither passed over nor reported
 * twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Scenario.h"
#include "store/DataFolder.h"
#include "strings/CurrentTexts.h"
#include "strings/EnglishTexts.h"

namespace mosaro::testing {
namespace {

// Keeps the order and the repeats of the journal but drops functions not in `only`, so that
// unrelated calls in between do not disturb a comparison of steps.
std::vector<std::string> functions(const std::vector<JournalEntry>& journal, const std::set<std::string>& only) {
  std::vector<std::string> out;
  for (const JournalEntry& entry : journal) {
    if (only.contains(entry.call.function)) out.push_back(entry.call.function);
  }
  return out;
}

// The names in the order of the list, so a comparison checks the positions as well.
std::vector<std::string> names(const MosaroController& controller) {
  std::vector<std::string> out;
  for (const Layout& layout : controller.config.layouts) out.push_back(layout.name);
  return out;
}

TEST(StartUp, RunsItsStepsInOrderAndHandlesEventsKeptBeforeTheBridgeStartedWhileStillStarting) {
  Scenario s;
  s.oneScreen();
  // Raised before the library registered its callback: the host keeps it until mosaro_init.
  s.world.raise({{"type", "trust"}, {"trusted", false}});
  // Holds the value of `started` at each notification, which shows whether listeners heard
  // anything before the start was complete.
  std::vector<bool> startedAtNotification;
  const Subscription listening = s.c().listen([&] { startedAtNotification.push_back(s.c().started); });

  s.start();

  const std::vector<std::string> steps = {
      "mosaro_system_languages",  // text tables from the system
      "mosaro_system_languages",  // the language setting
      "mosaro_set_language",
      "mosaro_init",  // the bridge starts: kept events from now on
      "mosaro_ax_trusted",
      "mosaro_screens", "mosaro_desktops", "mosaro_running_apps",
      "mosaro_set_animation", "mosaro_set_appearance",
      "mosaro_display_status", "mosaro_app_info",
      "mosaro_set_display_policy",
  };
  // The set merges the two entries for mosaro_system_languages, but as a filter it lets both calls
  // through, so the repeat is still checked.
  std::vector<std::string> seen = functions(s.world.journal, std::set<std::string>(steps.begin(), steps.end()));
  // Cut to the length of the list, because the same functions may be called again later. min()
  // matters when there are fewer calls: resize() would otherwise pad with empty strings.
  seen.resize(std::min(seen.size(), steps.size()));
  EXPECT_EQ(seen, steps);
  EXPECT_EQ(s.world.callsOf("mosaro_set_display_policy").at(0).call.args, std::vector<std::string>{"1"});

  // The kept event was handled during the wait for the state, after trust was read and before the end.
  EXPECT_FALSE(s.c().trusted);
  // Two are needed for front() and back() to be different notifications: one from the middle of
  // the start, one from its end.
  ASSERT_GE(startedAtNotification.size(), 2u);
  EXPECT_FALSE(startedAtNotification.front());
  EXPECT_TRUE(startedAtNotification.back());
  EXPECT_EQ(s.writes("config.json"), 1) << "a missing config.json is written with the defaults";
  EXPECT_TRUE(s.logLines("app error").empty());
}

TEST(StartUp, ChoosesTheTextTablesFromTheSystemLanguageThenTheSetting) {
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    const char* setting;  // nullptr: the default, system
    Language language;
    Json apple;
  };
  // `apple` is null while the system decides and a language code when the setting does. The last
  // two cases set the opposite of the system's language, so the setting has to win.
  const Case cases[] = {
      {"no system language is Russian", {}, nullptr, Language::russian, nullptr},
      {"ru-RU first is Russian", {"ru-RU", "en-US"}, nullptr, Language::russian, nullptr},
      {"any other first code is English", {"uk-UA", "ru-RU"}, nullptr, Language::english, nullptr},
      {"english setting on a Russian system", {"ru"}, "english", Language::english, "en"},
      {"russian setting on an English system", {"en"}, "russian", Language::russian, "ru"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.world.languages = c.languages;
    Json extra = Json::object();
    // Left out of the file when the case has none, so that the default is tested and not a stored
    // "system".
    if (c.setting) extra["language"] = c.setting;
    s.writeFile("config.json", Scenario::configText({}, extra));
    s.start();
    EXPECT_EQ(s.c().language.value(), c.language);
    EXPECT_EQ(texts().newPresetName(), textsFor(c.language).newPresetName());
    const Json sent = s.world.callsOf("mosaro_set_language").back().json(0);
    EXPECT_EQ(sent["apple"], c.apple);
    EXPECT_EQ(sent["texts"]["quit"], textsFor(c.language).quit());
    EXPECT_EQ(sent["texts"].size(), 22u);
  }
}

TEST(StartUp, DraftsReplaceTheirPresetsInPlaceAndUnknownOnesAreAppendedAsNew) {
  Scenario s;
  s.oneScreen();
  s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}}),
                                                   Scenario::preset("B", "Beta", {{"org.b"}})}));
  // One draft for each outcome: B has a preset and replaces it in place, "broken" has a number
  // where the children should be a list and is skipped, and N matches no preset and is appended as
  // new.
  const Json drafts = {
      {"B", Scenario::preset("B", "Beta edited", {{"org.b"}, {"org.c"}})},
      {"broken", {{"id", "broken"}, {"root", {{"type", "split"}, {"children", 5}}}}},
      {"N", Scenario::preset("N", "Dropped here", {{"org.n"}})},
  };
  s.writeFile("drafts.json", drafts.dump());
  s.start();

  EXPECT_EQ(names(s.c()), (std::vector<std::string>{"Alpha", "Beta edited", "Dropped here"}));
  EXPECT_EQ(s.c().drafts.ids(), (std::vector<std::string>{"B", "N"}));
  ASSERT_NE(s.c().drafts.kept("B"), nullptr);
  EXPECT_EQ((*s.c().drafts.kept("B"))["name"], "Beta") << "the draft keeps the configuration's version";
  EXPECT_TRUE(s.c().drafts.isNew("N"));
  EXPECT_EQ(s.logLines("Mosaro: skipped a draft").size(), 1u);

  // Saving keeps the kept versions in config.json and the current ones in drafts.json.
  s.c()._save();
  s.advance(400ms);
  const Json config = s.readJson("config.json");
  ASSERT_EQ(config["layouts"].size(), 2u) << "a preset never kept stays out of config.json";
  EXPECT_EQ(config["layouts"][1]["name"], "Beta");
  EXPECT_EQ(s.readJson("drafts.json")["B"]["name"], "Beta edited");
}

// Thousands of drafts meet the presets over several turns of the loop, so that a signal is answered in
// between; the presets and the drafts change only once all of them are merged, in the same order as
// a merge at once.
TEST(StartUp, ThousandsOfDraftsAreMergedOverSeveralTurnsAndChangeThePresetsAtOnce) {
  // Appended, not "literal" + std::string: g++ 12 warns wrongly about the latter at -O3.
  const auto numbered = [](std::string prefix, int i) { return prefix.append(std::to_string(i)); };
  // With 3 drafts nothing is checked midway; 2500 and 6001 are enough to need later turns. The end
  // result has to be the same for all three.
  for (const int count : {3, 2500, 6001}) {
    SCOPED_TRACE(count);
    Scenario s;
    s.oneScreen();
    s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}}),
                                                     Scenario::preset("B", "Beta", {{"org.b"}}),
                                                     Scenario::preset("C", "Gamma", {{"org.c"}})}));
    // The draft of C comes last, one that cannot be read sits in the middle.
    Json drafts = Json::object();
    drafts["A"] = Scenario::preset("A", "Alpha edited", {{"org.a"}, {"org.x"}});
    for (int i = 0; i < count; ++i) {
      const std::string id = numbered("N", i);
      drafts[id] = Scenario::preset(id, numbered("New ", i), {{"org.n"}});
      // Stands right after the draft in the middle: for a count of 3, 3 / 2 = 1, so it follows N1.
      // The drafts after it must still be merged.
      if (i == count / 2) drafts["broken"] = {{"root", {{"type", "zone"}, {"weight", "heavy"}}}};
    }
    // Last among the drafts but third among the presets, so a merge that went by the order of the
    // drafts would put it in the wrong place.
    drafts["C"] = Scenario::preset("C", "Gamma edited", {{"org.c"}, {"org.y"}});
    s.writeFile("drafts.json", drafts.dump());

    // The controller's own start(), whose future can be looked at while it is still open; the loop
    // is turned by hand below.
    const Future<Done> done = s.c().start();
    s.loop.runPending();
    if (count > 1000) {
      EXPECT_FALSE(done.done()) << "the merge waits for later turns";
      EXPECT_EQ(names(s.c()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"})) << "nothing changed yet";
      EXPECT_TRUE(s.c().drafts.empty());
    }
    // Bounded, so that a merge that never finishes fails the next check and does not hang the
    // test.
    for (int turn = 0; turn < 100 && !done.done(); ++turn) s.loop.advance(1ms);
    ASSERT_TRUE(done.done());

    const std::vector<std::string> merged = names(s.c());
    // Three presets from config.json plus one for each N draft. The drafts of A and C replace
    // theirs and add nothing, and neither does the broken one: a count of 3 gives 6 presets.
    ASSERT_EQ(merged.size(), 3u + count);
    EXPECT_EQ(std::vector<std::string>(merged.begin(), merged.begin() + 4),
              (std::vector<std::string>{"Alpha edited", "Beta", "Gamma edited", "New 0"}));
    EXPECT_EQ(merged.back(), numbered("New ", count - 1));
    const std::vector<std::string> ids = s.c().drafts.ids();
    // The N drafts plus those of A and C; B has no draft. A count of 3 gives 5 ids.
    ASSERT_EQ(ids.size(), 2u + count);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3), (std::vector<std::string>{"A", "C", "N0"}));
    ASSERT_NE(s.c().drafts.kept("C"), nullptr);
    EXPECT_EQ((*s.c().drafts.kept("C"))["name"], "Gamma");
    EXPECT_TRUE(s.c().drafts.isNew(numbered("N", count - 1)));
    EXPECT_EQ(s.logLines("Mosaro: skipped a draft").size(), 1u);

    s.c()._save();
    s.advance(1s);
    const Json saved = s.readJson("drafts.json");
    EXPECT_EQ(saved.size(), 2u + count) << "every readable draft is written again";
    EXPECT_EQ(s.readJson("drafts.json.broken").size(), 1u);
    // config.json gets the kept version of C, although the edited one is what the controller
    // shows.
    EXPECT_EQ(s.readJson("config.json")["layouts"][2]["name"], "Gamma");
  }
}

// A save asked for while the drafts are still read or merged, and a quit that flushes it, never write
// drafts.json without them.
TEST(StartUp, ASaveBeforeTheDraftsAreMergedLeavesThemInTheirFile) {
  Scenario s;
  s.oneScreen();
  s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}})}));
  Json drafts = Json::object();
  for (int i = 0; i < 3000; ++i) {
    std::string id = "N";
    id += std::to_string(i);
    drafts[id] = Scenario::preset(id, "New", {{"org.n"}});
  }
  s.writeFile("drafts.json", drafts.dump());
  const Future<Done> done = s.c().start();
  s.loop.runPending();
  // The rest means something only while the merge is still running, so the test stops here if it
  // is not.
  ASSERT_FALSE(done.done());
  s.c()._save();
  (void)s.c().flushSaves();  // as a quit does
  s.loop.runPending();
  // The controller holds no drafts yet. Writing drafts.json from that state would replace 3000
  // drafts with none.
  EXPECT_EQ(s.readJson("drafts.json").size(), 3000u);
  for (int turn = 0; turn < 100 && !done.done(); ++turn) s.loop.advance(1ms);
  ASSERT_TRUE(done.done());
  s.advance(1s);
  EXPECT_EQ(s.readJson("drafts.json").size(), 3000u) << "the save made after the merge writes them all";
  // The 3000 appended presets are new and were never kept, so Alpha alone is written to
  // config.json.
  EXPECT_EQ(s.readJson("config.json")["layouts"].size(), 1u);
}

TEST(StartUp, RestoresActivePresetsOfConnectedScreensAndDropsWhatNoLongerExists) {
  Scenario s;
  s.oneScreen();
  s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}}),
                                                   Scenario::preset("B", "Beta", {{"org.b"}})}));
  // S1 is the one connected screen. "GONE" names a preset that exists but a screen that does not,
  // and "S2" and "S9" point to a preset that is not in config.json.
  const Json state = {
      {"active", {{"S1", "A"}, {"GONE", "B"}, {"S2", "deleted"}}},
      {"lastActive", {{"S1", "A"}, {"S9", "deleted"}}},
      {"desktops", {{"A", "S1/desktop-1"}, {"B", "S1/desktop-2"}}},
      {"freeWindows", {{"S1/desktop-1", {{{"key", "7:70"}, {"bundle", "org.x"}, {"title", "X"},
                                          {"frame", {{"x", 1.0}, {"y", 2.0}, {"w", 300.0}, {"h", 200.0}}}}}}}},
  };
  s.writeFile("state.json", state.dump());
  s.start();

  EXPECT_EQ(s.c().activeLayouts, (OrderedMap<std::string>{{"S1", "A"}}));
  EXPECT_EQ(s.c().activeDesktops, (OrderedMap<std::optional<std::string>>{{"A", "S1/desktop-1"}}))
      << "the desktop of a preset no longer active is dropped with it";
  EXPECT_EQ(s.c().lastActive, (OrderedMap<std::string>{{"S1", "A"}}));
  ASSERT_NE(s.c().freeWindows.find("S1/desktop-1"), nullptr);
  EXPECT_EQ(s.c().freeWindows.find("S1/desktop-1")->at(0).frame, Bounds(1, 2, 300, 200));
  // Without bindings, the state's desktops bind their presets.
  EXPECT_EQ(s.c().config.desktopSets.size(), 2u);
  // The key joins desktop and display with "@". B is bound although it is not active, because
  // bindings come from the whole "desktops" member and not just from the active presets.
  const DesktopBinding* bound = s.c().config.desktopSets.find("S1/desktop-2@S1");
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(*bound, (DesktopBinding{"B", "S1", 2}));
  // No save is asked for here: binding the desktops makes start-up write config.json by itself.
  s.advance(400ms);
  EXPECT_TRUE(s.readJson("config.json")["desktopSets"].contains("S1/desktop-1@S1"));

  // What start-up restored is what the next state save writes, in its member order.
  s.c()._saveState();
  s.advance(300ms);
  const Json saved = s.readJson("state.json");
  std::vector<std::string> members;
  // Collected in file order, since comparing whole JSON objects might not show a changed order of
  // members.
  for (const auto& [key, value] : saved.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"active", "lastActive", "desktops", "freeWindows"}));
  EXPECT_EQ(saved["active"], Json({{"S1", "A"}}));
  EXPECT_EQ(saved["freeWindows"]["S1/desktop-1"][0]["key"], "7:70");
}

TEST(StartUp, MigratesLegacyDesktopsOnlyWhileThereAreNoBindings) {
  struct Case {
    const char* name;
    Json bindings;  // desktopSets of config.json
    std::vector<std::string> keys;
  };
  // First case: A's own "desktop" member binds desktop-2. From the state, B then takes desktop-1,
  // A's claim on it comes too late, "deleted" is no preset, and C's old-desktop gets a key with
  // nothing after "@". Second case: the binding holds no preset, yet it counts as one and stops
  // the migration.
  const Case cases[] = {
      {"the legacy member first, then the state; a desktop claimed twice keeps its first preset",
       Json::object(),
       {"S1/desktop-2@S1", "S1/desktop-1@S1", "old-desktop@"}},
      {"existing bindings stay as they are", {{"S1/desktop-1@S1", {{"set", nullptr}, {"display", "S1"}, {"index", 1}}}},
       {"S1/desktop-1@S1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.oneScreen();
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}}, {{"desktop", "S1/desktop-2"}}),
                                      Scenario::preset("B", "Beta", {{"org.b"}}),
                                      Scenario::preset("C", "Gamma", {{"org.c"}})},
                                     {{"desktopSets", c.bindings}}));
    s.writeFile("state.json", Json({{"desktops",
                                     {{"B", "S1/desktop-1"}, {"A", "S1/desktop-1"}, {"deleted", "S1/desktop-2"},
                                      {"C", "old-desktop"}}}})
                                  .dump());
    s.start();
    std::vector<std::string> keys;
    for (const auto& [key, binding] : s.c().config.desktopSets) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
    // Found in the first case; the second migrates nothing, so there is nothing to compare.
    if (const DesktopBinding* gone = s.c().config.desktopSets.find("old-desktop@")) {
      EXPECT_EQ(*gone, (DesktopBinding{"C", "", 0})) << "a desktop no longer listed binds with no display";
    }
  }
}

TEST(StartUp, APresetCopiedWithItsIdInTheFileGetsAnIdOfItsOwn) {
  Scenario s;
  s.oneScreen();
  // Three presets share the id "A", with B between two of them, so a repeat has to be noticed even
  // when it does not follow directly.
  s.writeFile("config.json",
              Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}}),
                                    Scenario::preset("A", "Alpha copy", {{"org.b"}}),
                                    Scenario::preset("B", "Beta", {{"org.b"}}),
                                    Scenario::preset("A", "Alpha again", {{"org.c"}})}));
  s.start();

  const auto& presets = s.c().config.layouts;
  ASSERT_EQ(names(s.c()), (std::vector<std::string>{"Alpha", "Alpha copy", "Beta", "Alpha again"}));
  EXPECT_EQ(presets[0].id, "A") << "the first keeps its id, and with it what names it";
  EXPECT_EQ(presets[2].id, "B");
  EXPECT_NE(presets[1].id, "A");
  EXPECT_NE(presets[3].id, "A");
  // The two copies must differ from each other as well, not just from "A".
  EXPECT_NE(presets[1].id, presets[3].id);
  EXPECT_EQ(s.c().layoutById(presets[1].id), &presets[1]) << "the copy can be found by its own id";
  EXPECT_EQ(s.c().layoutById("A"), &presets[0]);
  EXPECT_EQ(s.logLines("Mosaro: «Alpha copy» had the id of an earlier preset").size(), 1u);

  // No save is asked for: handing out new ids makes start-up write the file. Without that, the
  // copies could get other ids at the next start.
  s.advance(1s);
  const Json saved = s.readJson("config.json");
  ASSERT_EQ(saved["layouts"].size(), 4u);
  EXPECT_EQ(saved["layouts"][1]["id"], presets[1].id) << "the new ids are saved";
}

TEST(StartUp, BadStoredDataIsSkippedEntryByEntryAndStartUpStillCompletes) {
  Scenario s;
  s.oneScreen();
  s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}})}));
  // Five entries cannot be used: the number for S1, the text in place of "lastActive", the number
  // for A, the window with the frame "wide", and the text for desktop-2. Window 2:2 has no title
  // and is still readable.
  const Json state = {
      {"active", {{"S1", 5}}},
      {"lastActive", "S1"},
      {"desktops", {{"A", 3}}},
      {"freeWindows",
       {{"S1/desktop-1", {{{"key", "1:1"}, {"frame", "wide"}},
                          {{"key", "2:2"}, {"bundle", "org.y"}, {"frame", {{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}}}}}},
        {"S1/desktop-2", "none"}}},
  };
  s.writeFile("state.json", state.dump());
  // Valid JSON of the wrong shape, a list; it must not keep the start from completing.
  s.writeFile("usage.json", "[1, 2]");
  s.start();

  EXPECT_TRUE(s.c().activeLayouts.empty());
  EXPECT_TRUE(s.c().lastActive.empty());
  ASSERT_NE(s.c().freeWindows.find("S1/desktop-1"), nullptr);
  EXPECT_EQ(s.c().freeWindows.find("S1/desktop-1")->size(), 1u) << "the readable window stays";
  EXPECT_EQ(s.c().freeWindows.find("S1/desktop-2"), nullptr);
  // One line for each of the five bad entries, so a bad entry neither hides the next nor takes its
  // readable neighbours with it.
  EXPECT_EQ(s.logLines("Mosaro: skipped in state.json: ").size(), 5u);
  EXPECT_EQ(s.c().config.layouts.size(), 1u);
}

TEST(StartUp, AHostAnswerThatCannotBeReadFailsOnlyItsOwnStep) {
  Scenario s;
  s.oneScreen();
  s.world.screens.clear();
  FakeHost::get().setWorld(nullptr);  // every query answers NULL or the scripted answer
  FakeHost::get().answer("mosaro_display_status", std::string("[1]"));
  // Both scripted answers are valid JSON of the wrong shape: an object where a list is expected
  // here, a list for the display status above.
  FakeHost::get().answer("mosaro_screens", std::string("{\"not\": \"a list\"}"));
  s.start();
  // Both steps failed, each with a log line of its own, and the start still ran to its end.
  EXPECT_TRUE(s.c().started);
  EXPECT_EQ(s.logLines("app error: displayStatus").size(), 1u);
  EXPECT_EQ(s.logLines("app error: screens").size(), 1u);
  // The fake host is reached through get() and not owned by the scenario, so the world is put back
  // before the scenario goes.
  FakeHost::get().setWorld(&s.world);
}

// A configuration that cannot be read must not be replaced: the run goes on with the defaults and writes
// neither config.json nor drafts.json, whatever changes.
TEST(StartUp, AnUnreadableConfigurationIsLeftAloneForTheWholeRun) {
  Scenario s;
  s.oneScreen();
  // The text "wide" for a number is enough to make the whole configuration unreadable, although
  // its preset is fine.
  const std::string original = Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}})}, {{"gap", "wide"}});
  s.writeFile("config.json", original);
  s.writeFile("drafts.json", Json({{"D", Scenario::preset("D", "Draft", {{"org.d"}})}}).dump());
  s.start();

  EXPECT_TRUE(s.c().started);
  // The default gap, not a value from the file: nothing of a configuration that failed to read is
  // taken over in part.
  EXPECT_EQ(s.c().config.gap, 8.0);
  EXPECT_EQ(s.logLines("Mosaro: could not read the settings").size(), 1u);
  EXPECT_FALSE(s.c().savesConfig());
  s.c()._save();
  // A second way to ask for a save, beside _save(); both have to respect that the configuration is
  // not written in this run.
  s.c().layoutsChanged({.structure = true});
  s.advance(1s);
  EXPECT_EQ(s.readFile("config.json"), original);
  EXPECT_EQ(s.writes("config.json"), 0);
  EXPECT_EQ(s.writes("drafts.json"), 0);
  s.c()._saveState();
  s.advance(300ms);
  EXPECT_EQ(s.writes("state.json"), 1) << "the state is still kept";
}

// The user is told once that this run's settings are not kept, with the reason, and can start afresh:
// the file goes aside, kept, and what the run changed is saved from then on.
TEST(StartUp, AnUnreadableConfigurationIsToldAndCanBeSetAsideToStartAfresh) {
  Scenario s;
  s.oneScreen();
  const std::string original = Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}})}, {{"gap", "wide"}});
  s.writeFile("config.json", original);
  s.start();
  ASSERT_EQ(s.world.shownToasts.count("settings-unread"), 1u);
  const std::string text = s.world.shownToasts.at("settings-unread").value("text", "");
  // The text has to name the file, the member and what was expected there, so that the user can
  // mend it by hand.
  EXPECT_NE(text.find(s.folder + "/config.json: gap: expected a number"), std::string::npos) << text;
  EXPECT_EQ(s.world.callsOf("mosaro_show_toast").size(), 1u);

  // Changed while saving is off. The value lives in memory until the user starts afresh, and must
  // then be the one written.
  s.c().config.gap = 12;
  s.c()._save();
  s.advance(1s);
  EXPECT_EQ(s.writes("config.json"), 0);
  // Pressing the button moves the old file aside and turns saving on again. The original has to
  // survive byte for byte as config.json.broken, and the new config.json holds the 12 set before
  // the press.
  s.world.pressToast("settings-unread", "afresh");
  s.advance(1s);
  EXPECT_TRUE(s.c().savesConfig());
  EXPECT_EQ(s.readFile("config.json.broken"), original);
  EXPECT_EQ(s.readJson("config.json")["gap"], 12.0);
  EXPECT_EQ(s.logLines("Mosaro: config.json set aside to start afresh: moved to config.json.broken").size(), 1u);
}

// A file that cannot be read at all is named once, with the reason.
TEST(StartUp, AConfigurationThatIsNoFileIsNamedOnceInItsToast) {
  Scenario s;
  s.oneScreen();
  // A directory in the file's place: there is something at the path, but it cannot be read as a
  // configuration.
  std::filesystem::create_directories(s.folder + "/config.json");
  s.start();
  ASSERT_EQ(s.world.shownToasts.count("settings-unread"), 1u);
  const std::string text = s.world.shownToasts.at("settings-unread").value("text", "");
  // rfind() from position 0 can match just at the start, so 0 means that the text begins with the
  // path and the reason.
  EXPECT_EQ(text.rfind(s.folder + "/config.json: not a regular file. "), 0u) << text;
  // The second search begins one character after the first hit; npos means the name does not come
  // up again.
  EXPECT_EQ(text.find("config.json", text.find("config.json") + 1), std::string::npos) << text;
}

// A first start on a disk that takes no new file: nothing of the user's is in the way, so the run keeps
// its settings and saves them once the disk takes them, instead of dropping every change of the run.
TEST(StartUp, DefaultsThatCouldNotBeWrittenAreSavedOnceTheDiskTakesThem) {
  Scenario s;
  s.oneScreen();
  // A directory that is not empty stands where a save puts its temporary file, so saving
  // config.json fails until it is removed.
  std::filesystem::create_directories(s.folder + "/config.json.tmp/in-the-way");
  s.start();
  EXPECT_TRUE(s.c().started);
  EXPECT_TRUE(s.c().savesConfig());
  EXPECT_EQ(s.world.shownToasts.count("settings-unread"), 0u);
  // The toast is the one about saving, not the one about reading: there was no file to protect, so
  // savesConfig() stays true.
  EXPECT_EQ(s.world.shownToasts.count("settings-unsaved"), 1u);
  EXPECT_EQ(s.logLines("Mosaro: could not save settings: ").size(), 1u);
  s.c().config.gap = 14;
  s.c()._save();
  s.advance(1s);
  EXPECT_FALSE(s.readFile("config.json"));
  std::filesystem::remove_all(s.folder + "/config.json.tmp");
  // No new save is asked for. The longest pause between two tries is enough for a retry to come
  // round, and its success also takes the toast away.
  s.advance(MosaroController::kSaveRetryLongest);
  EXPECT_EQ(s.readJson("config.json")["gap"], 14.0);
  EXPECT_EQ(s.world.shownToasts.count("settings-unsaved"), 0u);
}

// A draft that cannot be read is not dropped at the next save: it is kept beside drafts.json, once.
TEST(StartUp, ADraftThatCannotBeReadIsKeptInASideFile) {
  Scenario s;
  s.oneScreen();
  s.writeFile("config.json", Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}})}));
  // A text where the weight should be a number. The draft belongs to preset A, which therefore
  // stays as config.json has it.
  const Json unreadable = {{"root", {{"type", "zone"}, {"weight", "heavy"}}}};
  s.writeFile("drafts.json", Json({{"A", unreadable}}).dump());
  s.start();
  s.c()._save();
  s.advance(1s);
  // The side file holds the draft unchanged under its id, so it can still be mended by hand.
  EXPECT_EQ(s.readJson("drafts.json.broken"), Json({{"A", unreadable}}));
  EXPECT_FALSE(s.readFile("drafts.json")) << "no draft left to keep";
  EXPECT_EQ(s.readJson("config.json")["layouts"][0]["name"], "Alpha");
  EXPECT_EQ(s.logLines("Mosaro: kept what could not be used in drafts.json.broken").size(), 1u);
}

TEST(StartUp, WithoutAUsableHomeItStartsOnTheDefaultsAndLogsEveryFailedSave) {
  Scenario s;
  s.oneScreen();
  ::setenv("HOME", "relative/home", 1);
  // The controller goes first because it was built on the store that is replaced next; a new one
  // is then made on the new store.
  s.controller.reset();
  s.store = std::make_unique<ConfigStore>(DataFolder::inHome(), s.loop, std::make_unique<LoopRunner>(s.loop),
                                          std::make_unique<LoopRunner>(s.loop));
  s.controller = std::make_unique<MosaroController>(*s.engine, *s.store, s.loop);
  s.start();
  EXPECT_TRUE(s.c().started);
  EXPECT_EQ(s.logLines("Mosaro: could not read the settings").size(), 1u);
  // State saves are still tried without a usable folder. The attempt fails with a log line and
  // does not stop the run.
  s.c()._saveState();
  s.advance(300ms);
  EXPECT_EQ(s.logLines("Mosaro: could not save state: ").size(), 1u);
}

}  // namespace
}  // namespace mosaro::testing
