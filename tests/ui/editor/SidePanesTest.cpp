#include <QApplication>
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/SliderRow.h"
#include "ui/editor/LayoutCanvas.h"
#include "ui/editor/LayoutEditor.h"
#include "ui/editor/PresetPane.h"
#include "ui/editor/TilePane.h"
#include "model/MosaroConfig.h"
#include "model/SplitBlocker.h"
#include "model/ZoneNode.h"
#include "ui/kit/MenuField.h"
#include "ui/kit/NumberInput.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

// The editor on the harness showing the preset inspector of the first preset.
class PresetInspecting : public ViewFixture {
 protected:
  void open(const std::vector<Json>& presets, Json extra = Json::object()) {
    start(presets, std::move(extra));
    editor = show<EditorView>({1200, 780});
    refresh();
  }
  void refresh() {
    inspector = dynamic_cast<PresetInspector*>(editor->layoutEditor()->inspector());
    ASSERT_NE(inspector, nullptr);
  }
  Layout& preset(const std::string& id = "A") { return *s.c().layoutById(id); }
  void pick(const std::string& text) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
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
  // The rows as "[x] name | other".
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (DesktopRow* row : inspector->desktopRows()) {
      out.push_back(std::string(row->ticked() ? "[x] " : "[ ] ") + row->name().toStdString() +
                    (row->otherPreset().isEmpty() ? "" : " | " + row->otherPreset().toStdString()));
    }
    return out;
  }

  EditorView* editor = nullptr;
  PresetInspector* inspector = nullptr;
};

TEST_F(PresetInspecting, TicksDesktopsOfItsScreenAndMovesBindings) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}}), Scenario::preset("B", "Beta", {{"org.notes"}})},
       {{"desktopSets", {{"S1/desktop-2@S1", Scenario::binding("B", "S1", 2)}}}});
  const std::string one = s.c().desktopName(s.c().desktops[0]), two = s.c().desktopName(s.c().desktops[1]);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ ] " + one, "[ ] " + two + " | Beta"}));
  DesktopRow* first = inspector->desktopRows()[0];
  click(s, first);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[x] " + one, "[ ] " + two + " | Beta"}));
  EXPECT_EQ(inspector->desktopRows()[0], first) << "rows are kept by desktop";
  // Ticking a desktop bound to another preset moves the binding here.
  click(s, inspector->desktopRows()[1]);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[x] " + one, "[x] " + two}));
  ASSERT_NE(s.c().setOf(s.c().desktops[1]), nullptr);
  EXPECT_EQ(s.c().setOf(s.c().desktops[1])->id, "A");
  // Unticking leaves the desktop without this preset.
  click(s, inspector->desktopRows()[0]);
  click(s, inspector->desktopRows()[1]);
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ ] " + one, "[ ] " + two}));
  // Without desktops on its screen: the names of its bound desktops, or the note.
  s.c().desktops.clear();
  s.c().notify();
  pump(s);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(inspector->noDesktopText()->text(), q(texts().onNoDesktop()));
}

TEST_F(PresetInspecting, TheGapBySliderUpTo24AndByFieldBeyond) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}, {}})});
  kit::NumberInput* field = inspector->gapField();
  auto* line = field->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  line->setFocus();
  line->selectAll();
  QTest::keyClicks(line, "40");
  QTest::keyClick(line, Qt::Key_Return);
  pump(s);
  EXPECT_EQ(preset().gap, 40);
  EXPECT_EQ(inspector->gapSlider()->value(), 24) << "the slider stands at its end";
  EXPECT_EQ(inspector, editor->layoutEditor()->inspector()) << "the inspector is kept across syncs";
  // The slider sets whole values up to 24.
  InspectorSlider* slider = inspector->gapSlider();
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
  pump(s);
  EXPECT_EQ(preset().gap, 24);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2 + 1, slider->height() / 2));
  pump(s);
  EXPECT_EQ(preset().gap, 12);
  EXPECT_EQ(field->value(), 12);
}

