/*
 * Runs the settings page in a real window on top of a scripted controller and a fake native host,
 * then checks traffic in both directions. Clicks and menu picks must change the controller's
 * config or reach the host, and state changed behind the page must show after a notify and a pump.
 * Time is simulated: a save is counted only after the clock has been moved on. Pure list logic for
 * the weekly usage figures is tested without a window, and later tests read pixels, clipping and
 * scroll positions from rendered widgets. Tests that set the kit's theme directly put it back to
 * light at their end, because that setting is not held by the fixture.
 */
#include <QAccessible>
#include <QBoxLayout>
#include <QDialog>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "../../native/FakeHost.h"
#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "model/ConfigEnums.h"
#include "model/HotkeyGroup.h"
#include "model/UsageLog.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/Badges.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/pages/Hotkeys.h"
#include "ui/pages/SettingsView.h"
#include "ui/pages/WeekStats.h"
#include "ui/views/ViewText.h"

namespace mosaro::ui::test {
namespace {

using mosaro::testing::FakeHost;

// The scenario starts before each test with default arguments, but the page does not. A test can
// thus prepare config, host answers or the clock first and call open() afterwards, when the page
// reads them.
class Settings : public PageFixture {
 protected:
  void SetUp() override { start(); }
  // The default width lies well above the two-column limit; the layout test passes its own width
  // to sit exactly on it.
  SettingsView* open(int width = 1000) {
    view = show<SettingsView>({width, 900});
    return view;
  }
  // Counts writes of the config file after letting one second of simulated time pass, so that a
  // save put off for a moment after a change is included. Each call moves the clock, so take the
  // earlier count before the action and compare it with a second call after it.
  int saves() {
    s.advance(1s);
    return s.writes("config.json");
  }
  // The page under test. Some tests assign it themselves instead of calling open(), and it must be
  // set again whenever the window holding it is replaced.
  SettingsView* view = nullptr;
};

// The limit is checked from both sides, one pixel apart: 700 gives two columns, 699 gives one.
TEST_F(Settings, BlocksStandInTwoColumnsFrom700AndInOrderBelowIt) {
  open(700);
  ASSERT_TRUE(view->twoColumns());
  const auto wide = view->blocks();
  auto at = [this](QWidget* block) { return block->mapTo(view, QPoint(0, 0)); };
  // Blocks 0 to 4 form the left column: same left edge, each one lower than the one before. Blocks
  // 5 and 6 form the right column.
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(at(wide[i]).x(), at(wide[0]).x());
    EXPECT_GT(at(wide[i]).y(), at(wide[i - 1]).y());
  }
  // The strict comparison demands a gap. With a left block at x 20 and 300 wide, the first free
  // pixel is 320, and a right column starting there would touch it and fail.
  EXPECT_GT(at(wide[5]).x(), at(wide[0]).x() + wide[0]->width());
  EXPECT_EQ(at(wide[5]).y(), at(wide[0]).y());
  EXPECT_GT(at(wide[6]).y(), at(wide[5]).y());
  EXPECT_EQ(wide[5]->width(), wide[0]->width());
  saveScreenshot(view, "settings-700-light");

  // The same page is narrowed instead of a new one being built, so this also covers the change
  // from two columns to one. The pump lets the new layout take effect before positions are read.
  view->resize(699, 900);
  pump(s);
  ASSERT_FALSE(view->twoColumns());
  const auto narrow = view->blocks();
  for (int i = 1; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(narrow[i]).x(), at(narrow[0]).x());
    // Blocks may touch but not overlap. After a block at y 0 that is 100 high, the next may start
    // at 100, since 100 > 99, but not at 99.
    EXPECT_GT(at(narrow[i]).y(), at(narrow[i - 1]).y() + narrow[i - 1]->height() - 1);
    EXPECT_EQ(narrow[i]->width(), narrow[0]->width());
  }
  saveScreenshot(view, "settings-699-light");
}

