/*
 * Drives the controller over a scripted host and a loop whose clock the test moves, then checks
 * what setters, look-ups and usage counting leave behind: host calls in the journal, files in the
 * data folder and values of the controller. One fixture writes config.json and starts; the other
 * builds on it with a focused window and usage counting switched on. Saves are delayed, so a test
 * advances the clock before it reads a file or counts its writes. Host calls add up from the start
 * of a scenario, so some checks compare with a count taken earlier.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Scenario.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

std::size_t calls(const Scenario& s, const std::string& function) { return s.world.callsOf(function).size(); }

class Settings : public ::testing::Test {
 protected:
  // `extra` adds members beside an empty list of presets. The file has to be written before
  // s.start(), which reads it.
  void start(Json extra = Json::object()) {
    s.oneScreen();
    s.writeFile("config.json", Scenario::configText({}, extra));
    s.start();
  }

  Scenario s;
};

TEST_F(Settings, EachSetterStoresTellsTheHostSavesAndNotifies) {
  start();
  struct Case {
    const char* name;
    std::function<void(MosaroController&)> set;
    const char* member;  // of config.json
    Json stored;
    const char* told;  // the host function called, or null
  };
  const Case cases[] = {
      {"appearance", [](MosaroController& c) { c.setAppearance(Appearance::dark); }, "appearance", "dark",
       "mosaro_set_appearance"},
      {"animation", [](MosaroController& c) { c.setAnimate(true); }, "animate", true, "mosaro_set_animation"},
      {"auto mode", [](MosaroController& c) { c.setAutoMode(false); }, "autoMode", false, "mosaro_set_tray_menu"},
      {"measuring", [](MosaroController& c) { c.setAutoMeasure(false); }, "autoMeasure", false, nullptr},
      {"dividers", [](MosaroController& c) { c.setDividers(false); }, "dividers", false, nullptr},
      {"live drag", [](MosaroController& c) { c.setLiveDrag(false); }, "liveDrag", false, nullptr},
      {"gesture hints", [](MosaroController& c) { c.setGestureHints(false); }, "gestureHints", false, nullptr},
      {"workspace", [](MosaroController& c) { c.setRestoreWorkspace(false); }, "restoreWorkspace", false, nullptr},
      {"tab bar", [](MosaroController& c) { c.setTabBar(TabBarPlacement::inside); }, "tabBar", "inside", nullptr},
      {"usage", [](MosaroController& c) { c.setUsageTracking(false); }, "usageTracking", false, "mosaro_hide_toast"},
  };
  // The cases share one controller, so the host calls and notifications of earlier ones are
  // already counted; both counts are taken just before the setter and must grow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto notified = s.c().notifications();
    const std::size_t told = c.told ? calls(s, c.told) : 0;
    c.set(s.c());
    EXPECT_GT(s.c().notifications(), notified);
    if (c.told) {
      EXPECT_GT(calls(s, c.told), told);
    }
    s.advance(400ms);
    EXPECT_EQ(s.readJson("config.json")[c.member], c.stored);
  }
  EXPECT_EQ(s.c().appearance.value(), Appearance::dark);
  // The host gets dark as the text "2", while config.json holds the word "dark".
  EXPECT_EQ(s.world.callsOf("mosaro_set_appearance").back().call.args, std::vector<std::string>{"2"});
  EXPECT_EQ(calls(s, "mosaro_request_screen_capture"), 1u) << "animation without the permission asks for it";

  // The host's own switches are not stored.
  const int writes = s.writes("config.json");
  s.c().setSystemTiling(true);
  s.c().setLaunchAtLogin(true);
  // As long as the wait that let the setters above reach the file, so an unwanted save would show
  // here.
  s.advance(400ms);
  EXPECT_EQ(s.writes("config.json"), writes);
  EXPECT_EQ(s.world.callsOf("mosaro_set_system_tiling").back().call.args, std::vector<std::string>{"true"});
  EXPECT_EQ(calls(s, "mosaro_set_launch_at_login"), 1u);
  s.c().requestAccess();
  EXPECT_EQ(s.world.callsOf("mosaro_ax_trusted").back().call.args, std::vector<std::string>{"true"}) << "with the prompt";
}

TEST_F(Settings, TheLanguageSettingSwitchesTheTablesAndTellsTheHost) {
  // Set before the start, because the language is first chosen from the system's list there.
  s.world.languages = {"ru-RU"};
  start();
  EXPECT_EQ(s.c().language.value(), Language::russian);
  s.c().setLanguage(AppLanguage::english);
  EXPECT_EQ(s.c().language.value(), Language::english);
  EXPECT_EQ(texts().presets(), "Presets");
  Json sent = s.world.callsOf("mosaro_set_language").back().json(0);
  EXPECT_EQ(sent["apple"], "en");
  EXPECT_EQ(sent["texts"].size(), 22u);
  EXPECT_EQ(sent["texts"]["quit"], texts().quit());
  EXPECT_EQ(sent["texts"]["zoom"], "Fill screen") << "the window's zoom button follows";
  EXPECT_EQ((*s.world.trayMenu)[0]["title"], "Presets") << "the tray menu follows";

  // Back to the system's choice: "apple" becomes null where an explicit setting sends a code, and
  // the texts are Russian again.
  s.c().setLanguage(AppLanguage::system);
  EXPECT_EQ(s.c().language.value(), Language::russian);
  sent = s.world.callsOf("mosaro_set_language").back().json(0);
  EXPECT_TRUE(sent["apple"].is_null());
  EXPECT_EQ(sent["texts"]["quit"], textsFor(Language::russian).quit());
  // texts() reads a choice held outside the scenario, so English is put back before the test ends.
  useLanguage(Language::english);
}

TEST_F(Settings, NamesAndIconsOfApplicationsAreLookedUpOnceAndKept) {
  s.world.installed = {AppInfo{"org.notes", "Notes", std::nullopt}};
  start();
  // Four ways to a name: the host's list of installed applications, a name of its own for an id
  // not in that list, the last part of a dotted id ("org.example.Thing" gives "Thing"), and the id
  // itself when it has no dot.
  EXPECT_EQ(s.c().appName("org.notes"), "Notes");
  EXPECT_EQ(s.c().appName("com.apple.dt.Devices"), "Device Hub");
  EXPECT_EQ(s.c().appName("org.example.Thing"), "Thing");
  EXPECT_EQ(s.c().appName("plain"), "plain");
  // Four names were asked for, and the list was fetched once for all of them.
  EXPECT_EQ(calls(s, "mosaro_installed_apps"), 1u);
  EXPECT_EQ(s.c().installedApps().size(), 1u);

  FakeHost::get().answerIcon(std::string("PNG"), 3);
  EXPECT_EQ(s.c().icon("org.notes"), (std::vector<std::uint8_t>{'P', 'N', 'G'}));
  FakeHost::get().answerIcon(std::nullopt, 0);
  EXPECT_EQ(s.c().icon("org.gone"), std::nullopt);
  // This answer must not be seen: if the kept icon were fetched again, "NEW" would replace "PNG"
  // in the next check.
  FakeHost::get().answerIcon(std::string("NEW"), 3);
  EXPECT_EQ(s.c().icon("org.notes"), (std::vector<std::uint8_t>{'P', 'N', 'G'}));
  EXPECT_EQ(s.c().icon("org.gone"), std::nullopt) << "none is kept too";
  // One call for org.notes and one for org.gone; the two repeated look-ups were answered from what
  // was kept, a missing icon included.
  EXPECT_EQ(calls(s, "mosaro_app_icon"), 2u);
  EXPECT_EQ(s.world.callsOf("mosaro_app_icon")[0].call.args[1], "64");
}

// Usage counting on: a Mail window in front.
class Usage : public Settings {
 protected:
  // Hides the base fixture's start(). The window is in place and focused before the controller
  // starts, so the first sample already finds Mail in front.
  void start() {
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(0, 25, 800, 600))};
    s.world.windows[0].focused = true;
    Settings::start({{"usageTracking", true}});
  }

  // Takes the day from the loop's clock, the one the test advances, and not from the machine's
  // date.
  std::int64_t today(const std::string& bundle) { return s.c().usage.today(bundle, json::toTimestamp(s.loop.wallNow())); }
};

TEST_F(Usage, TheFocusedApplicationEarnsTenSecondsASampleAndTheLogIsWrittenAMinuteLater) {
  start();
  s.advance(10s);
  EXPECT_EQ(today("org.mail"), 10);
  s.advance(10s);
  EXPECT_EQ(today("org.mail"), 20);
  // 10 + 10 + 49 = 69 s since the start. The first sample came at 10 s and its save is due 60 s
  // later, at 70 s; the samples in between do not push it back.
  s.advance(49s);
  EXPECT_EQ(s.writes("usage.json"), 0);
  s.advance(1s);
  EXPECT_EQ(s.writes("usage.json"), 1) << "60 s after the first sample";
  EXPECT_EQ(s.readJson("usage.json").dump().find("org.mail") != std::string::npos, true);

  // Away for two minutes: nothing counts; back: the next sample counts.
  s.world.idleSeconds = 120;
  const auto before = today("org.mail");
  // Room for three samples, which would add 30 s if the idle time were ignored.
  s.advance(30s);
  EXPECT_EQ(today("org.mail"), before);
  s.world.idleSeconds = 3;
  s.advance(10s);
  EXPECT_EQ(today("org.mail"), before + 10);

  // Switched off: sampling stops, the pending save still writes.
  s.c().setUsageTracking(false);
  const auto counted = today("org.mail");
  // A save waits at most 60 s, so 70 s let the pending one through. The total of two writes also
  // shows that no further save follows once sampling has stopped.
  s.advance(70s);
  EXPECT_EQ(today("org.mail"), counted);
  EXPECT_EQ(s.writes("usage.json"), 2);
}

TEST_F(Usage, ExcludedApplicationsLoseTheirUsageAndAreNotCounted) {
  start();
  s.advance(10s);
  s.c().excludeFromUsage("org.mail", true);
  EXPECT_EQ(today("org.mail"), 0);
  // No minute passes here, so the write cannot be the one the first sample asked for.
  s.settle();
  EXPECT_EQ(s.writes("usage.json"), 1) << "written at once";
  s.advance(20s);
  EXPECT_EQ(today("org.mail"), 0);
  s.c().excludeFromUsage("org.mail", false);
  s.advance(10s);
  EXPECT_EQ(today("org.mail"), 10) << "counted from then on";
  s.advance(400ms);
  // With the last exclusion taken back the member is left out, not written as an empty list.
  EXPECT_FALSE(s.readJson("config.json").contains("usageExcluded"));

  s.c().clearUsage();
  s.settle();
  EXPECT_TRUE(s.c().usage.days().empty());
  EXPECT_FALSE(s.readFile("usage.json"));
  // The next sample comes within 10 s and its save 60 s after that, so 70 s cover both.
  s.advance(70s);
  EXPECT_TRUE(s.readFile("usage.json")) << "a later sample saves again";
}

TEST_F(Usage, QuittingWritesTheCountsAtOnce) {
  start();
  s.advance(10s);
  EXPECT_EQ(s.writes("usage.json"), 0);
  // At 10 s the save of the first sample is still 60 s away; quitting must not lose those counts,
  // so they are written before that time.
  s.c().quit();
  s.settle();
  EXPECT_EQ(s.writes("usage.json"), 1);
  EXPECT_TRUE(s.world.quitAsked);
}

}  // namespace
}  // namespace mosaro::testing
