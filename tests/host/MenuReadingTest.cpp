/*
 * Checks menu reading and the Mission Control watch against the simulated desktop from the host
 * fixture. The first group builds an editor's menu bar element by element, then reads it back as
 * JSON through mosaro_inspect or Inspector and presses items by identifier. The second group
 * starts a MissionControl watch, opens or closes windows, and advances the loop's clock, because
 * the watch notices a change at its next poll and not at once. Its reports arrive through onChange
 * and in the log, so a test has to advance the loop before it looks at either.
 */
#include <nlohmann/json.hpp>

#include "Engine/MenuReading.h"
#include "Engine/MissionControl.h"
#include "Engine/MosaroInterface.h"
#include "HostFixture.h"

namespace mosaro::host::testing {
namespace {

using namespace std::chrono_literals;
using platform::sim::SimMenuElement;

// Without an id the identifier stays unset, and the inspection then leaves out the "id" member, as
// for "Zoom" below.
SimMenuElement item(const char* title, std::optional<std::string> id = std::nullopt) {
  SimMenuElement e;
  e.title = title;
  e.identifier = std::move(id);
  return e;
}

SimMenuElement barItem(const char* title) {
  SimMenuElement e;
  e.role = "AXMenuBarItem";
  e.title = title;
  return e;
}

// A menu is a level of its own between an item and its subitems. It carries no title, so the
// default one is cleared.
SimMenuElement menu() {
  SimMenuElement e;
  e.role = "AXMenu";
  e.title.reset();
  return e;
}

// An editor with the menu bar File, Window, Help. The Window menu holds "Minimize" (⌘M), a disabled
// "Zoom", and "Arrange" with a submenu whose item "Deeper" has a submenu of its own. Help holds an item
// found only by searching the whole bar.
class MenuInspectorTest : public HostTest {
 protected:
  MenuInspectorTest() {
    editor = launch("org.example.Editor", "Editor");
    window = open(editor, Rect::make(10, 40, 500, 400), "notes.txt");
    desktop().setFocusedWindow(editor, window, false);
    const std::uint64_t bar = desktop().menuBar(editor);
    desktop().addMenuElement(bar, barItem("File"));
    const std::uint64_t windowItem = desktop().addMenuElement(bar, barItem("Window"));
    const std::uint64_t help = desktop().addMenuElement(bar, barItem("Help"));
    const std::uint64_t windowMenu = desktop().addMenuElement(windowItem, menu());
    SimMenuElement minimize = item("Minimize", "performMiniaturize:");
    minimize.key = "M";
    // Zero modifiers stands for Command alone in the accessibility API, so ⌘M is expected as key
    // "M" with "mods" 0 and not as an item without modifiers.
    minimize.modifiers = 0;
    minimizeItem = desktop().addMenuElement(windowMenu, minimize);
    SimMenuElement zoom = item("Zoom");
    zoom.enabled = false;
    desktop().addMenuElement(windowMenu, zoom);
    const std::uint64_t arrange = desktop().addMenuElement(windowMenu, item("Arrange"));
    const std::uint64_t arrangeMenu = desktop().addMenuElement(arrange, menu());
    const std::uint64_t deeper = desktop().addMenuElement(arrangeMenu, item("Deeper"));
    const std::uint64_t deeperMenu = desktop().addMenuElement(deeper, menu());
    deepestItem = desktop().addMenuElement(deeperMenu, item("Deepest", "deepest:"));
    const std::uint64_t helpMenu = desktop().addMenuElement(help, menu());
    helpItem = desktop().addMenuElement(helpMenu, item("Search", "search:"));
    loop->runPending();
  }

