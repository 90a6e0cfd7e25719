#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/HotkeyMap.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/panel/PanelParts.h"
#include "ui/panel/PanelView.h"
#include "ui/panel/PresetRows.h"
#include "ui/panel/QuickActions.h"
#include "ui/panel/ScreenRows.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

// "P3" and the like, built by appending: g++ 12 at -O3 warns wrongly inside "literal" + std::string.
std::string numbered(std::string_view prefix, int i) {
  std::string out(prefix);
  out += std::to_string(i);
  return out;
}

// The panel on the harness: one screen, a window of the panel's width.
class Panel : public ViewFixture {
 protected:
  PanelView* open() {
    panel = show<PanelView>({PanelView::kWidth, 760});
    return panel;
  }
  // Presets "P0".."P<n-1>", each of two zones.
  static std::vector<Json> presets(int n) {
    std::vector<Json> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(Scenario::preset(numbered("P", i), numbered("Preset ", i), {{"org.mail"}, {"org.notes"}}));
    }
    return out;
  }
  // One preset, the mail window focused: the quick actions act on it.
  void openOverFocusedMail() {
    WindowInfo focused = s.window(7, 70, "org.mail", Bounds(10, 40, 300, 200));
    focused.focused = true;
    s.world.windows = {focused};
    start(presets(1));
    s.c().panelFocus = focused;
    open();
  }
  // The busiest panel there is: two screens (one built in, its modes to choose from), `count` presets with
  // one active and one changed on the desktop, the mail window focused, an update offered.
  void openBusiest(int count, const std::function<void()>& beforeShown = {}) {
    s.world.screens.push_back(externalScreen());
    s.world.screens.push_back(builtinScreen());
    s.world.displayModes[2] = {DisplayMode{10, 2560, 1440, 2560, 60, true}, DisplayMode{11, 1920, 1080, 1920, 60, false}};
    WindowInfo focused = s.window(7, 70, "org.mail", Bounds(10, 40, 300, 200));
    focused.title = "Inbox";
    focused.focused = true;
    s.world.windows = {focused};
    start(presets(count));
    s.c().displayModes = s.world.displayModes;
    s.c().displayStatus.available = true;
    s.c().displayStatus.externalOnline = true;
    s.c().activeLayouts.set("S1", "P0");
    s.c().drafts.keep("P1", Json::object());
    s.c().updateLabel = "2.10";
    s.c().panelFocus = focused;
    if (beforeShown) beforeShown();
    panel = show<PanelView>({PanelView::kWidth, 1400});
  }
  // The interface in `language`, the panel built again for it.
  void showIn(AppLanguage language) {
    s.c().config.language = language;
    s.c()._useLanguage();
    s.c().notify();
    pump(s);
  }
  QWidget* piece(const char* name) { return panel->findChild<QWidget*>(QString::fromLatin1(name)); }
  bool shown(const char* name) {
    QWidget* widget = piece(name);
    return widget && widget->isVisibleTo(panel);
  }
  std::vector<PresetRow*> rows() { return below<PresetRow>(panel); }
  std::vector<double> reportedHeights() {
    std::vector<double> out;
    for (const auto& entry : calls(s, "mosaro_set_panel_height")) out.push_back(std::stod(entry.call.args.at(0)));
    return out;
  }
  MoveButton* moveButton(const std::string& label) { return one<MoveButton>(panel, q(label)); }

  PanelView* panel = nullptr;
};

// Under a compositor the host leaves the window uncut and see-through: the panel draws the rounded corners
// itself, smooth, instead of covering them with a square fill.
TEST_F(Panel, InASeeThroughWindowItsCornersAreRoundAndSmooth) {
  start(presets(1));
  for (const bool seeThrough : {false, true}) {
    SCOPED_TRACE(seeThrough ? "see-through" : "opaque");
    window->setAttribute(Qt::WA_TranslucentBackground, seeThrough);
    open();
    const QImage image = window->grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(PanelView::kWidth / 2, 0)), 255) << "the top edge is whole";
    EXPECT_EQ(qAlpha(image.pixel(PanelView::kWidth / 2, 400)), 255);
    if (!seeThrough) {
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "the host cuts an opaque window by a mask";
      delete panel;
      continue;
    }
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    int partial = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) partial += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
    EXPECT_GT(partial, 8) << "the arc's edge is smoothed";
    delete panel;
  }
}

TEST_F(Panel, NoticesShowForMissingAccessAndForAnUpdate) {
  s.world.trusted = false;
  start(presets(1));
  s.c().updateLabel = "2.0 (12)";
  open();
  const Texts& t = texts();
  ASSERT_TRUE(shown("accessNotice"));
  kit::PushButton* allow = one<kit::PushButton>(panel, q(t.allow()));
  ASSERT_NE(allow, nullptr);
  click(s, allow);
  const auto asked = calls(s, "mosaro_ax_trusted");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().call.args, std::vector<std::string>{"true"}) << "the system is asked to prompt";
  ASSERT_TRUE(shown("updateNotice"));
  kit::PushButton* update = one<kit::PushButton>(panel, q(t.update()));
  ASSERT_TRUE(update && tappable(update));
  click(s, update);
  EXPECT_EQ(calls(s, "mosaro_check_for_updates").size(), 1u);

  // Not trusted: the smart preset and every quick action are off.
  EXPECT_FALSE(tappable(one(panel, q(t.smartPreset()))));
  for (const std::string& label : {t.leftHalf(), t.rightHalf(), t.fullScreen(), t.centered(), t.otherScreen(), t.asBefore()}) {
    EXPECT_FALSE(tappable(moveButton(label))) << label;
  }

  s.c().trusted = true;
  s.c().updateLabel.reset();
  s.c().notify();
  pump(s);
  EXPECT_FALSE(shown("accessNotice"));
  EXPECT_FALSE(shown("updateNotice"));
}

