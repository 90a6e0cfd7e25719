#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "store/ConfigStore.h"
#include "strings/CurrentTexts.h"
#include "ui/editor/EditorView.h"
#include "ui/kit/RailItem.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/pages/DesktopsView.h"
#include "ui/pages/Hotkeys.h"
#include "ui/pages/PageView.h"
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

// Each page of the editor as a screen reader hears it: a busy world (two monitors beside the built-in
// screen, a preset in the trash, the shortcuts open for editing), walked in Russian, in English and in
// Russian again, the language changed under the open page.
struct PageCase {
  const char* name;
  EditorPage page;
  bool recording = false;  // the shortcut recorder open on the Settings page
};

class EveryPageHeard : public EditorPages, public ::testing::WithParamInterface<PageCase> {};

TEST_P(EveryPageHeard, ByNamesOfItsOwnThatTellItsControlsApartInBothLanguages) {
  s.world.screens.push_back(externalScreen());
  s.world.screens.push_back(builtinScreen());
  s.world.displayModes[2] = {DisplayMode{10, 2560, 1440, 2560, 60, true}, DisplayMode{11, 1920, 1080, 1920, 60, false}};
  s.world.displayStatus.available = true;
  start({Scenario::preset("A", "Alpha", {{"org.mail"}, {"org.notes"}}), Scenario::preset("B", "Beta", {{"org.mail"}})});
  s.c().displayModes = s.world.displayModes;
  s.c().deleteLayout("B");
  open();
  editor->choosePage(GetParam().page);
  pump(s);
  if (auto* settings = dynamic_cast<SettingsView*>(editor->pageView(EditorPage::settings));
      settings && GetParam().page == EditorPage::settings) {
    settings->hotkeys()->toggleEditing();
    if (GetParam().recording) settings->hotkeys()->record(HotkeyGroup::center);
    pump(s);
  }
  std::set<QString> data = {"Alpha", "Beta", "Main", "mail", "notes", "Studio", "Built", "in", "Mosaro", "pt",
                            "Ctrl", "Alt", "Shift", "Super", "Esc", "Backspace", "English",
                            // The command and its arguments, and the PATH variable, as the shell spells them.
                            "mosaro", "layout", "action", "left", "half", "PATH"};
  // The folder the command lies in is the user's.
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  for (auto match = word.globalMatch(QString::fromStdString(s.c().store.folder())); match.hasNext();) {
    data.insert(match.next().captured());
  }
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english, AppLanguage::russian}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    switchLanguage(s, window.get(), language);
    EXPECT_EQ(readerFaults(window.get(), s.c().language.value(), data), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPageHeard,
                         ::testing::Values(PageCase{"Presets", EditorPage::spaces}, PageCase{"Desktops", EditorPage::desktops},
                                           PageCase{"Displays", EditorPage::displays},
                                           PageCase{"Settings", EditorPage::settings},
                                           PageCase{"ShortcutRecorder", EditorPage::settings, true},
                                           PageCase{"Trash", EditorPage::trash}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page's bar stands clear of the window's right edge, where presses resize the window: the whole
// bar, not only a sliver of it, takes the press that drags its thumb.
TEST_F(EditorPages, PageBarStandsClearOfTheWindowsResizeEdge) {
  start({Scenario::preset("A", "Alpha", {{"org.mail"}})});
  editor = show<EditorView>({1200, 680});
  editor->choosePage(EditorPage::settings);
  pump(s);
  auto* page = dynamic_cast<PageView*>(editor->pageView(EditorPage::settings));
  ASSERT_NE(page, nullptr);
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const int barRight = bar->mapTo(window.get(), QPoint(bar->width(), 0)).x();
  EXPECT_LE(barRight, window->width() - 6);
  for (int x = 0; x < bar->width(); ++x) {
    EXPECT_EQ(window->childAt(bar->mapTo(window.get(), QPoint(x, bar->height() / 2))), bar) << x;
  }
}

}  // namespace
}  // namespace mosaro::ui::test