TEST_F(Settings, SwitchesCallTheirSettersAndShowTheStoredValue) {
  open();
  struct Row {
    const char* name;
    SwitchRow* row;
    // Reads the config afresh at each call, so one closure gives the value both before and after
    // the click.
    std::function<bool()> stored;
  };
  MosaroConfig& config = s.c().config;
  for (const Row& row : std::vector<Row>{
           {"smooth moves", view->smoothMovesRow(), [&] { return config.animate; }},
           {"dividers", view->dividersRow(), [&] { return config.dividers; }},
           {"live resize", view->liveResizeRow(), [&] { return config.liveDrag; }},
           {"gesture hints", view->gestureHintsRow(), [&] { return config.gestureHints; }},
           {"automatic measuring", view->autoMeasureRow(), [&] { return config.autoMeasure; }},
           {"automatic mode", view->autoModeRow(), [&] { return config.autoMode; }},
       }) {
    SCOPED_TRACE(row.name);
    // Expectations are relative to the value found, so the test holds whether a setting starts on
    // or off.
    const bool before = row.stored();
    EXPECT_EQ(row.row->toggle()->value(), before);
    EXPECT_EQ(accessibleName(row.row->toggle()), row.row->title());
    // Taken before the click and after a second has passed, so a late save from the previous row
    // is not credited to this one.
    const int written = saves();
    click(s, row.row->toggle());
    EXPECT_EQ(row.stored(), !before);
    EXPECT_EQ(row.row->toggle()->value(), !before);
    EXPECT_GT(saves(), written);
  }
}

TEST_F(Settings, TheLoginItemIsReadAtEveryBuildAndNoSwitchStandsForTheWindowManagersTiling) {
  // The host's answer is set before the page is built, because building the page reads it.
  FakeHost::get().answerRaw("mosaro_launch_at_login", 0);
  open();
  EXPECT_FALSE(view->loginRow()->toggle()->value());
  click(s, view->loginRow()->toggle());
  // The click does send the request, yet the fake host goes on answering 0. The switch must show
  // what the system reports and not what was asked for.
  EXPECT_EQ(calls(s, "mosaro_set_launch_at_login").back().call.args, std::vector<std::string>{"true"});
  EXPECT_FALSE(view->loginRow()->toggle()->value());  // refused by the system
  // Nothing is clicked here: the answer changes behind the page, and the notify alone must make it
  // read the login item again.
  FakeHost::get().answerRaw("mosaro_launch_at_login", 1);
  s.c().notify();
  pump(s);
  EXPECT_TRUE(view->loginRow()->toggle()->value());

  // Window managers keep their own edge snapping: no row would change it.
  for (kit::SettingsRow* row : view->findChildren<kit::SettingsRow*>()) {
    EXPECT_NE(row->title(), q(texts().noSystemTiling()));
  }
  // The call log covers the whole test, so neither building the page, the click nor the notify may
  // have queried the host about tiling.
  EXPECT_TRUE(calls(s, "mosaro_system_tiling").empty());
}

TEST_F(Settings, RecordingLineFollowsSmoothMovesAndThePictures) {
  // Smooth moves start off so that the line is hidden at first and the click below turns them on.
  s.c().config.animate = false;
  open();
  EXPECT_FALSE(view->recordingLine()->isVisible());
  // The permission is withdrawn before the click, so the line must already carry the warning text
  // and the danger colour when it first appears.
  s.world.screenCapture = false;
  click(s, view->smoothMovesRow()->toggle());
  ASSERT_TRUE(view->recordingLine()->isVisible());
  EXPECT_EQ(view->recordingLine()->text(), q(texts().recordingNeeded()));
  EXPECT_EQ(view->recordingLine()->color(), kit::Palette::current()[kit::Role::danger]);
  // Nothing to open: the pictures come from the X server or not at all.
  for (kit::PushButton* button : view->findChildren<kit::PushButton*>()) {
    EXPECT_NE(button->label(), q(texts().openSettings()));
  }

  // Smooth moves stay on, so the line remains and only its text and colour change.
  s.world.screenCapture = true;
  s.c().notify();
  pump(s);
  EXPECT_EQ(view->recordingLine()->text(), q(texts().recordingAllowed()));
  EXPECT_EQ(view->recordingLine()->color(), kit::Palette::current()[kit::Role::success]);
}