TEST_F(Panel, OtherPresetsByTheStateOfTheList) {
  struct Case {
    const char* name;
    int presets;
    int active;  // the first `active` presets are active on screens of their own
    std::size_t rows;
    bool allPresets;
    bool emptyCard;
  };
  for (const Case& c : std::vector<Case>{
           {"no presets: the empty card", 0, 0, 0, false, true},
           {"every preset active: the caption alone", 2, 2, 0, false, false},
           {"seven not active: five rows and the all-presets row", 8, 1, 5, true, false},
           {"five not active: five rows, no more", 5, 0, 5, false, false},
       }) {
    SCOPED_TRACE(c.name);
    Scenario& sc = s;
    if (!sc.c().started) start(presets(c.presets));
    sc.c().config.layouts.clear();
    for (const Json& preset : presets(c.presets)) sc.c().config.layouts.push_back(Layout::fromJson(json::Reader(preset, "")));
    sc.c().activeLayouts = {};
    for (int i = 0; i < c.active; ++i) sc.c().activeLayouts.set(numbered("X", i), numbered("P", i));
    sc.c().notify();
    if (!panel) open();
    pump(sc);
    EXPECT_EQ(rows().size(), c.rows);
    EXPECT_EQ(shown("presetRows"), c.rows > 0);
    EXPECT_EQ(named(panel, q(texts().noPresetsYet())).empty(), !c.emptyCard);
    const auto all = named<AllPresetsRow>(panel, q(texts().allPresets()));
    EXPECT_EQ(all.size(), c.allPresets ? 1u : 0u);
    if (c.allPresets && !all.empty()) {
      EXPECT_EQ(all[0]->findChildren<kit::TextLabel*>().at(1)->text(), QString::number(c.presets)) << "counts active ones too";
      click(s, all[0]);
      EXPECT_EQ(s.c().windowMode, WindowMode::editor);
      EXPECT_EQ(s.c().editorPage, std::optional<std::string>("spaces"));
      s.c().hide();
    }
    // The smart-preset button stands in the caption whatever the list holds.
    EXPECT_EQ(named(panel, q(texts().smartPreset())).size(), 1u);
  }
}

TEST_F(Panel, KeyCapsGoToTheFirstNinePlacesOfTheWholeListAndNotToDrafts) {
  start(presets(12));
  // Positions 0 to 4 active: the rows show positions 5 to 9.
  for (int i = 0; i < 5; ++i) s.c().activeLayouts.set(numbered("X", i), numbered("P", i));
  s.c().drafts.keep("P6", Json::object());
  open();
  const std::vector<PresetRow*> shownRows = rows();
  ASSERT_EQ(shownRows.size(), 5u);
  const QString caps7 = hotkeyText(s.c().hotkeys.byId(107));
  ASSERT_FALSE(caps7.isEmpty());
  struct Row {
    std::size_t index;
    QString name;
    bool caps;
  };
  for (const Row& r : std::vector<Row>{{0, "Preset 5", true}, {1, "Preset 6", false}, {2, "Preset 7", true},
                                       {3, "Preset 8", true}, {4, "Preset 9", false}}) {
    PresetRow* row = shownRows[r.index];
    EXPECT_EQ(accessibleName(row), r.name);
    EXPECT_EQ(row->shortcut()->isVisibleTo(row), r.caps) << r.name.toStdString();
  }
  EXPECT_EQ(shownRows[2]->shortcut()->caps(), QStringList{caps7});
}

TEST_F(Panel, ADraftShowsItsPillAndButtons) {
  start(presets(2));
  // A preset made on the desktop and never kept.
  const Json made = Scenario::preset("P2", "Preset 2", {{"org.mail"}});
  s.c().config.layouts.push_back(Layout::fromJson(json::Reader(made)));
  s.c().drafts.keep("P1", Json::object());
  s.c().drafts.markNew("P2");
  open();
  const Texts& t = texts();
  const std::vector<PresetRow*> shownRows = rows();
  ASSERT_EQ(shownRows.size(), 3u);
  struct Row {
    std::size_t index;
    bool pill;
    std::string pillText;
    std::string revert;
  };
  for (const Row& r : std::vector<Row>{{0, false, "", ""}, {1, true, t.changed(), t.revert()}, {2, true, t.newPreset(), t.remove()}}) {
    PresetName* name = shownRows[r.index]->presetName();
    EXPECT_EQ(name->pill()->isVisibleTo(name), r.pill);
    EXPECT_EQ(name->keepButton()->isVisibleTo(name), r.pill);
    if (!r.pill) continue;
    EXPECT_EQ(name->pill()->text(), q(r.pillText));
    EXPECT_EQ(name->keepButton()->label(), q(t.keep()));
    EXPECT_EQ(name->revertButton()->label(), q(r.revert));
  }
}

