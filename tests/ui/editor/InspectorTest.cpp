/*
 * Drives the preset inspector with simulated clicks and key presses, then checks both what it
 * shows and what reached the layout held by the controller. Each test begins with open, which
 * starts the scenario, shows the editor and stores the inspector pointer the other helpers rely
 * on. Edits made directly on the controller's data are announced with notify, and pump runs before
 * the view is read again.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/InspectorSlider.h"
#include "ui/editor/LayoutEditor.h"
#include "ui/editor/PresetInspector.h"
#include "ui/kit/MenuField.h"
#include "ui/kit/NumberInput.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/TextLabel.h"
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
    // The cast gives null when the editor shows another inspector, such as the one for a selected
    // zone.
    inspector = dynamic_cast<PresetInspector*>(editor->layoutEditor()->inspector());
    ASSERT_NE(inspector, nullptr);
  }
  // Dereferences the lookup unchecked, so the id must be one passed to open. It looks the layout
  // up on each call, so expectations read the state after the latest edit.
  Layout& preset(const std::string& id = "A") { return *s.c().layoutById(id); }
  // Needs the menu to be open already, so click its field first. The text must equal the entry's
  // text exactly.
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
  // The second desktop starts bound to B and the first to nothing, which gives one plain row and
  // one with " | Beta".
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
  // Stops the test here on null, since the next line dereferences the result.
  ASSERT_NE(s.c().setOf(s.c().desktops[1]), nullptr);
  EXPECT_EQ(s.c().setOf(s.c().desktops[1])->id, "A");
  // Unticking leaves the desktop without this preset.
  click(s, inspector->desktopRows()[0]);
  click(s, inspector->desktopRows()[1]);
  // The binding moved away from B does not return on unticking: the second row has no " | Beta"
  // any more.
  EXPECT_EQ(rows(), (std::vector<std::string>{"[ ] " + one, "[ ] " + two}));
  // Without desktops on its screen: the names of its bound desktops, or the note.
  s.c().desktops.clear();
  s.c().notify();
  pump(s);
  EXPECT_TRUE(rows().empty());
  // Both desktops were unticked above, so A has no bound desktop to name and the note appears.
  EXPECT_EQ(inspector->noDesktopText()->text(), q(texts().onNoDesktop()));
}

TEST_F(PresetInspecting, TheGapBySliderUpTo24AndByFieldBeyond) {
  open({Scenario::preset("A", "Alpha", {{"org.mail"}, {}})});
  kit::NumberInput* field = inspector->gapField();
  auto* line = field->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  line->setFocus();
  // Selects the old number so that the typed 40 replaces it instead of joining its digits.
  line->selectAll();
  QTest::keyClicks(line, "40");
  QTest::keyClick(line, Qt::Key_Return);
  pump(s);
  EXPECT_EQ(preset().gap, 40);
  EXPECT_EQ(inspector->gapSlider()->value(), 24) << "the slider stands at its end";
  EXPECT_EQ(inspector, editor->layoutEditor()->inspector()) << "the inspector is kept across syncs";
  // The slider sets whole values up to 24.
  InspectorSlider* slider = inspector->gapSlider();
  // The slider already stands at 24 while the preset holds 40, so this click must write the value
  // even though the slider does not move.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
  pump(s);
  EXPECT_EQ(preset().gap, 24);
  // Just past the middle of 0 to 24 lies about 12; the exact comparison below holds because the
  // slider stores whole values.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2 + 1, slider->height() / 2));
  pump(s);
  EXPECT_EQ(preset().gap, 12);
  EXPECT_EQ(field->value(), 12);
}

TEST_F(PresetInspecting, MenusAndTheChoiceWriteOneMemberEach) {
  // Added before open so that the built-in screen exists when the scenario starts; its entry is
  // picked at the end.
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
  // Clears the choice first, so that clicking the second segment is a change whatever was selected
  // before.
  inspector->editsChoice()->setSelectedIndex(std::nullopt);
  click(s, inspector->editsChoice()->segmentAt(1));
  EXPECT_TRUE(preset().saveEdits);
  click(s, inspector->screenField());
  pick(s.c().displayTargetTitle(DisplayTarget::builtin));
  EXPECT_EQ(preset().display, DisplayTarget::builtin);
}

}  // namespace
}  // namespace mosaro::ui::test
