/*
 * Drives the real editor view on a simulated controller through clicks, keys, menus and dialogs,
 * then checks both what the widgets show and what the controller's configuration holds. A test
 * fills the simulated world, calls start() with its presets, opens the editor and then acts on it.
 * Changes made straight in the configuration have to be announced with notify() or
 * layoutsChanged(), and pump() lets the view catch up, so the moment of a pump decides whether the
 * view still shows the old state. Some tests leave that pump out on purpose, to act through a menu
 * or alert whose preset is already gone. The plain tests near the end check page names, the choice
 * of the desktop tab and number formatting without any view.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "json/DateTime.h"
#include "json/Reader.h"
#include "model/Keys.h"
#include "model/SizeLimits.h"
#include "model/TrashedSet.h"
#include "model/LayoutTemplate.h"
#include "model/ZoneNode.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/EditorToolbar.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/LayoutEditor.h"
#include "ui/editor/PresetStrip.h"
#include "ui/editor/PresetTitle.h"
#include "ui/pages/Hotkeys.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RailItem.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/TextLabel.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

// The display string goes into the preset's JSON unchanged. Without a zone list the preset has two
// zones with one application each, which is enough for tests that only care about which preset is
// shown.
Json presetFor(const std::string& id, const std::string& name, const char* display,
               std::vector<std::vector<std::string>> zones = {{"org.mail"}, {"org.notes"}}) {
  return Scenario::preset(id, name, zones, {{"display", display}});
}

// The editor on the harness in an ordinary editor window.
class Editor : public ViewFixture {
 protected:
  // Call start() first, as the tests here do, so that the view opens on the presets under test.
  // The pointer is kept in the fixture because the other helpers read the view through it.
  EditorView* open() {
    editor = show<EditorView>({1200, 780});
    return editor;
  }
  // Reads the thumbnails rather than the configuration, so the result is the shown tab's presets
  // in the order the user sees them. Comparing it with the configured list tells filtering and
  // ordering apart.
  std::vector<std::string> stripIds() {
    std::vector<std::string> ids;
    for (StripItem* item : editor->strip()->list()->row()->items()) ids.push_back(item->presetId());
    return ids;
  }
  // Null when no popup is open, and also when the open popup is not a menu. Tests use the null to
  // see that a menu has closed.
  QMenu* popup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  // Picks the menu's item with that text, as a click does.
  void pick(const std::string& text) {
    // An ASSERT or FAIL in here leaves only this helper, not the calling test, which goes on with
    // its next line. The text must match the item's exactly, and the click goes to the middle of
    // the item's rectangle, so it passes through the menu's own mouse handling instead of
    // triggering the action directly.
    QMenu* menu = popup();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == q(text)) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        pump(s);
        return;
      }
    }
    FAIL() << "no menu item " << text;
  }
  // Escape goes to the popup itself, since it is the popup and not the editor window that has to
  // handle the key.
  void dismissMenu() {
    ASSERT_NE(popup(), nullptr);
    QTest::keyClick(popup(), Qt::Key_Escape);
    pump(s);
  }
  // Closing a dialog need not destroy it at once, so a hidden one that is still a child of the
  // window does not count. Null therefore means that no alert is showing.
  QDialog* sheet() {
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
  // Collects the first argument of each recorded call, oldest first. The record is not cleared
  // between steps, so tests follow the growing count and look at the newest entry.
  std::vector<Json> toolbarReports() {
    std::vector<Json> out;
    for (const auto& entry : calls(s, "mosaro_set_toolbar_controls")) out.push_back(entry.json(0));
    return out;
  }
  // Deletes a preset the way the preset list does it elsewhere: gone from the list, into the trash.
  void deleteElsewhere(const std::string& id) {
    // Returns without a pump: the view has been told of the change but a menu or alert opened
    // earlier can still be up, which is the situation several tests need. The preset is moved into
    // the trash before its emptied slot is erased, and the loop stops right there because erasing
    // invalidates the iterator. An unknown id changes neither list, though the change is still
    // announced.
    auto& layouts = s.c().config.layouts;
    for (auto it = layouts.begin(); it != layouts.end(); ++it) {
      if (it->id != id) continue;
      s.c().config.trash.push_back(TrashedSet{std::move(*it), json::toTimestamp(s.loop.wallNow())});
      layouts.erase(it);
      break;
    }
    s.c().layoutsChanged(LayoutsChange{.structure = true});
  }

  // Null until open() sets it. The test of all texts creates its own editors, deletes them and
  // sets this back to null.
  EditorView* editor = nullptr;
};

// Asks displayTabs() directly, with no view. A kind counts as present through a connected screen
// or through a preset made for it. A preset for the main screen adds no kind of its own: with the
// laptop as the only screen, a "main" preset gives no tabs, while an additional "external" preset
// gives two.
TEST_F(Editor, DisplayTabsNeedBothKindsOfScreenOrPreset) {
  struct Case {
    const char* name;
    std::vector<ScreenInfo> screens;
    std::vector<Json> presets;
    std::vector<std::string> titles;  // empty: no tabs
  };
  // Without a connected or remembered external screen to name it, the external tab falls back to
  // the general word for a monitor, as the last case expects.
  const std::string builtIn = texts().builtInDisplay(), monitor = texts().monitor();
  ScreenInfo main = s.world.screens[0];
  ScreenInfo laptop = builtinScreen();
  ScreenInfo laptopMain = builtinScreen();
  laptopMain.main = true;
  for (const Case& c : std::vector<Case>{
           {"one external screen, presets for it", {main}, {presetFor("A", "A", "main")}, {}},
           {"a built-in screen joins", {main, laptop}, {presetFor("A", "A", "main")}, {"Main", builtIn}},
           {"a preset for the built-in screen", {main}, {presetFor("A", "A", "main"), presetFor("B", "B", "builtin")},
            {"Main", builtIn}},
           {"the built-in screen alone", {laptopMain}, {presetFor("A", "A", "main")}, {}},
           {"no external screen, an external preset", {laptopMain}, {presetFor("A", "A", "main"), presetFor("E", "E", "external")},
            {monitor, builtIn}},
       }) {
    SCOPED_TRACE(c.name);
    // Screens and presets are both replaced for each case, so nothing of the previous case can add
    // a kind. No layout change needs announcing because no view is watching.
    s.c().screens = c.screens;
    s.c().config.layouts.clear();
    for (const Json& preset : c.presets) s.c().config.layouts.push_back(Layout::fromJson(json::Reader(preset)));
    std::vector<std::string> titles;
    for (const DisplayTab& tab : displayTabs(s.c())) titles.push_back(tab.title);
    EXPECT_EQ(titles, c.titles);
  }
  // A remembered monitor names the external tab while no external screen is connected.
  s.c().config.knownDisplays.set("M1", KnownDisplay{"Dell U2720Q", false, 2560, 1440, std::nullopt, false});
  // Builds on the state the last case left behind: only the built-in screen is connected and there
  // is an external preset, so the external tab exists and stands first.
  EXPECT_EQ(displayTabs(s.c()).at(0).title, "Dell U2720Q");
}

// The tab is worked out from the shown preset as long as the user has not picked one. A preset for
// the main screen is listed under the kind that screen has, so M1 appears among the external
// presets here.
TEST_F(Editor, TheTabFollowsTheShownPresetUntilOneIsChosen) {
  s.world.screens.push_back(builtinScreen());
  start({presetFor("E1", "Desk", "external"), presetFor("B1", "Laptop", "builtin"), presetFor("M1", "Main", "main"),
         presetFor("E2", "Wide", "external")});
  open();
  // Without a selection: the main screen's kind (external here) and its first preset.
  EXPECT_EQ(editor->presetsState().tab, DisplayTarget::external);
  // The configured order is E1, B1, M1, E2. The strip drops B1 and keeps the rest in that order.
  EXPECT_EQ(stripIds(), (std::vector<std::string>{"E1", "M1", "E2"}));
  EXPECT_EQ(editor->presetsState().preset, "E1");
  ASSERT_TRUE(editor->tabs()->isVisibleTo(editor));

  // openEditor with a preset of the other kind shows it under its tab.
  s.c().openEditor(std::nullopt, std::string("B1"));
  // The request only reaches the view when the events are handled, so the checks have to wait for
  // this pump.
  pump(s);
  EXPECT_EQ(editor->presetsState().tab, DisplayTarget::builtin);
  EXPECT_EQ(stripIds(), std::vector<std::string>{"B1"});
  ASSERT_NE(editor->presetTitle(), nullptr);
  EXPECT_EQ(editor->presetTitle()->presetId(), "B1");

  // Choosing the external tab selects its first preset.
  click(s, editor->tabs()->segmentAt(0));
  // handTab() is the tab chosen by hand, while presetsState().tab is the one that results from all
  // the rules. Checking the former shows that the click was remembered as a choice.
  EXPECT_EQ(editor->handTab(), DisplayTarget::external);
  EXPECT_EQ(editor->selectedPreset(), "E1");
  EXPECT_EQ(editor->presetTitle()->presetId(), "E1");

  // A click on another thumbnail shows it.
  click(s, editor->strip()->item("E2"));
  EXPECT_EQ(editor->presetTitle()->presetId(), "E2");
  EXPECT_TRUE(editor->strip()->item("E2")->isSelectedItem());
  EXPECT_FALSE(editor->strip()->item("E1")->isSelectedItem());

  // No preset of the chosen kind: the empty state.
  s.c().config.layouts.erase(s.c().config.layouts.begin() + 1);  // B1
  // Erasing straight from the list tells nobody, so the change has to be announced. The built-in
  // tab outlives its only preset because the built-in screen is still connected, which leaves
  // segment 1 there to be clicked.
  s.c().layoutsChanged(LayoutsChange{.structure = true});
  s.world.screens.back().name = "Built-in";
  pump(s);
  click(s, editor->tabs()->segmentAt(1));
  EXPECT_EQ(editor->presetsState().preset, std::nullopt);
  EXPECT_EQ(named(editor, q(texts().noPresetsForDisplay())).size(), 1u);
  EXPECT_EQ(editor->presetTitle(), nullptr);
  EXPECT_FALSE(editor->applyButton()->isVisibleTo(editor));
}

// Clicking a thumbnail only shows a preset; it takes the Apply button to make it active. The mark
// must follow the active state in both directions.
TEST_F(Editor, ApplyAppliesTheShownPreset) {
  start({presetFor("A", "A", "main"), presetFor("B", "B", "main")});
  open();
  click(s, editor->strip()->item("B"));
  click(s, editor->applyButton());
  EXPECT_TRUE(s.c().isActive("B"));
  ASSERT_NE(editor->presetTitle(), nullptr);
  EXPECT_TRUE(editor->presetTitle()->activeMark()->isVisibleTo(editor)) << "an active preset shows its mark";
  // Ends the active state without deleting the presets: the title of B is still there afterwards,
  // only its mark is gone.
  s.c().clearLayouts();
  pump(s);
  EXPECT_FALSE(editor->presetTitle()->activeMark()->isVisibleTo(editor));
}

// The application lists are dealt to the new zones in order, leaving out empty ones. From mail,
// nothing, and notes with chat, the four zones of the grid get mail, then notes with chat, and
// then nothing for the remaining two.
TEST_F(Editor, ATemplateRebuildsTheTreeWithTheZonesApplications) {
  start({presetFor("A", "A", "main", {{"org.mail"}, {}, {"org.notes", "org.chat"}})});
  open();
  // The dump covers the whole preset, so a change to any saved part of it would show, not just one
  // to its zones.
  const std::string before = s.c().layoutById("A")->toJson().dump();

  // Dismissed: nothing changes.
  click(s, editor->templatesButton());
  dismissMenu();
  EXPECT_EQ(s.c().layoutById("A")->toJson().dump(), before);

  click(s, editor->templatesButton());
  pick(title(LayoutTemplate::grid));
  // Fetched only after the template was picked, because the template replaces the tree and zones
  // taken earlier would belong to the old one.
  const std::vector<ZonePtr> zones = s.c().layoutById("A")->zones();
  ASSERT_EQ(zones.size(), 4u);
  EXPECT_EQ(zones[0]->apps, std::vector<std::string>{"org.mail"});
  EXPECT_EQ(zones[1]->apps, (std::vector<std::string>{"org.notes", "org.chat"})) << "empty zones give no list";
  EXPECT_TRUE(zones[2]->apps.empty());
  // Saving waits for kSaveDelay after a change. Advancing the harness's clock by that much lets
  // the save happen without really waiting.
  s.advance(MosaroController::kSaveDelay);
  EXPECT_NE(s.readFile("config.json")->find("org.chat"), std::string::npos);
}

TEST_F(Editor, APresetGoneWhileItsMenuOrAlertWasOpenIsLeftAlone) {
  start({presetFor("A", "A", "main"), presetFor("B", "B", "main")});
  open();
  // A template chosen for a preset deleted meanwhile rewrites nothing, not even its trash entry.
  click(s, editor->templatesButton());
  // No pump follows, so the menu opened for A is still up when the template is picked. The choice
  // has to look its preset up by id again at that point and find nothing.
  deleteElsewhere("A");
  // Taken after the deletion, since the entry exists only from then on. It is compared with the
  // same entry after the pick.
  const std::string trashed = s.c().config.trash.at(0).set.toJson().dump();
  pick(title(LayoutTemplate::single));
  EXPECT_EQ(s.c().config.trash.at(0).set.toJson().dump(), trashed);
  EXPECT_EQ(s.c().layoutById("A"), nullptr);

  // The title menu of a preset deleted meanwhile does nothing.
  ASSERT_NE(editor->presetTitle(), nullptr);
  // The pump inside pick() let the editor move on to the remaining preset, so the next menu
  // belongs to B.
  EXPECT_EQ(editor->presetTitle()->presetId(), "B");
  click(s, editor->presetTitle()->titleButton());
  deleteElsewhere("B");
  pick(texts().rename());
  // With the last preset gone there is nothing to name, so neither a dialog nor a title may be
  // left.
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(editor->presetTitle(), nullptr);
}

// The editor shows another preset once the one the templates menu was opened for is deleted: the menu
// closes rather than offer templates that would change nothing the user sees.
TEST_F(Editor, TheTemplatesMenuClosesWhenItsPresetIsNoLongerShown) {
  start({presetFor("A", "A", "main"), presetFor("B", "B", "main")});
  open();
  click(s, editor->templatesButton());
  ASSERT_NE(popup(), nullptr);
  // Unlike the previous test this one pumps after the deletion, so the editor notices the change
  // before anything is picked. That sync is what has to close the menu.
  deleteElsewhere("A");
  pump(s);
  ASSERT_NE(editor->presetTitle(), nullptr);
  EXPECT_EQ(editor->presetTitle()->presetId(), "B");
  EXPECT_EQ(popup(), nullptr);
  const std::string before = s.c().layoutById("B")->toJson().dump();
  pump(s);
  EXPECT_EQ(s.c().layoutById("B")->toJson().dump(), before) << "B is not rewritten";

  // A rename of the preset shown leaves the menu open, and it still works.
  click(s, editor->templatesButton());
  // The same kind of announcement as for a deletion, but the shown preset stays the same. Closing
  // the menu on every layout change would fail here: what counts is the id of the shown preset,
  // not its contents.
  s.c().layoutById("B")->name = "Bee";
  s.c().layoutsChanged();
  pump(s);
  ASSERT_NE(popup(), nullptr);
  pick(title(LayoutTemplate::grid));
  EXPECT_EQ(s.c().layoutById("B")->zones().size(), 4u);
}

TEST_F(Editor, TheDeleteAlertLeavesThePresetUnlessConfirmed) {
  start({presetFor("A", "Alpha", "main"), presetFor("B", "Beta", "main")});
  open();
  const Texts& t = texts();
  // The first round presses Cancel and the second Escape. Both start from the same untouched
  // preset, which is why each round checks the preset and the trash before the next begins.
  for (const bool escape : {false, true}) {
    click(s, editor->presetTitle()->titleButton());
    pick(t.deletePreset());
    QDialog* alert = sheet();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(named(alert, q(t.deleteQuestion("Alpha"))).size(), 1u);
    if (escape) {
      QTest::keyClick(alert, Qt::Key_Escape);
      pump(s);
    } else {
      click(s, one(alert, q(t.cancel())));
    }
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_NE(s.c().layoutById("A"), nullptr);
    EXPECT_TRUE(s.c().config.trash.empty());
  }
  // Confirmed: into the trash, and the next preset shows.
  click(s, editor->presetTitle()->titleButton());
  pick(t.deletePreset());
  click(s, one(sheet(), q(t.delete_())));
  EXPECT_EQ(s.c().layoutById("A"), nullptr);
  ASSERT_EQ(s.c().config.trash.size(), 1u);
  EXPECT_EQ(s.c().config.trash[0].set.id, "A");
  ASSERT_NE(editor->presetTitle(), nullptr);
  EXPECT_EQ(editor->presetTitle()->presetId(), "B");

  // Confirmed for a preset deleted while the alert was open: it is not trashed a second time.
  click(s, editor->presetTitle()->titleButton());
  pick(t.deletePreset());
  ASSERT_NE(sheet(), nullptr);
  // Again without a pump, so the alert is still open for a preset that is already in the trash.
  // Confirming must leave two entries, A and B, and not add B again.
  deleteElsewhere("B");
  click(s, one(sheet(), q(t.delete_())));
  EXPECT_EQ(s.c().config.trash.size(), 2u);
  EXPECT_EQ(s.c().config.trash[1].set.id, "B");
  EXPECT_TRUE(s.c().config.layouts.empty());
}

TEST_F(Editor, AddingAndDuplicatingSelectTheNewPreset) {
  s.world.screens.push_back(builtinScreen());
  start({presetFor("E1", "Desk", "external"), presetFor("B1", "Laptop", "builtin")});
  open();
  // Under the built-in tab a new preset is for the built-in screen.
  click(s, editor->tabs()->segmentAt(1));
  // The tab was chosen by hand and the new preset takes its display from it. Had the new preset
  // been made for another kind of screen, it would not appear in this strip.
  ASSERT_EQ(editor->presetsState().tab, DisplayTarget::builtin);
  click(s, editor->strip()->newTile());
  ASSERT_EQ(s.c().config.layouts.size(), 3u);
  const Layout& added = s.c().config.layouts.back();
  EXPECT_EQ(added.display, DisplayTarget::builtin);
  EXPECT_EQ(editor->selectedPreset(), added.id);
  EXPECT_EQ(editor->presetsState().tab, DisplayTarget::builtin);
  EXPECT_EQ(stripIds(), (std::vector<std::string>{"B1", added.id}));

  click(s, editor->presetTitle()->titleButton());
  pick(texts().duplicate());
  ASSERT_EQ(s.c().config.layouts.size(), 4u);
  // The list now reads E1, B1, the added preset, its copy. Index 3 is the place directly behind
  // the preset at index 2 that was copied.
  EXPECT_EQ(editor->selectedPreset(), s.c().config.layouts[3].id) << "the copy follows what it copies";
  EXPECT_EQ(s.c().config.layouts[3].name, texts().copyOf(added.name));
}

// Typing changes the preset at once, while syncs caused by those very changes keep coming in. The
// test makes sure that such a sync does not rewrite the field, rebuild the title or take the focus
// away.
TEST_F(Editor, RenamingFollowsEveryKeystrokeAndKeepsWhatWasTyped) {
  start({presetFor("A", "Alpha", "main")});
  // Set beforehand so that the test can see typing clear it: a name given by hand is no longer
  // automatic.
  s.c().layoutById("A")->autoName = true;
  open();
  click(s, editor->presetTitle()->titleButton());
  pick(texts().rename());
  PresetTitle* title = editor->presetTitle();
  ASSERT_TRUE(title->editing());
  QLineEdit* field = title->field()->lineEdit();
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "Alpha");
  field->selectAll();
  QTest::keyClicks(field, "Wo");
  EXPECT_EQ(s.c().layoutById("A")->name, "Wo") << "renamed on every keystroke";
  EXPECT_FALSE(s.c().layoutById("A")->autoName);
  // This sync falls in the middle of typing. If it put the name back into the field or moved the
  // cursor, the next keys would not complete "Work".
  pump(s);
  QTest::keyClicks(field, "rk ");
  pump(s);
  EXPECT_EQ(s.c().layoutById("A")->name, "Work") << "surrounding blanks are not part of the name";
  EXPECT_EQ(field->text(), "Work ") << "the field keeps what was typed";
  EXPECT_EQ(editor->presetTitle(), title) << "the title is the same widget after syncs";
  EXPECT_TRUE(field->hasFocus());

  // An emptied field gives the preset the text for unnamed presets but stays empty itself. Filling
  // that text in would make the user delete it before typing a name.
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  pump(s);
  EXPECT_EQ(s.c().layoutById("A")->name, texts().unnamed());
  EXPECT_EQ(field->text(), "");

  QTest::keyClicks(field, "Desk");
  QTest::keyClick(field, Qt::Key_Return);
  pump(s);
  EXPECT_FALSE(title->editing());
  EXPECT_EQ(accessibleName(title->titleButton()), "Desk") << "the title shows the new name";

  // A sync never renames: a name changed elsewhere shows in the field while not editing.
  s.c().layoutById("A")->name = "Elsewhere";
  // The name was changed behind the controller's back, so the view has to be told. As editing is
  // over, the field may now take the new name.
  s.c().notify();
  pump(s);
  EXPECT_EQ(field->text(), "Elsewhere");
  EXPECT_EQ(s.c().layoutById("A")->name, "Elsewhere");
}

// Text pasted from a terminal or a document carries line breaks and tabs: the name keeps one line, which
// menus and rows can show, and undo takes the paste back.
TEST_F(Editor, PastedLinesRenameToOneLineAndUndoTakesThemBack) {
  start({presetFor("A", "Alpha", "main")});
  open();
  click(s, editor->presetTitle()->titleButton());
  pick(texts().rename());
  QLineEdit* field = editor->presetTitle()->field()->lineEdit();
  ASSERT_TRUE(field->hasFocus());
  struct Case {
    const char* what;
    QString pasted;
    std::string name;
  };
  // A run of line breaks and tabs becomes one space and those at the ends vanish: "Work\n\tHome\n"
  // gives "Work Home". Zero-width spaces alone leave nothing visible, so they count as an empty
  // name.
  const Case cases[] = {
      {"lines and a tab", QStringLiteral("Work\n\tHome\n"), "Work Home"},
      {"a Windows line break", QStringLiteral("Mail\r\nChat"), "Mail Chat"},
      {"zero-width spaces only", QStringLiteral("\u200B\u200B"), texts().unnamed()},
  };
  for (const Case& c : cases) {
    // Selecting everything makes the paste replace the name. Each case starts from "Alpha" again
    // because the undo of the one before restored it.
    field->selectAll();
    QGuiApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    pump(s);
    EXPECT_EQ(s.c().layoutById("A")->name, c.name) << c.what;
    // One undo has to take back the whole paste, and the preset has to follow the field back as it
    // follows typing.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    pump(s);
    EXPECT_EQ(s.c().layoutById("A")->name, "Alpha") << c.what << ": undo";
  }
}

// Renaming from the keyboard: Enter gives the focus back to the name, where Space opens its menu again;
// the Return that ended renaming, pressed again, opens nothing.
TEST_F(Editor, EnterEndsRenamingWithTheFocusOnTheName) {
  start({presetFor("A", "Alpha", "main"), presetFor("B", "Beta", "main")});
  open();
  auto* name = static_cast<kit::Pressable*>(editor->presetTitle()->titleButton());
  // The focus arrives as if by Tab, so the whole test runs from the keyboard. The focus ring
  // checked later belongs to that way of working.
  name->setFocus(Qt::TabFocusReason);
  QTest::keyClick(name, Qt::Key_Space);
  pick(texts().rename());
  PresetTitle* title = editor->presetTitle();
  ASSERT_TRUE(title->editing());
  // The offscreen platform leaves the closed menu the active window; a window system hands it back.
  if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
  pump(s);
  QLineEdit* field = title->field()->lineEdit();
  ASSERT_TRUE(field->hasFocus());
  field->selectAll();
  QTest::keyClicks(field, "Desk");
  QTest::keyClick(field, Qt::Key_Return);
  pump(s);
  ASSERT_FALSE(title->editing());
  EXPECT_EQ(s.c().layoutById("A")->name, "Desk");
  EXPECT_TRUE(name->hasFocus());
  EXPECT_TRUE(name->showsFocusRing());
  // The name has the focus now, so a second Return reaches it. Only Space may open the menu, or a
  // doubled Return would bring it up by accident.
  QTest::keyClick(name, Qt::Key_Return);
  pump(s);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Return pressed again confirms nothing more";
  QTest::keyClick(name, Qt::Key_Space);
  EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "the title's menu opens again";
  // Choosing an item shows that the reopened menu works and not merely that some popup appeared:
  // the two presets become three.
  pick(texts().duplicate());
  EXPECT_EQ(s.c().config.layouts.size(), 3u);
}

// Renaming ends however the user leaves the field: a click elsewhere, Tab or the editor closing keep what
// was typed; Escape puts back the name it had before.
TEST_F(Editor, LeavingTheNameFieldEndsRenamingAndOnlyEscapeTakesTheNameBack) {
  struct Case {
    const char* how;
    std::function<void(QLineEdit*)> leave;
    bool kept;  // the typed name stays; else the automatic name comes back
  };
  // Each way of leaving gets the field, because Tab and Escape are sent to it, while the click and
  // the closing act on the editor and its window. Only Escape discards what was typed.
  const std::vector<Case> cases = {
      {"a click elsewhere", [this](QLineEdit*) { click(s, editor->layoutEditor()); }, true},
      {"Tab", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Tab); }, true},
      {"the editor closing", [this](QLineEdit*) { window->hide(); }, true},
      {"Escape", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Escape); }, false},
  };
  start({presetFor("A", "Alpha", "main")});
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The round before may have left a typed name, so automatic naming is switched on again and
    // announced. The name is read only afterwards, so that whatever the announcement settles on is
    // what Escape has to bring back.
    s.c().layoutById("A")->autoName = true;
    s.c().layoutsChanged();
    const std::string automatic = s.c().layoutById("A")->name;
    // The case that closes the editor leaves the window hidden, and the following case needs it
    // visible to click in it.
    if (!window->isVisible()) window->show();
    pump(s);
    click(s, editor->presetTitle()->titleButton());
    pick(texts().rename());
    PresetTitle* title = editor->presetTitle();
    ASSERT_TRUE(title->editing());
    if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
    pump(s);
    QLineEdit* field = title->field()->lineEdit();
    ASSERT_TRUE(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, "Desk");
    pump(s);
    c.leave(field);
    pump(s);
    EXPECT_FALSE(title->editing());
    const std::string name = c.kept ? "Desk" : automatic;
    EXPECT_EQ(s.c().layoutById("A")->name, name);
    // Typing switches automatic naming off. Escape therefore has to restore this flag along with
    // the name, or the preset would keep its old name but stop being named automatically.
    EXPECT_EQ(s.c().layoutById("A")->autoName, !c.kept);
    EXPECT_EQ(accessibleName(title->titleButton()), q(name)) << "the title shows the name kept";
  }
}

// The item depends on two conditions, so the test takes them away one at a time: first the trash
// is emptied while its page shows, then the page is left.
TEST_F(Editor, TheTrashItemShowsWhileTheTrashHoldsAPresetOrItsPageShows) {
  start({presetFor("A", "A", "main"), presetFor("B", "B", "main")});
  open();
  EXPECT_EQ(editor->railItem(EditorPage::trash), nullptr);
  deleteElsewhere("B");
  pump(s);
  kit::RailItem* trash = editor->railItem(EditorPage::trash);
  ASSERT_NE(trash, nullptr);
  click(s, trash);
  EXPECT_EQ(editor->page(), EditorPage::trash);
  // Emptied directly in the configuration, so notify() has to tell the view. Removing the item at
  // this point would leave the open page without an entry in the rail.
  s.c().config.trash.clear();
  s.c().notify();
  pump(s);
  EXPECT_NE(editor->railItem(EditorPage::trash), nullptr) << "kept while its page shows";
  click(s, editor->railItem(EditorPage::settings));
  EXPECT_EQ(editor->railItem(EditorPage::trash), nullptr);
  EXPECT_EQ(editor->page(), EditorPage::settings);
  EXPECT_EQ(editor->selectedPreset(), std::nullopt) << "the selection stays as it was";

  // openEditor with a page switches to it.
  s.c().openEditor(std::string("displays"));
  pump(s);
  EXPECT_EQ(editor->page(), EditorPage::displays);
  EXPECT_TRUE(editor->railItem(EditorPage::displays)->selected().value_or(false));
}

// The editor opens as new once another view had the window: on Presets, with the preset asked for and the
// preset inspector. A window only hidden and shown again keeps what the editor showed.
TEST_F(Editor, OpenedAfterAnotherViewItStartsOnPresetsWithTheAskedPreset) {
  start({presetFor("A", "Alpha", "main"), presetFor("B", "Beta", "main")});
  open();
  // Gives the editor a selected zone and another page to remember, so that the checks below can
  // tell a kept state from a fresh start.
  editor->selectZone(s.c().layoutById("A")->zones().at(0)->id);
  click(s, editor->railItem(EditorPage::settings));
  ASSERT_EQ(editor->page(), EditorPage::settings);

  // Hiding the window also makes the editor invisible, but in Qt the editor itself is not marked
  // as hidden. The case below hides the editor inside a window that stays open, and only that one
  // counts as another view taking over.
  window->hide();
  window->show();
  pump(s);
  EXPECT_EQ(editor->page(), EditorPage::settings) << "the same editor shown again";

  // The panel took the window, and its picture of Beta opens the editor.
  editor->hide();
  pump(s);
  // The request comes while the editor is hidden, so it has to survive until the editor is shown.
  // Starting afresh must not wipe out the preset just asked for.
  s.c().openEditor(std::nullopt, std::string("B"));
  editor->show();
  pump(s);
  EXPECT_EQ(editor->page(), EditorPage::spaces);
  EXPECT_TRUE(editor->railItem(EditorPage::spaces)->selected().value_or(false));
  ASSERT_NE(editor->presetTitle(), nullptr);
  EXPECT_EQ(editor->presetTitle()->presetId(), "B");
  EXPECT_EQ(editor->selectedZone(), std::nullopt);
  EXPECT_EQ(editor->layoutEditor()->inspector()->objectName(), "PresetInspector");

  // Asked for a page, it opens there instead.
  editor->hide();
  pump(s);
  // Here, too, the request precedes showing: the fresh start picks Presets only when no page was
  // asked for.
  s.c().openEditor(std::string("displays"));
  editor->show();
  pump(s);
  EXPECT_EQ(editor->page(), EditorPage::displays);
}

// Counts the reports as well as checking their contents. One is expected on opening, one after a
// move and one when the controls go, with nothing for syncs that change no position.
TEST_F(Editor, TheToolbarReportsItsControlsOnlyWhenTheyChange) {
  start({presetFor("A", "Alpha", "main")});
  open();
  // Positions are relative to the window, not to the control's parent, so they can be compared
  // with the reported ones as they stand.
  const auto rectOf = [this](const QWidget* control) {
    const QPoint at = control->mapTo(window.get(), QPoint(0, 0));
    return Json{{"x", double(at.x())}, {"y", double(at.y())}, {"w", double(control->width())}, {"h", double(control->height())}};
  };
  // Looks for the rectangle anywhere in the report, so the order in which controls are reported
  // does not matter.
  const auto holds = [](const Json& report, const Json& rect) {
    return std::find(report.begin(), report.end(), rect) != report.end();
  };
  std::vector<Json> reports = toolbarReports();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].size(), 3u) << reports[0].dump();  // the title, Templates, Apply
  const Json apply = rectOf(editor->applyButton());
  EXPECT_TRUE(holds(reports[0], apply)) << reports[0].dump() << " " << apply.dump();
  EXPECT_TRUE(holds(reports[0], rectOf(editor->templatesButton())));
  EXPECT_TRUE(holds(reports[0], rectOf(editor->presetTitle())));
  EXPECT_GT(apply["y"].get<double>(), 0);
  EXPECT_LT(apply["y"].get<double>() + apply["h"].get<double>(), EditorToolbar::kHeight);

  // These syncs change nothing, so the count has to stay at one.
  for (int i = 0; i < 3; ++i) s.c().notify();
  pump(s);
  EXPECT_EQ(toolbarReports().size(), 1u);

  // Widening the window from 1200 to 1400 moves the Apply button to the right, so a new report is
  // due although the same controls are shown.
  window->resize(1400, 780);
  pump(s);
  reports = toolbarReports();
  ASSERT_EQ(reports.size(), 2u) << "the Apply button moved";
  EXPECT_TRUE(holds(reports[1], rectOf(editor->applyButton())));
  EXPECT_GT(rectOf(editor->applyButton())["x"].get<double>(), apply["x"].get<double>());

  // Another page: the preset's controls go.
  click(s, editor->railItem(EditorPage::settings));
  // Controls that go away are reported as an empty list. Sending nothing would leave the receiver
  // with the old rectangles.
  reports = toolbarReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(reports[2].empty());
}

TEST_F(Editor, ASyncOfAnUnchangedStateKeepsEveryWidget) {
  start({presetFor("A", "A", "main"), presetFor("B", "B", "main")});
  open();
  // The hover is a state that a newly made thumbnail would not have. It backs up the comparison of
  // addresses, since a new widget could happen to get the address of a deleted one.
  hover(editor->strip()->item("B"));
  const std::set<const QObject*> before = widgetsBelow(editor);
  for (int i = 0; i < 4; ++i) s.c().notify();
  pump(s);
  EXPECT_EQ(widgetsBelow(editor), before);
  EXPECT_TRUE(editor->strip()->item("B")->hovered());
}

// The strip shows only part of the list, so a move within it has to be translated to the whole.
// Dropping C before A turns A, x, B, y, C into C, A, x, B, y, and the built-in presets keep their
// order.
TEST_F(Editor, DraggingAThumbnailMovesItsPresetInTheWholeList) {
  s.world.screens.push_back(builtinScreen());
  start({presetFor("A", "A", "external"), presetFor("x", "x", "builtin"), presetFor("B", "B", "external"),
         presetFor("y", "y", "builtin"), presetFor("C", "C", "external")});
  open();
  ASSERT_EQ(stripIds(), (std::vector<std::string>{"A", "B", "C"}));
  StripItem* last = editor->strip()->item("C");
  const QPoint start = last->rect().center();
  // Mouse positions are relative to the dragged thumbnail, so going left by its own x and 10 more
  // lands slightly left of the middle of a first thumbnail. For example, with the thumbnail at 200
  // and its middle at 50, the target is -160, which is 40 in the row.
  const QPoint front = start - QPoint(last->x() + 10, 0);
  QTest::mousePress(last, Qt::LeftButton, {}, start);
  // A first move of 20 pixels, beyond Qt's usual drag distance of 10, gets the drag going before
  // the pointer travels to the front.
  QTest::mouseMove(last, start - QPoint(20, 0));
  QTest::mouseMove(last, front);
  QTest::mouseRelease(last, Qt::LeftButton, {}, front);
  pump(s);
  std::vector<std::string> order;
  for (const Layout& preset : s.c().config.layouts) order.push_back(preset.id);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "x", "B", "y"}));
  EXPECT_EQ(stripIds(), (std::vector<std::string>{"C", "A", "B"}));
}

// Every page listed here has to survive the trip to its name and back, since openEditor() is given
// pages by name. An unknown name gives no page rather than a default one.
TEST(EditorPages, NamesReadBack) {
  for (const EditorPage page : {EditorPage::spaces, EditorPage::desktops, EditorPage::displays, EditorPage::settings,
                                EditorPage::trash}) {
    EXPECT_EQ(editorPageNamed(editorPageName(page)), page);
  }
  EXPECT_EQ(editorPageNamed("presets"), std::nullopt);
}

TEST(DesktopTabs, TheChosenTabWhileThereElseTheMainScreensElseTheFirst) {
  // The main screen is deliberately second in both lists. Falling back to the main screen gives S2
  // and falling back to the first tab gives B1, so the two rules cannot be mistaken for each
  // other.
  ScreenInfo studio = externalScreen();
  studio.main = true;
  const std::vector<ScreenInfo> screens{builtinScreen(), studio};
  const std::vector<std::string> ids{"B1", "S2"};
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    std::optional<std::string> chosen;
    std::optional<std::string> tab;
  };
  const Case cases[] = {
      {"no tabs", {}, std::string("B1"), std::nullopt},
      {"chosen by hand", ids, std::string("B1"), std::string("B1")},
      {"chosen one gone: the main screen's", ids, std::string("gone"), std::string("S2")},
      {"nothing chosen: the main screen's", ids, std::nullopt, std::string("S2")},
      {"main screen without a tab: the first", {"B1", "X"}, std::nullopt, std::string("B1")},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopTab(c.ids, c.chosen, screens), c.tab) << c.name;
}

TEST(ToolbarKey, NumbersInTheirShortestExactFormWithAPoint) {
  EXPECT_EQ(exactDecimal(84), "84.0");
  EXPECT_EQ(exactDecimal(0), "0.0");
  EXPECT_EQ(exactDecimal(-3), "-3.0");
  EXPECT_EQ(exactDecimal(12.5), "12.5");
  EXPECT_EQ(exactDecimal(0.1), "0.1");
  EXPECT_EQ(exactDecimal(1e21), "1e+21");
  // Commas separate the four numbers of a rectangle and semicolons the rectangles. No controls at
  // all give an empty key.
  EXPECT_EQ(controlsKey({Bounds(84, 12, 120, 28), Bounds(1.5, 2, 3, 4)}), "84.0,12.0,120.0,28.0;1.5,2.0,3.0,4.0");
  EXPECT_EQ(controlsKey({}), "");
}

// At the editor window's smallest size and at an ordinary one, in both languages, no text of the editor or
// of its pages is cut. User data is short: names that fit are the user's business.
TEST_F(Editor, EveryTextOfTheEditorAndItsPagesFitsInBothLanguages) {
  s.world.screens.push_back(builtinScreen());
  s.world.screens.push_back(externalScreen());
  s.world.displayModes[2] = {DisplayMode{10, 2560, 1440, 5120, 60, true}, DisplayMode{11, 2560, 1440, 2560, 60, false},
                             DisplayMode{12, 2560, 1440, 2560, 30, false}};
  s.world.displayStatus.available = true;
  s.world.displayStatus.externalOnline = true;
  s.world.screenCapture = false;
  WindowInfo inbox = s.window(1, 1, "org.mail", Bounds(0, 25, 700, 800));
  inbox.title = "Inbox";
  WindowInfo drafts = s.window(1, 2, "org.mail", Bounds(700, 25, 700, 800));
  drafts.title = "Drafts";
  s.world.windows = {inbox, drafts, s.window(2, 3, "org.notes", Bounds(0, 25, 500, 500))};
  start({presetFor("A", "Writing", "main", {{"org.mail"}, {"org.mail", "org.notes"}, {}}),
         presetFor("B", "Mail", "external")},
        {{"animate", true}});
  s.c().config.minSizes.set("org.mail", MinSize(800, 600));
  s.c().config.maxSizes.set("org.mail", MaxSize(0, 900));
  Layout gone = Layout::fromJson(json::Reader(presetFor("T", "Old", "main")));
  s.c().config.trash.push_back(TrashedSet{std::move(gone), json::toTimestamp(s.loop.wallNow())});
  // The lookup can come back empty, so the flag is set only when this display is known.
  if (KnownDisplay* studio = s.c().config.knownDisplays.find("S2")) studio->laptopOff = true;
  s.c().displayStatus.error = "refused:-2";
  s.c().applyLayout("A");
  for (const QSize size : {QSize(820, 1400), QSize(1200, 1400)}) {
    // Each size gets an editor of its own, while the languages are switched within it, so texts
    // laid out for Russian also have to adapt to English.
    editor = show<EditorView>(size);
    for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
      const std::string where = std::to_string(size.width()) + (language == AppLanguage::russian ? " Russian" : " English");
      s.c().config.language = language;
      s.c()._useLanguage();
      pump(s);
      // Pumps by itself, so a caller only has to bring up the view and name it. Size, language and
      // view all go into the trace, because the same checks run for every combination.
      const auto check = [&](const std::string& view) {
        SCOPED_TRACE(where + ", " + view);
        pump(s);
        std::vector<std::string> cuts = cutTexts(editor);
        // A menu field's label is cut with an ellipsis by design, and at the smallest window the
        // inspector's 276 points leave no room for this label in DejaVu Sans.
        if (size.width() == 820) {
          // Matches the English wording only, so the Russian label gets no exception and has to
          // fit.
          std::erase_if(cuts, [](const std::string& cut) { return cut.starts_with("\"Neighboring Tiles Take the Space\""); });
        }
        EXPECT_EQ(cuts, std::vector<std::string>{});
      };
      editor->choosePage(EditorPage::spaces);
      editor->selectPreset("A");
      editor->selectZone(std::nullopt);
      check("the preset inspector");
      editor->selectZone("A-z2");
      check("the tile inspector of a stack");
      editor->selectZone("A-z3");
      check("the tile inspector of an empty zone");
      editor->selectZone("A-z1");
      // The cast has to succeed, as its result is used without a check; A-z1 is a zone and not a
      // split. The reference stays good because the preset's tree keeps the zone, and stacking is
      // switched back on below for the next language.
      ZoneNode& first = *std::dynamic_pointer_cast<ZoneNode>(s.c().layoutById("A")->find("A-z1"));
      first.stack = false;
      check("the tile inspector, windows side by side");
      first.stack = true;
      // Both presets are for the main or an external screen, so the built-in tab has none to show.
      editor->chooseTab(DisplayTarget::builtin);
      check("a display without presets");
      editor->choosePage(EditorPage::settings);
      check("settings");
      const std::vector<Hotkeys*> blocks = below<Hotkeys>(editor->pageView(EditorPage::settings));
      ASSERT_EQ(blocks.size(), 1u);
      Hotkeys* block = blocks.front();
      // Editing is switched on before a key can be recorded. The two key presses that follow are
      // both refused, each with its own message, so recording goes on until it is ended
      // explicitly.
      block->toggleEditing();
      block->record(HotkeyGroup::center);
      check("settings, recording a key");
      block->onKey(PhysicalKey::keyA, 0);
      check("settings, a key without a modifier");
      block->onKey(PhysicalKey::enter, Hotkey::kControl | Hotkey::kOption);
      check("settings, a key another group holds");
      // Leaves the block as it was found. Otherwise the next language would start in the middle of
      // editing, and toggling would switch editing off.
      block->record(std::nullopt);
      block->toggleEditing();
      editor->choosePage(EditorPage::displays);
      check("displays");
      editor->choosePage(EditorPage::desktops);
      check("desktops");
      editor->choosePage(EditorPage::trash);
      check("trash");
    }
    // The pointer is cleared right after deleting, so the fixture holds no dead view, and the pump
    // lets remaining events run before the next size is built.
    delete editor;
    editor = nullptr;
    pump(s);
  }
}

}  // namespace
}  // namespace mosaro::ui::test