// Tab goes down the inspector as it reads, each control once, and then on out of it: the desktops after
// the screen, the gap's slider and its number field, and the choice of desktop edits last.
TEST_F(PresetInspecting, TabGoesDownTheInspectorAndOutOfIt) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}, {}}), Scenario::preset("B", "Beta", {{"org.notes"}})});
  std::vector<QWidget*> expected{inspector->screenField()};
  for (DesktopRow* row : inspector->desktopRows()) {
    for (auto* tick : row->findChildren<kit::Pressable*>()) expected.push_back(tick);
  }
  ASSERT_GT(expected.size(), 1u) << "the screen's desktops are listed";
  expected.push_back(inspector->gapSlider());
  expected.push_back(inspector->gapField()->findChild<QLineEdit*>());
  expected.push_back(inspector->closedField());
  expected.push_back(inspector->edgeField());
  expected.push_back(inspector->editsChoice()->segmentAt(0));
  expected.push_back(inspector->editsChoice()->segmentAt(1));

  expected.front()->setFocus(Qt::OtherFocusReason);
  std::vector<QWidget*> visited{QApplication::focusWidget()};
  while (visited.size() <= expected.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
    if (!inspector->isAncestorOf(visited.back())) break;
  }
  ASSERT_FALSE(inspector->isAncestorOf(visited.back())) << "Tab leaves the inspector after its last control";
  visited.pop_back();
  EXPECT_EQ(visited, expected);
}

TEST_F(PresetInspecting, MenusAndTheChoiceWriteOneMemberEach) {
  s.world.screens.push_back(builtinScreen());
  open({Scenario::preset("A", "Alpha", {{"org.mail"}})});
  const Texts& t = texts();
  EXPECT_EQ(inspector->closedField()->label(), q(t.neighboursGrow()));
  click(s, inspector->closedField());
  pick(t.placeStaysEmpty());
  EXPECT_FALSE(preset().collapseEmpty);
  EXPECT_EQ(inspector->closedField()->label(), q(t.placeStaysEmpty()));
  click(s, inspector->edgeField());
  pick(t.onlyThisWindow());
  EXPECT_FALSE(preset().edgeFollow);
  inspector->editsChoice()->setSelectedIndex(std::nullopt);
  click(s, inspector->editsChoice()->segmentAt(1));
  EXPECT_TRUE(preset().saveEdits);
  click(s, inspector->screenField());
  pick(s.c().displayTargetTitle(DisplayTarget::builtin));
  EXPECT_EQ(preset().display, DisplayTarget::builtin);
}

}  // namespace
}  // namespace mosaro::ui::test

namespace mosaro::ui::test {
namespace {

WindowInfo windowOf(std::int64_t wid, const std::string& bundle, const std::string& title) {
  WindowInfo w;
  w.pid = 100;
  w.wid = wid;
  w.bundle = bundle;
  w.title = title;
  w.frame = Bounds(0, 0, 400, 300);
  return w;
}

TEST(TileInspectorText, SizeLinesAndTheStackSnap) {
  MosaroConfig config;
  config.minSizes.set("org.min", MinSize(500.4, 0));
  config.minSizes.set("org.all", MinSize(300, 200));
  config.maxSizes.set("org.all", MaxSize(0, 900));
  config.steps.set("org.all", WindowSteps(SizeStep(7, 2), std::nullopt));
  const Texts& t = texts();
  EXPECT_EQ(sizeLine(config, "org.none"), t.minUnknown());
  EXPECT_EQ(sizeLine(config, "org.min"), t.minSize("500", "?"));
  EXPECT_EQ(sizeLine(config, "org.all"),
            t.minSize("300", "200") + " · " + t.maxSize("∞", "900") + " · " + t.stepSize("7", t.anyStep()));
  struct Case {
    double moved, stored;
  };
  for (const Case& c : {Case{0.03, 0}, Case{0.05, 0.05}, Case{0.46, 0.5}, Case{0.535, 0.5}, Case{0.55, 0.55}, Case{0.97, 1}}) {
    EXPECT_DOUBLE_EQ(snapStackPosition(c.moved), c.stored) << c.moved;
  }
}

// The editor on the harness with a zone of the first preset selected.
class TileInspecting : public ViewFixture {
 protected:
  void open(const std::vector<Json>& presets, const std::string& zone) {
    start(presets);
    editor = show<EditorView>({1200, 780});
    editor->selectZone(zone);
    pump(s);
    refresh();
  }
  void refresh() {
    inspector = dynamic_cast<TileInspector*>(editor->layoutEditor()->inspector());
    ASSERT_NE(inspector, nullptr);
  }
  ZoneNode& zone(const std::string& id) {
    return *std::dynamic_pointer_cast<ZoneNode>(s.c().layoutById("A")->find(id));
  }
  std::vector<std::string> statuses(WindowList* list) {
    std::vector<std::string> out;
    for (const WindowRowModel& row : list->rows()) out.push_back(row.label + (row.selected ? " [x] " : " [ ] ") + row.status);
    return out;
  }

