#include <gtest/gtest.h>

#include <filesystem>

#include "Scenario.h"
#include "controller/CommandLink.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// The host part gives the first word, "layout", and the double slash would give an empty one,
// which is dropped. Percent escapes are decoded as UTF-8, and in the query a plus is a space.
// `argument()` is the word after the command.
TEST(CommandLink, WordsAreTheHostAndTheDecodedPathWithoutEmptyOnes) {
  const CommandLink link = CommandLink::parse("mosaro://layout//My%20Work/%C3%A9t%C3%A9?name=a+b&t=1.f&name=c#x");
  EXPECT_EQ(link.words, (std::vector<std::string>{"layout", "My Work", "été"}));
  EXPECT_EQ(link.argument(), "My Work");
  EXPECT_EQ(link.parameter("name"), "a b") << "the first of a repeated name";
  EXPECT_EQ(link.parameter("t"), "1.f");
  EXPECT_EQ(link.parameter("gone", "0"), "0");
  EXPECT_TRUE(CommandLink::parse("mosaro://").words.empty());
  // Refused for lacking the `://` or for a percent sign without two hex digits after it, in the
  // path as well as in the query.
  for (const char* bad : {"layout/2", "mosaro:layout", "mosaro://layout/%2", "mosaro://layout/%zz", "mosaro://x?a=%"}) {
    EXPECT_THROW(CommandLink::parse(bad), std::invalid_argument) << bad;
  }
}