TEST_F(Settings, UpdatesRowFollowsTheBuildAndTheAnnouncedVersion) {
  // Two inputs decide the row. The announced label picks the button's text and kind; the build's
  // updates flag decides whether the button can be pressed. The note needs both: without updates
  // it is the "off" note even when a label is present, otherwise it depends on the label.
  struct Case {
    const char* name;
    bool updates;
    std::optional<std::string> label;
    std::string note;
    std::string button;
    kit::ButtonKind kind;
    bool enabled;
  };
  const Texts& t = texts();
  open();
  for (const Case& c : std::vector<Case>{
           {"a development build", false, std::nullopt, t.updatesOffNote(), t.checkNow(), kit::ButtonKind::secondary, false},
           {"a development build with a label", false, "2.1", t.updatesOffNote(), t.update(), kit::ButtonKind::primary, false},
           {"nothing announced", true, std::nullopt, t.updatesNote(), t.checkNow(), kit::ButtonKind::secondary, true},
           {"an update announced", true, "2.1", t.updateReadyNote("2.1"), t.update(), kit::ButtonKind::primary, true},
       }) {
    SCOPED_TRACE(c.name);
    // One page goes through all the cases, so each case also proves that nothing from the previous
    // one sticks, such as the primary button kind.
    s.c().buildInfo = BuildInfo{"2.0", "77", c.updates};
    s.c().updateLabel = c.label;
    s.c().notify();
    pump(s);
    EXPECT_EQ(view->updatesRow()->title(), q(t.version("2.0", "77")));
    EXPECT_TRUE(shows(view->updatesRow(), c.note));
    EXPECT_EQ(view->updateButton()->label(), q(c.button));
    EXPECT_EQ(view->updateButton()->kind(), c.kind);
    EXPECT_EQ(tappable(view->updateButton()), c.enabled);
  }
  // The click relies on the state left by the last case, where the button is enabled. Keep an
  // enabled case at the end of the table. Comparing with the earlier count shows that one click
  // makes exactly one request.
  const std::size_t before = calls(s, "mosaro_check_for_updates").size();
  click(s, view->updateButton());
  EXPECT_EQ(calls(s, "mosaro_check_for_updates").size(), before + 1);
}

TEST_F(Settings, ChoiceMenusCallTheControllerOnlyForAnotherValue) {
  open();
  const Texts& t = texts();
  ASSERT_EQ(s.c().config.tabBar, TabBarPlacement::lastUsed);
  // The baseline for both picks: choosing the current value must leave the count as it is, and
  // choosing another must raise it.
  const int written = saves();
  click(s, view->tabBarRow());
  // Checks the order of the entries as well as their texts.
  EXPECT_EQ(menuItems(), (std::vector<std::string>{t.tabBarLastUsed(), t.tabBarInside(), t.tabBarOutside()}));
  pick(t.tabBarLastUsed());
  EXPECT_EQ(saves(), written);
  click(s, view->tabBarRow());
  pick(t.tabBarOutside());
  EXPECT_EQ(s.c().config.tabBar, TabBarPlacement::outside);
  EXPECT_GT(saves(), written);
  EXPECT_TRUE(shows(view->tabBarRow(), t.tabBarOutside()));

  // The language: the same choice changes nothing; another one switches the page's texts.
  ASSERT_EQ(s.c().config.language, AppLanguage::system);
  // A fresh baseline, since the tab bar change above has already added a write.
  const int before = saves();
  click(s, view->languageRow());
  pick(t.asSystem());
  EXPECT_EQ(saves(), before);
  click(s, view->languageRow());
  pick("Русский");
  EXPECT_EQ(s.c().config.language, AppLanguage::russian);
  // The expected title comes from the Russian table by name, so the check does not depend on which
  // texts are current. The page was not reopened, so it has to retitle its rows in place.
  EXPECT_EQ(view->dividersRow()->title(), q(textsFor(Language::russian).dividers()));
  EXPECT_TRUE(shows(view->languageRow(), "Русский"));
}

