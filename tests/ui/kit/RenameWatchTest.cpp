#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "ui/kit/InputBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RenameWatch.h"

namespace mosaro::kit {
namespace {

using test::settle;
using test::showWindow;

// A name being typed in a row of a window, as a title renamed in place: the field inside `scope`, a button
// beside it and a blank place that takes no focus. The owner stops the watch as soon as it heard an end,
// as the title and the desktop card do.
struct Renaming {
  explicit Renaming(bool endsOnSpontaneousHide)
      : window(std::make_unique<QWidget>()),
        scope(new QWidget(window.get())),
        field(new InputBox({}, scope)),
        other(new PushButton("Other", [] {}, ButtonKind::plain, window.get())),
        blank(new QWidget(window.get())),
        watch(
            scope, endsOnSpontaneousHide,
            [this] {
              heard.push_back("cancel");
              watch.stop();
            },
            [this] {
              heard.push_back("finish");
              watch.stop();
            }) {
    scope->setGeometry(0, 0, 240, 40);
    field->setGeometry(10, 6, 200, 28);
    other->setGeometry(10, 50, 80, 28);
    blank->setGeometry(120, 50, 100, 28);
    showWindow(window.get(), QSize(240, 90));
    field->lineEdit()->setFocus(Qt::OtherFocusReason);
    watch.start(field);
    QTest::keyClicks(field->lineEdit(), "Mail");
    settle();
  }

  QLineEdit* edit() const { return field->lineEdit(); }

  std::unique_ptr<QWidget> window;
  QWidget* scope;
  InputBox* field;
  PushButton* other;
  QWidget* blank;
  std::vector<std::string> heard;
  RenameWatch watch;
};

// Escape takes the name back; every other way out of the field keeps it; the field's own edit menu and
// another window active for a while are part of the renaming. Only a watch told so ends on its window
// being minimized.
TEST(RenameWatch, HearsEveryWayOutOfTheField) {
  using Step = std::function<void(Renaming&)>;
  struct Case {
    const char* how;
    Step step;
    std::string whenMinimizingEnds;
    std::string whenMinimizingKeeps;
  };
  const Step editMenu = [](Renaming& r) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), r.edit()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(r.edit(), &event);
    QPointer<QWidget> menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    settle();
    // On the menu's last item, below the field: a press outside the field, but in its menu.
    const QPoint last(menu->width() / 2, menu->height() - 8);
    ASSERT_FALSE(r.field->rect().contains(r.field->mapFromGlobal(menu->mapToGlobal(last))));
    QTest::mousePress(menu, Qt::LeftButton, {}, last);
    QTest::mouseRelease(menu, Qt::LeftButton, {}, last);
    if (menu) menu->close();
    settle();
  };
  const std::vector<Case> cases = {
      {"Escape", [](Renaming& r) { QTest::keyClick(r.edit(), Qt::Key_Escape); }, "cancel", "cancel"},
      {"Shift+Escape", [](Renaming& r) { QTest::keyClick(r.edit(), Qt::Key_Escape, Qt::ShiftModifier); }, "", ""},
      {"Tab", [](Renaming& r) { QTest::keyClick(r.edit(), Qt::Key_Tab); }, "finish", "finish"},
      {"a click on another control", [](Renaming& r) { QTest::mouseClick(r.other, Qt::LeftButton); }, "finish", "finish"},
      {"a press where nothing takes the focus", [](Renaming& r) { QTest::mousePress(r.blank, Qt::LeftButton); }, "finish",
       "finish"},
      {"a click in the field", [](Renaming& r) { QTest::mouseClick(r.edit(), Qt::LeftButton); }, "", ""},
      {"the field's edit menu", editMenu, "", ""},
      {"another window active for a while",
       [](Renaming& r) {
         QWidget another;
         showWindow(&another, QSize(100, 60));
         QApplication::setActiveWindow(r.window.get());
         settle();
       },
       "", ""},
      {"the row hidden", [](Renaming& r) { r.scope->hide(); }, "finish", "finish"},
      {"the window closed", [](Renaming& r) { r.window->hide(); }, "finish", "finish"},
      {"the window minimized", [](Renaming& r) { r.window->setWindowState(Qt::WindowMinimized); }, "finish", ""},
  };
  for (const bool minimizingEnds : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (minimizingEnds ? ", minimizing ends" : ", minimizing keeps"));
      Renaming r(minimizingEnds);
      ASSERT_TRUE(r.edit()->hasFocus());
      c.step(r);
      settle();
      const std::string& expected = minimizingEnds ? c.whenMinimizingEnds : c.whenMinimizingKeeps;
      EXPECT_EQ(r.heard, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
      EXPECT_EQ(r.edit()->text(), QStringLiteral("Mail")) << "the watch never touches the text";
    }
  }
}

// Once stopped it hears nothing, and started again it watches the field it is given.
TEST(RenameWatch, HearsOnlyWhileStarted) {
  Renaming r(false);
  r.watch.stop();
  QTest::keyClick(r.edit(), Qt::Key_Escape);
  QTest::mouseClick(r.other, Qt::LeftButton);
  settle();
  EXPECT_TRUE(r.heard.empty());

  auto* second = new InputBox({}, r.scope);
  second->setGeometry(10, 6, 200, 28);
  r.field->hide();
  second->show();
  second->lineEdit()->setFocus(Qt::OtherFocusReason);
  r.watch.start(second);
  settle();
  QTest::keyClick(second->lineEdit(), Qt::Key_Escape);
  EXPECT_EQ(r.heard, std::vector<std::string>{"cancel"});
}

}  // namespace
}  // namespace mosaro::kit
