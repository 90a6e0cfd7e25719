/*
 * Drives the real tray through the engine's C interface and checks the menu it opens, the events
 * and quit it triggers, and the icon it paints. Items go in as JSON through mosaro_set_tray_menu,
 * showMenu() turns them into a QMenu, and the tests read or trigger its actions; what comes back
 * is seen in events() or in the `calls` log. Menu placement, the mark and the tray's colour are
 * checked through static functions of Tray, with plain rectangles and images. The fixture puts the
 * real tray in before the engine starts, and most tests rely on its draining the start events.
 */
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QApplication>
#include <QProxyStyle>
#include <QTextDocument>
#include <QPainter>
#include <QPointer>
#include <QtTest/QTest>

#include "Shell/NativeTexts.h"
#include "Shell/ShellInterface.h"
#include "Shell/Tray.h"
#include "ShellFixture.h"

namespace mosaro::shell::testing {
namespace {

using host::JsonValue;
using Strings = std::vector<std::string>;

// The menu as lines: "title (shortcut)", "-" for a separator, "[...]" disabled, "*" checked.
Strings describe(QMenu* menu) {
  Strings lines;
  for (QAction* action : menu->actions()) {
    std::string line = action->isSeparator() ? "-" : action->text().toStdString();
    if (!action->shortcut().isEmpty()) line += " (" + action->shortcut().toString().toStdString() + ")";
    // The star goes on before the brackets, so an item both checked and disabled would read
    // "[*On]".
    if (action->isChecked()) line = "*" + line;
    if (!action->isEnabled()) line = "[" + line + "]";
    lines.push_back(line);
  }
  return lines;
}

// Forces menus to scroll instead of spreading into columns; every other hint is passed on to the
// style beneath.
class ScrollingMenus final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    return hint == SH_Menu_Scrollable ? 1 : QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

class TrayTest : public ShellTest {
 protected:
  TrayTest() {
    // The base fixture installed a recording tray; the real one has to replace it before
    // startEngine(), so that it is the one the engine starts with.
    engine->tray = std::make_unique<Tray>();
    // The engine owns the tray; this pointer just gives access to what host::Tray does not
    // declare, and it holds as long as engine->tray is not replaced.
    tray = static_cast<Tray*>(engine->tray.get());
    startEngine();
    // Events raised by the start are thrown away, so the tests can compare the whole list with
    // what they caused.
    events();
  }

  // Sends the items, opens the menu and reads it back. showMenu() returns while the menu is still
  // open, so it must be closed here before the next row.
  Strings menuFor(const char* json) {
    mosaro_set_tray_menu(json);
    tray->showMenu();
    const Strings lines = describe(tray->shownMenu());
    tray->shownMenu()->close();
    return lines;
  }

  Tray* tray = nullptr;
};

TEST_F(TrayTest, MenusFromJsonEndWithQuit) {
  struct Row {
    const char* name;
    const char* json;
    Strings lines;
  };
  // The fixture has reset the texts, so this is the default title. Quit is the last line in every
  // row.
  const std::string quit = "Завершить Mosaro (Ctrl+Q)";
  // Input that is not an array of objects is dropped whole: the 3 in the fifth row takes the valid
  // "A" with it. A field of the wrong type falls back to its default instead, so title 5 gives an
  // empty title, "no" leaves the item enabled, and 1 does not check it. Unknown modifiers such as
  // "hyper" or 4 are skipped while the key and the other modifiers stay, and "mods" given as a
  // plain string counts as none. The separator before Quit appears when there are items above it.
  const Row rows[] = {
      {"NULL", nullptr, {quit}},
      {"empty array", "[]", {quit}},
      {"not JSON", "[{", {quit}},
      {"an object", R"({"title": "A"})", {quit}},
      {"one element not an object", R"([{"title": "A"}, 3])", {quit}},
      {"items, separator, defaults",
       R"([{"title": "Arrange", "id": "arrange"}, {"separator": true, "title": "ignored"},
           {"title": "Off", "enabled": false}, {"title": "On", "checked": true},
           {"title": 5, "enabled": "no", "checked": 1, "separator": "yes"}])",
       {"Arrange", "-", "[Off]", "*On", "", "-", quit}},
      {"key equivalents",
       R"([{"title": "One", "key": "1", "mods": ["cmd", "ctrl"]}, {"title": "Two", "key": "2", "mods": ["hyper"]},
           {"title": "Three", "key": "3", "mods": ["opt", "shift", 4]}, {"title": "Four", "key": "4", "mods": "cmd"}])",
       {"One (Meta+Ctrl+1)", "Two (2)", "Three (Alt+Shift+3)", "Four (4)", "-", quit}},
  };
  for (const Row& row : rows) EXPECT_EQ(menuFor(row.json), row.lines) << row.name;
}