// Keep and revert act on the row's preset through the controller, never on the row: the press is the
// button's, so the preset is not applied.
TEST_F(Panel, KeepAndRevertSettleADraftAndNeverApplyTheRow) {
  start(presets(2));
  open();
  const Texts& t = texts();
  struct Case {
    const char* name;
    std::string preset;
    bool keep;              // Keep, else Revert (Remove for a new preset)
    bool stays;             // the preset is still listed
    std::size_t zonesAfter;
    bool inConfig;          // config.json holds it
  };
  for (const Case& c : std::vector<Case>{
           {"keeping a change", "P1", true, true, 2, true},
           {"reverting a change puts the kept tree back", "P1", false, true, 1, true},
           {"keeping a preset made on the desktop", "P2", true, true, 1, true},
           {"removing a preset made on the desktop leaves no trash", "P2", false, false, 0, false},
       }) {
    SCOPED_TRACE(c.name);
    // P1 had one zone before its edit on the desktop; P2 was made by a drop and never kept.
    MosaroController& ctl = s.c();
    ctl.config.layouts.clear();
    for (const Json& preset : presets(2)) ctl.config.layouts.push_back(Layout::fromJson(json::Reader(preset, "")));
    ctl.config.layouts.push_back(Layout::fromJson(json::Reader(Scenario::preset("P2", "Preset 2", {{"org.mail"}}))));
    for (const char* id : {"P1", "P2"}) ctl.drafts.erase(id);
    ctl.drafts.keep("P1", Scenario::preset("P1", "Preset 1", {{"org.mail"}}));
    ctl.drafts.markNew("P2");
    ctl.activeLayouts = {};
    ctl._save();  // the files as the program leaves them: P2 is not in config.json
    ctl.notify();
    s.advance(MosaroController::kSaveDelay);
    pump(s);

    PresetRow* row = nullptr;
    for (PresetRow* candidate : rows()) {
      if (accessibleName(candidate) == q(c.preset == "P1" ? "Preset 1" : "Preset 2")) row = candidate;
    }
    ASSERT_NE(row, nullptr);
    PresetName* name = row->presetName();
    kit::PushButton* button = c.keep ? name->keepButton() : name->revertButton();
    ASSERT_TRUE(tappable(button));
    const std::size_t hidden = calls(s, "mosaro_hide_toast").size();
    click(s, button);
    s.advance(MosaroController::kSaveDelay);

    EXPECT_FALSE(ctl.hasDraft(c.preset));
    EXPECT_FALSE(ctl.isActive(c.preset)) << "the row under the button was not applied";
    ASSERT_GT(calls(s, "mosaro_hide_toast").size(), hidden) << "the edit toast goes with the draft";
    EXPECT_EQ(calls(s, "mosaro_hide_toast").back().call.args.at(0), "edit-" + c.preset);
    const Layout* after = ctl.layoutById(c.preset);
    ASSERT_EQ(after != nullptr, c.stays);
    if (after) {
      EXPECT_EQ(after->zones().size(), c.zonesAfter);
    }
    EXPECT_TRUE(ctl.config.trash.empty());
    bool stored = false;
    const Json config = s.readJson("config.json");
    for (const Json& preset : config["layouts"]) stored = stored || preset["id"] == c.preset;
    EXPECT_EQ(stored, c.inConfig);
    EXPECT_EQ(named(panel, q(t.changed())).size() + named(panel, q(t.newPreset())).size(), 1u)
        << "the other draft still shows its pill";
  }
}

// The buttons take their press also while they have no action: it never falls through to the row.
TEST_F(Panel, APressOnADraftButtonWithoutActionStaysOffTheRow) {
  start(presets(1));
  open();
  PresetRow* row = rows().at(0);
  int applied = 0;
  row->setContent(*s.c().layoutById("P0"), {}, DraftMark::changed, false, [&] { ++applied; }, nullptr, nullptr);
  pump(s);
  PresetName* name = row->presetName();
  ASSERT_FALSE(tappable(name->keepButton()));
  for (QWidget* button : {static_cast<QWidget*>(name->keepButton()), static_cast<QWidget*>(name->revertButton())}) {
    click(s, button);
  }
  EXPECT_EQ(applied, 0);
  click(s, name->name());
  EXPECT_EQ(applied, 1) << "the name is the row's";
}

TEST_F(Panel, TheSmartPresetHidesThePanelAndArrangesOnceTrusted) {
  s.world.windows = {s.window(1, 1, "org.mail", Bounds(0, 25, 900, 800))};
  start(presets(1));
  s.c().config.autoMeasure = false;  // arranged from the sizes the windows have
  s.c().togglePanel();
  s.settle();
  open();
  kit::PushButton* smart = one<kit::PushButton>(panel, q(texts().smartPreset()));
  ASSERT_TRUE(smart && tappable(smart));
  const std::size_t batches = calls(s, "mosaro_apply_moves").size();
  click(s, smart);
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  EXPECT_EQ(calls(s, "mosaro_activate_last_app").size(), 1u) << "the focus goes back first";
  s.advance(150ms);
  EXPECT_EQ(calls(s, "mosaro_apply_moves").size(), batches + 1) << "then the screen is arranged";
  EXPECT_TRUE(s.world.shownToasts.contains("auto"));
}

