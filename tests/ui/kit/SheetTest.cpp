#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "KitTestSupport.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Sheet.h"

namespace mosaro::kit {
namespace {

using test::grabbed;
using test::near;
using test::settle;
using test::showWindow;

class Sheets : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setAutoFillBackground(true);
    showWindow(window_.get(), {600, 400});
  }
  // A sheet left open completes when its window goes: let that happen while the record still exists.
  void TearDown() override {
    window_.reset();
    settle();
  }

  // Opens a sheet whose content is one button that closes it with 42, over `context` (the window when
  // none is given).
  QDialog* open(int width = 440, QWidget* context = nullptr) {
    showSheet<int>(
        context != nullptr ? context : window_.get(),
        [this](const SheetCloser<int>& closer) -> QWidget* {
          auto* content = new QWidget();
          content->setFixedHeight(120);
          button_ = new PushButton("Done", [closer] { closer.close(42); }, ButtonKind::primary, content);
          button_->setGeometry(20, 20, 100, 34);
          return content;
        },
        width)
        .then(test::withValue<std::optional<int>>([this](const std::optional<int>& value) { results_.push_back(value); }));
    settle();
    return window_->findChild<QDialog*>();
  }

  QRect card(QDialog* dialog) const { return QRect(button_->parentWidget()->mapTo(dialog, QPoint(0, 0)), button_->parentWidget()->size()); }

  std::unique_ptr<QWidget> window_;
  PushButton* button_ = nullptr;
  std::vector<std::optional<int>> results_;
};

TEST_F(Sheets, CoverTheWindowWithTheBarrierAndCentreTheCard) {
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->size(), window_->size());
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(card(dialog), QRect(80, 140, 440, 120));
  const QColor page = window_->palette().color(QPalette::Window);
  EXPECT_TRUE(near(grabbed(dialog).pixelColor(5, 5), blend(page, Palette::current()[Role::barrier], 1)));
  EXPECT_TRUE(near(grabbed(dialog).pixelColor(300, 250), Palette::current()[Role::surface]));

  // The sheet follows its window.
  window_->resize(700, 500);
  settle();
  EXPECT_EQ(dialog->size(), QSize(700, 500));
  EXPECT_EQ(card(dialog), QRect(130, 190, 440, 120));
}

// Content that fills itself in after the sheet opened (a list read later) is shown whole, and one that
// shrinks again takes the card with it.
// The window is hidden and resized while its sheet stays open, as when the main window changes mode:
// shown again, it tells of the new size once and the sheet follows it.
TEST_F(Sheets, FollowAWindowResizedWhileHidden) {
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  window_->hide();
  window_->resize(700, 500);
  window_->show();
  settle();
  dialog->show();
  settle();
  EXPECT_EQ(dialog->size(), QSize(700, 500));
  EXPECT_EQ(card(dialog), QRect(130, 190, 440, 120));
}