TEST_F(TrayTest, TitlesStandAsGivenAndALongOneIsCutWithItsWholeNameInTheTip) {
  // 300 wide letters, to be well past the longest title in any usual menu font.
  const std::string longName(300, 'W');
  mosaro_set_tray_menu(("[{\"title\": \"Mail & Chat\", \"id\": \"a\"}, {\"title\": \"" + longName +
                        "\", \"id\": \"b\"}]")
                           .c_str());
  tray->showMenu();
  QMenu* menu = tray->shownMenu();
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Mail && Chat") << "the ampersand is no mnemonic";
  EXPECT_LE(menu->fontMetrics().horizontalAdvance(actions[1]->text()), Tray::kLongestTitle);
  EXPECT_TRUE(actions[1]->text().endsWith(QChar(0x2026)));
  // The tip holds the whole name, as text, in lines no wider than the menu's longest title.
  QTextDocument tip;
  // The tip is HTML, so a text document reads it back: wrapped lines become line breaks and
  // entities become characters. Taking the breaks out must give the name again, which shows that
  // wrapping loses or adds nothing.
  tip.setHtml(actions[1]->toolTip());
  const QStringList lines = tip.toPlainText().split(QLatin1Char('\n'));
  EXPECT_EQ(tip.toPlainText().remove(QLatin1Char('\n')).toStdString(), longName);
  EXPECT_GT(lines.size(), 1);
  for (const QString& line : lines) EXPECT_LE(QFontMetricsF(menu->font()).horizontalAdvance(line), Tray::kLongestTitle);
  EXPECT_LT(menu->sizeHint().width(), 600) << "the menu does not widen across the screen";
  menu->close();

  // Longer than the start of a title measured first, and narrow enough to stand whole.
  const std::string narrow(97, 'i');
  mosaro_set_tray_menu(("[{\"title\": \"" + narrow + "\", \"id\": \"n\"}]").c_str());
  tray->showMenu();
  menu = tray->shownMenu();
  // A precondition, not the result: in a font where 97 of these letters are wider than the limit,
  // cutting would be right and the next check would mean nothing.
  ASSERT_LE(menu->fontMetrics().horizontalAdvance(QString::fromStdString(narrow)), Tray::kLongestTitle);
  EXPECT_EQ(menu->actions().at(0)->text().toStdString(), narrow) << "whole, without an ellipsis";
  menu->close();
}

TEST_F(TrayTest, TheTipOfACutTitleShowsMarkupAsWritten) {
  // Holds both a tag and an entity. If the tip were not escaped, the tags would vanish and "&amp;"
  // would come back as "&"; the long tail makes sure the title is cut and gets a tip.
  const std::string name = "<b>Bold</b> &amp; " + std::string(300, 'x');
  mosaro_set_tray_menu(("[{\"title\": \"" + name + "\", \"id\": \"a\"}]").c_str());
  tray->showMenu();
  QTextDocument tip;
  tip.setHtml(tray->shownMenu()->actions().at(0)->toolTip());
  EXPECT_EQ(tip.toPlainText().remove(QLatin1Char('\n')).toStdString(), name);
  tray->shownMenu()->close();
}