TEST_F(Panel, ThisDesktopFollowsTheActivePresets) {
  s.world.windows = {s.window(1, 1, "org.mail", Bounds(0, 25, 700, 800))};
  start(presets(2));
  s.c().config.desktopNames.set("S1/desktop-1", "Work");
  open();
  const Texts& t = texts();
  kit::ToggleSwitch* toggle = below<kit::ToggleSwitch>(piece("thisDesktop"), true).at(0);
  auto title = [&] { return piece("thisDesktop")->findChildren<kit::TextLabel*>().at(0)->text(); };
  EXPECT_EQ(title(), "Work");
  EXPECT_EQ(named(piece("thisDesktop"), q(t.noPreset())).empty(), false) << "nothing active, nothing to restore";
  EXPECT_FALSE(toggle->isVisibleTo(panel));

  // A preset on the screen: its miniature, its name, and the switch on.
  ASSERT_EQ(below<ScreenRow>(panel).size(), 1u);
  ScreenRow* screen = below<ScreenRow>(panel)[0];
  const QWidget* row = rows().at(0);
  click(s, const_cast<QWidget*>(row));
  ASSERT_TRUE(s.c().isActive("P0")) << "a tap on a row applies its preset";
  EXPECT_TRUE(screen->miniature()->isVisibleTo(panel));
  EXPECT_EQ(screen->presetName()->name()->text(), "Preset 0");
  EXPECT_TRUE(toggle->isVisibleTo(panel));
  EXPECT_TRUE(toggle->value());
  EXPECT_EQ(rows().size(), 1u) << "the active preset left the other presets";

  // The miniature opens the preset in the editor.
  click(s, screen->miniature());
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().editorLayout, std::optional<std::string>("P0"));
  s.c().hide();
  pump(s);

  // Switched off: the presets are cleared and can be restored.
  click(s, toggle);
  EXPECT_TRUE(s.c().activeLayouts.empty());
  EXPECT_TRUE(toggle->isVisibleTo(panel));
  EXPECT_FALSE(toggle->value());
  EXPECT_FALSE(named(piece("thisDesktop"), q(t.presetOff())).empty());
  click(s, toggle);
  EXPECT_TRUE(s.c().isActive("P0"));
}

TEST_F(Panel, ThisDesktopsTitleRowKeepsItsHeightWhetherTheSwitchShowsOrNot) {
  start(presets(1));
  open();
  QWidget* card = piece("thisDesktop");
  kit::ToggleSwitch* toggle = below<kit::ToggleSwitch>(card, true).at(0);
  ScreenRow* screen = below<ScreenRow>(panel).at(0);
  const int screenY = screen->y();
  const int height = panel->contentHeight();
  ASSERT_FALSE(toggle->isVisibleTo(panel));
  // Presets turned off that can come back: only the switch and the status text change.
  s.c().clearedLayouts = {"P0"};
  s.c().notify();
  pump(s);
  ASSERT_TRUE(toggle->isVisibleTo(panel));
  EXPECT_EQ(screen->y(), screenY) << "the screens below the title stay where they were";
  EXPECT_EQ(panel->contentHeight(), height);
}

TEST_F(Panel, ScreensShowTheMainOneFirstWithTheirModesAndTheBuiltInSwitch) {
  s.world.screens.insert(s.world.screens.begin(), builtinScreen());
  s.world.displayModes[1] = {DisplayMode{10, 1440, 900, 2880, 60, true}};
  start(presets(1));
  s.c().displayModes = s.world.displayModes;
  s.c().displayStatus.available = true;
  s.c().displayStatus.externalOnline = true;
  open();
  std::vector<ScreenRow*> screens = below<ScreenRow>(panel);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]->caption()->name()->text(), "Main") << "the main screen first";
  EXPECT_EQ(screens[0]->caption()->detail()->text(), QStringLiteral("1440 × 900"));
  EXPECT_FALSE(screens[0]->caption()->toggle()->isVisibleTo(panel));
  EXPECT_EQ(screens[1]->caption()->name()->text(), "Built-in");
  EXPECT_FALSE(screens[1]->caption()->detail()->isVisibleTo(panel)) << "no current mode, no resolution";
  EXPECT_TRUE(screens[1]->caption()->toggle()->isVisibleTo(panel));
  EXPECT_TRUE(screens[1]->caption()->toggle()->value());
  EXPECT_EQ(accessibleName(screens[1]->caption()->toggle()), q(texts().builtInSwitch()));

  // Switched off by us: a row of its own, its switch off.
  s.c().screens.erase(s.c().screens.begin());
  s.c().displayStatus.builtinDisabled = true;
  s.c().notify();
  pump(s);
  const auto off = named(piece("thisDesktop"), q(texts().builtInOff()));
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(below<ScreenRow>(panel).size(), 1u);
  bool offSwitch = false;
  for (kit::ToggleSwitch* toggle : piece("thisDesktop")->findChildren<kit::ToggleSwitch*>()) {
    if (toggle->isVisibleTo(panel) && !toggle->value() && accessibleName(toggle) == q(texts().builtInSwitch())) offSwitch = true;
  }
  EXPECT_TRUE(offSwitch);
}