  EditorView* editor = nullptr;
  TileInspector* inspector = nullptr;
};

TEST_F(TileInspecting, WindowListsShowForTwoTitlesOrTwoZonesAndPickAFilter) {
  start({Scenario::preset("A", "Alpha", {{"org.mail"}, {"org.mail", "org.notes"}})});
  s.c().windows = {windowOf(1, "org.mail", "Inbox"), windowOf(2, "org.notes", "Todo")};
  editor = show<EditorView>({1200, 780});
  editor->selectZone("A-z1");
  pump(s);
  refresh();
  const Texts& t = texts();
  const std::string mail = s.c().appName("org.mail");
  // Mail is in both zones: its list shows with its one piece and the any-window row.
  ASSERT_EQ(inspector->windowLists().size(), 1u);
  WindowList* list = inspector->windowLists()[0];
  EXPECT_EQ(list->title(), q(t.windowOpen(1)));
  EXPECT_EQ(statuses(list), (std::vector<std::string>{"Inbox [ ] " + t.notInPreset(), t.anyWindowOf(mail) + " [x] " + t.inTurn()}));
  click(s, list->rowWidgets()[0]);
  EXPECT_EQ(zone("A-z1").titleFor("org.mail"), "Inbox");
  refresh();
  EXPECT_EQ(statuses(inspector->windowLists()[0])[0], "Inbox [x] " + t.inThisTile());
  // The other zone reads it as taken there; the window closes and the filter stays, appended.
  editor->selectZone("A-z2");
  s.c().windows.clear();
  s.c().notify();
  pump(s);
  refresh();
  ASSERT_EQ(inspector->windowLists().size(), 1u) << "notes has one window and one zone: no list";
  EXPECT_EQ(inspector->windowLists()[0]->title(), q(t.windowsOf(mail, 0)));
  editor->selectZone("A-z1");
  pump(s);
  refresh();
  EXPECT_EQ(statuses(inspector->windowLists()[0]), (std::vector<std::string>{"Inbox [x] " + t.inThisTile(),
                                                                            t.anyWindowOf(mail) + " [ ] " + t.inTurn()}));
  click(s, inspector->windowLists()[0]->rowWidgets()[1]);
  EXPECT_FALSE(zone("A-z1").titles.contains("org.mail"));
}

TEST_F(TileInspecting, SplitDeleteAndStackControls) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}})}, "A-z1");
  EXPECT_FALSE(tappable(inspector->deleteButton())) << "a preset of one zone keeps its zone";
  ASSERT_TRUE(tappable(inspector->splitButton(SplitAxis::row)));
  click(s, inspector->splitButton(SplitAxis::row));
  ASSERT_TRUE(editor->selectedZone());
  EXPECT_NE(*editor->selectedZone(), "A-z1") << "the new half is selected";
  refresh();
  EXPECT_TRUE(tappable(inspector->deleteButton()));
  // The stack choice, side and position write the zone.
  const std::string id = *editor->selectedZone();
  click(s, inspector->stackChoice()->segmentAt(1));
  EXPECT_FALSE(zone(id).stack);
  EXPECT_FALSE(inspector->sideField()->isVisibleTo(inspector));
  click(s, inspector->stackChoice()->segmentAt(0));
  EXPECT_TRUE(zone(id).stack);
  InspectorSlider* slider = inspector->positionSlider();
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2 + 2, slider->height() / 2));
  pump(s);
  EXPECT_EQ(zone(id).stackPosition, 0.5) << "snapped to the middle";
  click(s, inspector->deleteButton());
  EXPECT_EQ(editor->selectedZone(), std::nullopt);
  EXPECT_NE(dynamic_cast<PresetInspector*>(editor->layoutEditor()->inspector()), nullptr);
  EXPECT_EQ(s.c().layoutById("A")->zones().size(), 1u);
}