// A name written by hand into the settings file, or taken from a window's title, can hold a tab or a line
// break: the item keeps one line, and its key stays in the key column.
TEST_F(TrayTest, ATabOrLineBreakInATitleIsABlank) {
  mosaro_set_tray_menu(R"([{"title": "Tab\there", "id": "a", "key": "8", "mods": ["cmd"]},
                           {"title": "Two\r\nlines\u2028here\u0085", "id": "b"}])");
  tray->showMenu();
  const QList<QAction*> actions = tray->shownMenu()->actions();
  ASSERT_GE(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Tab here");
  EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::META | Qt::Key_8));
  EXPECT_EQ(actions[1]->text(), "Two  lines here ");
  tray->shownMenu()->close();
}

TEST_F(TrayTest, QuitTakesTheCurrentTextAndEndsTheProgram) {
  // Set after the tray was built and started, so the title has to be looked up when the menu
  // opens.
  NativeTexts::set({{"quit", "Quit Mosaro"}});
  tray->showMenu();
  QAction* quit = tray->shownMenu()->actions().back();
  EXPECT_EQ(quit->text(), "Quit Mosaro");
  quit->trigger();
  // The whole log is compared, so this also shows that neither the display manager nor the guard
  // link was called on the way.
  EXPECT_EQ(calls, Strings{"loop ends"});
}

TEST_F(TrayTest, ChosenItemsRaiseMenuWithTheirIdAndItemsWithoutOneNothing) {
  mosaro_set_tray_menu(R"([{"title": "Arrange", "id": "arrange"}, {"title": "Mute"}])");
  tray->showMenu();
  const auto actions = tray->shownMenu()->actions();
  // The item without an id goes first: an event raised by it would stand before "arrange" and
  // break the comparison.
  actions[1]->trigger();
  actions[0]->trigger();
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "menu"}, {"id", "arrange"}}}));
}

TEST_F(TrayTest, TheKeysShownBesideTheItemsWorkWhileTheMenuIsOpen) {
  mosaro_set_tray_menu(R"([{"title": "One", "id": "one", "key": "1", "mods": ["cmd"]},
                           {"title": "Two", "id": "two", "key": "2", "mods": ["cmd"], "enabled": false}])");
  tray->showMenu();
  // A guarded pointer, because the menu may be deleted once it closes; the checks below read it as
  // closed in either case.
  QPointer<QMenu> menu = tray->shownMenu();
  // Two keys that must do nothing: Meta+2 belongs to a disabled item, and Ctrl+1 has the right
  // digit with the wrong modifier.
  QTest::keyClick(menu, Qt::Key_2, Qt::MetaModifier);
  QTest::keyClick(menu, Qt::Key_1, Qt::ControlModifier);
  EXPECT_TRUE(events().empty()) << "a disabled item and a key it does not show do nothing";
  ASSERT_TRUE(menu && menu->isVisible());
  QTest::keyClick(menu, Qt::Key_1, Qt::MetaModifier);
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "menu"}, {"id", "one"}}}));
  EXPECT_FALSE(menu && menu->isVisible()) << "the menu closes as after a click";

  // The chosen item closed the first menu, so Quit's key needs a menu opened anew.
  tray->showMenu();
  QTest::keyClick(tray->shownMenu(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(calls, Strings{"loop ends"});
}

TEST_F(TrayTest, APlainClickAsksForThePanelAndARightClickOpensAFreshMenu) {
  QTest::keyClick(&window, Qt::Key_A);  // the modifiers held are those of the last key event
  tray->clicked(QSystemTrayIcon::Trigger);
  // Reading the events also drains them, so the empty list after the right click speaks for that
  // click alone.
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "tray"}}}));
  EXPECT_EQ(tray->shownMenu(), nullptr);
  tray->clicked(QSystemTrayIcon::Context);
  EXPECT_TRUE(events().empty());
  ASSERT_NE(tray->shownMenu(), nullptr);
  EXPECT_EQ(tray->icon()->contextMenu(), nullptr) << "no menu is left on the icon";
  QPointer<QMenu> first = tray->shownMenu();
  tray->clicked(QSystemTrayIcon::Context);
  EXPECT_NE(tray->shownMenu(), first.data());
  // No event loop runs here, so deletions put off until later have to be delivered by hand before
  // the pointer can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "a closed menu goes";
}