// A row is one node for a screen reader, so the text at its end that says the row's state reaches it as
// the row's value: the language and tab bar chosen, a hot key's caps. A switch says its state itself, and
// a button at the end is a control of its own, not a value.
TEST_F(Settings, RowsTellTheirCurrentChoiceAndKeysAsTheirValue) {
  open();
  const Texts& t = texts();
  // Asks through Qt's accessibility layer, the way a screen reader does, and not through the row's
  // own methods.
  const auto value = [](QWidget* row) { return QAccessible::queryAccessibleInterface(row)->text(QAccessible::Value); };
  EXPECT_EQ(value(view->languageRow()), q(t.asSystem()));
  EXPECT_EQ(value(view->tabBarRow()), q(t.tabBarLastUsed()));
  for (const HotkeyGroup group : {HotkeyGroup::layouts, HotkeyGroup::smartPreset}) {
    HotkeyCaps* caps = view->hotkeys()->caps(group);
    ASSERT_NE(caps, nullptr);
    // Without this, a hot key with no caps would compare an empty string with an empty string and
    // pass.
    ASSERT_FALSE(caps->shortcut()->caps().isEmpty());
    // The value belongs to the row, which is the parent of the caps widget. Caps are joined by
    // single spaces: the caps Ctrl, Alt and L would read "Ctrl Alt L".
    EXPECT_EQ(value(caps->parentWidget()), caps->shortcut()->caps().join(' '));
  }
  EXPECT_EQ(value(view->updatesRow()), QString());
  EXPECT_EQ(value(view->dividersRow()), QString());
}

// The frame has three states: accent for the chosen tile, border for another tile under the
// pointer, and none otherwise. Being chosen wins over hovering, which is why the dark tile is
// hovered too.
TEST_F(Settings, AppearanceTilesFrameTheChosenOne) {
  open();
  s.c().setAppearance(Appearance::dark);
  pump(s);
  EXPECT_TRUE(view->tile(Appearance::dark)->chosen());
  EXPECT_EQ(view->tile(Appearance::dark)->frame(), kit::Role::accent);
  EXPECT_EQ(view->tile(Appearance::light)->frame(), std::nullopt);
  hover(view->tile(Appearance::light));
  EXPECT_EQ(view->tile(Appearance::light)->frame(), kit::Role::border);
  hover(view->tile(Appearance::dark));
  EXPECT_EQ(view->tile(Appearance::dark)->frame(), kit::Role::accent);
  saveScreenshot(view, "settings-1000-dark");
  // The choice must work from the page as well: the click has to reach the config and move the
  // chosen mark, leaving one of the two tiles marked.
  click(s, view->tile(Appearance::light));
  EXPECT_EQ(s.c().config.appearance, Appearance::light);
  EXPECT_TRUE(view->tile(Appearance::light)->chosen());
  EXPECT_FALSE(view->tile(Appearance::dark)->chosen());
}