// Delete Tile from the keyboard: the inspector goes with the tile, and the focus goes to the tile after it
// in the preset, else the one before, where the keyboard user goes on.
TEST_F(TileInspecting, DeletingATileGivesTheFocusToTheNextTile) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}, {"org.notes"}, {"org.music"}})}, "A-z2");
  if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
  LayoutCanvas* canvas = editor->layoutEditor()->canvas();
  for (const auto& [selected, next] : {std::pair{"A-z2", "A-z3"}, std::pair{"A-z3", "A-z1"}}) {
    SCOPED_TRACE(selected);
    editor->selectZone(selected);
    pump(s);
    refresh();
    inspector->deleteButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(inspector->deleteButton()->hasFocus());
    QTest::keyClick(inspector->deleteButton(), Qt::Key_Space);
    pump(s);
    ASSERT_EQ(canvas->card(selected), nullptr) << "deleted";
    EXPECT_EQ(QApplication::focusWidget(), canvas->card(next));
  }
}

// The sliders are Tab stops like the pane's other controls: the stack position has no other way in, so a
// keyboard user moves it, and the gap, with the arrow keys, Home and End.
TEST_F(TileInspecting, TheSlidersMoveWithTheKeyboard) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}, {"org.notes"}})}, "A-z1");
  click(s, inspector->stackChoice()->segmentAt(0));
  ASSERT_TRUE(zone("A-z1").stack);
  struct Step {
    Qt::Key key;
    double position;
  };
  InspectorSlider* slider = inspector->positionSlider();
  EXPECT_NE(slider->focusPolicy() & Qt::TabFocus, 0);
  slider->setFocus(Qt::TabFocusReason);
  for (const Step step : {Step{Qt::Key_Right, 0.55}, Step{Qt::Key_Left, 0.5}, Step{Qt::Key_Down, 0.45},
                          Step{Qt::Key_End, 1.0}, Step{Qt::Key_Up, 1.0}, Step{Qt::Key_Home, 0.0}}) {
    QTest::keyClick(QApplication::focusWidget(), step.key);
    pump(s);
    EXPECT_NEAR(zone("A-z1").stackPosition, step.position, 1e-9) << QTest::toString(step.key);
  }
  refresh();
  EXPECT_EQ(QApplication::focusWidget(), inspector->positionSlider()) << "the slider keeps the focus";

  editor->selectZone(std::nullopt);
  pump(s);
  auto* presetPane = dynamic_cast<PresetInspector*>(editor->layoutEditor()->inspector());
  ASSERT_NE(presetPane, nullptr);
  Layout& preset = *s.c().layoutById("A");
  const double gap = preset.gap;
  presetPane->gapSlider()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(presetPane->gapSlider(), Qt::Key_Right);
  pump(s);
  EXPECT_EQ(preset.gap, gap + 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  pump(s);
  EXPECT_EQ(preset.gap, 0);
}

// A screen reader names every control of both inspectors by the text the user sees for it: a desktop's tick
// box by the desktop's name, the gap's slider and field by their section, the size fields by their axis, the
// stack position by "Along the edge"; the sliders are sliders and say where they stand.
TEST_F(TileInspecting, EveryControlOfBothInspectorsHasAName) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}, {"org.notes"}})}, "A-z1");
  click(s, inspector->stackChoice()->segmentAt(0));
  refresh();
  EXPECT_EQ(namelessStops(inspector), std::vector<std::string>{});
  QAccessibleInterface* position = QAccessible::queryAccessibleInterface(inspector->positionSlider());
  EXPECT_EQ(position->role(), QAccessible::Slider);
  EXPECT_EQ(position->text(QAccessible::Name), q(texts().alongEdge()));
  EXPECT_EQ(position->text(QAccessible::Value), "50 %");

  editor->selectZone(std::nullopt);
  pump(s);
  auto* presetPane = dynamic_cast<PresetInspector*>(editor->layoutEditor()->inspector());
  ASSERT_NE(presetPane, nullptr);
  ASSERT_FALSE(presetPane->desktopRows().empty());
  EXPECT_EQ(namelessStops(presetPane), std::vector<std::string>{});
  DesktopRow* row = presetPane->desktopRows().front();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row->findChild<kit::TickBox*>())->text(QAccessible::Name), row->name());
  QAccessibleInterface* gap = QAccessible::queryAccessibleInterface(presetPane->gapSlider());
  EXPECT_EQ(gap->role(), QAccessible::Slider);
  EXPECT_EQ(gap->text(QAccessible::Name), q(texts().gaps()));
  EXPECT_EQ(gap->text(QAccessible::Value), QString::number(s.c().layoutById("A")->gap));
  // A menu field is named by its section, not by its choice, which it gives as its value.
  QAccessibleInterface* closed = QAccessible::queryAccessibleInterface(presetPane->closedField());
  EXPECT_EQ(closed->text(QAccessible::Name), q(texts().whenAppClosed()));
  EXPECT_EQ(closed->text(QAccessible::Value), presetPane->closedField()->label());
}

