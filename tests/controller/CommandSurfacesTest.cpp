/*
 * Runs a controller inside a simulated world and checks the ways a command reaches it: the tray
 * menu, the global hotkeys and the quick actions. A test prepares the world, starts the
 * controller, then raises events or calls the controller directly. It lets simulated time pass
 * where an answer has to come back, and reads the controller's state, the last tray menu or the
 * journal of outgoing calls. The journal keeps growing, so tests either clear it or compare counts
 * taken before and after a step.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Scenario.h"
#include "model/HotkeyGroup.h"
#include "strings/CurrentTexts.h"

namespace mosaro::testing {
namespace {

// The item of the last tray menu sent with that id; null when it has none.
Json trayItem(const Scenario& s, const std::string& id) {
  if (!s.world.trayMenu) return nullptr;
  // Separators carry no id, so value() yields an empty string for them and they match none of the
  // ids looked for.
  for (const Json& item : *s.world.trayMenu) {
    if (item.value("id", "") == id) return item;
  }
  return nullptr;
}

// Flattens the last tray menu into its ids in display order, with "-" for a separator, so one
// comparison checks both order and sections. Call it only once a menu has been sent, since it
// reads the menu without testing for one.
std::vector<std::string> trayIds(const Scenario& s) {
  std::vector<std::string> out;
  for (const Json& item : *s.world.trayMenu) out.push_back(item.contains("separator") ? "-" : item["id"].get<std::string>());
  return out;
}

// The ids of the registration calls in the journal, in call order. Attempts the world refused are
// included, so this differs from world.hotkeys, which holds the keys in force.
std::vector<std::int64_t> registered(const Scenario& s) {
  std::vector<std::int64_t> ids;
  for (const JournalEntry& entry : s.world.callsOf("mosaro_register_hotkey")) ids.push_back(std::stoll(entry.call.args[0]));
  return ids;
}

// One screen with its first desktop bound to nothing, three presets "A", "B", "C" of Mail, Notes and Term,
// and a focused Mail window.
struct Desk {
  // Fills the world and writes config.json before the controller starts, because that is the state
  // it starts from. The extra argument adds further config keys, but its "desktopSets" is always
  // replaced by the two unbound desktops below.
  void start(Json extra = Json::object()) {
    s.oneScreen();
    s.world.windows = {s.window(1, 1, "org.mail", Bounds(100, 100, 400, 300))};
    s.world.windows[0].focused = true;
    s.world.running = {AppInfo{"org.mail", "Mail", 1}};
    extra["desktopSets"] = {{"S1/desktop-1@S1", Scenario::binding(nullptr, "S1", 1)}, {"S1/desktop-2@S1", Scenario::binding(nullptr, "S1", 2)}};
    s.writeFile("config.json", Scenario::configText({Scenario::flat("A", "Alpha", {{"org.mail"}}), Scenario::flat("B", "Beta", {{"org.notes"}}),
                                                     Scenario::flat("C", "Gamma", {{"org.term"}})},
                                                    extra));
    s.start();
  }

  Scenario s;
};

// Tests call start() themselves, so they can change the world first. A test that needs several
// worlds creates Desk objects of its own instead of using this fixture.
class Surfaces : public ::testing::Test, protected Desk {};

TEST_F(Surfaces, TheTrayMenuListsThePresetsWithTheirShortcutsAndTheCommandsThatApply) {
  start();
  EXPECT_EQ(trayIds(s), (std::vector<std::string>{"title", "layout:A", "layout:B", "layout:C", "-", "clear", "auto", "-",
                                                  "builtin", "-", "panel", "editor"}));
  EXPECT_EQ(trayItem(s, "title"), Json::parse(R"({"id":"title","title":"Presets","enabled":false})"));
  EXPECT_EQ(trayItem(s, "layout:B"),
            Json::parse(R"({"id":"layout:B","title":"Beta","checked":false,"key":"2","mods":["ctrl","opt"]})"));
  // No preset is active yet, so there is nothing to clear; applying one below enables the item.
  EXPECT_EQ(trayItem(s, "clear")["enabled"], false);
  EXPECT_EQ(trayItem(s, "auto")["checked"], true);
  EXPECT_EQ(trayItem(s, "panel")["title"], texts().menuPanel());

  s.c().applyLayout("A");
  s.settle();
  EXPECT_EQ(trayItem(s, "layout:A")["checked"], true);
  EXPECT_EQ(trayItem(s, "clear")["enabled"], true);
  s.c().setAutoMode(false);
  // Read without settle() in between: the changed menu has already been sent when setAutoMode()
  // returns.
  EXPECT_EQ(trayItem(s, "auto")["checked"], false);

  // Without a shortcut for presets (the group switched off) the items carry none.
  s.c().setHotkey(HotkeyGroup::layouts, std::nullopt);
  EXPECT_FALSE(trayItem(s, "layout:A").contains("key"));
}

TEST(TrayMenu, TheBuiltInDisplayAndUpdateRowsFollowTheirState) {
  struct Case {
    const char* name;
    bool available, off, external;
    const char* title;
    bool enabled;
  };
  // The item is enabled when switching is available and either the screen is already off or an
  // external monitor is online. So the second row is disabled, as turning off the only screen
  // would leave none, while the last row stays enabled without a monitor so that the screen can
  // come back.
  const Case rows[] = {
      {"cannot be switched", false, false, true, "Turn Off Built-in Display", false},
      {"on, no monitor", true, false, false, "Turn Off Built-in Display", false},
      {"on, a monitor", true, false, true, "Turn Off Built-in Display", true},
      {"off", true, true, false, "Turn On Built-in Display", true},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh world for each row, because the display status has to be in place before the
    // controller starts.
    Desk desk;
    desk.s.world.displayStatus.available = row.available;
    desk.s.world.displayStatus.builtinDisabled = row.off;
    desk.s.world.displayStatus.builtinOnline = !row.off;
    desk.s.world.displayStatus.externalOnline = row.external;
    desk.start();
    EXPECT_EQ(trayItem(desk.s, "builtin")["title"], row.title);
    EXPECT_EQ(trayItem(desk.s, "builtin")["enabled"], row.enabled);
  }

  {
    // A computer without a built-in screen: no such item, and no empty section around it.
    Desk desk;
    desk.s.world.displayStatus.available = true;
    // Offline as in the "off" row above, but builtinDisabled is not set, so the screen counts as
    // absent and the whole section goes.
    desk.s.world.displayStatus.builtinOnline = false;
    desk.s.world.displayStatus.externalOnline = true;
    desk.start();
    EXPECT_EQ(trayIds(desk.s), (std::vector<std::string>{"title", "layout:A", "layout:B", "layout:C", "-", "clear", "auto",
                                                         "-", "panel", "editor"}));
  }

  Desk desk;
  desk.s.world.build.updates = true;
  desk.start();
  EXPECT_EQ(trayIds(desk.s).back(), "updates");
  EXPECT_EQ(trayItem(desk.s, "updates")["title"], "Check for Updates…");
  // The version from the event becomes part of the title, and updateSeen brings the plain title
  // back.
  desk.s.raise({{"type", "updateAvailable"}, {"version", "2.0"}, {"build", "200"}});
  EXPECT_EQ(trayItem(desk.s, "updates")["title"], texts().menuInstallUpdate("2.0"));
  desk.s.raise({{"type", "updateSeen"}});
  EXPECT_EQ(trayItem(desk.s, "updates")["title"], "Check for Updates…");
}

TEST_F(Surfaces, EachMenuChoiceRunsItsCommand) {
  start();
  // Gives the number of calls made to a function so far, not the last call.
  const auto last = [&](const std::string& function) { return s.world.callsOf(function).size(); };
  s.raise({{"type", "menu"}, {"id", "layout:B"}});
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "B");
  // An id whose preset does not exist is ignored, and the active preset stays.
  s.raise({{"type", "menu"}, {"id", "layout:gone"}});
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "B");
  s.raise({{"type", "menu"}, {"id", "clear"}});
  EXPECT_TRUE(s.c().activeLayouts.empty());
  // The item toggles: auto mode is on after start(), so one choice switches it off.
  s.raise({{"type", "menu"}, {"id", "auto"}});
  EXPECT_FALSE(s.c().config.autoMode);
  const std::size_t toggles = last("mosaro_toggle_builtin");
  s.raise({{"type", "menu"}, {"id", "builtin"}});
  EXPECT_EQ(last("mosaro_toggle_builtin"), toggles + 1);
  // Opens the panel, which also gives the "updates" choice below something to close.
  s.raise({{"type", "menu"}, {"id", "panel"}});
  EXPECT_EQ(s.c().windowMode, WindowMode::panel);
  s.raise({{"type", "menu"}, {"id", "updates"}});
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden) << "the panel goes before the check";
  EXPECT_EQ(last("mosaro_check_for_updates"), 1u);
  s.raise({{"type", "menu"}, {"id", "settings"}});
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().takeEditorPage(), "settings");
  s.raise({{"type", "menu"}, {"id", "editor"}});
  EXPECT_EQ(s.c().takeEditorPage(), "spaces") << "Set Up Presets… shows the presets, not the page the editor was left on";
  // Nothing is expected afterwards; the test only requires that an unknown id passes without an
  // exception or a crash.
  s.raise({{"type", "menu"}, {"id", "unknown"}});
}

TEST_F(Surfaces, PresetKeysAreRegisteredForThePresetsThereAreAndTakenKeysAreListed) {
  // The world refuses these two combinations. The first is the shortcut of preset B, whose id is
  // 101.
  s.world.takenHotkeys = {{19, Hotkey::kControl | Hotkey::kOption}, {0, Hotkey::kControl | Hotkey::kOption | Hotkey::kCommand}};
  start();
  // A preset's id is 100 plus its position, counted from 0, so "A" to "C" have 100 to 102. 101 is
  // in the list although its key is taken, because the attempt was made.
  std::vector<std::int64_t> expected{100, 101, 102, 91, 2, 3, 4, 5, 1, 6, 7, 8, 9, 10, 11, 13, 12, 90};
  EXPECT_EQ(registered(s), expected) << "group by group; 103 to 108 have no preset";
  EXPECT_EQ(s.c().hotkeyConflicts, (std::vector<std::string>{"Ctrl+Alt+2", "Ctrl+Alt+Super+A"}));
  EXPECT_FALSE(trayItem(s, "layout:B").contains("key")) << "the menu does not teach a key that does not work";
  EXPECT_EQ(trayItem(s, "layout:A")["key"], "1");

  // Without this, registered() would return the first round of registrations as well.
  s.world.journal.clear();
  s.c().addLayout();
  // Position 3 is right behind 100, 101 and 102, so the new preset's key comes before the next
  // group, which starts with 91.
  expected.insert(expected.begin() + 3, 103);
  EXPECT_EQ(registered(s), expected) << "a fourth preset brings its key";
  EXPECT_EQ(s.world.callsOf("mosaro_unregister_hotkeys").size(), 1u) << "all keys go before they come again";

  s.c().pauseHotkeys();
  EXPECT_TRUE(s.world.hotkeys.empty());
}

// A key another program takes at a keyboard change joins the list of taken keys and leaves it again
// when it works once more; the tray menu follows.
TEST_F(Surfaces, AKeyLostAtAKeyboardChangeIsListedUntilItIsHeldAgain) {
  start();
  ASSERT_TRUE(s.c().hotkeyConflicts.empty());
  ASSERT_EQ(trayItem(s, "layout:B")["key"], "2");
  s.raise({{"type", "hotkeyHeld"}, {"id", 101}, {"held", false}});
  EXPECT_EQ(s.c().hotkeyConflicts, (std::vector<std::string>{"Ctrl+Alt+2"}));
  EXPECT_FALSE(trayItem(s, "layout:B").contains("key"));
  s.raise({{"type", "hotkeyHeld"}, {"id", 101}, {"held", false}});
  EXPECT_EQ(s.c().hotkeyConflicts.size(), 1u) << "told twice, listed once";
  s.raise({{"type", "hotkeyHeld"}, {"id", 101}, {"held", true}});
  EXPECT_TRUE(s.c().hotkeyConflicts.empty());
  EXPECT_EQ(trayItem(s, "layout:B")["key"], "2");
  // 107 would be the eighth preset, and there are only three, so the report must not add an entry.
  s.raise({{"type", "hotkeyHeld"}, {"id", 107}, {"held", false}});
  EXPECT_TRUE(s.c().hotkeyConflicts.empty()) << "an id without a key of ours";
}

TEST_F(Surfaces, ChangingAHotKeyStoresOnlyWhatDiffersFromItsDefaults) {
  start();
  struct Case {
    const char* name;
    HotkeyGroup group;
    std::optional<Hotkey> hotkey;
    // A group that loses its keys to the new hotkey; it is switched off in the same call.
    std::optional<HotkeyGroup> clearing;
    Json stored;  // config.json "hotkeys" afterwards
  };
  const int ctrlOpt = Hotkey::kControl | Hotkey::kOption;
  const int shiftCmd = Hotkey::kShift | Hotkey::kCommand;
  // The cases build on each other, so their order matters: "center":null, once stored, appears in
  // every later expectation. In the stored form, mods 768 is Shift with Command and 6144 is
  // Control with Option. For the presets only the modifiers count, which is why key 25 with
  // Control and Option equals the default and is not stored.
  const Case cases[] = {
      {"a one-key group to another key", HotkeyGroup::maximize, Hotkey(40, shiftCmd), std::nullopt,
       Json::parse(R"({"maximize":{"key":40,"mods":768}})")},
      {"and back to its default", HotkeyGroup::maximize, Hotkey(36, ctrlOpt), std::nullopt, Json::object()},
      {"switched off", HotkeyGroup::center, std::nullopt, std::nullopt, Json::parse(R"({"center":null})")},
      {"the presets to other modifiers", HotkeyGroup::layouts, Hotkey(18, shiftCmd), std::nullopt,
       Json::parse(R"({"center":null,"layouts":{"key":18,"mods":768}})")},
      {"the presets to their own modifiers, whatever the key", HotkeyGroup::layouts, Hotkey(25, ctrlOpt), std::nullopt,
       Json::parse(R"({"center":null})")},
      {"taking the keys of another group", HotkeyGroup::smartPreset, Hotkey(36, ctrlOpt), HotkeyGroup::maximize,
       Json::parse(R"({"center":null,"maximize":null,"smartPreset":{"key":36,"mods":6144}})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = s.c().notifications();
    s.c().setHotkey(c.group, c.hotkey, c.clearing);
    // Gives the controller simulated time to write config.json before it is read.
    s.advance(400ms);
    // A file without "hotkeys" counts as an empty object, so the case where everything is at its
    // default passes whether the entry is empty or left out.
    EXPECT_EQ(s.readJson("config.json").value("hotkeys", Json::object()), c.stored);
    EXPECT_GT(s.c().notifications(), before);
  }
  EXPECT_EQ(s.c().hotkeys.byId(1), std::nullopt) << "maximize is off, its keys taken";
  EXPECT_EQ(s.c().hotkeys.byId(91), Hotkey(36, ctrlOpt));
  EXPECT_EQ(s.world.hotkeys.at(91), std::make_pair(std::int64_t{36}, std::int64_t{ctrlOpt})) << "registered again";
}

TEST_F(Surfaces, HotKeyPressesRunWhatTheirIdsName) {
  start();
  s.raise({{"type", "hotkey"}, {"id", 101}});
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "B");
  // 105 stands for the preset at position 5, the sixth, so the press changes nothing.
  s.raise({{"type", "hotkey"}, {"id", 105}});
  EXPECT_EQ(*s.c().activeLayouts.find("S1"), "B") << "no sixth preset";
  s.raise({{"type", "hotkey"}, {"id", 2}});
  // The visible area is 1440 x 875 from y 25, with a gap of 8: the width is (1440 - 3 * 8) / 2 =
  // 708, the height 875 - 2 * 8 = 859 and the top 25 + 8 = 33.
  EXPECT_EQ(s.world.window(1)->frame, Bounds(8, 33, 708, 859)) << "left half";
  s.raise({{"type", "hotkey"}, {"id", 90}});
  EXPECT_EQ(s.world.callsOf("mosaro_toggle_builtin").size(), 1u);
  const std::size_t batches = s.world.callsOf("mosaro_apply_moves").size();
  // These ids lie just outside the ones in use: 0 and 14 around 1 to 13, 89 below 90, and 99 below
  // the first preset's 100.
  for (const int id : {0, 14, 89, 99}) s.raise({{"type", "hotkey"}, {"id", id}});
  EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), batches);
}

TEST_F(Surfaces, QuickActionsMoveTheFocusedWindowAndRestoreItsFirstFrame) {
  start();
  struct Case {
    QuickAction action;
    // The expected frame, rounded to whole units. A third is (1440 - 4 * 8) / 3 = 469.33 wide, so
    // two thirds with the gap between them are 946.67, rounded to 947. The top half is (875 - 3 *
    // 8) / 2 = 425.5 high, rounded to 426.
    Bounds frame;
  };
  // The visible area is 0,25 1440 x 875 with a gap of 8.
  const Case cases[] = {
      {QuickAction::maximize, Bounds(8, 33, 1424, 859)},      {QuickAction::rightHalf, Bounds(724, 33, 708, 859)},
      {QuickAction::topHalf, Bounds(8, 33, 1424, 426)},       {QuickAction::leftThird, Bounds(8, 33, 469, 859)},
      {QuickAction::rightTwoThirds, Bounds(485, 33, 947, 859)}, {QuickAction::center, Bounds(247, 33, 947, 859)},
  };
  // The same window goes through all the actions without a reset, so each frame must follow from
  // the screen and not from where the previous action left the window.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.action)));
    s.c().runQuickAction(c.action);
    s.settle();
    EXPECT_EQ(s.world.window(1)->frame, c.frame);
    const Json batch = s.world.callsOf("mosaro_apply_moves").back().json(0);
    EXPECT_EQ(batch["settle"].size(), 1u);
    // The key is set only while a move is under way; settle() let the report arrive that clears
    // it.
    EXPECT_EQ(s.c().quickMoveKey, std::nullopt) << "the report came back";
  }
  // A move that is not needed sends nothing.
  const std::size_t batches = s.world.callsOf("mosaro_apply_moves").size();
  // Repeats the last case, "center", while the window already has that frame.
  s.c().runQuickAction(cases[std::size(cases) - 1].action);
  EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), batches);

  s.c().runQuickAction(QuickAction::restore);
  s.settle();
  EXPECT_EQ(s.world.window(1)->frame, Bounds(100, 100, 400, 300)) << "where it was before the first move";
  // Restoring also forgets the remembered frame, so the second restore below sends nothing. That
  // leaves one batch more than before.
  EXPECT_FALSE(s.c().originalFrames.contains("1:1"));
  const Json back = s.world.callsOf("mosaro_apply_moves").back().json(0);
  EXPECT_TRUE(back["settle"].empty());
  s.c().runQuickAction(QuickAction::restore);
  s.settle();
  EXPECT_EQ(s.world.callsOf("mosaro_apply_moves").size(), batches + 1) << "nothing left to restore";

  // From the panel: the panel goes and the application before it gets the focus back first.
  s.c().togglePanel();
  s.advance(200ms);
  s.world.journal.clear();
  s.c().runQuickAction(QuickAction::maximize, true);
  // Other calls may come in between; only the relative order of these three is checked.
  std::vector<std::string> order;
  for (const JournalEntry& entry : s.world.journal) {
    const std::string& f = entry.call.function;
    if (f == "mosaro_set_mode" || f == "mosaro_activate_last_app" || f == "mosaro_apply_moves") order.push_back(f);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"mosaro_set_mode", "mosaro_activate_last_app", "mosaro_apply_moves"}));

  // Without a focused window, nothing.
  s.world.windows[0].focused = false;
  s.world.journal.clear();
  s.c().runQuickAction(QuickAction::leftHalf);
  EXPECT_TRUE(s.world.callsOf("mosaro_apply_moves").empty());
  // An action without a target does not even cause the tray menu to be sent again.
  EXPECT_TRUE(s.world.callsOf("mosaro_set_tray_menu").empty());
}

TEST(QuickActions, TheNextDisplayIsTheScreenAfterTheWindowsWrappingToTheFirst) {
  Desk desk;
  Scenario& s = desk.s;
  desk.start();
  s.c().runQuickAction(QuickAction::nextDisplay);
  // With a single screen there is no next one, so the user gets a message instead of a move.
  ASSERT_TRUE(s.world.shownToasts.contains("screens"));
  EXPECT_EQ(s.world.shownToasts["screens"]["title"], texts().noOtherScreen());
  EXPECT_EQ(s.world.shownToasts["screens"]["timeout"], 6.0);

  // The screens are added to the world without raising an event. The action must therefore ask the
  // world for them, while the controller's own list keeps its one entry, as checked below.
  s.world.screens.push_back(Scenario::screen(2, "S2", Bounds(1440, 0, 1000, 800)));
  s.world.screens.push_back(Scenario::screen(3, "S3", Bounds(2440, 0, 800, 600)));
  // x 2540 lies within S3, which spans 2440 to 3240. S3 is the last screen, so the next one is S1,
  // whose right edge is at 1440.
  s.world.window(1)->frame = Bounds(2540, 100, 400, 300);
  s.c().runQuickAction(QuickAction::nextDisplay);
  s.settle();
  const Bounds moved = s.world.window(1)->frame;
  EXPECT_LT(moved.x + moved.w, 1440) << "from the last screen to the first";
  EXPECT_EQ(s.c().screens.size(), 1u) << "the action leaves the screens to their own event";

  // A window on no screen: nothing moves and the menu stays as it is.
  s.world.screens.clear();
  s.world.journal.clear();
  s.c().runQuickAction(QuickAction::maximize);
  EXPECT_TRUE(s.world.callsOf("mosaro_apply_moves").empty());
  EXPECT_TRUE(s.world.callsOf("mosaro_set_tray_menu").empty());
}

}  // namespace
}  // namespace mosaro::testing