// The button of a link turned away opens this page: it says where the mosaro command lies and how links
// are signed, and comes into view when the page opens from that button, however low the window.
TEST_F(Settings, CommandLinksTellWhereTheCommandLiesAndComeIntoViewFromTheLinkToast) {
  const std::string script = s.c().store.folder() + "/mosaro";
  // With an empty folder the expected path would shrink to "/mosaro" and the checks below could
  // still agree with each other.
  ASSERT_FALSE(s.c().store.folder().empty());
  open();
  EXPECT_EQ(view->commandRow()->title(), q(texts().mosaroCommand()));
  EXPECT_TRUE(shows(view->commandRow(), texts().mosaroCommandNote(script)));
  click(s, view->showCommandButton());
  ASSERT_FALSE(calls(s, "mosaro_reveal_in_finder").empty());
  EXPECT_EQ(calls(s, "mosaro_reveal_in_finder").back().call.args, std::vector<std::string>{script});

  // True only if the whole block lies inside the viewport. In a viewport 360 high, a block at y
  // 300 that is 100 high ends at 399 and counts as out of view; so does any block taller than the
  // viewport.
  const auto inView = [&](QWidget* block) {
    const QRect shown = view->scrollArea()->viewport()->rect();
    const QRect at(block->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)), block->size());
    return shown.contains(at);
  };
  // Gives each round a new window, so that no scroll position carries over. Assigning it destroys
  // the old window with its child widgets, so view must be set again before its next use. The
  // margins are zero so that the page gets the window's full size.
  const auto freshWindow = [&] {
    window = std::make_unique<QWidget>();
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
  };
  // The round without the flag is the control: it shows that in a window this low the section
  // really starts out of view, so that being in view in the second round comes from the flag.
  for (const bool fromToast : {false, true}) {
    SCOPED_TRACE(fromToast ? "from the toast" : "from the rail");
    freshWindow();
    // Must be set before the page is built, since the page uses it up while it comes up.
    s.c().linksHelpOwed = fromToast;
    view = show<SettingsView>({1000, 360});
    pump(s);
    EXPECT_EQ(inView(view->linksSection()), fromToast);
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value() > 0, fromToast);
    // The request works once: it has to be cleared after the page has acted on it, or the next
    // ordinary visit would scroll down too.
    EXPECT_FALSE(s.c().linksHelpOwed);
  }
  // Made and synced while its window is hidden: shown in view once the window shows.
  freshWindow();
  s.c().linksHelpOwed = true;
  view = new SettingsView(s.c(), window.get());
  // The page is made by hand here, so both sizes are given explicitly. The first pump runs while
  // the window is hidden, and the scroll into view must still happen after showWindow().
  window->resize(1000, 360);
  view->resize(1000, 360);
  pump(s);
  showWindow();
  pump(s);
  EXPECT_TRUE(inView(view->linksSection()));
}

TEST_F(Settings, CountingSwitchShowsOffUntilAsked) {
  open();
  // The setting has three states. Empty means not asked yet, and the switch shows that as off
  // without storing a false.
  ASSERT_FALSE(s.c().config.usageTracking.has_value());
  EXPECT_FALSE(view->countRow()->toggle()->value());
  click(s, view->countRow()->toggle());
  // Comparing the optional itself with true also fails if it is still empty.
  EXPECT_EQ(s.c().config.usageTracking, true);
}

// Gives a moment on a day of March 2026, in UTC. The default hour is noon, which falls on the same
// calendar date in time zones from UTC-12 to UTC+11.
json::Timestamp day(int d, int hour = 12) {
  using namespace std::chrono;
  return json::toTimestamp(system_clock::time_point(sys_days(year(2026) / 3 / d)) + hours(hour));
}

