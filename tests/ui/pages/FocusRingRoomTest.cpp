/*
 * Takes a picture of a control at rest and another with the keyboard focus ring, then compares
 * them at the points that make up its text. Each case in the table builds one control through
 * `make`, in a new window and below a plain button that gets the focus first. Tab then moves the
 * focus to the control, as a keyboard user would. The resting picture has to come before the focus
 * moves, since it decides both which points are text and what they should still look like.
 */
#include <QBoxLayout>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PagesTesting.h"
#include "ui/editor/PresetTitle.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Section.h"
#include "ui/pages/DesktopsView.h"
#include "ui/panel/ScreenRows.h"
#include "ui/views/ControllerView.h"

namespace mosaro::ui::test {
namespace {

// The smallest view that a preset's title can live in.
class TitleHost : public ControllerView {
 public:
  using ControllerView::ControllerView;
  void sync() override {}
};

// Controls that draw text up to their edges. Each case adds its widget to `parent` and answers the control
// that takes the focus.
struct TextControl {
  const char* name;
  std::function<kit::Pressable*(ControllerView& view, QBoxLayout& column)> make;
};

// Allows a difference of up to 3 in each channel: red 250 against 253 counts as the same colour,
// 250 against 254 does not. Alpha is not compared.
bool sameColour(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

class FocusRingRoom : public PageFixture {};

// The keyboard focus ring is drawn over the control's content; a control that drew its text from its very
// edge lost its first letter under it. Text points are those that differ from the bare background.
TEST_F(FocusRingRoom, TheRingLeavesEveryPointOfTheTextAsItWas) {
  start({Scenario::preset("A", "Alpha", {{"org.mail"}})});
  const std::vector<TextControl> cases = {
      {"preset title",
       [](ControllerView& view, QBoxLayout& column) {
         auto* title = new PresetTitle(view, "A", {}, {}, &view);
         column.addWidget(title, 0, Qt::AlignLeft);
         return static_cast<kit::Pressable*>(title->titleButton());
       }},
      {"link",
       [](ControllerView& view, QBoxLayout& column) {
         auto* link = new kit::Link(QStringLiteral("Change binding"), [] {}, &view);
         column.addWidget(link, 0, Qt::AlignLeft);
         return static_cast<kit::Pressable*>(link);
       }},
      {"desktop title",
       [](ControllerView& view, QBoxLayout& column) {
         auto* title = new DesktopTitle(&view);
         title->setText(QStringLiteral("Whisky jumpy"));
         title->setOnTap([] {});
         title->setFixedWidth(title->sizeHint().width());
         column.addWidget(title, 0, Qt::AlignLeft);
         return static_cast<kit::Pressable*>(title);
       }},
      {"screen detail",
       [](ControllerView& view, QBoxLayout& column) {
         auto* detail = new DetailButton(&view);
         detail->setText(QStringLiteral("1920 x 1080"));
         detail->setOnTap([] {});
         column.addWidget(detail, 0, Qt::AlignLeft);
         return static_cast<kit::Pressable*>(detail);
       }},
  };
  for (const TextControl& c : cases) {
    SCOPED_TRACE(c.name);
    // Replacing the window deletes that of the case before, together with the view and controls
    // that are its children.
    window = std::make_unique<QWidget>();
    (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
    auto* view = new TitleHost(s.c(), window.get());
    auto* column = new QVBoxLayout(view);
    // Made before the control, because Qt's Tab order follows the order of creation: Tab from here
    // goes on to the control.
    auto* first = new kit::PushButton(QStringLiteral("First"), [] {}, kit::ButtonKind::plain, view);
    column->addWidget(first, 0, Qt::AlignLeft);
    kit::Pressable* control = c.make(*view, *column);
    column->addStretch(1);
    window->resize(400, 200);
    showWindow();
    pump(s);

    const QImage before = control->grab().toImage();
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    pump(s);
    // Without a ring the two pictures would be alike and the case would pass without testing
    // anything.
    ASSERT_TRUE(control->showsFocusRing());
    const QImage after = control->grab().toImage();
    ASSERT_EQ(before.size(), after.size());

    // The corner point stands for the bare background, so a control listed above must keep (0, 0)
    // free of text.
    const QColor background = before.pixelColor(0, 0);
    int textPoints = 0;
    std::vector<std::string> crossed;
    for (int y = 0; y < before.height(); ++y) {
      for (int x = 0; x < before.width(); ++x) {
        if (sameColour(before.pixelColor(x, y), background)) continue;
        ++textPoints;
        if (!sameColour(before.pixelColor(x, y), after.pixelColor(x, y))) {
          crossed.push_back(std::to_string(x) + "," + std::to_string(y));
        }
      }
    }
    // A control that drew next to no text would leave `crossed` empty for the wrong reason.
    EXPECT_GT(textPoints, 20);
    // The message is built only when the check fails, so `front()` is never called on an empty
    // list.
    EXPECT_TRUE(crossed.empty()) << crossed.size() << " text points changed by the ring, the first at "
                                 << crossed.front() << " in " << before.width() << " x " << before.height();
  }
}

}  // namespace
}  // namespace mosaro::ui::test