TEST_F(Panel, AnExternalScreensResolutionOpensItsModesAndTheBuiltInSwitchToggles) {
  s.world.screens.push_back(builtinScreen());
  const DisplayMode wide{10, 2560, 1440, 5120, 60, true}, plain{11, 1920, 1080, 1920, 60, false};
  s.world.displayModes[1] = {plain, wide};
  s.world.displayModes[3] = {DisplayMode{30, 1512, 982, 3024, 60, true}};
  s.world.displayStatus.available = true;
  s.world.displayStatus.externalOnline = true;
  start(presets(1));
  open();
  const Texts& t = texts();
  std::vector<ScreenRow*> screens = below<ScreenRow>(panel);
  ASSERT_EQ(screens.size(), 2u);
  DetailButton* external = screens[0]->caption()->detail();
  DetailButton* builtin = screens[1]->caption()->detail();
  EXPECT_EQ(external->text(), QStringLiteral("2560 × 1440"));
  EXPECT_TRUE(tappable(external));
  EXPECT_EQ(external->toolTip(), q(t.resolution()));
  EXPECT_EQ(builtin->text(), QStringLiteral("1512 × 982"));
  EXPECT_FALSE(tappable(builtin)) << "the built-in screen offers no menu";

  const auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  const auto modeCalls = [this] { return calls(s, "mosaro_set_display_mode").size(); };
  click(s, external);
  ASSERT_NE(menu(), nullptr);
  const QList<QAction*> items = menu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), q(wide.label()));
  EXPECT_TRUE(items[0]->isChecked()) << "the current mode is ticked";
  EXPECT_EQ(items[1]->text(), q(plain.label() + " · " + t.notRetina()));
  QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(items[1]).center());
  pump(s);
  ASSERT_EQ(modeCalls(), 1u);
  EXPECT_EQ(calls(s, "mosaro_set_display_mode")[0].call.args, (std::vector<std::string>{"1", "11"}));

  // Dismissed, or picked for a screen gone meanwhile: nothing is switched.
  click(s, external);
  QTest::keyClick(menu(), Qt::Key_Escape);
  pump(s);
  click(s, external);
  QMenu* open = menu();
  ASSERT_NE(open, nullptr);
  const std::vector<ScreenInfo> screensBefore = s.c().screens;
  s.c().screens.erase(s.c().screens.begin());
  QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(open->actions()[0]).center());
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the menu answers; the loop waits
  EXPECT_EQ(modeCalls(), 1u);
  s.c().screens = screensBefore;
  pump(s);

  ScreenRow* laptop = below<ScreenRow>(panel).at(1);
  ASSERT_TRUE(laptop->caption()->toggle()->isVisibleTo(panel));
  click(s, laptop->caption()->toggle());
  EXPECT_EQ(calls(s, "mosaro_toggle_builtin").size(), 1u);
}

// With one mode (Xvfb's screen, a monitor whose modes are not listed) the resolution looked like a menu
// (chevron, hand, tooltip) and opened a list of that one mode, changing nothing.
TEST_F(Panel, AResolutionWithNoOtherModeIsPlainTextUntilASecondModeComes) {
  const DisplayMode only{11, 1920, 1080, 1920, 60, true};
  s.world.displayModes[1] = {only};
  start(presets(1));
  s.c().displayModes = s.world.displayModes;
  open();
  DetailButton* external = below<ScreenRow>(panel).at(0)->caption()->detail();
  EXPECT_EQ(external->text(), QStringLiteral("1920 × 1080"));
  EXPECT_FALSE(tappable(external));
  EXPECT_TRUE(external->toolTip().isEmpty());
  click(s, external);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  s.c().displayModes[1] = {only, DisplayMode{10, 2560, 1440, 2560, 60, false}};
  s.c().notify();
  pump(s);
  external = below<ScreenRow>(panel).at(0)->caption()->detail();
  EXPECT_TRUE(tappable(external));
  EXPECT_EQ(external->toolTip(), q(texts().resolution()));
}

TEST_F(Panel, QuickActionsShowTheirHotKeysAndTheOtherScreenNeedsTwo) {
  openOverFocusedMail();
  const Texts& t = texts();
  for (const std::string& label : {t.leftHalf(), t.rightHalf(), t.fullScreen(), t.centered(), t.asBefore()}) {
    EXPECT_TRUE(tappable(moveButton(label))) << label;
  }
  EXPECT_FALSE(tappable(moveButton(t.otherScreen()))) << "one screen only";
  EXPECT_EQ(moveButton(t.leftHalf())->toolTip(), hotkeyText(s.c().hotkeys.byId(2)));
  EXPECT_EQ(moveButton(t.centered())->toolTip(), hotkeyText(s.c().hotkeys.byId(11)));
  EXPECT_EQ(moveButton(t.otherScreen())->toolTip(), q(t.oneScreenOnly()));
  EXPECT_EQ(one(panel, q(t.smartPreset()))->toolTip(), hotkeyText(s.c().hotkeys.autoArrange()));
  EXPECT_TRUE(named(panel, q(t.noActiveWindow())).empty());

  s.c().screens.push_back(externalScreen());
  s.c().config.hotkeys.set(HotkeyGroup::smartPreset, std::nullopt);
  s.c().hotkeys = HotkeyMap(s.c().config.hotkeys);
  s.c().panelFocus.reset();
  s.c().notify();
  pump(s);
  EXPECT_EQ(moveButton(t.otherScreen())->toolTip(), hotkeyText(s.c().hotkeys.byId(13)));
  EXPECT_FALSE(tappable(moveButton(t.leftHalf()))) << "no window had the focus";
  EXPECT_EQ(one(panel, q(t.smartPreset()))->toolTip(), QString()) << "its hot key is off";
  EXPECT_EQ(named(panel, q(t.noActiveWindow())).size(), 1u);
}