// A sheet opened over one view of the window, as the app picker over the editor: when the window goes on
// to another view (while shown, or while hidden for a change of its kind) or lets that view go, the
// sheet is dismissed instead of showing over the next view and keeping presses from the window.
TEST_F(Sheets, GoWithTheViewTheyWereOpenedOver) {
  struct Case {
    const char* name;
    std::function<void(QWidget* window, QPointer<QWidget>& view)> leave;
    bool stays;
  };
  const std::vector<Case> cases = {
      {"another view shows", [](QWidget*, QPointer<QWidget>& view) { view->hide(); }, false},
      {"another view while hidden",
       [](QWidget* window, QPointer<QWidget>& view) {
         window->hide();
         view->hide();
         window->show();
       },
       false},
      {"the view let go while hidden",
       [](QWidget* window, QPointer<QWidget>& view) {
         window->hide();
         delete view.data();
         window->show();
       },
       false},
      {"hidden and shown with the same view",
       [](QWidget* window, QPointer<QWidget>&) {
         window->hide();
         window->show();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<QWidget> view = new QWidget(window_.get());
    view->setGeometry(0, 0, 600, 400);
    view->show();
    settle();
    results_.clear();
    QPointer<QDialog> dialog = open(440, view);
    ASSERT_FALSE(dialog.isNull());
    c.leave(window_.get(), view);
    settle();
    if (c.stays) {
      EXPECT_TRUE(results_.empty());
      ASSERT_FALSE(dialog.isNull());
      dialog->reject();
      settle();
    } else {
      EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
      EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing keeps presses from the window";
    }
    delete view.data();
    if (!window_->isVisible()) window_->show();
    settle();
  }
}

TEST_F(Sheets, TheCardFollowsItsContentsHeight) {
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QWidget* content = button_->parentWidget();
  content->setFixedHeight(300);
  settle();
  EXPECT_EQ(card(dialog), QRect(80, 50, 440, 300));
  content->setFixedHeight(80);
  settle();
  EXPECT_EQ(card(dialog), QRect(80, 160, 440, 80));
}

// What changes in the window while the sheet is open (a fade still running when it opened, news)
// shows under the barrier as it is now, not as it was when the sheet opened.
TEST_F(Sheets, ShowTheWindowAsItIsNowUnderTheBarrier) {
  auto* tile = new QWidget(window_.get());
  tile->setGeometry(0, 0, 60, 60);
  tile->setAutoFillBackground(true);
  QPalette red = tile->palette();
  red.setColor(QPalette::Window, Qt::red);
  tile->setPalette(red);
  tile->show();
  settle();
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  const QColor barrier = Palette::current()[Role::barrier];
  EXPECT_TRUE(near(grabbed(dialog).pixelColor(5, 5), blend(QColor(Qt::red), barrier, 1)));

  QPalette blue = tile->palette();
  blue.setColor(QPalette::Window, Qt::blue);
  tile->setPalette(blue);
  tile->update();
  settle();
  EXPECT_TRUE(near(grabbed(dialog).pixelColor(5, 5), blend(QColor(Qt::blue), barrier, 1)));
}

TEST_F(Sheets, KeepTwentyFourPointsAroundANarrowWindow) {
  window_->resize(300, 400);
  settle();
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(card(dialog).width(), 300 - 48);
}

TEST_F(Sheets, CompleteWithTheValueTheContentClosesWith) {
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(button_, Qt::LeftButton);
  EXPECT_TRUE(results_.empty());
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{42});
}

TEST_F(Sheets, APressOutsideTheCardDismisses) {
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(300, 200));  // inside the card: nothing
  settle();
  EXPECT_TRUE(results_.empty());
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
}

TEST_F(Sheets, EscapeDismisses) {
  QDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
}

TEST_F(Sheets, AGoneWindowCompletesWithNothingOnce) {
  ASSERT_NE(open(), nullptr);
  window_.reset();
  settle();
  EXPECT_EQ(results_, std::vector<std::optional<int>>{std::nullopt});
}

TEST_F(Sheets, AlertsAnswerWithTheButtonPressed) {
  std::vector<std::optional<QString>> answers;
  showAlert(window_.get(), "Delete “Work”?", "It goes to the trash.",
            {{"no", "Cancel", ButtonKind::secondary}, {"yes", "Delete", ButtonKind::primary}})
      .then(test::withValue<std::optional<QString>>([&](const std::optional<QString>& id) { answers.push_back(id); }));
  settle();
  QList<PushButton*> buttons = window_->findChildren<PushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  PushButton* remove = buttons.at(0)->label() == "Delete" ? buttons.at(0) : buttons.at(1);
  QTest::mouseClick(remove, Qt::LeftButton);
  settle();
  EXPECT_EQ(answers, std::vector<std::optional<QString>>{QStringLiteral("yes")});
}

// An alert hands its first button the focus as it opens: the ring shows where Space acts when a key opened
// the alert, and stays away when a click did.
TEST_F(Sheets, AlertsShowTheirFirstFocusWhenAKeyOpenedThem) {
  for (const bool byKey : {true, false}) {
    if (byKey) {
      QTest::keyClick(window_.get(), Qt::Key_Shift);
    } else {
      QTest::mouseClick(window_.get(), Qt::LeftButton);
    }
    std::vector<std::optional<QString>> answers;
    showAlert(window_.get(), "Delete “Work”?", {},
              {{"no", "Cancel", ButtonKind::secondary}, {"yes", "Delete", ButtonKind::primary}})
        .then(test::withValue<std::optional<QString>>([&](const std::optional<QString>& id) { answers.push_back(id); }));
    settle();
    PushButton* cancel = nullptr;
    for (PushButton* button : window_->findChildren<PushButton*>()) {
      if (button->isVisible() && button->label() == "Cancel") cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->hasFocus()) << byKey;
    EXPECT_EQ(cancel->showsFocusRing(), byKey);
    QTest::keyClick(cancel, Qt::Key_Space);
    settle();
    EXPECT_EQ(answers, std::vector<std::optional<QString>>{QStringLiteral("no")}) << byKey;
  }
}

