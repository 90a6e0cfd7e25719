/*
 * Shows KeepAlertDialog as a real message box, finds that box among the application's top-level
 * widgets and collects the answers it reports. One dialog object is shown four times, and each
 * showing must add exactly one answer, whether by button, by close() or by the box being rejected.
 * The tests need a QApplication to exist already.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Displays/KeepAlertDialog.h"

namespace mosaro::displays {
namespace {

using Answer = KeepAlert::Answer;

// Hidden boxes are passed over, so null means that none is on screen, not that none exists.
QMessageBox* shownBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

// The text must match exactly, language prefix included.
QAbstractButton* button(QMessageBox& box, const QString& text) {
  for (QAbstractButton* b : box.buttons()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

TEST(KeepAlertDialogTest, TheAlertShowsTheTextsOfTheMomentAndAnswersOnceByItsButtonsOrByClose) {
  std::string language = "ru";
  // Captures language by reference, so a later change reaches the next showing without a new
  // dialog.
  KeepAlertDialog dialog([&](std::string_view key) { return language + ":" + std::string(key); });
  std::vector<Answer> answers;
  const auto record = [&](Answer a) { answers.push_back(a); };

  dialog.show(record);
  QMessageBox* box = shownBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "ru:builtInOffAlert");
  EXPECT_EQ(box->informativeText(), "ru:builtInOffAlertNote");
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  ASSERT_TRUE(button(*box, "ru:leaveItSo"));
  button(*box, "ru:leaveItSo")->click();
  EXPECT_EQ(answers, std::vector<Answer>{Answer::leaveItSo});
  // Lets events left over from the click run before looking for the box again.
  QApplication::processEvents();
  EXPECT_FALSE(shownBox());

  language = "en";
  dialog.show(record);
  box = shownBox();
  ASSERT_TRUE(box);
  ASSERT_TRUE(button(*box, "en:turnBackOn"));
  button(*box, "en:turnBackOn")->click();
  EXPECT_EQ(answers.back(), Answer::turnBackOn);

  // Taken down from outside (the time-out, the quit): one answer, and nothing more from the box.
  dialog.show(record);
  box = shownBox();
  ASSERT_TRUE(box);
  dialog.close();
  QApplication::processEvents();
  EXPECT_EQ(answers, (std::vector<Answer>{Answer::leaveItSo, Answer::turnBackOn, Answer::dismissed}));
  EXPECT_FALSE(shownBox());
  // Closing with nothing shown adds no answer, so the count stays at three.
  dialog.close();
  EXPECT_EQ(answers.size(), 3u);

  // Closed by the window manager: the display comes back on.
  dialog.show(record);
  box = shownBox();
  ASSERT_TRUE(box);
  // Rejecting the box answers turnBackOn, whereas close() on the dialog answers dismissed.
  box->reject();
  EXPECT_EQ(answers.back(), Answer::turnBackOn);
}

}  // namespace
}  // namespace mosaro::displays