TEST_F(Panel, TheActiveWindowShowsItsTitleAfterTheApplication) {
  openOverFocusedMail();
  std::string endless;
  while (endless.size() < 2000) endless += "chapter ";
  for (const std::string& text : {std::string("Inbox"), endless}) {
    WindowInfo focused = *s.c().panelFocus;
    focused.title = text;
    s.c().panelFocus = focused;
    s.c().notify();
    pump(s);
    kit::TextLabel* title = nullptr;
    for (kit::TextLabel* label : below<kit::TextLabel>(panel)) {
      if (label->text() == QStringLiteral(" · ") + q(text)) title = label;
    }
    ASSERT_NE(title, nullptr) << text.size();
    kit::TextLabel* app = nullptr;
    for (kit::TextLabel* label : below<kit::TextLabel>(title->parentWidget())) {
      if (label->text() == q(s.c().appName("org.mail"))) app = label;
    }
    ASSERT_NE(app, nullptr);
    EXPECT_GE(app->width(), app->sizeHint().width()) << text.size() << ": the application's name whole";
    for (kit::TextLabel* label : below<kit::TextLabel>(panel)) {
      if (label->text() != q(texts().activeWindow()).toUpper()) continue;
      EXPECT_GE(label->width(), label->sizeHint().width()) << text.size() << ": the caption whole";
    }
    EXPECT_GE(title->width(), std::min(title->sizeHint().width(), 60)) << text.size() << ": room for it, cut when long";
    QWidget* row = title->parentWidget();
    EXPECT_LE(row->mapTo(panel, QPoint(row->width(), 0)).x(), panel->width()) << text.size() << ": within the panel";
  }
}

TEST_F(Panel, AQuickActionHidesThePanelAndMovesTheWindowThatHadTheFocus) {
  WindowInfo focused = s.window(7, 70, "org.mail", Bounds(10, 40, 300, 200));
  focused.focused = true;
  s.world.windows = {focused};
  start(presets(1));
  s.c().config.autoMeasure = false;  // arranged from the sizes the windows have
  s.c().togglePanel();
  s.settle();
  ASSERT_EQ(s.c().windowMode, WindowMode::panel);
  open();
  const std::size_t moves = calls(s, "mosaro_apply_moves").size();
  click(s, moveButton(texts().leftHalf()));
  EXPECT_EQ(s.c().windowMode, WindowMode::hidden);
  ASSERT_EQ(calls(s, "mosaro_apply_moves").size(), moves + 1);
  const Json batch = calls(s, "mosaro_apply_moves").back().json(0);
  EXPECT_EQ(batch["moves"][0][1], 70) << batch.dump();
}

TEST_F(Panel, FooterAndHeaderOpenTheEditorAndQuit) {
  start(presets(1));
  open();
  const Texts& t = texts();
  click(s, one(panel, q(t.settingsEllipsis())));
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().editorPage, std::optional<std::string>("settings"));
  s.c().hide();
  s.c().editorPage.reset();
  pump(s);
  click(s, one(panel, q(t.editor())));
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().editorPage, std::nullopt);
  click(s, one(panel, q(t.quit())));
  s.advance(MosaroController::kQuitWait);
  EXPECT_TRUE(s.world.quitAsked);
}

TEST_F(Panel, ReportsItsContentHeightOnceForEachChange) {
  start(presets(2));
  // Measured while the window is still hidden, as before the host shows the panel: showing it changes
  // nothing.
  panel = new PanelView(s.c(), window.get());
  window->resize(PanelView::kWidth, 760);
  pump(s);
  const std::vector<double> first = reportedHeights();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_GT(first[0], 300);
  showWindow();
  pump(s);
  EXPECT_EQ(reportedHeights(), first);
  EXPECT_EQ(first[0], panel->contentHeight());

  // Notifications that change nothing report nothing; a window of another height changes nothing either.
  for (int i = 0; i < 3; ++i) s.c().notify();
  pump(s);
  window->resize(PanelView::kWidth, 300);
  pump(s);
  EXPECT_EQ(reportedHeights().size(), 1u);

  // A notice makes the content taller: one report, on a later turn than the notification.
  s.c().updateLabel = "2.0";
  s.c().notify();
  EXPECT_EQ(reportedHeights().size(), 1u) << "never from inside the notification";
  pump(s);
  const std::vector<double> after = reportedHeights();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_GT(after[1], after[0]);
  EXPECT_EQ(after[1], panel->contentHeight());
  EXPECT_TRUE(panel->scrollArea()->verticalScrollBar()->maximum() > 0) << "a short window scrolls";
}