// A sheet whose footer was made before the rows above it starts the focus where it reads first, not on the
// footer's button (which may erase everything).
TEST_F(Sheets, StartTheFocusAtTheFirstControlInReadingOrder) {
  PushButton* first = nullptr;
  PushButton* footer = nullptr;
  showSheet<int>(window_.get(), [&](const SheetCloser<int>&) -> QWidget* {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    footer = new PushButton("Erase", [] {}, ButtonKind::danger, content);
    first = new PushButton("Row", [] {}, ButtonKind::plain, content);
    column->addWidget(first);
    column->addWidget(footer);
    return content;
  });
  settle();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->hasFocus());
  EXPECT_FALSE(footer->hasFocus());
}

// With no button focused, Return presses the primary button wherever it stands, else the last one;
// Escape answers nothing.
TEST_F(Sheets, AlertsAnswerReturnWithTheDefaultButton) {
  struct Case {
    std::vector<AlertButton> buttons;
    Qt::Key key;
    std::optional<QString> answer;
  };
  const std::vector<Case> cases = {
      {{{"no", "Cancel", ButtonKind::secondary}, {"yes", "Delete", ButtonKind::primary}}, Qt::Key_Return, "yes"},
      {{{"allow", "Allow", ButtonKind::primary}, {"ok", "OK", ButtonKind::secondary}}, Qt::Key_Enter, "allow"},
      {{{"ok", "OK", ButtonKind::secondary}}, Qt::Key_Return, "ok"},
      {{{"no", "Cancel", ButtonKind::secondary}, {"yes", "Delete", ButtonKind::primary}}, Qt::Key_Escape, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::optional<QString>> answers;
    showAlert(window_.get(), "Question", {}, c.buttons)
        .then(test::withValue<std::optional<QString>>([&](const std::optional<QString>& id) { answers.push_back(id); }));
    settle();
    QPointer<QDialog> dialog;
    for (QDialog* open : window_->findChildren<QDialog*>()) {
      if (open->isVisible()) dialog = open;
    }
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, c.key);
    settle();
    EXPECT_EQ(answers, std::vector<std::optional<QString>>{c.answer}) << c.buttons.front().label.toStdString() << " " << c.key;
    EXPECT_TRUE(!dialog || !dialog->isVisible());  // closed, perhaps gone already
  }
}

// A focused button takes Return and Space itself, so Return on the Cancel an alert opens with, or on one
// the user moved the focus to, never presses Delete; with no button focused, Return presses the default.
TEST_F(Sheets, AlertsLetTheFocusedButtonTakeReturn) {
  struct Case {
    const char* name;
    QString focus;  // the button given the focus from the keyboard; empty: none, "-": as opened
    Qt::Key key;
    std::optional<QString> answer;
  };
  const std::vector<Case> cases = {
      {"as opened", "-", Qt::Key_Return, "no"},
      {"return on cancel", "Cancel", Qt::Key_Return, "no"},
      {"return on delete", "Delete", Qt::Key_Return, "yes"},
      {"enter on cancel", "Cancel", Qt::Key_Enter, "no"},
      {"space on cancel", "Cancel", Qt::Key_Space, "no"},
      {"space on delete", "Delete", Qt::Key_Space, "yes"},
      {"no button focused", "", Qt::Key_Return, "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<QString>> answers;
    showAlert(window_.get(), "Delete?", {},
              {{"no", "Cancel", ButtonKind::secondary}, {"yes", "Delete", ButtonKind::primary}})
        .then(test::withValue<std::optional<QString>>([&](const std::optional<QString>& id) { answers.push_back(id); }));
    settle();
    QDialog* dialog = nullptr;
    for (QDialog* open : window_->findChildren<QDialog*>()) {
      if (open->isVisible()) dialog = open;
    }
    ASSERT_NE(dialog, nullptr);
    QWidget* focused = QApplication::focusWidget();
    if (c.focus == "-") {
      auto* button = qobject_cast<PushButton*>(focused);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->label(), "Cancel");
    } else if (c.focus.isEmpty()) {
      dialog->setFocus(Qt::OtherFocusReason);
      focused = dialog;
    } else {
      for (PushButton* button : dialog->findChildren<PushButton*>()) {
        if (button->label() == c.focus) focused = button;
      }
      focused->setFocus(Qt::TabFocusReason);
    }
    settle();
    const QPointer<QDialog> shown = dialog;  // an answered alert is deleted
    QTest::keyClick(focused, c.key);
    settle();
    EXPECT_EQ(answers, std::vector<std::optional<QString>>{c.answer});
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
  }
}

}  // namespace
}  // namespace mosaro::kit