// Entries are ordered by the week's total and not by today's: org.a has 30 today but 600 + 30 =
// 630 in the week, so it precedes org.b with 120 on both counts. An excluded app keeps its place
// and figures, and one without any usage is still listed, with zeros. The 9000 of org.old would
// lead the list if its day were counted.
TEST(WeekStatsList, KeepsExcludedAppsAndCutsAfterSorting) {
  UsageLog usage;
  const json::Timestamp now = day(20);
  usage.add("org.old", 9000, day(10));  // outside the week
  usage.add("org.b", 120, now);
  usage.add("org.a", 600, day(18));
  usage.add("org.a", 30, now);
  OrderedSet<std::string> excluded{"org.x", "org.b"};
  EXPECT_EQ(weekStatsEntries(usage, excluded, now),
            (std::vector<WeekStatsEntry>{{"org.a", 30, 630, false}, {"org.b", 120, 120, true}, {"org.x", 0, 0, true}}));

  // With twelve apps counted, an excluded one with nothing counted falls off the end.
  for (int i = 0; i < 12; ++i) usage.add("org.app" + std::to_string(i), 60 + i, now);
  // The log still holds org.a and org.b, so fourteen apps have usage and org.x has none. Sorting
  // comes first and puts org.x last, then the cut to twelve drops it. Cutting before sorting could
  // keep it or lose org.a.
  const auto cut = weekStatsEntries(usage, OrderedSet<std::string>{"org.x"}, now);
  ASSERT_EQ(cut.size(), 12u);
  EXPECT_EQ(cut.front().bundle, "org.a");
  EXPECT_TRUE(std::none_of(cut.begin(), cut.end(), [](const WeekStatsEntry& e) { return e.bundle == "org.x"; }));
}

TEST_F(Settings, WeekStatsSheetListsTicksAndErases) {
  // Sets the clock that decides what "today" and "this week" mean; without it the entries of March
  // 2026 could fall outside the week shown.
  s.loop.scheduler().setWallTime(std::chrono::system_clock::time_point(day(20)));
  s.c().usage.add("org.mail", 3 * 3600 + 120, day(20));
  s.c().usage.add("org.notes", 30, day(19));
  open();
  click(s, view->weekStatsRow());
  ASSERT_NE(sheet(), nullptr);
  // Gives null when the sheet holds no statistics, so the assertion below reports it instead of
  // front() being called on an empty list.
  auto* stats = below<WeekStats>(sheet()).empty() ? nullptr : below<WeekStats>(sheet()).front();
  ASSERT_NE(stats, nullptr);
  auto rows = stats->rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->today()->text(), q(usageLabel(3 * 3600 + 120)));
  EXPECT_EQ(rows[0]->week()->text(), q(usageLabel(3 * 3600 + 120)));
  // The second app has 0 seconds today and 30 in the week; both are under a minute and share one
  // text.
  EXPECT_EQ(rows[1]->today()->text(), q(texts().lessThanMinute()));
  EXPECT_EQ(rows[1]->week()->text(), q(texts().lessThanMinute()));
  EXPECT_EQ(stats->todayHeader()->text(), q(texts().today()));
  EXPECT_EQ(stats->weekHeader()->text(), q(texts().thisWeek()));
  saveScreenshot(sheet(), "settings-week-stats-light");

  // The pointer is kept to prove later that the row was moved and not rebuilt.
  WeekStatsRow* mail = rows[0];
  // Ticking excludes the app and drops its counted time: 10920 seconds become 0, so it sorts below
  // the other app with its 30.
  click(s, mail->tick());
  EXPECT_TRUE(s.c().config.usageExcluded.contains("org.mail"));
  rows = stats->rows();
  ASSERT_EQ(rows.size(), 2u);
  // The excluded app is listed after the counted one, with nothing counted, and keeps its row.
  EXPECT_EQ(rows[1], mail);
  EXPECT_TRUE(mail->tick()->value());
  EXPECT_EQ(mail->week()->text(), q(texts().lessThanMinute()));

  ASSERT_TRUE(tappable(stats->eraseButton()));
  click(s, stats->eraseButton());
  rows = stats->rows();
  ASSERT_EQ(rows.size(), 1u);  // the excluded app stays, so that it can be unticked
  // Erasing leaves no usage, yet the button stays active because a row is still listed. It goes
  // inactive only below, once the list is empty.
  EXPECT_TRUE(tappable(stats->eraseButton()));
  // Unticking removes the last reason to list the app: it is no longer excluded and has no usage,
  // so the empty text takes over.
  click(s, rows[0]->tick());
  EXPECT_TRUE(stats->rows().empty());
  EXPECT_TRUE(stats->emptyText()->isVisible());
  EXPECT_FALSE(tappable(stats->eraseButton()));

  click(s, stats->doneButton());
  EXPECT_EQ(sheet(), nullptr);
}