TEST_F(Panel, ASyncOfAnUnchangedStateKeepsEveryWidgetAndTheHoverAndFocus) {
  start(presets(4));
  s.c().activeLayouts.set("S1", "P0");
  open();
  PresetRow* row = rows().at(1);
  hover(row);
  ASSERT_TRUE(row->hovered());
  kit::PushButton* settings = one<kit::PushButton>(panel, q(texts().settingsEllipsis()));
  settings->setFocus(Qt::TabFocusReason);
  const std::set<const QObject*> before = widgetsBelow(panel);
  const std::uint64_t syncs = panel->syncCount();
  for (int i = 0; i < 5; ++i) s.c().notify();
  pump(s);
  EXPECT_EQ(panel->syncCount(), syncs + 1) << "notifications in a row give one sync";
  EXPECT_EQ(widgetsBelow(panel), before);
  EXPECT_TRUE(row->hovered());
  EXPECT_TRUE(settings->hasFocus());
}

// Tab walks the panel as it reads, top to bottom, also over rows built after it opened, and stops only
// where it can show the focus.
TEST_F(Panel, TabWalksTheControlsTopToBottom) {
  openOverFocusedMail();
  s.c().addLayout();
  s.c().addLayout();
  pump(s);
  ASSERT_EQ(rows().size(), 3u);
  QWidget* column = panel->scrollArea()->widget();
  QTest::keyClick(window.get(), Qt::Key_Tab);
  std::vector<QWidget*> visited;
  for (QWidget* at = QApplication::focusWidget(); at && (visited.empty() || at != visited.front());
       at = QApplication::focusWidget()) {
    ASSERT_LT(visited.size(), 60u) << "the walk comes round";
    visited.push_back(at);
    QTest::keyClick(at, Qt::Key_Tab);
  }
  ASSERT_GT(visited.size(), 10u);
  int above = -1;
  for (QWidget* at : visited) {
    SCOPED_TRACE(at->metaObject()->className());
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(at), nullptr);
    ASSERT_TRUE(column->isAncestorOf(at));
    const int top = at->mapTo(column, QPoint(0, 0)).y();
    EXPECT_GE(top, above);
    above = top;
  }
  for (PresetRow* row : rows()) EXPECT_NE(std::find(visited.begin(), visited.end(), row), visited.end());
}

// The picture of a screen's preset opens it in the editor from the keyboard as from a click: Space,
// Return or keypad Enter, as on a button.
class PanelPictureKey : public Panel, public ::testing::WithParamInterface<std::pair<Qt::Key, Qt::KeyboardModifiers>> {};

TEST_P(PanelPictureKey, TabReachesAScreensPresetAndTheKeyOpensIt) {
  start(presets(2));
  open();
  click(s, rows().at(0));
  ASSERT_TRUE(s.c().isActive("P0"));
  Miniature* miniature = below<ScreenRow>(panel).at(0)->miniature();
  ASSERT_TRUE(miniature->isVisibleTo(panel));
  QTest::keyClick(window.get(), Qt::Key_Tab);
  for (int i = 0; i < 60 && QApplication::focusWidget() != miniature; ++i) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), miniature) << "Tab reaches the picture";
  EXPECT_TRUE(miniature->showsFocusRing());
  QTest::keyClick(miniature, GetParam().first, GetParam().second);
  pump(s);
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().editorLayout, std::optional<std::string>("P0"));
}

INSTANTIATE_TEST_SUITE_P(Keys, PanelPictureKey,
                         ::testing::Values(std::pair{Qt::Key_Space, Qt::KeyboardModifiers{}},
                                           std::pair{Qt::Key_Return, Qt::KeyboardModifiers{}},
                                           std::pair{Qt::Key_Enter, Qt::KeyboardModifiers{Qt::KeypadModifier}}));

// A screen reader names every stop of the panel; the picture of a screen's preset, which opens it, is a
// button named by the preset whose name stands under it, and pressing it opens the editor on that preset.
TEST_F(Panel, EveryStopHasANameAndThePictureIsNamedByItsPreset) {
  start(presets(2));
  open();
  click(s, rows().at(0));
  ASSERT_TRUE(s.c().isActive("P0"));
  EXPECT_EQ(namelessStops(panel), std::vector<std::string>{});
  Miniature* miniature = below<ScreenRow>(panel).at(0)->miniature();
  QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(miniature);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->role(), QAccessible::Button);
  EXPECT_EQ(picture->text(QAccessible::Name), q(s.c().layoutById("P0")->name));
  ASSERT_NE(picture->actionInterface(), nullptr);
  picture->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  pump(s);
  EXPECT_EQ(s.c().windowMode, WindowMode::editor);
  EXPECT_EQ(s.c().editorLayout, std::optional<std::string>("P0"));
}

TEST_F(Panel, ALanguageSwitchRelabelsWithoutReopening) {
  start(presets(2));
  open();
  ASSERT_EQ(named(panel, q(textsFor(Language::english).quit())).size(), 1u);
  s.c().config.language = AppLanguage::russian;
  s.c()._useLanguage();
  pump(s);
  EXPECT_EQ(named(panel, q(textsFor(Language::russian).quit())).size(), 1u);
  EXPECT_EQ(named(panel, q(textsFor(Language::russian).leftHalf())).size(), 1u);
  EXPECT_EQ(named(panel, q(textsFor(Language::english).quit())).size(), 0u);
}

