/*
 * Checks how presets get their names from their applications, how applications get theirs, and
 * what committing an edit triggers. The fixture starts a scenario with three running applications,
 * and add() then puts presets straight into the configuration. Nothing is renamed by that, so each
 * test calls _renameAuto() or layoutsChanged() itself and compares the names in preset order.
 */
#include <gtest/gtest.h>

#include "Scenario.h"
#include "json/Reader.h"

namespace mosaro::testing {
namespace {

class Naming : public ::testing::Test {
 protected:
  Naming() {
    s.oneScreen();
    s.world.running = {AppInfo{"com.apple.Safari", "Safari", 11}, AppInfo{"com.apple.mail", "Mail", 12},
                       AppInfo{"com.apple.Notes", "Notes", 13}};
    s.start();
  }

  // Builds the preset through the JSON reader; autoName decides whether the controller may rename
  // it later or must keep the name given here.
  void add(const std::string& id, const std::string& name, const std::vector<std::vector<std::string>>& zones,
           bool autoName) {
    s.c().config.layouts.push_back(
        Layout::fromJson(json::Reader(Scenario::preset(id, name, zones, {{"autoName", autoName}}))));
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Layout& layout : s.controller->config.layouts) out.push_back(layout.name);
    return out;
  }

  Scenario s;
};

TEST_F(Naming, AutomaticNamesComeFromTheApplicationsInZoneOrderEachOnce) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> zones;
    std::string expected;
  };
  // In the first case Mail comes from the first zone and is skipped in the second, which leaves
  // "Mail, Notes". The fixed name wins over the end of the id, which would give "Devices".
  const Case cases[] = {
      {"each name once, in zone order", {{"com.apple.mail"}, {"com.apple.Notes", "com.apple.mail"}}, "Mail, Notes"},
      {"no application", {{}, {}}, "New Preset"},
      {"a fixed name", {{"com.apple.dt.Devices"}}, "Device Hub"},
      {"an unknown application by the end of its id", {{"org.example.tool.Editor"}}, "Editor"},
      {"an id without a dot is its own name", {{"editor"}}, "editor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.c().config.layouts.clear();
    add("P", "old", c.zones, true);
    EXPECT_TRUE(s.c()._renameAuto());
    EXPECT_EQ(names(), std::vector<std::string>{c.expected});
    EXPECT_FALSE(s.c()._renameAuto()) << "a second pass changes nothing";
  }
}

TEST_F(Naming, TwoPresetsOfTheSameApplicationsSwapNamesWhenTheyChangePlaces) {
  add("P1", "x", {{"com.apple.Safari"}}, true);
  add("P2", "y", {{"com.apple.Safari"}}, true);
  add("W", "Safari 3", {{"com.apple.mail"}}, false);
  // P1 takes "Safari" and P2 "Safari 2"; W already has "Safari 3" and keeps it, as its name is not
  // automatic.
  s.c()._renameAuto();
  EXPECT_EQ(names(), (std::vector<std::string>{"Safari", "Safari 2", "Safari 3"}));
  // P2 now stands first but is still called "Safari 2". To swap the two, the pass must not treat
  // the current names of automatic presets as taken, or P1 would block "Safari".
  std::swap(s.c().config.layouts[0], s.c().config.layouts[1]);
  s.c().layoutsChanged({.structure = true});
  EXPECT_EQ(names(), (std::vector<std::string>{"Safari", "Safari 2", "Safari 3"}));
  EXPECT_EQ(s.c().config.layouts[0].id, "P2") << "the earlier preset takes the plain name";

  // A name the user gave is never taken by an automatic preset.
  add("U", "Safari", {{"com.apple.Notes"}}, false);
  // Fixed names count wherever they stand, even last in the list. P2 finds "Safari" taken and gets
  // "Safari 2"; P1 then finds 2 and 3 taken and gets "Safari 4".
  s.c()._renameAuto();
  EXPECT_EQ(names(), (std::vector<std::string>{"Safari 2", "Safari 4", "Safari 3", "Safari"}));
}

TEST_F(Naming, AFreeNameIsTheFirstOfTheSeriesNoOtherPresetHas) {
  add("A", "Work", {{}}, false);
  add("B", "Work 2", {{}}, false);
  add("C", "Home", {{}}, false);
  EXPECT_EQ(s.c()._unusedName("Work"), "Work 3");
  // The second argument leaves out the preset being named, so its own name counts as free.
  EXPECT_EQ(s.c()._unusedName("Work", "A"), "Work");
  EXPECT_EQ(s.c()._unusedName("Play"), "Play");
}

TEST_F(Naming, InstalledApplicationsAreReadOnceAndNameOnlyWhatRunningOnesDoNot) {
  // Set after the start, which works because the list is read only when a name is first needed
  // that no running application gives. Two further unknown ids cause no second reading.
  s.world.installed = {AppInfo{"org.example.Paint", "Paint Studio", std::nullopt},
                       AppInfo{"com.apple.Safari", "Safari Installed", std::nullopt}};
  EXPECT_EQ(s.c().appName("org.example.Paint"), "Paint Studio");
  EXPECT_EQ(s.c().appName("com.apple.Safari"), "Safari");
  EXPECT_EQ(s.c().appName("org.example.Missing"), "Missing");
  EXPECT_EQ(s.c().appName("org.example.Other"), "Other");
  EXPECT_EQ(s.world.callsOf("mosaro_installed_apps").size(), 1u);
}

TEST_F(Naming, ACommittedEditEndsItsDraftSavesOnceAndNotifiesOnce) {
  add("A", "Alpha", {{"com.apple.mail"}}, false);
  s.c().drafts.keep("A", Scenario::preset("A", "Alpha", {{"com.apple.mail"}}));
  // Taken before the edit, so that only writes caused by it are counted.
  const int writes = s.writes("config.json");
  const auto notified = s.c().notifications();
  s.c().layoutsChanged({.edited = "A"});
  EXPECT_EQ(s.c().notifications(), notified + 1);
  EXPECT_FALSE(s.c().drafts.contains("A"));
  // Saving is delayed: the notification and the end of the draft are there at once, the file only
  // after this wait.
  s.advance(400ms);
  EXPECT_EQ(s.writes("config.json"), writes + 1);
  EXPECT_EQ(s.writes("drafts.json"), 0) << "no drafts, no drafts.json";
}

}  // namespace
}  // namespace mosaro::testing