  std::int32_t editor = 0;
  std::uint32_t window = 0;
  std::uint64_t minimizeItem = 0, helpItem = 0, deepestItem = 0;
};

TEST_F(MenuInspectorTest, InspectionDescribesTheFocusedWindowAndTheWindowMenuThreeLevelsDeep) {
  const JsonValue got = JsonValue::parse(owned(mosaro_inspect(editor)));
  EXPECT_EQ(got["pid"], editor);
  EXPECT_EQ(got["app"], "Editor");
  EXPECT_EQ(got["window"]["AXTitle"], "notes.txt");
  EXPECT_EQ(got["window"]["AXPosition"], "(10, 40)");
  EXPECT_EQ(got["window"]["AXMinimized"], "false");
  const JsonValue expectedMenu = JsonValue::parse(R"({
    "title": "Window", "enabled": true, "items": [
      {"title": "Minimize", "enabled": true, "key": "M", "mods": 0, "id": "performMiniaturize:"},
      {"title": "Zoom", "enabled": false},
      {"title": "Arrange", "enabled": true, "items": [
        {"title": "Deeper", "enabled": true, "items": [{"title": "Deepest", "enabled": true, "id": "deepest:"}]}
      ]}
    ]})");
  // The whole tree is compared, so a member too many fails as well: "Zoom" must have no key and no
  // id, and the menus between items must not appear as levels.
  EXPECT_EQ(got["windowMenu"], expectedMenu);
}

TEST_F(MenuInspectorTest, ItemsOneLevelBelowTheThirdAreListedWithoutTheirChildren) {
  // The inner call returns the new menu's number, which becomes the parent of "Below". "Deepest"
  // now really has a submenu, so a missing "items" shows the depth limit and not a lack of
  // children.
  desktop().addMenuElement(desktop().addMenuElement(deepestItem, menu()), item("Below"));
  const JsonValue got = Inspector::inspect(*platform, editor);
  // The path is Arrange (third item), Deeper, Deepest: the three levels that are listed.
  const JsonValue& deepest = got["windowMenu"]["items"][2]["items"][0]["items"][0];
  EXPECT_EQ(deepest["title"], "Deepest");
  EXPECT_FALSE(deepest.contains("items"));
}

TEST_F(MenuInspectorTest, WithoutAFrontApplicationOrWithAnEmptyBarThereIsLittleToSay) {
  EXPECT_EQ(owned(mosaro_inspect(0)), R"({"error":"no app"})");
  const std::int32_t plain = launch("org.example.Plain", "Plain");
  // This bar has an item but none called "Window", and the application has no window, so both the
  // "window" and "windowMenu" members are left out.
  desktop().addMenuElement(desktop().menuBar(plain), barItem("Plain"));
  EXPECT_EQ(JsonValue::parse(owned(mosaro_inspect(plain))), (JsonValue{{"pid", plain}, {"app", "Plain"}}));
  // An application that no longer answers still gets its pid and name.
  desktop().hang(plain);
  EXPECT_EQ(JsonValue::parse(owned(mosaro_inspect(plain))), (JsonValue{{"pid", plain}, {"app", "Plain"}}));
  // With a pid that names no application the inspection falls back to lastFrontPid. The 0 above
  // found nothing there and answered the error; -3 now answers for the editor.
  engine->lastFrontPid = editor;
  EXPECT_EQ(JsonValue::parse(owned(mosaro_inspect(-3)))["pid"], editor);
}

TEST_F(MenuInspectorTest, LongDescriptionsAreCutTo160Characters) {
  std::string title;
  // The title is 400 bytes long. Cutting at 160 characters leaves 320 bytes, whereas cutting at
  // 160 bytes would keep just 80 of them.
  for (int i = 0; i < 200; ++i) title += "\xC3\xA9";  // é, two bytes each
  desktop().setTitle(window, title);
  const JsonValue got = Inspector::inspect(*platform, editor);
  const std::string shown = got["window"]["AXTitle"];
  EXPECT_EQ(shown.size(), 320u);
}

TEST_F(MenuInspectorTest, MenuItemsAreFoundInTheWindowMenuFirstThenAnywhereButNotTooDeep) {
  EXPECT_TRUE(mosaro_press_menu_item(editor, "performMiniaturize:"));
  EXPECT_EQ(desktop().menuPresses(minimizeItem), 1);
  EXPECT_TRUE(mosaro_press_menu_item(editor, "search:")) << "found by searching the whole bar";
  EXPECT_EQ(desktop().menuPresses(helpItem), 1);
  EXPECT_FALSE(mosaro_press_menu_item(editor, "nothing:"));
  EXPECT_FALSE(mosaro_press_menu_item(editor, nullptr));
  EXPECT_FALSE(mosaro_press_menu_item(0, "search:"));

  // Menus count as levels: "Deepest" lies at level 7 (bar item, menu, item, menu, item, menu, item) and
  // is never reached; an element at level 5 is, one at level 6 is not.
  auto& ax = platform->accessibility();
  EXPECT_FALSE(Inspector::menuItem(ax, editor, "deepest:"));
  const std::uint64_t bar = desktop().menuBar(editor);
  std::uint64_t parent = bar;
  // Each element hangs directly under the one before, with no menus between, so "level1" is a
  // child of the bar and the number in the identifier equals the depth.
  for (int level = 1; level <= 6; ++level) {
    parent = desktop().addMenuElement(parent, item("level", "level" + std::to_string(level)));
  }
  EXPECT_TRUE(Inspector::menuItem(ax, editor, "level5"));
  EXPECT_FALSE(Inspector::menuItem(ax, editor, "level6"));
}

TEST_F(MenuInspectorTest, ADisabledItemIsFoundButCannotBePressed) {
  SimMenuElement off = item("Off", "off:");
  off.enabled = false;
  // Placed straight on the bar, outside the Window menu, so it is the search of the whole bar that
  // finds it. Finding ignores the enabled state; pressing does not.
  desktop().addMenuElement(desktop().menuBar(editor), off);
  EXPECT_TRUE(Inspector::menuItem(platform->accessibility(), editor, "off:"));
  EXPECT_FALSE(mosaro_press_menu_item(editor, "off:"));
}

// --- Mission Control

class MissionControlTest : public HostTest {
 protected:
  MissionControlTest() {
    watch.onChange = [this](bool up) { changes.push_back(up); };
  }

