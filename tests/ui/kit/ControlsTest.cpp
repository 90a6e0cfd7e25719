/*
 * Drives the kit's controls and labels the way a user does and checks what comes out. Most tests
 * build a window, place controls in it, call showWindow() and only then send clicks and keys;
 * callbacks count or record the reports, and focus, cursor, accessibility nodes and grabbed pixels
 * show the rest. Controls with a value report the wanted value and wait for the caller's
 * setValue(), so the tests look at the report and the displayed state separately. Tests of sizes
 * and of text cutting need no shown window and compare against font metrics or fixed numbers.
 */
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QGlyphRun>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "KitTestSupport.h"
#include "ui/kit/Badges.h"
#include "ui/kit/GlyphIcon.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/SettingsRow.h"
#include "ui/kit/TextFit.h"
#include "ui/kit/TextLabel.h"
#include "ui/kit/ToggleSwitch.h"

namespace mosaro::kit {
namespace {

using test::grabbed;
using test::hover;
using test::near;
using test::settle;
using test::showWindow;
using test::unhover;

// One clickable control in a window, with a counter of its reports.
struct Clickable {
  // Becomes the last part of the generated test name, so it has to be unique in the list and made
  // of letters and digits, without blanks.
  const char* name;
  // Makes the control as a child of `window`, placed and sized; `enabled` gives it a callback that
  // counts into `taps`. Answers the pressable part.
  std::function<Pressable*(QWidget* window, bool enabled, int& taps)> make;
};

// Gives the control its preferred size but at least 40 x 20, so a hint of 30 x 16 would become 40
// x 20 and leave room for a click in the middle. Handing back the same pointer with its own type
// lets a maker place and return in one expression.
template <class W>
W* placed(W* widget) {
  widget->setGeometry(QRect(QPoint(10, 10), widget->sizeHint().expandedTo(QSize(40, 20))));
  return widget;
}

// Runs every test below once for each Clickable in the list. The window owns the control, and the
// control's callback holds a reference to taps_, so the fixture has to stay alive as long as the
// window does.
class ClickableControls : public testing::TestWithParam<Clickable> {
 protected:
  // Called by the framework before each test with enabled_ still true, and a second time by
  // build(). The control is made before the window is shown, so it appears together with its
  // parent and needs no show() of its own.
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    control_ = GetParam().make(window_.get(), enabled_, taps_);
    showWindow(window_.get(), {300, 120});
  }

  // Replaces the window that the framework's SetUp() made. Assigning window_ deletes the old
  // window and the old control with it, so a pointer taken from control_ before this call must not
  // be used after it. taps_ is not reset; it is still 0 when build() comes first in a test.
  void build(bool enabled) {
    enabled_ = enabled;
    SetUp();
  }