// Presets deleted, renamed or turned off, or the language changed, while the menu is open: the open menu
// shows the items now, so a gone preset cannot be chosen, and the user stays on the item they were on.
TEST_F(TrayTest, AnOpenMenuFollowsTheItemsSentWhileItIsOpen) {
  mosaro_set_tray_menu(R"([{"title": "Alpha", "id": "layout:a"}, {"title": "Beta", "id": "layout:b"},
                           {"title": "Gamma", "id": "layout:c"}])");
  tray->showMenu();
  QPointer<QMenu> menu = tray->shownMenu();
  ASSERT_TRUE(menu && menu->isVisible());
  // Stands on Beta, the second row, before the items change under it.
  menu->setActiveAction(menu->actions().at(1));

  // Beta comes back with another title and one row higher, so its id is all that ties it to the
  // active item. Following by row would land on Gamma, and following by title would find nothing.
  mosaro_set_tray_menu(R"([{"title": "Beta renamed", "id": "layout:b", "checked": true},
                           {"title": "Gamma", "id": "layout:c", "enabled": false}])");
  ASSERT_TRUE(menu && menu->isVisible()) << "the menu stays open";
  EXPECT_EQ(tray->shownMenu(), menu.data());
  EXPECT_EQ(describe(menu), (Strings{"*Beta renamed", "[Gamma]", "-", "Завершить Mosaro (Ctrl+Q)"}));
  ASSERT_NE(menu->activeAction(), nullptr);
  EXPECT_EQ(menu->activeAction()->text(), "Beta renamed") << "the user stays on the item they were on";
  menu->activeAction()->trigger();
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "menu"}, {"id", "layout:b"}}}));

  tray->showMenu();
  menu = tray->shownMenu();
  menu->setActiveAction(menu->actions().at(0));
  // Delta takes row 0, where the active item stood, but under another id, so the selection must be
  // dropped and not passed on by position.
  mosaro_set_tray_menu(R"([{"title": "Delta", "id": "layout:d"}])");
  EXPECT_EQ(describe(menu), (Strings{"Delta", "-", "Завершить Mosaro (Ctrl+Q)"}));
  EXPECT_EQ(menu->activeAction(), nullptr) << "the item the user was on went: no other takes its place";
  menu->close();
}

// A long menu scrolled down to its end, then shortened: its first rows stand in reach again, and it is as
// tall as a menu opened afresh with those items.
TEST_F(TrayTest, AScrolledMenuThatFollowsShowsItsFirstRows) {
  // Makes a JSON array of numbered items: items(2) holds "Preset 0" with id "layout:0" and "Preset
  // 1" with id "layout:1". The comma goes before all but the first.
  const auto items = [](int count) {
    std::string json = "[";
    for (int i = 0; i < count; ++i) json += (i ? "," : "") + ("{\"title\": \"Preset " + std::to_string(i) + "\", \"id\": \"layout:" + std::to_string(i) + "\"}");
    return json + "]";
  };
  // The desktop's style scrolls a menu taller than the screen; offscreen Qt's would set it in columns.
  const QString style = QApplication::style()->name();
  // QApplication takes ownership of the style object, so it is not deleted here. The name saved
  // above is used to bring the former style back at the end.
  QApplication::setStyle(new ScrollingMenus);
  mosaro_set_tray_menu(items(120).c_str());
  tray->showMenu();
  QPointer<QMenu> menu = tray->shownMenu();
  QTest::keyClick(menu, Qt::Key_End);
  // Geometry is relative to the menu, so a negative bottom means the first row has moved out above
  // it. Without this the later check on its top would pass on a menu that had not scrolled.
  ASSERT_LT(menu->actionGeometry(menu->actions().at(0)).bottom(), 0) << "scrolled past the first row";

  const std::string fewer = items(12);
  mosaro_set_tray_menu(fewer.c_str());
  ASSERT_TRUE(menu && menu->isVisible());
  EXPECT_GE(menu->actionGeometry(menu->actions().at(0)).top(), 0);
  // Measured before closing, to be compared with a menu opened afresh from the same 12 items.
  const int followed = menu->height();
  menu->close();
  tray->showMenu();
  EXPECT_EQ(followed, tray->shownMenu()->height());
  tray->shownMenu()->close();
  QApplication::setStyle(style);
}