  std::int32_t dock() {
    SimApp app;
    app.bundleId = "com.apple.dock";
    app.policy = platform::ActivationPolicy::accessory;
    return desktop().launch(app);
  }

  MissionControl watch{*platform};
  std::vector<bool> changes;
};

TEST_F(MissionControlTest, UpAndGoneAreReportedOnceEachWithTheirLines) {
  watch.start();
  // Starting a running watch again must be harmless: each change below is still expected once.
  watch.start();
  loop->advance(1s);
  EXPECT_TRUE(changes.empty());
  desktop().setMissionControl(true);
  loop->advance(150ms);
  EXPECT_EQ(changes, std::vector<bool>{true});
  loop->advance(1s);
  desktop().setMissionControl(false);
  loop->advance(150ms);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("mission control: up"));
  EXPECT_TRUE(lines[1].ends_with("mission control: gone"));
}

TEST_F(MissionControlTest, OnlyALargeEnoughDockWindowOnLayerTwentyCounts) {
  const std::int32_t pid = dock();
  struct Row {
    const char* name;
    std::int32_t owner;
    std::int64_t layer;
    platform::Size size;
    bool up;
  };
  const std::int32_t other = launch("org.example.Other", "Other");
  // The first row meets both size limits exactly, which shows that they are inclusive. Every other
  // row breaks a single condition and keeps the rest, so a failure points at that condition.
  const Row rows[] = {
      {"exactly 600 by 400", pid, 20, {600, 400}, true},
      {"599 wide", pid, 20, {599, 900}, false},
      {"399 high", pid, 20, {1440, 399}, false},
      {"on layer 19", pid, 19, {1440, 900}, false},
      {"of another application", other, 20, {1440, 900}, false},
  };
  watch.start();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimWindow w;
    w.pid = row.owner;
    w.layer = row.layer;
    w.frame = Rect{{0, 0}, row.size};
    const std::uint32_t wid = desktop().openWindow(w);
    loop->advance(150ms);
    EXPECT_EQ(watch.up(), row.up);
    // The window is closed and the clock advanced so that the watch sees it gone; otherwise the
    // next row could pass or fail on a state left over from this one.
    desktop().closeWindow(wid);
    loop->advance(150ms);
  }
}

TEST_F(MissionControlTest, WithoutADockOrBetweenTwoPollsNothingIsReported) {
  watch.start();
  SimWindow w;
  // This window has the right layer and a sufficient size, but no Dock owns it.
  w.pid = launch("org.example.Other", "Other");
  w.layer = 20;
  w.frame = Rect::make(0, 0, 1440, 900);
  desktop().openWindow(w);
  loop->advance(1s);
  EXPECT_TRUE(changes.empty());

  // Mission Control comes up 1050 ms after the start and goes at 1100 ms. No poll falls between
  // the two, so neither a change nor a log line results.
  loop->advance(50ms);
  desktop().setMissionControl(true);
  loop->advance(50ms);
  desktop().setMissionControl(false);
  loop->advance(1s);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(logLines().empty());
}

}  // namespace
}  // namespace mosaro::host::testing
