/*
 * Checks the entry and choice controls of the kit: number and text fields, the text field's menu,
 * the menu field and the section around them. The pure rules, what a typed number submits and how
 * a value is written, are tested as plain functions. The rest goes through real widgets in a shown
 * window, driven by keys, clicks and focus changes, with the event loop run before results are
 * read. For the number field a fixture plays the view: it records each submission and, unless told
 * to refuse, sets the value back.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "KitTestSupport.h"
#include "strings/CurrentTexts.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/MenuField.h"
#include "ui/kit/NumberInput.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Section.h"

namespace mosaro::kit {
namespace {

using test::settle;
using test::showWindow;

// One row of the submission table: `text` typed over the value `current` in a field limited to
// `maximum`. An empty `submitted` means that nothing is to be reported, which differs from
// submitting 0. `name` becomes part of the test's name, so it has to be unique and made of letters
// and digits.
struct SubmissionCase {
  const char* name;
  const char* text;
  double current;
  double maximum;
  std::optional<double> submitted;
};

class NumberSubmissions : public testing::TestWithParam<SubmissionCase> {};

TEST_P(NumberSubmissions, FollowTheTypedNumber) {
  const SubmissionCase& c = GetParam();
  EXPECT_EQ(numberSubmission(QString::fromUtf8(c.text), c.current, c.maximum), c.submitted) << c.text;
}

// The typed number is compared with the value as shown: 249.6 is shown as 250, so typing 250
// submits nothing. Above the maximum the maximum is submitted, even when the value already equals
// it: 9999 over 1440 still gives 1440. A maximum that is negative or not a number acts as 0, so 5
// becomes 0, while an unknown current value lets 5 through.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberSubmissions,
    testing::Values(SubmissionCase{"NewNumber", "300", 250, 1440, 300.0},
                    SubmissionCase{"LeadingZeroIsTheSameNumber", "0250", 250, 1440, std::nullopt},
                    SubmissionCase{"RoundsLikeTheShownValue", "250", 249.6, 1440, std::nullopt},
                    SubmissionCase{"AboveTheMaximumSubmitsTheMaximum", "9999", 800, 1440, 1440.0},
                    SubmissionCase{"AboveAMaximumEqualToTheValue", "9999", 1440, 1440, 1440.0},
                    SubmissionCase{"Zero", "0", 12, 1440, 0.0},
                    SubmissionCase{"SurroundingSpaces", " 64 ", 8, 100, 64.0},
                    SubmissionCase{"Empty", "", 250, 1440, std::nullopt},
                    SubmissionCase{"NotANumber", "12px", 250, 1440, std::nullopt},
                    SubmissionCase{"CurrentValueUnknown", "5", std::numeric_limits<double>::quiet_NaN(), 10, 5.0},
                    SubmissionCase{"MaximumNotUsable", "5", 1, std::numeric_limits<double>::quiet_NaN(), 0.0},
                    SubmissionCase{"NegativeMaximum", "5", 1, -3, 0.0}),
    [](const testing::TestParamInfo<SubmissionCase>& info) { return std::string(info.param.name); });

// Qt's own menu of a text field has only English texts; the field's menu speaks the interface language.
TEST(FieldMenu, SpeaksTheInterfaceLanguageAndEditsTheField) {
  for (const Language language : {Language::russian, Language::english}) {
    useLanguage(language);
    const Texts& t = texts();
    QWidget window;
    auto* box = new InputBox({}, &window);
    box->setGeometry(10, 10, 200, 28);
    showWindow(&window, QSize(240, 60));
    box->setText(QStringLiteral("Почта"));
    // Cut needs a selection; without one the check of the enabled action below would fail.
    box->lineEdit()->selectAll();
    QSignalSpy finished(box->lineEdit(), &QLineEdit::editingFinished);
    // The event carries the same point twice, in the line edit's coordinates and on the screen.
    // Sending it straight to the line edit opens the menu without a pointer, and the call returns
    // while the menu is still open.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->lineEdit()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->lineEdit(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The popup takes the focus away; queued events run first, so that a late editingFinished
    // would be counted too.
    settle();
    EXPECT_EQ(finished.count(), 0) << "the menu is part of the editing: a number field would submit";
    std::vector<std::string> labels;
    QAction* cut = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      // Menu texts may carry their shortcut after a tab; only the part before it is the label, so
      // "Cut" is kept of "Cut\tCtrl+X".
      labels.push_back(action->text().section('\t', 0, 0).toStdString());
      if (labels.back() == t.menuCut()) cut = action;
    }
    // Compared as one list, so a missing, additional or reordered entry fails as well as a wrong
    // text.
    EXPECT_EQ(labels, (std::vector<std::string>{t.menuUndo(), t.menuRedo(), t.menuCut(), t.menuCopy(), t.menuPaste(),
                                                t.menuSelectAll()}));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->isEnabled()) << "the text is selected";
    cut->trigger();
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Почта"));
    // The menu has to be gone before the window and its field are destroyed at the end of this
    // round, and before the next round looks for the active popup.
    menu->close();
    settle();
  }
  // The language is shared by the whole process; without this the English of the last round would
  // carry over into later tests.
  useLanguage(Language::russian);
}

// Blanks count as no text wherever a field's text is used (a name of blanks is no name, a search of
// blanks finds everything), so a field holding only blanks shows its hint as an empty one does.
TEST(InputBoxHint, StaysOverBlanksOnly) {
  struct Case {
    const char* name;
    QString text;
    bool showsHint;
  };
  // U+200B is a format character and not white space in Unicode, so trimming alone would leave it
  // in the text; it still has to count as blank.
  const std::vector<Case> cases = {
      {"one blank", QStringLiteral(" "), true},
      {"a long run of blanks", QString(300, ' '), true},
      {"a no-break space", QString(QChar(0x00A0)), true},
      {"a zero-width space", QString(QChar(0x200B)), true},
      {"a letter", QStringLiteral("a"), false},
      {"a letter after blanks", QStringLiteral("   a"), false},
  };
  QWidget window;
  auto* box = new InputBox(QStringLiteral("Desktop 2"), &window);
  box->setGeometry(10, 10, 200, 28);
  // A second control to hold the focus: a text cursor or a focus look in the box would get into
  // the grabs, which are compared pixel by pixel.
  auto* other = new PushButton("Other", [] {}, ButtonKind::plain, &window);
  other->setGeometry(10, 44, 80, 28);
  showWindow(&window, QSize(240, 90));
  other->setFocus(Qt::OtherFocusReason);
  settle();
  box->setText({});
  const QImage empty = box->grab().toImage();
  box->setHint({});
  const QImage noHint = box->grab().toImage();
  // Proves that the reference picture contains the hint. Otherwise the blank cases would pass with
  // no hint drawn at all.
  ASSERT_NE(empty, noHint) << "the hint is drawn";
  box->setHint(QStringLiteral("Desktop 2"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->setText(c.text);
    // 300 blanks are wider than the box. With the cursor at the start the line edit shows its
    // beginning, so each case is grabbed at the same scroll position.
    box->lineEdit()->setCursorPosition(0);
    const QImage shown = box->grab().toImage();
    if (c.showsHint) {
      EXPECT_EQ(shown, empty);
    } else {
      EXPECT_NE(shown, empty);
    }
  }
}

// A half is rounded up, so 12.5 gives 13; -0.2 gives "0" without a minus sign, a million is
// written without an exponent, and infinity gives an empty text.
TEST(NumberFormat, IsTheRoundedWholeNumber) {
  EXPECT_EQ(formatWholeNumber(12), "12");
  EXPECT_EQ(formatWholeNumber(12.5), "13");
  EXPECT_EQ(formatWholeNumber(-0.2), "0");
  EXPECT_EQ(formatWholeNumber(1e6), "1000000");
  EXPECT_EQ(formatWholeNumber(std::numeric_limits<double>::infinity()), "");
}

// A number field beside a button that takes the focus away, like an inspector whose value follows its
// submissions: the view sets each submitted value back, as its rebuild would.
class NumberField : public testing::Test {
 protected:
  // The field starts at 250 with a maximum of 1440; the tests' expected numbers rest on both. The
  // callback reads `field_` and `follow_` when it runs, so a test can still change `follow_` after
  // this. `window_` is the parent of both controls and deletes them.
  void SetUp() override {
    field_ = new NumberInput(
        250,
        [this](double value) {
          submitted_.push_back(value);
          if (follow_) field_->setValue(value);
        },
        1440, 72, {}, &window_);
    field_->setGeometry(10, 10, 72, 28);
    other_ = new PushButton("Other", [] {}, ButtonKind::plain, &window_);
    other_->setGeometry(100, 10, 80, 28);
    showWindow(&window_, {200, 60});
  }

  // Replaces the whole content and leaves the focus in the field, so the entry is still open
  // afterwards. An empty text needs Backspace: with no keys to click, the selected old text would
  // stay.
  void type(const QString& text) {
    field_->lineEdit()->setFocus(Qt::MouseFocusReason);
    field_->lineEdit()->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(field_->lineEdit(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(field_->lineEdit(), text);
    }
  }
  void enter() { QTest::keyClick(field_->lineEdit(), Qt::Key_Return); }
  // Ends the entry by moving the focus to the button, then runs the events queued by that.
  void leave() {
    other_->setFocus(Qt::MouseFocusReason);
    settle();
  }

  QWidget window_;
  NumberInput* field_ = nullptr;
  PushButton* other_ = nullptr;
  std::vector<double> submitted_;
  // Whether the view accepts a submission. When false, the number is recorded but the field keeps
  // its old value.
  bool follow_ = true;
};

TEST_F(NumberField, EnterSubmitsAndShowsTheValueKept) {
  type("300");
  enter();
  settle();
  EXPECT_EQ(submitted_, std::vector<double>{300});
  EXPECT_EQ(field_->text(), "300");
}

// The event loop gets no turn between Enter and the loss of focus, so both ways of ending the
// entry follow each other directly and must still count as one.
TEST_F(NumberField, EnterThenAClickElsewhereSubmitsOnce) {
  type("300");
  enter();
  leave();
  EXPECT_EQ(submitted_, std::vector<double>{300});
}

TEST_F(NumberField, LosingTheFocusAfterAChangeSubmits) {
  type("1200");
  leave();
  EXPECT_EQ(submitted_, std::vector<double>{1200});
  EXPECT_EQ(field_->text(), "1200");
}

TEST_F(NumberField, TheSameNumberSubmitsNothingAndIsShownAsTheValue) {
  type("0250");
  enter();
  settle();
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(field_->text(), "250");
}

// The field may stay empty while it is edited; only the end of the entry brings the value back.
TEST_F(NumberField, ClearedFieldRestoresTheValueWithoutSubmitting) {
  type("");
  EXPECT_EQ(field_->text(), "");
  leave();
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(field_->text(), "250");
}

// A click on a part of the window that takes no focus (an inspector's background) ends the entry too.
TEST_F(NumberField, AClickWhereNoControlTakesTheFocusEndsTheEntry) {
  // The point (190, 50) lies inside the 200 by 60 window but right of and below both controls, so
  // the click reaches the window itself.
  type("");
  QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(190, 50));
  settle();
  EXPECT_FALSE(field_->lineEdit()->hasFocus());
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(field_->text(), "250");
  type("300");
  QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(190, 50));
  settle();
  EXPECT_EQ(submitted_, std::vector<double>{300});
  type("4");
  QTest::mouseClick(field_->lineEdit(), Qt::LeftButton, {}, QPoint(4, 4));
  settle();
  EXPECT_TRUE(field_->lineEdit()->hasFocus()) << "a click in the field keeps it";
  EXPECT_EQ(submitted_, std::vector<double>{300});
}

TEST_F(NumberField, TooLargeSubmitsTheMaximum) {
  type("9999");
  enter();
  settle();
  EXPECT_EQ(submitted_, std::vector<double>{1440});
  EXPECT_EQ(field_->text(), "1440");
}

TEST_F(NumberField, RejectedInputShowsTheOldValue) {
  // The view refuses the number: its value stays, and so does the text shown afterwards.
  follow_ = false;
  type("300");
  enter();
  settle();
  EXPECT_EQ(submitted_, std::vector<double>{300});
  EXPECT_EQ(field_->text(), "250");
}

// The letter is dropped without ending the input, so 3 and 4 still fit after 12, and the 5 would
// be the fifth digit.
TEST_F(NumberField, TakesAtMostFourDigits) {
  type("12a345");
  EXPECT_EQ(field_->text(), "1234");
}

TEST_F(NumberField, NewValuesWaitWhileTheUserTypes) {
  type("12");
  field_->setValue(640);
  EXPECT_EQ(field_->text(), "12");
  // Leaving ends the entry with 12 typed. A view that followed would set 12 as the value and hide
  // whether the waiting 640 was kept.
  follow_ = false;
  leave();
  EXPECT_EQ(field_->text(), "640");
  // With the focus gone, a new value shows at once.
  field_->setValue(800);
  EXPECT_EQ(field_->text(), "800");
}

// Losing the active window ends the entry as losing the focus does. Closing the window drops it:
// the 400 typed afterwards must not join the 300.
TEST_F(NumberField, SwitchingToAnotherWindowSubmitsButClosingDoesNot) {
  type("300");
  QApplication::setActiveWindow(nullptr);
  settle();
  EXPECT_EQ(submitted_, std::vector<double>{300});
  QApplication::setActiveWindow(&window_);
  type("400");
  window_.close();
  settle();
  EXPECT_EQ(submitted_, std::vector<double>{300});
}

TEST_F(NumberField, TornDownWhileTypingSubmitsNothing) {
  type("300");
  // Deletes the field while it has the focus and an unfinished entry. The window forgets a deleted
  // child, so it does not delete it again.
  delete field_;
  settle();
  EXPECT_TRUE(submitted_.empty());
}

// The first item with the value gives the label: 2 appears twice and reads "Bottom". A value that
// is in no item, like 7, gives an empty label.
TEST(MenuFieldLabels, AreThoseOfTheCurrentValue) {
  const std::vector<std::pair<int, QString>> items = {{1, "Top"}, {2, "Bottom"}, {2, "Again"}};
  EXPECT_EQ(menuFieldLabel(items, 1), "Top");
  EXPECT_EQ(menuFieldLabel(items, 2), "Bottom");
  EXPECT_EQ(menuFieldLabel(items, 7), "");
  MenuField<int> field(7, items, [](const int&) {});
  EXPECT_EQ(field.label(), "");
  field.setValue(2);
  EXPECT_EQ(field.label(), "Bottom");
}

TEST(MenuFields, OpenTheirMenuAndReportAPickOnly) {
  QWidget window;
  std::vector<int> picks;
  auto* field = new MenuField<int>(1, {{1, "Auto"}, {2, "Top"}, {3, "Left"}},
                                   [&](const int& value) { picks.push_back(value); }, &window);
  field->setGeometry(10, 10, 180, 28);
  showWindow(&window, {220, 60});
  QTest::mouseClick(field, Qt::LeftButton);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().at(0)->isChecked());
  // Row 2 is "Left" with the value 3. The report has to carry the item's value, not its row.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(2)).center());
  settle();
  EXPECT_EQ(picks, std::vector<int>{3});
  EXPECT_EQ(field->value(), 1);  // the caller sets the new value

  QTest::mouseClick(field, Qt::LeftButton);
  // Each opening is looked up anew, as the first menu was closed by the pick. Escape must leave
  // the list of picks as it was.
  menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Escape);
  settle();
  EXPECT_EQ(picks, std::vector<int>{3});
}

TEST(Sections, ShowTheTitleInUpperCaseAboveTheContent) {
  auto* content = new QWidget();
  Section section("Severalwindows", content);
  // The title is handed back as it was given, whatever letters are drawn.
  EXPECT_EQ(section.title(), "Severalwindows");
  EXPECT_EQ(section.content(), content);
  section.resize(240, 100);
  section.show();
  settle();
  EXPECT_EQ(content->y(), 18 + 24 + 6);
  section.setTrailing(new PushButton("Add", [] {}, ButtonKind::plain));
  // Setting the widget that is already the content must leave it in place.
  section.setContent(content);
  EXPECT_EQ(section.content(), content);
}

}  // namespace
}  // namespace mosaro::kit