TEST_F(TrayTest, AMenuThatGrowsOrShrinksWhileOpenStaysBesideTheIconOnItsScreen) {
  const QRect screen(0, 0, 1280, 800);
  // The icons touch the top and the bottom edge of the screen: 776 + 24 = 800.
  const QRect topIcon(1000, 0, 24, 24), bottomIcon(1000, 776, 24, 24);
  struct Row {
    const char* name;
    QRect shown;
    QSize size;
    QRect icon;
    QRect placed;
  };
  // The edge next to the icon stays put. Above the bottom icon the foot is at 476 + 300 = 776, so
  // a height of 500 moves the top to 776 - 500 = 276, and a height of 100 to 676. Where the new
  // size does not fit, the menu is pushed back onto the screen: 1280 - 260 = 1020 across, 800 -
  // 790 = 10 down. A height of 900 is cut to the screen's 800.
  const Row rows[] = {
      {"under a top icon it keeps its head", {1000, 24, 200, 300}, {200, 500}, topIcon, {1000, 24, 200, 500}},
      {"above a bottom icon it keeps its foot", {1000, 476, 200, 300}, {200, 500}, bottomIcon, {1000, 276, 200, 500}},
      {"above a bottom icon, shrunk", {1000, 276, 200, 500}, {200, 100}, bottomIcon, {1000, 676, 200, 100}},
      {"at the pointer without an icon", {500, 400, 200, 300}, {200, 350}, {}, {500, 400, 200, 350}},
      {"wider than the room left of the screen's edge", {1100, 24, 150, 300}, {260, 300}, topIcon, {1020, 24, 260, 300}},
      {"taller than the room under the icon", {1000, 24, 200, 300}, {200, 790}, topIcon, {1000, 10, 200, 790}},
      {"taller than the screen", {1000, 24, 200, 300}, {200, 900}, topIcon, {1000, 0, 200, 800}},
  };
  for (const Row& row : rows) EXPECT_EQ(Tray::refitted(row.shown, row.size, row.icon, screen), row.placed) << row.name;
}

