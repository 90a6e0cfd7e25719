/*
 * Opens choice menus under an anchor widget and checks their size, their labels and how they
 * complete. Each call to showChoiceMenu hands its outcome to a continuation: the picked value, or
 * nothing. The fixture collects these outcomes in results_, and settle has to run before they are
 * read, because completion comes on a later turn of the event loop. The menu itself is found as
 * the application's active popup, so an earlier one must be closed before the next is opened.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QTextDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "KitTestSupport.h"
#include "ui/kit/ChoiceMenu.h"
#include "ui/kit/KitStyle.h"

namespace mosaro::kit {
namespace {

using test::settle;
using test::showWindow;

// A window with an anchor of a given width and a record of every completion.
class ChoiceMenus : public testing::Test {
 protected:
  void SetUp() override { showWindow(&window_, {600, 300}); }
  // Closes a menu that a test left open and lets its completion arrive now. The continuation
  // writes to results_ through the fixture, so it must not run after the fixture is gone.
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    settle();
  }

  // The window owns the anchor. Its height of 28 is part of the position expected in the test of
  // where a menu opens.
  QWidget* anchor(int width) {
    auto* widget = new QWidget(&window_);
    widget->setGeometry(20, 20, width, 28);
    widget->show();
    return widget;
  }

  // `selected` is an item's value, not its row. The result is null when no popup is active, so
  // tests check it before use.
  QMenu* open(QWidget* at, std::optional<int> selected = std::nullopt,
              std::vector<std::pair<int, QString>> items = {{1, "Main"}, {2, "Built-in"}, {3, "External"}}) {
    showChoiceMenu<int>(at, items, selected).then(test::withValue<std::optional<int>>(
        [this](const std::optional<int>& value) { results_.push_back(value); }));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  QWidget window_;
  std::vector<std::optional<int>> results_;
};

TEST_F(ChoiceMenus, AreAsWideAsTheAnchorWithinLimits) {
  // 100 is raised to the smallest width of 160, 200 is taken as it is, and 400 is cut to 320. The
  // labels are short enough not to widen the menu themselves.
  for (const auto& [anchorWidth, menuWidth] : std::vector<std::pair<int, int>>{{100, 160}, {200, 200}, {400, 320}}) {
    QMenu* menu = open(anchor(anchorWidth));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->width(), menuWidth) << anchorWidth;
    menu->close();
    settle();
  }
}

TEST_F(ChoiceMenus, AVeryLongLabelIsCutAndShownWholeInItsTip) {
  const QString longName(300, QLatin1Char('x'));
  QMenu* menu = open(anchor(200), std::nullopt, {{1, "Main"}, {2, longName}});
  // The sum is 460, made up of 420 for the label and 40 for everything around it.
  ASSERT_NE(menu, nullptr);
  // Border, inset, check slot, the longest label and inset: never the width of the whole name.
  EXPECT_LE(menu->width(), 2 + 10 + 18 + 420 + 10);
  EXPECT_GT(menu->width(), 320) << "a long label still widens the menu up to the limit";
  // Whole, as text, in lines that fit beside the menu rather than one line wider than the screen.
  QTextDocument tip;
  // The tip is rich text, so it is read back through a document. Its line breaks come out as
  // newlines, and removing them must give the name again without a lost character.
  tip.setHtml(menu->actions().at(1)->toolTip());
  EXPECT_EQ(tip.toPlainText().remove(QLatin1Char('\n')), longName);
  const QStringList lines = tip.toPlainText().split(QLatin1Char('\n'));
  EXPECT_GT(lines.size(), 1);
  for (const QString& line : lines) EXPECT_LE(QFontMetricsF(menu->font()).horizontalAdvance(line), KitStyle::kLongestLabel);
  EXPECT_TRUE(menu->toolTipsVisible());
  const QString row = menu->actions().at(1)->text();
  // Chopping one character takes off the ellipsis, and what is left must be the beginning of the
  // name.
  EXPECT_TRUE(row.endsWith(QChar(0x2026)) && longName.startsWith(row.chopped(1))) << "the row shows the name's start, cut";
  menu->close();
  settle();

  // Longer than the start of a label measured first, and narrow enough to stand whole.
  const QString narrow(97, QLatin1Char('i'));
  menu = open(anchor(200), std::nullopt, {{1, narrow}});
  ASSERT_NE(menu, nullptr);
  // A precondition on the font in use: the 97 letters have to fit into 420, or cutting them would
  // be right.
  ASSERT_LE(QFontMetricsF(menu->font()).horizontalAdvance(narrow), 420);
  EXPECT_EQ(menu->actions().at(0)->text(), narrow) << "whole, without an ellipsis";
  menu->close();
  settle();
  // Unescaped, the tags would vanish from the plain text and the entity would turn into a bare
  // ampersand, so the comparison would fail.
  const QString markup = QStringLiteral("<b>Bold</b> &amp; ") + longName;
  menu = open(anchor(200), std::nullopt, {{1, markup}});
  ASSERT_NE(menu, nullptr);
  tip.setHtml(menu->actions().at(0)->toolTip());
  EXPECT_EQ(tip.toPlainText().remove(QLatin1Char('\n')), markup) << "a name that looks like markup is shown as written";
}

TEST_F(ChoiceMenus, OpenUnderTheAnchorWithRowsOfTheirOwn) {
  QWidget* at = anchor(200);
  // The value 2 belongs to the second item, hence the tick on row 1 below.
  QMenu* menu = open(at, 2);
  ASSERT_NE(menu, nullptr);
  // The anchor's height of 28 and a gap of 4, measured from its top left corner.
  EXPECT_EQ(menu->pos(), at->mapToGlobal(QPoint(0, 28 + 4)));
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actionGeometry(menu->actions().at(0)).height(), 28);
  EXPECT_EQ(menu->actionGeometry(menu->actions().at(0)).top(), 1 + 4);  // border, then 4 points
  EXPECT_FALSE(menu->actions().at(0)->isChecked());
  EXPECT_TRUE(menu->actions().at(1)->isChecked());
}

TEST_F(ChoiceMenus, ASelectedValueThatIsNoItemTicksNothing) {
  QMenu* menu = open(anchor(200), 7);
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions()) EXPECT_FALSE(action->isChecked());
}

TEST_F(ChoiceMenus, APickCompletesOnceOnALaterTurn) {
  QMenu* menu = open(anchor(200));
  ASSERT_NE(menu, nullptr);
  // Row 2 is the third item, whose value is 3.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(2)).center());
  EXPECT_TRUE(results_.empty());  // Qt has hidden the menu before it reported the pick
  settle();
  // Exactly one result also shows that hiding the menu did not complete it with nothing before the
  // pick was reported.
  EXPECT_EQ(results_, std::vector<std::optional<int>>{3});
}

TEST_F(ChoiceMenus, KeyboardNavigationPicks) {
  QMenu* menu = open(anchor(200), 1);
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  settle();
  ASSERT_EQ(results_.size(), 1u);
  // Any picked value will do, so the test does not depend on the row where the first Down key
  // lands.
  EXPECT_TRUE(results_.front().has_value());
}

TEST_F(ChoiceMenus, ClosingWithoutAPickCompletesWithNothing) {
  QMenu* menu = open(anchor(200));
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Escape);
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
}

TEST_F(ChoiceMenus, ADestroyedAnchorCompletesWithNothing) {
  QWidget* at = anchor(200);
  QMenu* menu = open(at);
  ASSERT_NE(menu, nullptr);
  // The anchor goes while its menu is open. The old menu pointer is not used after this; whether a
  // popup is left is asked of the application.
  delete at;
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ChoiceMenus, ClosedForTheirAnchorTheyCompleteWithNothing) {
  QWidget* at = anchor(200);
  QWidget* other = anchor(200);
  QMenu* menu = open(at);
  ASSERT_NE(menu, nullptr);
  // Both anchors have the same place and size, so only the widget's identity can tell their menus
  // apart.
  closeChoiceMenusOf(other);
  settle();
  EXPECT_TRUE(menu->isVisible()) << "a menu of another anchor stays open";
  EXPECT_TRUE(results_.empty());
  closeChoiceMenusOf(at);
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ChoiceMenus, NoItemsOrNoAnchorCompleteWithNothing) {
  // Neither call has a menu to wait for, yet both must still complete, and no sooner than on a
  // later turn. That is why results_ is checked once before settle and once after it.
  open(anchor(200), std::nullopt, {});
  showChoiceMenu<int>(nullptr, {{1, "One"}})
      .then(test::withValue<std::optional<int>>([this](const std::optional<int>& v) { results_.push_back(v); }));
  EXPECT_TRUE(results_.empty());
  settle();
  EXPECT_EQ(results_, (std::vector<std::optional<int>>{std::nullopt, std::nullopt}));
}

TEST_F(ChoiceMenus, AmpersandsShowAsThemselves) {
  QMenu* menu = open(anchor(200), std::nullopt, {{1, "Drag & drop"}});
  ASSERT_NE(menu, nullptr);
  // Qt takes a single ampersand in an action's text as the mark of a shortcut letter. Doubled, it
  // is drawn as one ampersand.
  EXPECT_EQ(menu->actions().at(0)->text(), "Drag && drop");
  QTest::keyClick(menu, Qt::Key_Escape);
}

// The menu style takes what follows a tab for a key and draws it apart; a name kept in a file edited by
// hand can hold one, or a line break.
TEST_F(ChoiceMenus, TabsAndLineBreaksShowAsBlanks) {
  QMenu* menu = open(anchor(200), std::nullopt, {{1, "Work\tHome"}, {2, "Two\nlines\u2029"}});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().at(0)->text(), "Work Home");
  // The newline and the closing paragraph separator each become one blank, and the blank at the
  // end is kept.
  EXPECT_EQ(menu->actions().at(1)->text(), "Two lines ");
  QTest::keyClick(menu, Qt::Key_Escape);
}

}  // namespace
}  // namespace mosaro::kit