TEST_F(TileInspecting, SplitsRefusedByTheModelAreDisabledWithItsReason) {
  // Twelve zones: the tiling model refuses another split.
  open({Scenario::preset("A", "Alpha", std::vector<std::vector<std::string>>(12))}, "A-z1");
  for (const SplitAxis axis : {SplitAxis::row, SplitAxis::column}) {
    kit::PushButton* button = inspector->splitButton(axis);
    EXPECT_FALSE(tappable(button));
    EXPECT_EQ(button->toolTip(),
              q(*splitBlocker(*s.c().layoutById("A"), Bounds(0, 0, 1440, 875), "A-z1", axis, s.c().zoneMinimumFn())));
    EXPECT_FALSE(button->toolTip().isEmpty());
  }
}

TEST_F(TileInspecting, AMeasurementIsToldOnlyWhileItsRowShows) {
  open({Scenario::preset("A", "Alpha", {{"org.mail", "org.notes"}, {}})}, "A-z1");
  const auto answerOk = [this] {
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (!dialog->isVisible()) continue;
      for (QWidget* button : named(dialog, q(texts().ok()))) click(s, button);
    }
    pump(s);
  };
  const auto alert = [this]() -> QString {
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (!dialog->isVisible()) continue;
      for (kit::TextLabel* label : below<kit::TextLabel>(dialog)) return label->text();
    }
    return {};
  };
  // No window of the application: told at once.
  click(s, inspector->appRows()[0]->measureLink());
  EXPECT_EQ(alert(), q(texts().measureNoWindow(s.c().appName("org.mail"))));
  answerOk();
  // A window that never answers: the failure is told after the wait while the row still shows...
  s.world.windows = {windowOf(1, "org.mail", "Inbox"), windowOf(2, "org.notes", "Todo")};
  for (const char* bundle : {"org.mail", "org.notes"}) s.world.behaviours[bundle].measureDelay = std::nullopt;
  click(s, inspector->appRows()[0]->measureLink());
  EXPECT_EQ(alert(), QString());
  s.advance(std::chrono::seconds(4));
  pump(s);
  EXPECT_EQ(alert(), q(texts().measureFailed(s.c().appName("org.mail"))));
  answerOk();
  // ...and not at all once the row went away meanwhile.
  click(s, inspector->appRows()[1]->measureLink());
  click(s, inspector->appRows()[1]->removeButton());
  ASSERT_EQ(inspector->appRows().size(), 1u);
  s.advance(std::chrono::seconds(4));
  pump(s);
  EXPECT_EQ(alert(), QString());
}

TEST_F(TileInspecting, AppRowsAndTheSizeFields) {
  open({Scenario::preset("A", "Alpha", {{"org.mail", "org.notes"}, {}}, {{"gap", 0.0}})}, "A-z1");
  ASSERT_EQ(inspector->appRows().size(), 2u);
  zone("A-z1").places.set("org.mail", WindowPlace{});
  s.c().notify();
  pump(s);
  AppRow* mail = inspector->appRows()[0];
  ASSERT_NE(mail->resetLink(), nullptr);
  EXPECT_EQ(inspector->appRows()[1]->resetLink(), nullptr);
  click(s, mail->resetLink());
  EXPECT_FALSE(zone("A-z1").places.contains("org.mail"));
  click(s, inspector->appRows()[1]->removeButton());
  EXPECT_EQ(zone("A-z1").apps, (std::vector<std::string>{"org.mail"}));
  EXPECT_EQ(inspector->appRows().size(), 1u);
  EXPECT_EQ(inspector->appRows()[0], mail) << "rows kept by application";
  // A width typed and submitted resizes the zone once.
  EXPECT_EQ(inspector->widthField()->value(), 720);
  auto* line = inspector->widthField()->findChild<QLineEdit*>();
  line->setFocus();
  line->selectAll();
  QTest::keyClicks(line, "1000");
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(line->text().toStdString(), "1000");
  pump(s);
  line->clearFocus();
  pump(s);
  EXPECT_NEAR(zone("A-z1").weight / (zone("A-z1").weight + zone("A-z2").weight) * 1440, 1000, 0.5);
  EXPECT_EQ(inspector->widthField()->value(), 1000);
}