TEST_F(TrayTest, TheMarkHasThreeTilesAndTheBadgeStandsFreeInItsCorner) {
  const QColor ink(10, 20, 30);
  const QImage plain = Tray::mark(24, false, 1, ink);
  const QImage badged = Tray::mark(48, true, 2, ink);  // 24 units, each 4 pixels
  ASSERT_EQ(badged.size(), QSize(96, 96));
  // Points are given in the mark's 24 units and scaled to pixels: the dot at (20.5, 3.5) is pixel
  // (20, 3) of the plain mark and (82, 14) of the badged one.
  const auto alpha = [](const QImage& image, double x, double y, int scale) {
    return qAlpha(image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
  };
  struct Point {
    const char* name;
    double x, y;
    bool plainInk, badgedInk;
  };
  const Point points[] = {
      {"left tile", 6, 12, true, true},           {"upper right tile", 17, 8, true, true},
      {"lower right tile", 17, 18, true, true},    {"gap between the tiles", 12, 12, false, false},
      {"gap between right tiles", 17, 11, false, false}, {"outside", 1, 1, false, false},
      {"dot (the tile corner is round)", 20.5, 3.5, false, true},             {"ring cleared round the dot", 16.5, 5.5, true, false},
  };
  for (const Point& p : points) {
    // Alpha above 200 counts as ink, which leaves room for softened edges.
    EXPECT_EQ(alpha(plain, p.x, p.y, 1) > 200, p.plainInk) << p.name;
    EXPECT_EQ(alpha(badged, p.x, p.y, 4) > 200, p.badgedInk) << p.name;
    // Colour is compared just where ink is expected, since a transparent pixel has no colour worth
    // reading.
    if (p.badgedInk) {
      EXPECT_EQ(QColor(badged.pixel(static_cast<int>(p.x * 4), static_cast<int>(p.y * 4))).rgb(), ink.rgb()) << p.name;
    }
  }
}

TEST_F(TrayTest, TheIconIsTheMarkAtTheSizeOfItsSlotCentredInIt) {
  struct Row {
    const char* name;
    QSize slot;
  };
  const Row rows[] = {
      {"a 16-pixel bar's slot", {22, 14}},   {"a common slot", {22, 22}},  {"a slot on a side bar", {30, 22}},
      {"a tall bar's narrow slot", {22, 46}}, {"a 48-pixel tray", {48, 48}}, {"a 64-pixel tray", {64, 64}},
      {"an odd slot", {27, 19}},
  };
  for (const Row& row : rows) {
    QImage painted(row.slot, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter painter(&painted);
      tray->icon()->icon().paint(&painter, QRect(QPoint(0, 0), row.slot));
    }
    // The mark is a square on the slot's shorter side, with the rest split evenly: a 22 by 46 slot
    // gives side 22 at (0, 12), and 27 by 19 gives side 19 at (4, 0), the odd half pixel being
    // dropped.
    const int side = std::min(row.slot.width(), row.slot.height());
    const QPoint corner((row.slot.width() - side) / 2, (row.slot.height() - side) / 2);
    const QImage mark = Tray::mark(side, false, 1, Qt::black);
    int differing = 0;
    for (int y = 0; y < row.slot.height(); ++y) {
      for (int x = 0; x < row.slot.width(); ++x) {
        const QPoint inMark = QPoint(x, y) - corner;
        // Outside the mark the slot must stay transparent. Alpha alone is compared, so the ink the
        // tray chose for the icon plays no part.
        const int wanted = mark.rect().contains(inMark) ? qAlpha(mark.pixel(inMark)) : 0;
        if (std::abs(qAlpha(painted.pixel(x, y)) - wanted) > 2) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << row.name;
  }
}

TEST_F(TrayTest, TheTraysColourIsReadInTheSlotsCornersBesideTheTiles) {
  const QColor grey(0xdc, 0xda, 0xd5), black(Qt::black), white(Qt::white);
  struct Row {
    const char* name;
    QSize slot;
    QColor tray, tiles;
    std::optional<QColor> outerEdge;  // the last column and row, where a fractional scale rounds the slot
    bool light;
  };
  // The tiles contrast with the tray, so a colour read from a tile or from the painted edge would
  // turn the answer round. In the one-pixel slot there is no free corner, so both have the same
  // grey and the row checks that so small an image still gives a colour.
  const Row rows[] = {
      {"light tray", {22, 22}, grey, black, std::nullopt, true},
      {"dark tray", {22, 22}, black, white, std::nullopt, false},
      {"light tray, slot rounded onto a black edge at scale 1.5", {33, 22}, grey, white, black, true},
      {"dark tray, slot rounded onto a light border", {33, 22}, black, white, white, false},
      {"a slot of one pixel", {1, 1}, grey, grey, std::nullopt, true},
  };
  for (const Row& row : rows) {
    QImage seen(row.slot, QImage::Format_RGB32);
    seen.fill(row.tray);
    {
      QPainter painter(&seen);
      const int side = std::min(row.slot.width(), row.slot.height());
      painter.drawImage(QPoint((row.slot.width() - side) / 2, (row.slot.height() - side) / 2),
                        Tray::mark(side, true, 1, row.tiles));
      // Painted last, over whatever the mark left there: in the 33 by 22 slot this covers column
      // 32 and row 21.
      if (row.outerEdge) {
        painter.fillRect(row.slot.width() - 1, 0, 1, row.slot.height(), *row.outerEdge);
        painter.fillRect(0, row.slot.height() - 1, row.slot.width(), 1, *row.outerEdge);
      }
    }
    EXPECT_EQ(Tray::trayColorIn(seen).lightnessF() > 0.5, row.light) << row.name;
  }
}

TEST_F(TrayTest, TheIconIsDrawnAgainOnlyWhenTheBadgeChanges) {
  // Counted from here because the icon has already been drawn by the time the test starts.
  const int before = tray->drawings();
  tray->setBadge(true);
  tray->setBadge(true);
  EXPECT_EQ(tray->drawings(), before + 1);
  tray->setBadge(false);
  EXPECT_EQ(tray->drawings(), before + 2);
  EXPECT_EQ(tray->icon()->toolTip(), "Mosaro");
}

}  // namespace
}  // namespace mosaro::shell::testing