// The rows are filled in after the sheet opened; the sheet still shows every one of them whole.
TEST_F(Settings, WeekStatsSheetShowsAFewAppsWhole) {
  s.loop.scheduler().setWallTime(std::chrono::system_clock::time_point(day(20)));
  for (const char* bundle : {"org.a", "org.b", "org.c", "org.d", "org.e"}) s.c().usage.add(bundle, 600, day(20));
  open();
  click(s, view->weekStatsRow());
  ASSERT_NE(sheet(), nullptr);
  auto* stats = below<WeekStats>(sheet()).empty() ? nullptr : below<WeekStats>(sheet()).front();
  ASSERT_NE(stats, nullptr);
  pump(s);
  const auto rows = stats->rows();
  ASSERT_EQ(rows.size(), 5u);
  for (WeekStatsRow* row : rows) {
    // The visible region leaves out whatever an ancestor clips. A row 40 high with its lowest 10
    // pixels cut off would give a rectangle 30 high, which differs from its own.
    EXPECT_EQ(row->visibleRegion().boundingRect(), row->rect()) << row->name()->text().toStdString();
  }
  // Making room for the rows must not push the button at the end out of the sheet.
  EXPECT_EQ(stats->doneButton()->visibleRegion().boundingRect(), stats->doneButton()->rect());
}

// The list scrolls on the sheet's card: no band of the page's colour behind the rows, in either theme.
TEST_F(Settings, WeekStatsListLiesOnTheSheetsCard) {
  s.loop.scheduler().setWallTime(std::chrono::system_clock::time_point(day(20)));
  s.c().usage.add("org.a", 600, day(20));
  open();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Sets the kit's theme directly, without going through the controller, so the config stays
    // untouched.
    kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
    click(s, view->weekStatsRow());
    ASSERT_NE(sheet(), nullptr);
    pump(s);
    auto* scroll = sheet()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* list = scroll->widget();
    const QImage picture = sheet()->grab().toImage();
    // The list's own top margin, above its first row.
    const QPoint margin = list->mapTo(sheet(), QPoint(list->width() / 2, 1));
    EXPECT_EQ(picture.pixelColor(margin).name(), kit::Palette::current()[kit::Role::surface].name());
    // Closes the sheet so that the next round opens a new one under the other theme.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    pump(s);
  }
  // The theme is set through a static call and outlives the fixture, so later tests would
  // otherwise start in dark.
  kit::Theme::setAppearance(Appearance::light);
}

}  // namespace
}  // namespace mosaro::ui::test