  std::unique_ptr<QWidget> window_;
  // Not owned here: it is a descendant of window_ and goes when that window goes.
  Pressable* control_ = nullptr;
  bool enabled_ = true;
  int taps_ = 0;
};

TEST_P(ClickableControls, ClickSpaceAndReturnReport) {
  // Without a position, mouseClick() hits the middle of the widget. The counts below run on from
  // one another, so each step has to add exactly one: 1 after the click, 2 after Space, 3 after
  // Return, 4 after Enter.
  QTest::mouseClick(control_, Qt::LeftButton);
  EXPECT_EQ(taps_, 1);
  control_->setFocus(Qt::TabFocusReason);
  QTest::keyClick(control_, Qt::Key_Space);
  EXPECT_EQ(taps_, 2);
  // A keyboard user who tabbed to a control presses Return as readily as Space.
  QTest::keyClick(control_, Qt::Key_Return);
  EXPECT_EQ(taps_, 3) << "Return";
  // Qt has separate codes for the two keys: Key_Return for the main one and Key_Enter for the one
  // on the keypad. A control that handles just the first would stop at 3 here.
  QTest::keyClick(control_, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(taps_, 4) << "keypad Enter";
  QTest::keyClick(control_, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(taps_, 4) << "Ctrl+Return is left to shortcuts";
  EXPECT_EQ(control_->cursor().shape(), Qt::PointingHandCursor);
  hover(control_);
  EXPECT_TRUE(control_->hovered());
  unhover(control_);
  EXPECT_FALSE(control_->hovered());
}

TEST_P(ClickableControls, WithoutCallbackIgnoreClicksAndSpaceAndShowNoHover) {
  // Has to come first, since the control made by SetUp() has a callback and would count the click.
  build(false);
  QTest::mouseClick(control_, Qt::LeftButton);
  // With the NoFocus policy, setFocus() from code still works in Qt, so the keys below do reach
  // the control; it is the missing callback that keeps taps_ at 0.
  control_->setFocus(Qt::TabFocusReason);
  QTest::keyClick(control_, Qt::Key_Space);
  QTest::keyClick(control_, Qt::Key_Return);
  EXPECT_EQ(taps_, 0);
  EXPECT_EQ(control_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(control_->focusPolicy(), Qt::NoFocus);  // out of the tab chain
  hover(control_);
  EXPECT_FALSE(control_->hovered());
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control_);
  ASSERT_NE(accessible, nullptr);
  // The action interface exists even without a callback. What tells assistive technology that
  // nothing can be pressed is its empty list of names.
  ASSERT_NE(accessible->actionInterface(), nullptr);
  EXPECT_TRUE(accessible->actionInterface()->actionNames().isEmpty());
}

// To cover a further control, add a Clickable whose maker returns the part that takes the click
// and passes an empty callback when `enabled` is false; both tests above then run on it too.
INSTANTIATE_TEST_SUITE_P(
    Kit, ClickableControls,
    testing::Values(
        Clickable{"PushButton",
                  [](QWidget* window, bool enabled, int& taps) -> Pressable* {
                    return placed(new PushButton(
                        "Apply", enabled ? Pressable::Tap([&taps] { ++taps; }) : Pressable::Tap(),
                        ButtonKind::primary, window));
                  }},
        Clickable{"ToggleSwitch",
                  [](QWidget* window, bool enabled, int& taps) -> Pressable* {
                    return placed(new ToggleSwitch(
                        false, enabled ? ToggleSwitch::Changed([&taps](bool) { ++taps; }) : ToggleSwitch::Changed(),
                        window));
                  }},
        Clickable{"Segment",
                  [](QWidget* window, bool enabled, int& taps) -> Pressable* {
                    // The item with value 1 is selected from the start. The callback takes the
                    // picked value but only counts, so the selection stays where it is and the
                    // second segment can be chosen again and again in one test.
                    auto* choice = new SegmentedChoice<int>(
                        {{1, "One"}, {2, "Two"}}, 1,
                        enabled ? SegmentedChoice<int>::Changed([&taps](const int&) { ++taps; })
                                : SegmentedChoice<int>::Changed(),
                        false, {}, window);
                    placed(choice);
                    // Index 1 is the segment "Two", the one not selected. The selected segment has
                    // no action, so index 0 would never count a tap.
                    return static_cast<Pressable*>(choice->segmentAt(1));
                  }},
        Clickable{"SettingsRow",
                  [](QWidget* window, bool enabled, int& taps) -> Pressable* {
                    auto* row = placed(new SettingsRow("Launch at login", window));
                    // The row gets its callback through a setter, unlike the other three, whose
                    // constructors take it. Leaving the setter out is what makes the row disabled
                    // here.
                    if (enabled) row->setOnTap([&taps] { ++taps; });
                    return row;
                  }}),
    [](const testing::TestParamInfo<Clickable>& info) { return std::string(info.param.name); });

class ButtonLook : public testing::Test {
 protected:
  // A point of the fill left of the label.
  QColor fillSample(PushButton& button) { return grabbed(&button).pixelColor(5, button.height() / 2); }
};

TEST_F(ButtonLook, DisabledIsDrawnAtFortyPercentAndNeverTinted) {
  QWidget window;
  // The empty callback is what disables the button. The window is its parent and deletes it, which
  // is why the tests create controls with `new` and never delete them.
  auto* button = new PushButton("Apply", {}, ButtonKind::primary, &window);
  button->move(10, 10);
  button->resize(button->sizeHint());
  showWindow(&window, {200, 80});
  // Over the window's background.
  const QColor faded = blend(Palette::current()[Role::background], Palette::current()[Role::accent], 0.4);
  // Forty percent of the accent lies over sixty percent of the background: a channel of 200 in the
  // background and 100 in the accent comes out as 160. The comparison uses near() to leave room
  // for rounding.
  EXPECT_TRUE(near(fillSample(*button), faded));
  hover(button);
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_TRUE(near(fillSample(*button), faded));
  QTest::mouseRelease(button, Qt::LeftButton);
}

TEST_F(ButtonLook, HoverAndPressTintTheFill) {
  QWidget window;
  int taps = 0;
  auto* primary = new PushButton("Apply", [&] { ++taps; }, ButtonKind::primary, &window);
  auto* soft = new PushButton("Later", [&] { ++taps; }, ButtonKind::soft, &window);
  primary->setGeometry(QRect(QPoint(10, 10), primary->sizeHint()));
  soft->setGeometry(QRect(QPoint(10, 60), soft->sizeHint()));
  showWindow(&window, {200, 120});
  const Palette& colors = Palette::current();
  EXPECT_TRUE(near(fillSample(*primary), colors[Role::accent]));
  hover(primary);
  // The tint is a blend of 0.07 towards black when hovered and 0.14 when pressed. Both start from
  // the plain accent, so the pressed colour is not a second tint laid over the hovered one.
  EXPECT_TRUE(near(fillSample(*primary), blend(colors[Role::accent], Qt::black, 0.07)));
  QTest::mousePress(primary, Qt::LeftButton);
  EXPECT_TRUE(near(fillSample(*primary), blend(colors[Role::accent], Qt::black, 0.14)));
  // Releasing over the button completes the click, and this is the one tap counted at the end; the
  // soft button is hovered but never pressed.
  QTest::mouseRelease(primary, Qt::LeftButton);
  // Other kinds tint with the text colour.
  hover(soft);
  EXPECT_TRUE(near(fillSample(*soft), blend(colors[Role::accentSoft], colors[Role::text], 0.07)));
  EXPECT_EQ(taps, 1);
}

// Qt hands the focus on with the Tab reason when the focused control hides, whatever hid it.
TEST(FocusRing, ShowsOnlyWhereTheKeyboardMovedTheFocus) {
  QWidget window;
  auto* create = new PushButton("Create", {}, ButtonKind::primary, &window);
  auto* next = new PushButton("Next", [] {}, ButtonKind::soft, &window);
  // Set after construction because the callback needs the button's own pointer. The button hides
  // itself while it holds the focus, which makes Qt pass the focus to the next control in the
  // chain.
  create->setOnTap([create] { create->hide(); });
  create->setGeometry(QRect(QPoint(10, 10), create->sizeHint()));
  next->setGeometry(QRect(QPoint(10, 60), next->sizeHint()));
  showWindow(&window, {200, 120});

  QTest::mouseClick(create, Qt::LeftButton);
  // An ASSERT, since the ring says nothing about the rule unless the focus really moved. The
  // hand-over carries the Tab reason although a mouse click caused it, so the reason alone cannot
  // decide whether to show the ring.
  ASSERT_TRUE(next->hasFocus());
  EXPECT_FALSE(next->showsFocusRing());

  // Showing the button again does not give it the focus. With two stops in the window, Tab from
  // `next` wraps round to `create`.
  create->show();
  QTest::keyClick(next, Qt::Key_Tab);
  ASSERT_TRUE(create->hasFocus());
  EXPECT_TRUE(create->showsFocusRing());
  // The same hand-over as after the mouse click, now started by a key: the focus arrives with the
  // same reason, and this time the ring has to show.
  QTest::keyClick(create, Qt::Key_Space);
  ASSERT_TRUE(next->hasFocus());
  EXPECT_TRUE(next->showsFocusRing());

  // `next` already has the focus, so no focus change happens here; the click itself has to take
  // the ring away.
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_FALSE(next->showsFocusRing());
}

// The focus goes to a menu the control opened, or to another window, and comes back: the keyboard user
// still sees where it is.
TEST(FocusRing, ComesBackFromAMenuAndFromAnotherWindow) {
  QWidget window;
  auto* first = new PushButton("First", [] {}, ButtonKind::plain, &window);
  // Declared after the window that is its parent, so it is destroyed first and takes itself off
  // the window's list of children. The other way round, the window would delete an object that
  // lives on the stack.
  QMenu menu(&window);
  menu.addAction(QStringLiteral("One"));
  auto* opener = new PushButton("Open", {}, ButtonKind::secondary, &window);
  // popup() returns at once, so the test can go on to send Escape. exec() would stay inside the
  // key press until the menu closed.
  opener->setOnTap([&menu, opener] { menu.popup(opener->mapToGlobal(QPoint(0, opener->height()))); });
  first->setGeometry(QRect(QPoint(10, 10), first->sizeHint()));
  opener->setGeometry(QRect(QPoint(10, 60), opener->sizeHint()));
  showWindow(&window, {200, 120});
  // Puts the focus on `first` from code, so that the real Tab key press below is what brings it to
  // the opener. Tab order follows the order of creation, which is why `first` is made before
  // `opener`.
  first->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(first, Qt::Key_Tab);
  ASSERT_TRUE(opener->showsFocusRing());

  QTest::keyClick(opener, Qt::Key_Space);
  ASSERT_TRUE(menu.isVisible());
  QTest::keyClick(&menu, Qt::Key_Escape);
  settle();
  ASSERT_FALSE(menu.isVisible());
  // The offscreen platform leaves the closed menu the active window; a window system hands it back.
  if (QApplication::activeWindow() != &window) QApplication::setActiveWindow(&window);
  settle();
  EXPECT_TRUE(opener->hasFocus());
  EXPECT_TRUE(opener->showsFocusRing()) << "after a menu";

  QWidget other;
  // Showing a second window makes it the active one, so the opener loses the focus while its own
  // window remembers it as the focus widget. Activating that window again gives the focus back
  // without any key press, and the ring has to return with it.
  showWindow(&other, {100, 100});
  EXPECT_FALSE(opener->hasFocus());
  QApplication::setActiveWindow(&window);
  settle();
  EXPECT_TRUE(opener->hasFocus());
  EXPECT_TRUE(opener->showsFocusRing()) << "after another window";

  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_FALSE(first->showsFocusRing());
  EXPECT_FALSE(opener->showsFocusRing());
}

// A keyboard user sees where the focus is on every look a control has: on an accent fill as well as beside
// one. Counted: the points of the control's picture that the ring changes plainly.
TEST(FocusRing, ShowsOnEveryFill) {
  struct Case {
    const char* name;
    std::function<Pressable*(QWidget*)> make;
  };
  const std::vector<Case> cases = {
      {"primary button", [](QWidget* w) { return new PushButton("Start", [] {}, ButtonKind::primary, w); }},
      {"soft button", [](QWidget* w) { return new PushButton("Later", [] {}, ButtonKind::soft, w); }},
      {"secondary button", [](QWidget* w) { return new PushButton("Check", [] {}, ButtonKind::secondary, w); }},
      {"switch that is on", [](QWidget* w) { return new ToggleSwitch(true, [](bool) {}, w); }},
      {"switch that is off", [](QWidget* w) { return new ToggleSwitch(false, [](bool) {}, w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    // Made before the control under test, so one Tab leads from it to the control. It stands at x
    // = 100 to leave the space from x = 10 to the control.
    auto* first = new PushButton("First", [] {}, ButtonKind::plain, &window);
    first->setGeometry(QRect(QPoint(100, 10), first->sizeHint()));
    Pressable* control = placed(c.make(&window));
    showWindow(&window, {200, 80});
    // Taken before the Tab press, so the ring is the intended difference between the two pictures.
    const QImage before = grabbed(control);
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(control->showsFocusRing());
    const QImage after = grabbed(control);
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
        // The largest change among the three channels decides. From (200, 200, 200) to (200, 150,
        // 200) it is 50 and the point counts; a shift of 40 or less in every channel is taken as
        // too faint to see.
        const int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        if (most > 40) ++changed;
      }
    }
    // A line one point wide around the whole control covers about twice width plus height, so the
    // bound asks for a plain change along at least half of that. For a control of 80 x 34 more
    // than 114 points have to change.
    EXPECT_GT(changed, control->width() + control->height()) << "of " << control->width() << " x " << control->height();
  }
}

TEST(ButtonSizes, FollowKindAndCompactness) {
  PushButton regular("Go", [] {}, ButtonKind::primary);
  PushButton compact("Go", [] {}, ButtonKind::primary);
  compact.setCompact(true);
  PushButton secondary("Go", [] {}, ButtonKind::secondary);
  PushButton plain("Go", [] {}, ButtonKind::plain);
  plain.setCompact(true);
  EXPECT_EQ(regular.sizeHint().height(), 34);
  EXPECT_EQ(compact.sizeHint().height(), 28);
  // The label is the same, so its width cancels out and the inset counts on both sides: 2 x (14 -
  // 10) = 8 here and 2 x (14 - 8) = 12 below.
  EXPECT_EQ(regular.sizeHint().width() - compact.sizeHint().width(), 8);    // insets 14 against 10
  EXPECT_EQ(secondary.sizeHint().width() - plain.sizeHint().width(), 12);  // insets 14 against 8
  PushButton withGlyph("Go", [] {}, ButtonKind::primary);
  withGlyph.setGlyph(Glyph::presets);
  EXPECT_EQ(withGlyph.sizeHint().width() - regular.sizeHint().width(), 13 + 6);
}

TEST(Toggle, ReportsTheOppositeAndMovesOnlyWhenSet) {
  QWidget window;
  std::vector<bool> reported;
  // The callback records the value and does not pass it back to the switch, so the switch should
  // stay off after the click.
  auto* toggle = new ToggleSwitch(false, [&](bool value) { reported.push_back(value); }, &window);
  toggle->resize(toggle->sizeHint());
  showWindow(&window, {100, 60});
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(reported, std::vector<bool>{true});
  EXPECT_FALSE(toggle->value());
  EXPECT_EQ(toggle->knobPosition(), 0);
  toggle->setValue(true);
  // Read straight after setValue(), without waiting, so the knob has to be at its end by then.
  EXPECT_EQ(toggle->knobPosition(), 1);
  QTest::mouseClick(toggle, Qt::LeftButton);
  // The second click reports false because the switch now shows true. Two entries in all also
  // prove that setValue() did not report a change of its own.
  EXPECT_EQ(reported, (std::vector<bool>{true, false}));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
  EXPECT_TRUE(accessible->state().checkable);
  EXPECT_TRUE(accessible->state().checked);
}

TEST(Tick, IsNeverDrawnDisabled) {
  QWidget window;
  auto* live = new TickBox(true, [](bool) {}, &window);
  auto* inert = new TickBox(true, {}, &window);
  live->setGeometry(0, 0, 14, 14);
  inert->setGeometry(20, 0, 14, 14);
  showWindow(&window, {60, 30});
  // Compares whole pictures: a box without a callback has to match a live one in every point, with
  // no fading as on a disabled button.
  EXPECT_EQ(grabbed(live), grabbed(inert));
  // Starts as true so that the report can be seen: the box is ticked, and a click on it has to
  // report false.
  bool reported = true;
  live->setOnChanged([&](bool value) { reported = value; });
  QTest::mouseClick(live, Qt::LeftButton);
  EXPECT_FALSE(reported);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(live)->role(), QAccessible::CheckBox);
}

// Space on a segment chooses it; the segment then has no action, but the keyboard focus stays on it, where
// a further Space does nothing, instead of leaving the window without a focus.
TEST(Segments, TheSegmentChosenByKeyKeepsTheFocus) {
  QWidget window;
  auto* before = new PushButton("Before", [] {}, ButtonKind::plain, &window);
  before->setGeometry(QRect(QPoint(10, 10), before->sizeHint()));
  std::vector<int> picks;
  auto* choice = new SegmentedChoice<int>({{1, "Ask"}, {2, "Remember"}}, 1, {}, false, {}, &window);
  // Unlike a callback that just records, this one sets the value while the segment is still
  // handling its key press. The segment loses its action in the middle of that, which is the
  // moment the focus could get lost.
  choice->setOnChanged([&picks, choice](const int& value) {
    picks.push_back(value);
    choice->setValue(value);
  });
  choice->setGeometry(QRect(QPoint(10, 60), choice->sizeHint()));
  showWindow(&window, {300, 120});
  before->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  auto* ask = static_cast<Pressable*>(choice->segmentAt(0));
  auto* remember = static_cast<Pressable*>(choice->segmentAt(1));
  ASSERT_TRUE(ask->hasFocus()) << "the selected segment is a Tab stop too";
  QTest::keyClick(ask, Qt::Key_Tab);
  ASSERT_TRUE(remember->hasFocus());
  QTest::keyClick(remember, Qt::Key_Space);
  EXPECT_EQ(picks, std::vector<int>{2});
  // An index counted from 0: value 2 is the second item. Values and indices differ by one in this
  // test, so take care which of them a call expects.
  EXPECT_EQ(choice->selectedIndex(), 1u);
  EXPECT_TRUE(remember->hasFocus());
  EXPECT_TRUE(remember->showsFocusRing());
  QTest::keyClick(remember, Qt::Key_Space);
  EXPECT_EQ(picks, std::vector<int>{2}) << "the selected segment has no action";

  // A choice without its callback offers no Tab stop.
  choice->setOnChanged({});
  // Taking the callback away removes the action from both segments, and the exception that let the
  // chosen one keep the focus ends with it.
  EXPECT_FALSE(remember->hasFocus());
  EXPECT_EQ(ask->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(remember->focusPolicy(), Qt::NoFocus);
}

TEST(Segments, OnlyTheOthersReportAndTheSelectionFollowsTheCaller) {
  QWidget window;
  std::vector<int> picks;
  // The 2 after the items is the selected value, not an index, so "Dark" at index 1 is selected.
  // The function before the window gives a glyph to value 3 and none to the others.
  auto* choice = new SegmentedChoice<int>({{1, "Light"}, {2, "Dark"}, {3, "System"}}, 2,
                                          [&](const int& value) { picks.push_back(value); }, false,
                                          [](const int& value) -> std::optional<Glyph> {
                                            return value == 3 ? std::optional(Glyph::settings) : std::nullopt;
                                          },
                                          &window);
  choice->resize(choice->sizeHint());
  showWindow(&window, {300, 60});
  QTest::mouseClick(choice->segmentAt(1), Qt::LeftButton);  // the selected one
  QTest::mouseClick(choice->segmentAt(2), Qt::LeftButton);
  EXPECT_EQ(picks, std::vector<int>{3});
  // The click on "System" was reported, but the selection stays on "Dark" until setValue(3) moves
  // it. After that "Dark" can be picked again, which adds the 2 to `picks`.
  EXPECT_EQ(choice->selectedIndex(), 1u);
  choice->setValue(3);
  QTest::mouseClick(choice->segmentAt(1), Qt::LeftButton);
  EXPECT_EQ(picks, (std::vector<int>{3, 2}));

  QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(choice->segmentAt(2));
  EXPECT_EQ(selected->role(), QAccessible::ListItem);
  EXPECT_TRUE(selected->state().selected);
  // Having no action must not make the selected segment look disabled to a screen reader; it is
  // reported as selected instead.
  EXPECT_FALSE(selected->state().disabled);
  EXPECT_EQ(selected->text(QAccessible::Name), "System");
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(choice->segmentAt(0))->state().selected);

  // A value that is no item selects no segment; expanded segments share the width.
  choice->setValue(9);
  EXPECT_EQ(choice->selectedIndex(), std::nullopt);
  choice->setExpand(true);
  choice->resize(304, 28);
  settle();
  // Three segments of 100 take 300 of the 304, and the other 4 lie outside them. Checking the
  // first and the last shows that no segment takes up a remainder.
  EXPECT_EQ(choice->segmentAt(0)->width(), 100);
  EXPECT_EQ(choice->segmentAt(2)->width(), 100);
}

TEST(SettingsRows, TrailingControlsKeepTheirOwnClicks) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  int rowTaps = 0;
  std::vector<bool> switched;
  auto* row = new SettingsRow("Animate windows");
  row->setNote("Windows glide into their tiles");
  row->setOnTap([&] { ++rowTaps; });
  auto* toggle = new ToggleSwitch(false, [&](bool value) { switched.push_back(value); });
  // The switch is made without a parent and finds its place in the row here; the row in turn gets
  // the window as parent through the layout.
  row->setTrailing(toggle);
  column->addWidget(row);
  showWindow(&window, {320, 120});
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(switched, std::vector<bool>{true});
  EXPECT_EQ(rowTaps, 0);
  // x = 20 is near the left edge, over the row's own text and away from the switch at the other
  // end, so this click belongs to the row.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
  EXPECT_EQ(rowTaps, 1);

  // Accessibility hears one node: the title, the note and the switch's state.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
  EXPECT_EQ(accessible->childCount(), 0);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Animate windows");
  EXPECT_EQ(accessible->text(QAccessible::Description), "Windows glide into their tiles");
  EXPECT_TRUE(accessible->state().checkable);
  // Still unchecked after the click above, because the callback records the value and never calls
  // setValue(). The row passes on the state the switch shows, not the one it last reported.
  EXPECT_FALSE(accessible->state().checked);
}

// A button or a menu at the end of a row works on its own: a screen reader finds it inside the row, whose
// one node still speaks for the title and the texts beside it.
TEST(SettingsRows, AButtonAtTheEndIsTheRowsAccessibleChild) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  int checks = 0;
  auto* row = new SettingsRow("Updates");
  // A plain container around the label and the button. The row has to look inside it: the label's
  // text turns into the row's value, and the button becomes its direct child, with no node for the
  // container between them.
  auto* trailing = new QWidget();
  auto* parts = new QHBoxLayout(trailing);
  parts->addWidget(new TextLabel("Version 2.1"));
  auto* button = new PushButton("Check Now", [&] { ++checks; }, ButtonKind::plain);
  parts->addWidget(button);
  row->setTrailing(trailing);
  column->addWidget(row);
  showWindow(&window, {360, 80});

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Updates");
  EXPECT_EQ(accessible->text(QAccessible::Value), "Version 2.1");
  ASSERT_EQ(accessible->childCount(), 1);
  QAccessibleInterface* child = accessible->child(0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->object(), button);
  EXPECT_EQ(accessible->indexOfChild(child), 0);
  ASSERT_NE(child->parent(), nullptr);
  EXPECT_EQ(child->parent()->object(), row) << "found from the button too";
  ASSERT_NE(child->actionInterface(), nullptr);
  // Runs the button's callback through accessibility alone, with no mouse or key event, and the
  // row must not stand in its way.
  child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(checks, 1);
  // Hidden, it is no child either.
  button->hide();
  // Asked through the same interface as before, so the row has to count its children anew on each
  // call and not keep the first answer.
  EXPECT_EQ(accessible->childCount(), 0);
}

TEST(SettingsGroups, DrawALineBetweenRowsAndDropRowsLeftOut) {
  auto* first = new SettingsRow("One");
  auto* second = new SettingsRow("Two");
  SettingsGroup group({first, second});
  // Lines stand between rows and not around them: two rows have one line.
  EXPECT_EQ(group.findChildren<QWidget*>(QStringLiteral("separator")).size(), 1);
  QPointer<QWidget> dropped = second;
  auto* third = new SettingsRow("Three");
  group.setRows({first, third});
  // The same list a second time must change nothing: the kept rows survive, and no second line is
  // added.
  group.setRows({first, third});
  settle();
  // Objects given to deleteLater() wait for an event loop, and none is running in the test.
  // Sending the DeferredDelete events by hand carries the deletion out, so the QPointer can turn
  // null and old separators are gone before the count.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dropped.isNull());
  EXPECT_EQ(group.findChildren<QWidget*>(QStringLiteral("separator")).size(), 1);
  EXPECT_EQ(first->parentWidget(), &group);
}

TEST(Accessibility, DescribesTheKitsParts) {
  Shortcut caps({QStringLiteral("Alt+Super"), QStringLiteral("1")});
  // The caps are read as one name, joined by a blank.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&caps)->text(QAccessible::Name), QStringLiteral("Alt+Super 1"));
  GlyphIcon icon(Glyph::check);
  // An icon is decoration for a screen reader, so its node is marked invisible although the widget
  // itself can be seen.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&icon)->state().invisible);
  TextLabel heading("Hot keys");
  heading.setHeading(true);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&heading)->role(), QAccessible::Heading);
  PushButton button("Keep", [] {}, ButtonKind::plain);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Keep");
  ASSERT_NE(accessible->actionInterface(), nullptr);
}

