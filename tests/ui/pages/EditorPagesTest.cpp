#include <QBoxLayout>

#include <gtest/gtest.h>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/EditorView.h"
#include "ui/kit/RailItem.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/pages/DesktopsView.h"
#include "ui/pages/Hotkeys.h"
#include "ui/pages/SettingsView.h"
#include "ui/pages/TrashView.h"

namespace mosaro::ui::test {
namespace {

// The pages in the editor window: made when first shown, the Desktops page following the toolbar's tabs.
class EditorPages : public PageFixture {
 protected:
  EditorView* open() {
    editor = show<EditorView>({1200, 780});
    return editor;
  }
  EditorView* editor = nullptr;
};

TEST_F(EditorPages, DesktopTabsChooseTheDisplayWhoseDesktopsShow) {
  s.twoScreens();
  s.world.screens[0].builtin = true;
  start({Scenario::preset("A", "Alpha", {{"org.mail"}})});
  open();
  editor->choosePage(EditorPage::desktops);
  pump(s);
  auto* desktops = dynamic_cast<DesktopsView*>(editor->pageView(EditorPage::desktops));
  ASSERT_NE(desktops, nullptr);
  ASSERT_TRUE(editor->desktopTabs()->isVisible());
  ASSERT_EQ(editor->desktopTabs()->segmentCount(), 2u);
  auto keys = [&] {
    std::vector<std::string> out;
    for (DesktopCard* card : desktops->cards()) out.push_back(card->desktop().key);
    return out;
  };
  // The main screen's tab first, S1 here; its desktops only.
  EXPECT_EQ(editor->desktopTab(), "S1");
  EXPECT_EQ(keys(), (std::vector<std::string>{"S1/desktop-1", "S1/desktop-2"}));
  editor->chooseDesktopTab("S2");
  pump(s);
  EXPECT_EQ(keys(), (std::vector<std::string>{"S2/desktop-1", "S2/desktop-2"}));
}

TEST_F(EditorPages, LeavingTheSettingsPageWhileRecordingRegistersTheHotKeysAgain) {
  start({Scenario::preset("A", "Alpha", {{"org.mail"}})});
  s.c().openEditor(std::string("settings"));
  pump(s);
  open();
  auto* settings = dynamic_cast<SettingsView*>(editor->pageView(EditorPage::settings));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(editor->currentPage(), settings);
  Hotkeys* hotkeys = settings->hotkeys();
  hotkeys->toggleEditing();
  hotkeys->record(HotkeyGroup::center);
  pump(s);
  ASSERT_TRUE(s.world.hotkeys.empty());
  click(s, editor->railItem(EditorPage::displays));
  EXPECT_EQ(hotkeys->recording(), std::nullopt);
  EXPECT_FALSE(s.world.hotkeys.empty());

  // The trash page from the rail, while something is in it.
  s.c().deleteLayout("A");
  pump(s);
  click(s, editor->railItem(EditorPage::trash));
  auto* trash = dynamic_cast<TrashView*>(editor->pageView(EditorPage::trash));
  ASSERT_NE(trash, nullptr);
  EXPECT_NE(trash->row("A"), nullptr);
}

}  // namespace
}  // namespace mosaro::ui::test