namespace mosaro::ui::test {
namespace {

TEST_F(Settings, LanguagePillShowsTheLanguageInForceAndChoosesAnother) {
  // The pill is tested alone, as a child of the fixture's window, which owns it.
  auto* pill = new LanguagePill(s.c(), window.get());
  showWindow();
  pump(s);
  EXPECT_EQ(pill->name(), QStringLiteral("English"));
  EXPECT_EQ(accessibleName(pill), q(texts().language()) + QStringLiteral(": English"));
  click(s, pill);
  pick("Русский");
  EXPECT_EQ(s.c().config.language, AppLanguage::russian);
  EXPECT_EQ(pill->name(), QStringLiteral("Русский"));
  // Both halves of the name must change: the word for "language" and the language itself.
  EXPECT_EQ(accessibleName(pill), q(textsFor(Language::russian).language()) + QStringLiteral(": Русский"));
  // "Match System" is stored as such; the pill names the language it resolves to.
  click(s, pill);
  // The menu is in Russian by now, so its entry has to be looked up by the Russian text.
  pick(textsFor(Language::russian).asSystem());
  EXPECT_EQ(s.c().config.language, AppLanguage::system);
  EXPECT_EQ(pill->name(), QStringLiteral("English"));
}

// A page taller than its window shows the kit's thin bar, not the platform's: a rounded thumb on the page's
// colour with no arrow buttons, in either theme. A user without a wheel drags it.
TEST_F(Settings, PageBarIsTheKitsThinBarAndScrollsWhenDragged) {
  // The low window makes the page overflow; without overflow the bar would have no range to drag
  // through.
  view = show<SettingsView>({1000, 360});
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
    pump(s);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    // The thumb must start at the top in both rounds, as the pixel and drag checks below are
    // measured from there.
    bar->setValue(0);
    EXPECT_EQ(bar->width(), kit::KitStyle::kScrollBarExtent);

    QStyleOptionSlider option;
    // The option is filled in by hand because QScrollBar's own initStyleOption is protected. The
    // style works out the thumb's rectangle from the range, page step and position given here, so
    // they must mirror the bar.
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_EQ(thumb.top(), 0) << "no arrow button above the thumb";
    // A thumb as long as the bar would leave no room for the drags below.
    ASSERT_LT(thumb.height(), bar->height());

    const kit::Palette& colors = kit::Palette::current();
    const std::string page = colors[kit::Role::background].name().toStdString();
    const QImage picture = view->grab().toImage();
    // Takes a point in the bar's coordinates and reads it from a picture of the whole page, so
    // what shows around the thumb is part of the check.
    auto at = [&](int x, int y) { return picture.pixelColor(bar->mapTo(view, QPoint(x, y))).name().toStdString(); };
    const int middle = bar->width() / 2;
    EXPECT_EQ(at(middle, thumb.center().y()), kit::scrollThumbColor(colors, false).name().toStdString());
    // Thin: the page shows beside the thumb, and below it where the platform draws its down arrow.
    EXPECT_EQ(at(0, thumb.center().y()), page);
    EXPECT_EQ(at(bar->width() - 1, thumb.center().y()), page);
    EXPECT_EQ(at(middle, bar->height() - 3), page);

    // Dragging the thumb to the bar's end shows the end of the page; dragging it back, the top.
    auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
      QMouseEvent event(type, point, bar->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(bar, &event);
    };
    const QPoint grip = thumb.center();
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // A short move must land strictly between the ends, which shows that the thumb follows the
    // pointer and does not jump.
    send(QEvent::MouseMove, grip + QPoint(0, 40), Qt::LeftButton);
    const int partWay = bar->value();
    EXPECT_GT(partWay, 0);
    EXPECT_LT(partWay, bar->maximum());
    // Moves by the bar's full height, more than the thumb can travel, so the value has to stop at
    // the maximum.
    send(QEvent::MouseMove, grip + QPoint(0, bar->height()), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPoint(0, bar->height()), Qt::NoButton);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Checks the page and not just the bar: fully scrolled, its top lies above the viewport by
    // exactly the bar's maximum.
    EXPECT_EQ(view->scrollArea()->widget()->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y(), -bar->maximum());
    // The middle of the thumb when it rests at the bottom. With a bar 360 high and a thumb of 100
    // that is 310, and pulling from there to 0 exceeds the 260 of travel, so the value ends at 0.
    const QPoint end(grip.x(), bar->height() - thumb.height() / 2);
    send(QEvent::MouseButtonPress, end, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(grip.x(), 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(grip.x(), 0), Qt::NoButton);
    EXPECT_EQ(bar->value(), 0);
    saveScreenshot(view, std::string("settings-bar-") + (dark ? "dark" : "light"));
  }
  kit::Theme::setAppearance(Appearance::light);
}

}  // namespace
}  // namespace mosaro::ui::test