TEST(Texts, OneLineIsCutAndNotesWrapAtTheirLineHeight) {
  TextLabel line("A name that is far too long for its place");
  line.resize(60, 17);
  EXPECT_TRUE(line.truncated());
  line.resize(1000, 17);
  EXPECT_FALSE(line.truncated());
  // 16.9 is rounded up to whole points, so the line is not clipped at the bottom.
  EXPECT_EQ(line.sizeHint().height(), 17);  // 13 x 1.3

  TextLabel note("one two three four five six seven eight nine ten", {11, Weight::regular, 1.35},
                 Role::textSecondary);
  // 0 lifts the limit on the number of lines.
  note.setMaxLines(0);
  const int oneLine = note.heightForWidth(2000);
  EXPECT_EQ(oneLine, 15);  // 11 x 1.35 = 14.85
  // Asks for at least three lines: two come to 30 and fail against 3 x 15 - 2 = 43, while three
  // lines of 14.85 make 44.55 and pass.
  EXPECT_GT(note.heightForWidth(60), 3 * oneLine - 2);
  note.setMaxLines(2);
  // The limit cuts the height too: 2 x 14.85 = 29.7, rounded up to 30.
  EXPECT_EQ(note.heightForWidth(60), 30);
}

TEST(Texts, WrappedCentredLinesStandInTheMiddleOfTheirWidth) {
  // The first line fits its width exactly; the blank after it, where it wraps, takes no room.
  const TextStyleSpec style{28};
  const QString first = QStringLiteral("Set the layout once and it stays");
  // Rounded up, so that the first line still fits in whole points and the wrap falls right after
  // "stays".
  const int width = static_cast<int>(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(first)));
  TextLabel label(first + QStringLiteral(" Setup is short."), style);
  label.setMaxLines(0);
  label.setAlignment(Qt::AlignHCenter);
  label.resize(width, label.heightForWidth(width));
  ASSERT_EQ(label.height(), static_cast<int>(std::ceil(2 * label.lineHeight())));

  const QImage image = grabbed(&label);
  // Start values for an empty picture: the first dark point pulls both to itself, and `right`
  // stays -1 if there is none. The scan stops at the first line's height, so the second line's ink
  // does not count.
  int left = width, right = -1;
  for (int y = 0; y < static_cast<int>(label.lineHeight()); ++y) {
    for (int x = 0; x < width; ++x) {
      if (qGray(image.pixel(x, y)) > 160) continue;  // the background, not the dark text
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GE(right, 0) << "the first line shows";
  // A line pushed left by its blank loses the start of its first letter.
  EXPECT_NEAR(left, width - 1 - right, 1) << "as much room on its left as on its right";
}

// A balanced label wrapped onto two lines gives the second line more than the last word, at the height
// plain wrapping takes, and leaves text that fits on one line alone.
TEST(Texts, ABalancedLabelSharesItsWordsBetweenItsLines) {
  const TextStyleSpec style{12};
  const QFontMetricsF metrics(style.font());
  const QString text = QStringLiteral("Windows Stay Where They Are");
  // Wide enough for all but the last word: wrapped plainly, "Are" stands alone under the rest.
  const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Windows Stay Where They")))) + 2;
  // The ink of each of the label's two lines, as the widths of the dark columns in their halves.
  auto inkWidths = [&](bool balanced) {
    // A new label for each run, so both are wrapped from scratch and differ in the balanced
    // setting alone.
    TextLabel label(text, style);
    label.setMaxLines(3);
    label.setAlignment(Qt::AlignCenter);
    label.setBalanced(balanced);
    label.resize(width, label.heightForWidth(width));
    const QImage image = grabbed(&label);
    // The text is expected on two lines, so the upper half of the picture holds the first and the
    // lower half the second.
    const int half = label.height() / 2;
    std::pair<int, int> widths;
    for (int line = 0; line < 2; ++line) {
      // Without any ink these give right - left + 1 = -width, which is raised to 0 below; the
      // caller then stops at its check that the second line is not empty.
      int left = width, right = -1;
      for (int y = line * half; y < (line + 1) * half; ++y) {
        for (int x = 0; x < width; ++x) {
          if (qGray(image.pixel(x, y)) > 160) continue;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
      (line == 0 ? widths.first : widths.second) = std::max(0, right - left + 1);
    }
    return std::make_tuple(widths, label.heightForWidth(width));
  };
  const auto [plain, plainHeight] = inkWidths(false);
  const auto [balanced, balancedHeight] = inkWidths(true);
  ASSERT_GT(plain.second, 0);
  // Makes sure the sample text still wraps badly without balancing: 150 above and 20 below pass,
  // as 60 < 150. With another font that wrapped it evenly, the comparison below would prove
  // nothing.
  ASSERT_LT(plain.second * 3, plain.first) << "the fixture wraps with one short word below";
  EXPECT_EQ(balancedHeight, plainHeight);
  // More than half as long as the first line is enough; words cannot be split, so equal lengths
  // are not to be expected.
  EXPECT_GT(balanced.second * 2, balanced.first) << "the lines come out about as long";
  EXPECT_LE(balanced.first, width);

  TextLabel wide(text, style);
  wide.setMaxLines(3);
  wide.setBalanced(true);
  // Room for the whole text and 4 more. Balancing must not break a line that fits, so the height
  // stays that of one line.
  const int room = static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 4;
  EXPECT_EQ(wide.heightForWidth(room), static_cast<int>(std::ceil(wide.lineHeight())));
}

// Rows are laid out left to right. A Hebrew or Arabic name cut to its room shows its ellipsis at its left,
// where its end was cut, and never beside its first letter, at its right.
TEST(TextFit, ACutRightToLeftNameShowsItsEllipsisWhereItWasCut) {
  const QFont font = kitFont(13);
  const QFontMetricsF metrics(font);
  struct Case {
    const char* what;
    QString name;
  };
  const Case cases[] = {
      {"Hebrew", QStringLiteral("\u05E2\u05D1\u05D5\u05D3\u05D4 \u05D0\u05E8\u05D5\u05DB\u05D4 \u05DE\u05D0\u05D5\u05D3 \u05DC\u05D1\u05D3\u05D9\u05E7\u05D4")},
      {"Arabic with a number", QStringLiteral("\u0639\u0645\u0644 \u0637\u0648\u064A\u0644 \u062C\u062F\u0627 2 \u0644\u0644\u062A\u062C\u0631\u0628\u0629")},
  };
  for (const Case& c : cases) {
    // Half of the name's own width, so every case is sure to be cut, whatever the font.
    const QString shown = elided(metrics, c.name, metrics.horizontalAdvance(c.name) / 2);
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    // Looked up and not taken as 0, so the test also holds if elided() puts something in front of
    // the name. Both positions are in reading order, not in the order on screen.
    const qsizetype first = shown.indexOf(c.name.front());
    ASSERT_GE(dots, 0) << c.what;
    ASSERT_GE(first, 0) << c.what;
    QTextLayout layout(shown, font);
    QTextOption option;
    // Forces the direction the rows have. Left to itself, the layout would take the direction from
    // the letters and could place the ellipsis correctly without any help from elided().
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Finds where one character is drawn, by its place in the string. -1 means it has no glyph,
    // and the checks below fail on that value instead of passing by chance.
    const auto glyphX = [&](qsizetype at) {
      const QList<QGlyphRun> runs = line.glyphRuns(static_cast<int>(at), 1);
      return runs.isEmpty() || runs.front().positions().isEmpty() ? -1.0 : runs.front().positions().front().x();
    };
    // The ellipsis stands left of every letter.
    ASSERT_GE(glyphX(dots), 0) << c.what;
    for (qsizetype i = first; i < dots; ++i) {
      // Blanks and the digit 2 in the Arabic name are skipped, since the rule is about letters.
      if (shown[i].isLetter()) {
        EXPECT_LT(glyphX(dots), glyphX(i)) << c.what << " at " << i;
      }
    }
  }
  const QString latin = QStringLiteral("Workspace for the long afternoon");
  EXPECT_TRUE(elided(metrics, latin, 60).endsWith(QChar(0x2026))) << "a left-to-right name is cut as before";
}

// A tab in a name would jump to a tab stop, a gap as wide as several words, in the label and in its size.
TEST(TextFit, ATabInALabelShowsAsABlank) {
  // Covers a label held to one line and one that may wrap, as both have to treat the tab alike.
  for (const int lines : {1, 2}) {
    TextLabel label(QStringLiteral("Tab\there"));
    label.setMaxLines(lines);
    const QFontMetricsF metrics(TextStyleSpec{}.font());
    // The label is given no style, so the default TextStyleSpec has the font to measure with. The
    // size hint has to equal the text with a blank in place of the tab, rounded up.
    EXPECT_EQ(label.sizeHint().width(), static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Tab here")))))
        << lines << " lines";
  }
}

}  // namespace
}  // namespace mosaro::kit