TEST(CommandLink, NumbersMustBeWholeTexts) {
  struct Case {
    const char* text;
    std::optional<long long> whole;
    std::optional<double> decimal;
  };
  // A number has to use up the whole text, so "36abc" is not read as 36. A plus sign, a leading
  // space and an exponent are refused too. Twenty nines exceed `long long`: the whole number is
  // refused rather than clamped, while the decimal is still read.
  const Case cases[] = {
      {"36", 36, 36.0},       {"-4", -4, -4.0},        {"36abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt}, {" 3", std::nullopt, std::nullopt}, {"2.5", std::nullopt, 2.5},
      {"+3", std::nullopt, std::nullopt}, {"1e3", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, 99999999999999999999.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholeNumber(c.text), c.whole) << c.text;
    EXPECT_EQ(decimalNumber(c.text), c.decimal) << c.text;
  }
}

// Presets "Work", "3" and "Work" again; a focused Mail window.
class Links : public ::testing::Test {
 protected:
  Links() {
    s.oneScreen();
    s.world.windows = {s.window(7, 1, "org.mail", Bounds(100, 100, 400, 300))};
    s.world.windows[0].focused = true;
    s.world.running = {AppInfo{"org.mail", "Mail", 7}};
    // Both desktops are bound to no preset, so whatever becomes active in a test was made so by a
    // link.
    const Json sets = {{"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}};
    // The order matters, since links count from 1: the preset named "3" stands second and the two
    // named "Work" stand first and third, so that a choice by position and one by name give
    // different results.
    s.writeFile("config.json", Scenario::configText({Scenario::preset("W1", "Work", {{"org.mail"}}),
                                                     Scenario::preset("N", "3", {{"org.notes"}}),
                                                     Scenario::preset("W2", "Work", {{"org.term"}})},
                                                    {{"desktopSets", sets}}));
    s.start();
  }

  // The event is handled before this returns, so a test can check the effect directly.
  void open(const std::string& url) { s.raise({{"type", "url"}, {"url", url}}); }

  std::optional<std::string> active() {
    const std::string* id = s.c().activeLayouts.find("S1");
    return id ? std::optional<std::string>(*id) : std::nullopt;
  }

  // The marker is looked for when a command arrives, so creating or removing it works without a
  // restart.
  void debug() { s.writeFile("debug", ""); }

  Scenario s;
};

TEST_F(Links, LayoutLinksChooseByPositionElseByName) {
  struct Case {
    const char* url;
    std::optional<std::string> applied;
  };
  // In the path a number is a position: 3 gives W2, although a preset is named "3". With `?name=3`
  // the same text is a name and gives N. Of two equal names the first wins, and the positions 0
  // and 9 choose nothing.
  const Case cases[] = {
      {"mosaro://layout/2", "N"},
      {"mosaro://layout//3", "W2"},
      {"mosaro://layout/Work", "W1"},
      {"mosaro://layout?name=Work", "W1"},
      {"mosaro://layout?name=3", "N"},
      {"mosaro://layout/9", std::nullopt},
      {"mosaro://layout/0", std::nullopt},
      {"mosaro://layout/Nothing", std::nullopt},
      {"mosaro://layout", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Without this a link that applies nothing would still show the preset of the case before.
    s.c().activeLayouts.clear();
    open(c.url);
    EXPECT_EQ(active(), c.applied);
  }
}

TEST_F(Links, ActionAndWindowCommands) {
  // Hyphens and camel case are understood, an underscore is not: the window stays where it is.
  open("mosaro://action/left_half");
  EXPECT_EQ(s.world.window(1)->frame, Bounds(100, 100, 400, 300));
  open("mosaro://action/left-two-thirds");
  EXPECT_EQ(s.world.window(1)->frame, Bounds(8, 33, 947, 859));
  open("mosaro://action/leftHalf");
  // The frames fit a margin and gap of 8: the columns share 1440 - 16 + 8 = 1432, so a half is 716
  // - 8 = 708 and two thirds are 955 - 8 = 947. The height is 900 - 25 - 16 = 859.
  EXPECT_EQ(s.world.window(1)->frame, Bounds(8, 33, 708, 859));
  open("mosaro://action");
  // Gives `clear` something to turn off.
  open("mosaro://layout/1");
  open("mosaro://clear");
  EXPECT_EQ(active(), std::nullopt);
  open("mosaro://panel");
  s.advance(200ms);
  EXPECT_EQ(s.world.mode, 1);
  open("mosaro://hide");
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  open("mosaro://editor");
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  open("mosaro://unknown/x");
  // An action without a name and an unknown command are passed over without an error.
  EXPECT_TRUE(s.logLines("app error").empty());
}

TEST_F(Links, DiagnosticCommandsRunOnlyWithTheMarkerFile) {
  open("mosaro://key?code=36");
  open("mosaro://activate?bundle=org.mail");
  EXPECT_TRUE(s.world.callsOf("mosaro_post_key").empty());
  EXPECT_TRUE(s.world.callsOf("mosaro_activate_app").empty());

  debug();
  open("mosaro://key?code=36");
  ASSERT_EQ(s.world.callsOf("mosaro_post_key").size(), 1u);
  EXPECT_EQ(s.world.callsOf("mosaro_post_key")[0].call.args, (std::vector<std::string>{"36", "0"})) << "posted globally";
  // With a bundle the key goes to that application's process, 7 as listed in `running`. The first
  // key had no bundle and no flags, so it went out globally with flags 0.
  open("mosaro://key?code=12&flags=256&bundle=org.mail");
  EXPECT_EQ(s.world.callsOf("mosaro_post_key_to_pid").back().call.args, (std::vector<std::string>{"7", "12", "256"}));
  open("mosaro://rawmove?bundle=org.mail&x=10.5&y=20&w=300&h=200");
  EXPECT_EQ(s.world.callsOf("mosaro_raw_move").back().call.args.at(1), "10.5");
  open("mosaro://menu?bundle=org.gone&item=Quit");
  EXPECT_TRUE(s.world.callsOf("mosaro_press_menu_item").empty()) << "no such application";
  open("mosaro://menu?bundle=org.mail&item=Quit");
  EXPECT_EQ(s.world.callsOf("mosaro_press_menu_item").back().call.args, (std::vector<std::string>{"7", "Quit"}));
  // The answer has to be in place before the link arrives, as the command writes it to a file at
  // once.
  FakeHost::get().answer("mosaro_bench_frames", R"({"steps":[1,2]})");
  open("mosaro://bench?bundle=org.mail");
  // 12 is used because the link names no number of steps.
  EXPECT_EQ(s.world.callsOf("mosaro_bench_frames").back().call.args, (std::vector<std::string>{"7", "12"}));
  EXPECT_EQ(s.readFile("bench.json"), R"({"steps":[1,2]})");
  FakeHost::get().answer("mosaro_inspect", R"({"windows":[]})");
  open("mosaro://inspect?bundle=org.mail");
  // Written indented, whereas the bench answer goes to its file as the host gave it.
  EXPECT_EQ(s.readFile("inspect.json"), "{\n  \"windows\": []\n}");

  // A parameter that is no whole number ends the command through the failure report.
  const std::size_t keys = s.world.callsOf("mosaro_post_key").size();
  open("mosaro://key?code=36abc");
  open("mosaro://bench?steps=2.5");
  open("mosaro://rawmove?x=left");
  EXPECT_EQ(s.world.callsOf("mosaro_post_key").size(), keys);
  EXPECT_EQ(s.world.callsOf("mosaro_bench_frames").size(), 1u);
  EXPECT_EQ(s.world.callsOf("mosaro_raw_move").size(), 1u);
  // Three errors for the three bad numbers: the commands turned away earlier for want of the
  // marker file, or of the application, left none.
  EXPECT_EQ(s.logLines("app error: ").size(), 3u);
  EXPECT_NE(s.logLines("app error: ")[0].find("36abc"), std::string::npos);

  // Marker gone: off again.
  std::filesystem::remove(s.folder + "/debug");
  open("mosaro://key?code=36");
  EXPECT_EQ(s.world.callsOf("mosaro_post_key").size(), keys);
}

TEST_F(Links, DumpWritesTheHostsAnswersAndTheControllersOwnStateInOrder) {
  s.world.elsewhere = {{"S1/desktop-2", s.window(8, 8, "org.notes", Bounds(10, 40, 300, 300))}};
  s.world.minimums[1] = MinSize(320, 200);
  s.c().setPanelHeight(412);
  open("mosaro://layout/1");
  open("mosaro://dump");
  s.settle();
  const Json dump = s.readJson("dump.json");
  std::vector<std::string> members;
  for (const auto& [key, value] : dump.items()) members.push_back(key);
  // The members are compared in the order written, which is not alphabetical, so the JSON type has
  // to keep insertion order.
  EXPECT_EQ(members, (std::vector<std::string>{"time", "trusted", "screenCapture", "libraryOnMainThread", "mode", "screens",
                                               "focused", "windows", "activeLayouts", "display", "desktops", "minimums",
                                               "elsewhere", "panelHeight", "hotkeyConflicts"}));
  EXPECT_EQ(dump["mode"], "hidden");
  EXPECT_EQ(dump["focused"]["wid"], 1);
  EXPECT_EQ(dump["activeLayouts"], Json({{"S1", "W1"}}));
  // Keyed by window number, with width and height as an array.
  EXPECT_EQ(dump["minimums"], Json::parse(R"({"1":[320.0,200.0]})"));
  EXPECT_EQ(dump["elsewhere"][0]["desktop"], "S1/desktop-2");
  EXPECT_EQ(dump["elsewhere"][0]["wid"], 8);
  EXPECT_EQ(dump["desktops"].size(), 2u);
  EXPECT_EQ(dump["panelHeight"], 412.0);
  EXPECT_NE(s.readFile("dump.json")->find("\n  \"trusted\""), std::string::npos) << "indented";

  // The snapshot, when the interface gives one.
  open("mosaro://snapshot");
  // With no `snapshot` function set, the command leaves no file, not even an empty one.
  EXPECT_FALSE(s.readFile("snapshot.png"));
  s.c().snapshot = [] { return std::optional<std::string>("\x89PNG"); };
  open("mosaro://snapshot");
  s.settle();
  // The bytes reach the file unchanged, including the one that is not text.
  EXPECT_EQ(s.readFile("snapshot.png"), "\x89PNG");
}

TEST_F(Links, ARejectedLinkIsToldAtMostOnceInTenSeconds) {
  s.raise({{"type", "linkRejected"}, {"command", "layout"}});
  ASSERT_TRUE(s.world.shownToasts.contains("link"));
  const Json toast = s.world.shownToasts["link"];
  EXPECT_EQ(toast["title"], texts().linkNotRun());
  EXPECT_EQ(toast["icon"], "shield");
  EXPECT_EQ(toast["buttons"][0]["id"], "settings");
  EXPECT_EQ(toast["timeout"], 8.0);
  s.advance(5s);
  s.raise({{"type", "linkRejected"}});
  EXPECT_EQ(s.world.callsOf("mosaro_show_toast").size(), 1u);
  // This link comes 11 s after the first and 6 s after the silent one. It is told, so the ten
  // seconds run from the last message and a dropped link does not extend them.
  s.advance(6s);
  s.raise({{"type", "linkRejected"}});
  EXPECT_EQ(s.world.callsOf("mosaro_show_toast").size(), 2u);
  s.world.pressToast("link", "settings");
  s.settle();
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().takeEditorPage(), "settings");
  EXPECT_TRUE(s.c().takeLinksHelp()) << "the page shows how links are signed";
  // Reading the flag clears it, so the help opens once per press.
  EXPECT_FALSE(s.c().takeLinksHelp()) << "once";
}

// `mosaro reload` after a hand edit gone wrong: the presets in use, their unkept edits and the file
// stay as they are, to be fixed and reloaded again; only the log tells why nothing changed.
TEST_F(Links, ReloadOfAFileThatCannotBeReadKeepsTheSettingsInUseAndTheFiles) {
  s.c().layoutById("W1")->name = "Work edited";
  // The draft store is given the version to fall back on; the preset in memory carries the edit.
  // From then on the settings file holds "Work" and `drafts.json` holds "Work edited".
  s.c().drafts.keep("W1", Json::parse(Scenario::preset("W1", "Work", {{"org.mail"}}).dump()));
  open("mosaro://layout/2");
  // Lets the delayed saves finish, since both files are read next as the state to compare with.
  s.advance(400ms);
  const std::string drafts = s.readFile("drafts.json").value();
  const std::string kept = s.readFile("config.json").value();
  const std::string typo = kept.substr(0, kept.size() / 2) + ",," + kept.substr(kept.size() / 2);
  struct Case {
    const char* name;
    std::optional<std::string> text;  // of config.json; none removes it
  };
  const Case cases[] = {{"a typo", typo}, {"the file removed", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) {
      s.writeFile("config.json", *c.text);
    } else {
      std::filesystem::remove(s.c().store.folder() + "/config.json");
    }
    // Run on the loop alone: the scenario's checks would take the broken file for one the program wrote.
    s.c().handleUrl("mosaro://reload");
    s.loop.runPending();
    s.loop.advance(1s);
    s.loop.runPending();
    EXPECT_EQ(s.c().config.layouts.size(), 3u);
    ASSERT_NE(s.c().layoutById("W1"), nullptr);
    EXPECT_EQ(s.c().layoutById("W1")->name, "Work edited");
    EXPECT_EQ(active(), "N");
    // For the removed file both sides are empty: the reload must not write it anew.
    EXPECT_EQ(s.readFile("config.json"), c.text) << "left for the user to fix";
    EXPECT_EQ(s.readFile("drafts.json"), drafts);
    // Reloading moves nothing aside; that happens when a later save would replace the unreadable
    // file.
    EXPECT_FALSE(s.readFile("config.json.broken"));
    // The log runs on through both cases, hence 1 and then 2.
    EXPECT_EQ(s.logLines("Mosaro: could not read the settings again, keeping those in use: ").size(),
              c.text ? 1u : 2u);
    // The next case starts from a readable file again.
    s.writeFile("config.json", kept);
  }
}

// The hand edit that could not be reloaded is the user's work: a save of the settings in use before the
// user fixed it keeps it aside instead of writing over it, and a file reloaded fine is replaced as usual.
TEST_F(Links, AHandEditThatCouldNotBeReloadedIsKeptAsideByTheNextSave) {
  // Start-up may still be saving, so the text is taken after that has had time to finish.
  s.advance(1s);
  std::string typo = s.readFile("config.json").value();
  typo.insert(typo.find("\"gap\""), ",,");
  s.writeFile("config.json", typo);
  s.c().handleUrl("mosaro://reload");
  s.loop.runPending();
  s.c().config.gap = 15;
  s.c()._save();
  s.advance(1s);
  // The hand edit is kept to the letter, typo included, while the settings in use, with gap 15,
  // take the usual name.
  EXPECT_EQ(s.readFile("config.json.broken"), typo);
  EXPECT_EQ(s.readJson("config.json")["gap"], 15.0);
  EXPECT_EQ(s.logLines("Mosaro: config.json could not be read (").size(), 1u);

  // The file is readable now, so this reload succeeds and the next save may replace it without
  // keeping a copy.
  s.c().handleUrl("mosaro://reload");
  s.loop.runPending();
  s.advance(1s);
  s.c().config.gap = 16;
  s.c()._save();
  s.advance(1s);
  EXPECT_EQ(s.readJson("config.json")["gap"], 16.0);
  // "config.json.broken" is already taken, so a second copy would show under this name.
  EXPECT_FALSE(s.readFile("config.json.broken-2")) << "a file read fine is replaced";
}

// A link that started the program arrives while start-up still reads state.json: it is newer than the
// file. A clear turns off what the file would bring back, and the desktop bound to it brings it back no
// more; a layout link wins as well.
TEST(LinksAtStart, ALinkThatStartedTheProgramWinsOverTheStoredState) {
  struct Case {
    const char* url;
    std::optional<std::string> active;
    Json binding;  // of the shown desktop afterwards
  };
  // The first case expects the desktop's binding to become null, the second expects it to change
  // from A to B.
  const Case cases[] = {
      {"mosaro://clear", std::nullopt, nullptr},
      {"mosaro://layout/2", "B", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Scenario s;
    s.oneScreen();
    s.world.windows = {s.window(7, 1, "org.a", Bounds(100, 100, 400, 300))};
    s.world.running = {AppInfo{"org.a", "A", 7}};
    s.writeFile("config.json",
                Scenario::configText({Scenario::preset("A", "Alpha", {{"org.a"}}), Scenario::preset("B", "Beta", {{"org.b"}})},
                                     {{"desktopSets", {{"S1/desktop-1@S1", Scenario::binding("A", "S1", 1)}}}}));
    // The stored state names A as the active preset, as the last active one and for the desktop,
    // and the settings bind the desktop to it as well. The link has to win over all of these.
    s.writeFile("state.json",
                Json({{"active", {{"S1", "A"}}}, {"lastActive", {{"S1", "A"}}}, {"desktops", {{"A", "S1/desktop-1"}}}}).dump());
    // Must come before `start()`, or the link would meet a controller that had already restored
    // its state.
    s.world.raise({{"type", "url"}, {"url", c.url}});  // kept by the host until the library listens
    s.start();
    s.advance(5s);

    const std::string* active = s.c().activeLayouts.find("S1");
    EXPECT_EQ(active ? std::optional<std::string>(*active) : std::nullopt, c.active);
    if (!c.active) {
      EXPECT_EQ(s.world.window(1)->frame, Bounds(100, 100, 400, 300)) << "left where it was";
    }
    EXPECT_EQ(s.readJson("config.json")["desktopSets"]["S1/desktop-1@S1"]["set"], c.binding);
    EXPECT_EQ(s.readJson("state.json")["active"], c.active ? Json({{"S1", *c.active}}) : Json::object());
  }
}

TEST_F(Links, ReloadReadsTheFilesAgainAndKeepsUnkeptEdits) {
  s.c().layoutById("W1")->name = "Work edited";
  s.c().drafts.keep("W1", Json::parse(Scenario::preset("W1", "Work", {{"org.mail"}}).dump()));
  open("mosaro://layout/2");
  ASSERT_EQ(active(), "N");
  s.advance(400ms);
  ASSERT_EQ(s.readJson("drafts.json")["W1"]["name"], "Work edited");

  // Meanwhile the file changed on disk: N is gone, the language and the appearance changed.
  Json config = s.readJson("config.json");
  // Removes N, the second preset and the one now active, so the reload also has to drop what still
  // refers to it.
  config["layouts"].erase(1);
  config["language"] = "russian";
  config["appearance"] = "light";
  // A null takes the key away from the action, here the one with hot key id 1, both in the
  // controller and at the host.
  config["hotkeys"] = {{"maximize", nullptr}};
  s.writeFile("config.json", config.dump());
  open("mosaro://reload");
  s.settle();
  EXPECT_EQ(s.c().layoutById("N"), nullptr);
  EXPECT_EQ(active(), std::nullopt) << "the active entry of a preset gone is dropped";
  EXPECT_TRUE(s.c().lastActive.empty());
  EXPECT_EQ(s.c().layoutById("W1")->name, "Work edited") << "the draft is merged again";
  EXPECT_EQ(s.c().language.value(), Language::russian);
  EXPECT_EQ(s.c().appearance.value(), Appearance::light);
  EXPECT_EQ(s.world.callsOf("mosaro_set_appearance").back().call.args, std::vector<std::string>{"1"});
  EXPECT_EQ(s.c().hotkeys.byId(1), std::nullopt) << "the hot keys follow the file";
  EXPECT_FALSE(s.world.hotkeys.contains(1));
  s.advance(400ms);
  EXPECT_EQ(s.readJson("drafts.json")["W1"]["name"], "Work edited");
  // The merged draft lives in memory and in `drafts.json`; it must not slip into the settings file
  // as if the user had kept it.
  EXPECT_EQ(s.readJson("config.json")["layouts"][0]["name"], "Work") << "the kept version stays kept";
  // The language is shared by the whole process, so it is set back for the tests that run
  // afterwards.
  useLanguage(Language::english);
}

}  // namespace
}  // namespace mosaro::testing