// At the panel's width, in both languages, no text is cut: the busiest panel there is, with short user
// data (names that fit are the user's business, texts of the interface are ours).
TEST_F(Panel, EveryTextFitsThePanelsWidthInBothLanguages) {
  s.world.trusted = false;
  openBusiest(7, [&] {
    // Besides the preset changed on the desktop, one made there and never kept.
    s.c().config.layouts.insert(s.c().config.layouts.begin() + 2,
                                Layout::fromJson(json::Reader(Scenario::preset("N", "Preset N", {{"org.mail"}}))));
    s.c().drafts.markNew("N");
  });
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    s.c().displayStatus.builtinDisabled = false;
    showIn(language);
    EXPECT_EQ(cutTexts(panel), std::vector<std::string>{});
    // The built-in display turned off: its own row.
    s.c().displayStatus.builtinDisabled = true;
    s.c().notify();
    pump(s);
    EXPECT_EQ(cutTexts(panel), std::vector<std::string>{});
  }
}

// A screen reader tells every control of the busiest panel apart, by names of the interface language, also
// after the language changes under it.
TEST_F(Panel, EveryControlIsHeardByItsOwnNameInBothLanguages) {
  openBusiest(3);
  const std::set<QString> data = {"Preset", "Main", "mail", "Inbox", "Studio", "Built", "in", "Mosaro", "Ctrl", "Alt", "Shift", "Super"};
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english, AppLanguage::russian}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    showIn(language);
    EXPECT_EQ(readerFaults(panel, s.c().language.value(), data), std::vector<std::string>{});
  }
}

// The quieter panel of a first start: the card that says how to make a first preset is read whole.
TEST_F(Panel, TheFirstStartsTextsFitThePanelsWidthInBothLanguages) {
  start(presets(0));
  open();
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    showIn(language);
    ASSERT_EQ(named(panel, q(texts().noPresetsYet())).size(), 1u);
    EXPECT_EQ(cutTexts(panel), std::vector<std::string>{});
  }
}

// A label of two lines does not lift its tile's glyph above the others: the glyphs stand in line.
TEST_F(Panel, TheQuickActionsGlyphsStandInLineWhateverTheirLabelsTake) {
  openOverFocusedMail();
  // The first row, from the top, where anything is drawn on a tile's fill, away from its rounded corners.
  const auto firstDrawnRow = [](QWidget* tile) {
    const QImage image = tile->grab().toImage();
    const int fill = qGray(image.pixel(image.width() / 2, 2));
    for (int y = 2; y < image.height(); ++y)
      for (int x = 12; x < image.width() - 12; ++x)
        if (std::abs(qGray(image.pixel(x, y)) - fill) > 40) return y;
    return -1;
  };
  for (const AppLanguage language : {AppLanguage::russian, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::russian ? "Russian" : "English");
    showIn(language);
    const Texts& t = texts();
    std::vector<int> tops;
    // The four whose glyphs are a screen's outline, which starts at the top of the glyph's box.
    for (const std::string& label : {t.leftHalf(), t.rightHalf(), t.fullScreen(), t.centered()}) {
      MoveButton* tile = moveButton(label);
      ASSERT_NE(tile, nullptr) << label;
      tops.push_back(firstDrawnRow(tile));
    }
    EXPECT_GT(tops.front(), 0);
    EXPECT_EQ(tops, std::vector<int>(tops.size(), tops.front()));
  }
}

TEST_F(Panel, AHotKeyAnotherProgramHoldsIsSaidToBeTakenWhereTheKeyIsShown) {
  WindowInfo focused = s.window(7, 70, "org.mail", Bounds(10, 40, 300, 200));
  focused.focused = true;
  s.world.windows = {focused};
  // The window manager holds Ctrl+Alt+← and Ctrl+Alt+2.
  s.world.takenHotkeys = {{123, Hotkey::kControl | Hotkey::kOption}, {19, Hotkey::kControl | Hotkey::kOption}};
  start(presets(3));
  s.c().panelFocus = focused;
  open();
  const Texts& t = texts();
  EXPECT_EQ(moveButton(t.leftHalf())->toolTip(), q(t.hotkeysTaken("Ctrl+Alt+←")));
  EXPECT_EQ(moveButton(t.rightHalf())->toolTip(), QStringLiteral("Ctrl+Alt+→"));
  const std::vector<PresetRow*> shown = rows();
  ASSERT_EQ(shown.size(), 3u);
  const auto caps = [](PresetRow* row) { return below<kit::Shortcut>(row).front(); };
  EXPECT_EQ(caps(shown[0])->note(), QString());
  EXPECT_EQ(caps(shown[1])->caps(), QStringList{QStringLiteral("Ctrl+Alt+2")});
  EXPECT_EQ(caps(shown[1])->note(), q(t.hotkeysTaken("Ctrl+Alt+2")));
  EXPECT_EQ(shown[1]->toolTip(), q(t.hotkeysTaken("Ctrl+Alt+2")));
}

}  // namespace
}  // namespace mosaro::ui::test