// The links of an application row with a window place are wider than the row in both languages: they
// wrap, and the column keeps to its panel, so that nothing of the inspector is cut off at its right edge.
TEST_F(TileInspecting, AWindowTitleOfAnyLengthTakesOneRowOfTheWindowList) {
  std::string endless;
  while (endless.size() < 100000) endless += "report ";
  start({Scenario::preset("A", "Alpha", {{"org.mail"}, {}})});
  s.c().windows = {windowOf(1, "org.mail", "Inbox"), windowOf(2, "org.mail", endless)};
  editor = show<EditorView>({1200, 780});
  editor->selectZone("A-z1");
  pump(s);
  refresh();
  ASSERT_EQ(inspector->windowLists().size(), 1u);
  const std::vector<QWidget*> rows = inspector->windowLists()[0]->rowWidgets();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1]->height(), rows[0]->height()) << "cut with an ellipsis, not wrapped";
  EXPECT_LE(inspector->widget()->width(), inspector->viewport()->width()) << "the column fits its panel";
}

TEST_F(TileInspecting, TheLinksOfAnApplicationRowWrapInsteadOfWideningThePanel) {
  start({Scenario::preset("A", "Alpha", {{"org.mail"}, {}})});
  zone("A-z1").places.set("org.mail", WindowPlace{});
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
    s.c().config.language = language;
    s.c()._useLanguage();
    for (const QSize size : {QSize(1200, 780), QSize(820, 780)}) {
      SCOPED_TRACE(std::to_string(size.width()) + (language == AppLanguage::russian ? " Russian" : " English"));
      editor = show<EditorView>(size);
      editor->selectZone("A-z1");
      pump(s);
      refresh();
      ASSERT_EQ(inspector->appRows().size(), 1u);
      QWidget* reset = inspector->appRows()[0]->resetLink();
      ASSERT_NE(reset, nullptr);
      const int room = inspector->viewport()->width();
      EXPECT_LE(inspector->widget()->width(), room) << "the column fits its panel";
      EXPECT_LE(reset->mapTo(inspector->viewport(), QPoint(reset->width(), 0)).x(), room);
      EXPECT_EQ(cutTexts(inspector), std::vector<std::string>{});
      click(s, reset);
      EXPECT_FALSE(zone("A-z1").places.contains("org.mail")) << "still a link";
      zone("A-z1").places.set("org.mail", WindowPlace{});
      delete editor;
      pump(s);
    }
  }
}

// The Presets page as a screen reader hears it, with each thing the inspector can show: the whole preset, a
// tile of two applications with their window lists, an empty tile, and the application picker over it;
// walked in Russian, in English and in Russian again, the language changed under the open editor.
struct EditorCase {
  const char* name;
  std::optional<std::string> zone;
  bool picker;
};

class EditorHeard : public TileInspecting, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorHeard, ByNamesOfItsOwnThatTellItsControlsApartInBothLanguages) {
  start({Scenario::preset("A", "Alpha", {{"org.mail", "org.notes"}, {}}), Scenario::preset("B", "Beta", {{"org.mail"}})});
  s.c().windows = {windowOf(1, "org.mail", "Inbox"), windowOf(2, "org.mail", "Drafts"), windowOf(3, "org.notes", "Todo")};
  s.c().runningApps = {AppInfo{"org.beta", "Beta", 7}};
  editor = show<EditorView>({1200, 780});
  editor->selectZone(GetParam().zone);
  pump(s);
  if (GetParam().picker) {
    editor->layoutEditor()->addApp(*GetParam().zone);
    pump(s);
  }
  const std::set<QString> data = {"Alpha", "Beta", "Main", "mail", "notes", "beta", "org", "MAIL", "Inbox", "Drafts", "Todo", "pt", "Mosaro", "Ctrl", "Alt", "Shift", "Super"};
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english, AppLanguage::russian}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    switchLanguage(s, window.get(), language);
    QWidget* heard = window.get();
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (dialog->isVisible()) heard = dialog;
    }
    EXPECT_EQ(readerFaults(heard, s.c().language.value(), data), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Inspectors, EditorHeard,
                         ::testing::Values(EditorCase{"WholePreset", std::nullopt, false},
                                           EditorCase{"TileOfTwoApps", std::string("A-z1"), false},
                                           EditorCase{"EmptyTile", std::string("A-z2"), false},
                                           EditorCase{"AppPicker", std::string("A-z2"), true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mosaro::ui::test
