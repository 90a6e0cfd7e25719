/*
 * Exercises toast cards on a simulated desktop: tests show cards, press or hover over their parts,
 * move time on by hand, and compare frames, reports and log lines with worked numbers. The fixture
 * appends each report, a pair of toast id and pressed id, to one list that tests clear between
 * scenarios. Count-downs, fades and desktop checks progress through advance(), so it must run
 * before their effects are expected; deleted() then lets retired panels go. Panel frames count
 * from the top-left but tray icon rectangles from the bottom-left, on a 1440 by 900 screen unless
 * a test resizes it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMouseEvent>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "Engine/MosaroInterface.h"
#include "Engine/PanelTexts.h"
#include "Overlays/OverlayJson.h"
#include "Overlays/Toasts/CardButtons.h"
#include "Overlays/Toasts/CardParts.h"
#include "Overlays/Toasts/PanelToasts.h"
#include "Overlays/Toasts/TimerBar.h"
#include "PanelTestSupport.h"
#include "common/Concat.h"

namespace mosaro::host::testing {
namespace {

using Event = std::pair<std::string, std::string>;

// Having no title, this card makes the window take its accessible name from the text. The other
// members keep their defaults, so it can be closed but has no buttons, options or tick box.
ToastCard bodyCard(const std::string& text = "Something happened") {
  ToastCard c;
  c.text = text;
  return c;
}

// Tests address the parts by position and expect these ids back: buttons 0, 1 and 2 are keep, undo
// and later, and option row 1 is optB. Only optA is selected and only optA has a subtitle, so the
// checked state and the description can each be seen present and absent.
ToastCard fullCard() {
  ToastCard c;
  c.title = "Keep this layout?";
  c.text = "Windows were arranged.";
  c.icon = "arranged";
  c.buttons = {{"keep", "Keep"}, {"undo", "Undo"}, {"later", "Later"}};
  c.options = {{"optA", "Two columns", "Editor and browser", {{platform::Rect::make(0, 0, 0.5, 1), 0}}, true},
               {"optB", "Three columns", "", {{platform::Rect::make(0, 0, 0.33, 1), 2}}, false}};
  c.picture = {{platform::Rect::make(0, 0, 0.6, 1), 1}, {platform::Rect::make(0.6, 0, 0.4, 1), 3}};
  c.check = CardControl{"never", "Don't ask again"};
  return c;
}

// Sends a lone release at the widget's centre, with no press before it, so the receiver must act
// on the release itself. The left button is named as the one that changed and is absent from the
// buttons still held, as Qt describes a release. sendEvent delivers directly, so any report is
// already in the list on return.
void release(QWidget* widget) {
  const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent up(QEvent::MouseButtonRelease, inside, widget->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &up);
}

// Hooks the report callback for the life of one test. The panels it hands out belong to the
// toasts, so a test that looks at one after it was hidden or replaced holds it in a QPointer,
// which turns null when the panel is destroyed.
class ToastsTest : public PanelTest {
 protected:
  ToastsTest() {
    toasts().onButton = [this](const std::string& id, const std::string& button) { events.emplace_back(id, button); };
  }
  ~ToastsTest() override {
    // The callback captures this fixture, and its event list is destroyed before the engine held
    // by the base class, so the callback must be dropped first.
    toasts().onButton = nullptr;
    // Walks a copy of the ids, because hiding a toast takes it out of order() and would change the
    // list during the loop.
    for (const auto& id : std::vector<std::string>(toasts().order())) toasts().hide(id, false);
    advance(1);
  }

  // The cast to a reference throws std::bad_cast if the engine holds another kind of toasts, so a
  // wrong setup fails here and not through a null pointer later.
  PanelToasts& toasts() { return dynamic_cast<PanelToasts&>(*engine->toasts); }
  // Looks the panel up again by id after showing it, so the result is the current holder of that
  // id, also when the call replaced an earlier toast.
  ToastPanel* show(const std::string& id, const ToastCard& card = bodyCard(), double timeout = 6,
                   std::optional<Rect> anchor = std::nullopt) {
    toasts().show(id, card, anchor, timeout);
    return toasts().panel(id);
  }
  std::vector<Event> events;
};

TEST_F(ToastsTest, CountDowns) {
  SCOPED_TRACE("a 1 s timeout counts 1.5 s");
  // The requested 1 s is raised to 1.5 s. Checking at 1.49 s and again at 1.50 s pins the end from
  // both sides.
  show("short", bodyCard(), 1);
  advance(1.49);
  ASSERT_TRUE(toasts().panel("short"));
  advance(0.01);
  EXPECT_FALSE(toasts().panel("short"));
  // Running out reports an empty button id, the same pair as the close button gives.
  EXPECT_EQ(events, (std::vector<Event>{{"short", ""}}));
  events.clear();

  SCOPED_TRACE("a pause with little left resumes for 1.5 s, the bar from the right fraction");
  ToastPanel* paused = show("paused", bodyCard(), 2);
  advance(1.6);
  // Calls the face's pointer handler directly, which stops the count-down; 1.6 s of 2 s have gone,
  // so 0.4 s are left.
  paused->face()->pointer(true);
  EXPECT_FALSE(paused->counting());
  EXPECT_NEAR(paused->left(), 0.4, 1e-6);
  advance(30);
  ASSERT_TRUE(toasts().panel("paused")) << "no time passes while the pointer rests on it";
  paused->face()->pointer(false);
  // The bar starts from the true fraction although the time is lengthened: 0.4 of 2 s is 0.2 of
  // the full 312, so 62.4, and it then runs down over 1.5 s instead of 0.4 s.
  const layers::Animation* run = paused->bar()->fill().animation("run");
  ASSERT_TRUE(run);
  EXPECT_NEAR(std::get<double>(*run->from), 0.4 / 2 * 312, 1e-6);
  EXPECT_NEAR(run->duration, 1.5, 1e-6);
  advance(1.49);
  ASSERT_TRUE(toasts().panel("paused"));
  advance(0.01);
  EXPECT_FALSE(toasts().panel("paused"));
  EXPECT_EQ(events, (std::vector<Event>{{"paused", ""}}));
  events.clear();

  SCOPED_TRACE("expiry under the pointer waits until it leaves");
  ToastPanel* under = show("under", bodyCard(), 1);
  const Rect f = under->frame();
  // Only the simulated mouse location changes; the face's pointer handler isn't called. The toast
  // therefore keeps counting and looks at the location when time runs out, starting another 1.5 s
  // while the pointer is still inside.
  desktop().setMouseLocation({f.midX(), f.midY()});
  for (int i = 0; i < 3; ++i) {
    advance(1.5);
    ASSERT_TRUE(toasts().panel("under")) << i;
    EXPECT_TRUE(under->counting());
  }
  EXPECT_DOUBLE_EQ(std::get<double>(*under->bar()->fill().animation("run")->from), 0) << "an empty bar";
  // The move away isn't announced either, so the toast goes at the end of the 1.5 s round already
  // running, not at once.
  desktop().setMouseLocation({5, 500});
  advance(1.5);
  EXPECT_FALSE(toasts().panel("under"));
  EXPECT_EQ(events, (std::vector<Event>{{"under", ""}}));
  events.clear();

  SCOPED_TRACE("an untimed toast never ends");
  ToastPanel* untimed = show("untimed", bodyCard(), 0);
  // A timeout of 0 means no count-down, hence no bar to draw. The test then lets three days pass.
  EXPECT_FALSE(untimed->bar());
  advance(24 * 3600 * 3);
  EXPECT_EQ(toasts().panel("untimed"), untimed);
  EXPECT_TRUE(events.empty());
}

TEST_F(ToastsTest, EveryWayOutReportsOnceAndHidingOrReplacingReportsNothing) {
  struct Row {
    const char* name;
    std::function<void(ToastPanel&)> act;
    std::string reported;
  };
  // Each row ends the same card in another way. With the box ticked, the first button reports the
  // tick box's id, never, in place of keep, while the third still reports later: the tick counts
  // only with the first button.
  const Row rows[] = {
      {"a button", [](ToastPanel& p) { p.buttons()[1]->click(); }, "undo"},
      {"the first button, ticked", [](ToastPanel& p) {
         p.tickBox()->click();
         p.buttons()[0]->click();
       }, "never"},
      {"another button, ticked", [](ToastPanel& p) {
         p.tickBox()->click();
         p.buttons()[2]->click();
       }, "later"},
      {"an option", [](ToastPanel& p) { release(p.optionList()->rows()[1]); }, "optB"},
      {"an option pressed by a screen reader", [](ToastPanel& p) {
         // Takes the path of an assistive tool, which presses through the accessible action
         // without any mouse event, and must reach the same report as the release above.
         QAccessible::queryAccessibleInterface(p.optionList()->rows()[1])->actionInterface()->doAction(
             QAccessibleActionInterface::pressAction());
       }, "optB"},
      {"the close button", [](ToastPanel& p) { p.closeButton()->click(); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ToastPanel* p = show("t", fullCard());
    row.act(*p);
    // Comparing the whole list also catches a second report of the same press.
    EXPECT_EQ(events, (std::vector<Event>{{"t", row.reported}}));
    EXPECT_FALSE(toasts().panel("t")) << "hidden before reporting";
    events.clear();
    advance(0.2);
  }
  // The replaced panel is still read below, after its successor is shown. That works because its
  // destruction waits until deleted() runs, after which the QPointer must be null.
  QPointer<ToastPanel> first = show("same", fullCard());
  first->tickBox()->click();
  EXPECT_TRUE(events.empty()) << "ticking only ticks";
  ToastPanel* second = show("same", bodyCard("Again"));
  EXPECT_NE(first.data(), second);
  EXPECT_FALSE(first->isOrderedIn()) << "the old one goes at once";
  EXPECT_DOUBLE_EQ(second->shownAlpha(), 1) << "and its successor shows at full alpha";
  // One hide meets a toast that is showing and the other an id that isn't; neither may add an
  // event.
  toasts().hide("same", true);
  toasts().hide("not shown", true);
  advance(1);
  deleted();
  EXPECT_FALSE(first);
  EXPECT_TRUE(events.empty());
}

// A screen reader names a toast's window by its title (its text without one), reads its title and text,
// which are painted, and hears every control by its title:
// the buttons, the options (the chosen one checked, its subtitle as description), the tick box, close.
TEST_F(ToastsTest, AScreenReaderReadsEveryTextAndNamesEveryControl) {
  ToastPanel* p = show("t", fullCard());
  std::vector<std::string> heard, nameless;
  // Goes through the accessible tree depth first, collecting what would be spoken and, separately,
  // the class names of buttons and tick boxes without a name. An invisible node ends its branch,
  // so its children aren't heard either.
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
    if (face == nullptr || face->state().invisible) return;
    const QString name = face->text(QAccessible::Name);
    const bool control = face->role() == QAccessible::Button || face->role() == QAccessible::CheckBox;
    if (control && name.isEmpty()) {
      const QObject* object = face->object();
      nameless.push_back(object != nullptr ? object->metaObject()->className() : "?");
    }
    if (!name.isEmpty() && (control || face->role() == QAccessible::StaticText)) {
      // The role number leads each line, so a text exposed as a button, or a button exposed as
      // plain text, fails to match even when the words are right.
      std::string line = std::to_string(int(face->role())) + " " + name.toStdString();
      if (face->state().checked) line += " [x]";
      if (!face->text(QAccessible::Description).isEmpty()) line += " (" + face->text(QAccessible::Description).toStdString() + ")";
      heard.push_back(line);
    }
    for (int i = 0; i < face->childCount(); ++i) walk(face->child(i));
  };
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(p);
  EXPECT_EQ(window->text(QAccessible::Name), "Keep this layout?");
  EXPECT_EQ(window->text(QAccessible::Description), "Windows were arranged.");
  // The second toast is a window of its own, so the walk below, which starts at the first window,
  // doesn't hear it.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(show("body", bodyCard()))->text(QAccessible::Name), "Something happened");
  walk(window);
  EXPECT_EQ(nameless, std::vector<std::string>{});
  const std::string text = std::to_string(int(QAccessible::StaticText)) + " ";
  const std::string button = std::to_string(int(QAccessible::Button)) + " ";
  const std::string box = std::to_string(int(QAccessible::CheckBox)) + " ";
  // Both lists are sorted because the order of the tree isn't under test. Duplicates remain, so a
  // text exposed twice fails the comparison.
  std::sort(heard.begin(), heard.end());
  std::vector<std::string> wanted = {text + "Keep this layout?", text + "Windows were arranged.",
                                     button + "Keep", button + "Undo", button + "Later",
                                     button + PanelTexts::text("close"),
                                     button + "Two columns [x] (Editor and browser)", button + "Three columns",
                                     box + "Don't ask again"};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(heard, wanted);
}

// A panel outlives its toast while it fades or waits for destruction, and input can still reach
// it. Such a retired panel must neither report again nor act on its id, which may belong to a
// successor by then.
TEST_F(ToastsTest, FadingAndReplacedToastsTakeNoClicks) {
  QPointer<ToastPanel> p = show("t", fullCard());
  p->buttons()[1]->click();
  p->buttons()[1]->click();
  // tapped() is called directly to bypass the button widget, so the refusal must come from the
  // panel itself. The pointer leaving, which resumes a paused count-down on a live toast, must
  // have no effect here.
  p->tapped(p->buttons()[0]);
  p->face()->pointer(false);
  EXPECT_EQ(events, (std::vector<Event>{{"t", "undo"}})) << "a second click on a fading toast does nothing";
  EXPECT_TRUE(p->retired());
  // With this attribute Qt leaves the widget and its children out of mouse delivery, so real
  // clicks go past the fading toast.
  EXPECT_TRUE(p->testAttribute(Qt::WA_TransparentForMouseEvents));
  events.clear();

  QPointer<ToastPanel> old = show("r", fullCard());
  ToastPanel* successor = show("r", fullCard());
  old->tapped(old->buttons()[0]);
  release(old->optionList()->rows()[0]);
  EXPECT_TRUE(events.empty()) << "a replaced toast reports nothing";
  EXPECT_EQ(toasts().panel("r"), successor) << "and never hides its successor";
  deleted();
  EXPECT_FALSE(old);
}

// The handler runs inside the click of a button on the toast being hidden, and re-enters the
// toasts through both the C function and the class. The panel must outlive that click, and the
// nested hides, some for ids already hidden, must add no events.
TEST_F(ToastsTest, APressMayHideAndShowToastsInsideTheClickHandler) {
  toasts().onButton = [this](const std::string& id, const std::string& button) {
    events.emplace_back(id, button);
    mosaro_hide_toast(id.c_str());
    toasts().show("next", bodyCard(), std::nullopt, 6);
    mosaro_hide_toast("next");
    toasts().hide("next", false);
  };
  QPointer<ToastPanel> p = show("t", fullCard());
  p->buttons()[0]->click();
  EXPECT_EQ(events, (std::vector<Event>{{"t", "keep"}}));
  advance(0.2);
  deleted();
  EXPECT_FALSE(p);
  EXPECT_TRUE(toasts().order().empty());
}

// Follows the downward stack from each starting place: the corner, a second desktop and a tray
// icon. Every start is at 31 from the top, which is the 25 high menu bar plus a gap of 6.
TEST_F(ToastsTest, ToastsHangUnderTheTrayIconOrAtTheTopRightPerDesktop) {
  ToastPanel* a = show("a");
  ToastPanel* b = show("b", fullCard());
  ToastPanel* c = show("c");
  const double w = 340;
  EXPECT_EQ(a->frame().origin, (platform::Point{1440 - w - 8, 25 + 6})) << "8 from the right, 6 under the menu bar";
  EXPECT_DOUBLE_EQ(b->frame().origin.y, a->frame().maxY() + 8);
  EXPECT_DOUBLE_EQ(c->frame().origin.y, b->frame().maxY() + 8);
  EXPECT_EQ(a->desktop(), std::optional<std::string>("space-1"));
  toasts().hide("b", true);
  EXPECT_DOUBLE_EQ(c->frame().origin.y, a->frame().maxY() + 8) << "closes the gap at once";

  // Another desktop starts its own stack; the first keeps its own.
  const auto other = desktop().addSpace(desktop().simScreens()[0].displayId, std::string("desk-B"));
  // Adding a desktop doesn't switch to it; the switch decides where the next toast is pinned. As d
  // is first there, it starts at 31 instead of below c.
  desktop().switchSpace(other);
  ToastPanel* d = show("d");
  EXPECT_EQ(d->desktop(), std::optional<std::string>("desk-B"));
  EXPECT_DOUBLE_EQ(d->frame().origin.y, 31);
  EXPECT_DOUBLE_EQ(c->frame().origin.y, a->frame().maxY() + 8);

  // Under a tray icon (bottom-left coordinates, in the menu bar): centred, 6 below it.
  PanelToasts tray(platform, [] { return std::optional<Rect>(Rect::make(1000, 875, 30, 25)); });
  tray.show("t", bodyCard(), std::nullopt, 6);
  // The icon spans 1000 to 1030, so its centre is 1015 and a 340 wide toast starts at 845. Its
  // lower edge, 875 from the bottom of a 900 high screen, is 25 from the top, plus 6 gives 31.
  EXPECT_EQ(tray.panel("t")->frame().origin, (platform::Point{1015 - w / 2, 31}));
  tray.hide("t", false);

  // More than fit: none goes lower than 8 above the bottom.
  for (int i = 0; i < 12; ++i) show(text::concat("many", std::to_string(i)), fullCard());
  // The last of the overflowing toasts is held at 892, the screen's 900 less the margin of 8,
  // rather than following the others off the screen.
  EXPECT_DOUBLE_EQ(toasts().panel("many11")->frame().maxY(), 900 - 8);
}

// Covers the check that runs while a pinned toast shows: it compares the desktop a window is on
// with the one it was pinned to, moves it back and logs that.
TEST_F(ToastsTest, AToastTheWindowManagerCarriedAwayIsPutBackOnItsDesktop) {
  // openbox brings a program's utility windows along to the desktop of its window that takes the focus:
  // a question about one desktop then showed on another, over that desktop's own toasts.
  const std::uint32_t display = desktop().simScreens()[0].displayId;
  const std::int64_t own = desktop().currentSpace(display);
  const std::int64_t other = desktop().addSpace(display, std::string("desk-two"));
  ToastPanel* p = show("q", bodyCard(), 30);
  ASSERT_EQ(p->desktop(), std::optional<std::string>("space-1"));
  // Registers a window under the panel's own number, so the simulated desktop has a place to
  // record which desktop the toast is on. Changing that record below plays the window manager's
  // part.
  platform::sim::SimWindow shadow;
  shadow.wid = p->windowNumber();
  shadow.pid = desktop().launch({});
  shadow.layer = 3;
  shadow.space = own;
  desktop().openWindow(shadow);
  const auto putBacks = [this] {
    const auto log = logLines();
    return std::count_if(log.begin(), log.end(), [](const std::string& l) {
      // Matching only the end of a line leaves out whatever the log writes in front of the
      // message.
      return l.ends_with(R"(toasts: a toast was on desktop ["desk-two"], put back on space-1)");
    });
  };

  advance(1);
  EXPECT_EQ(putBacks(), 0) << "one on its own desktop is left alone";
  // One look later the window is back on its own desktop, with one line logged.
  desktop().setWindowSpace(shadow.wid, other);
  advance(1);
  EXPECT_EQ(desktop().window(shadow.wid)->space, own);
  EXPECT_EQ(putBacks(), 1);
  // This look finds the toast in place, which starts the count of attempts afresh. Without it the
  // ten rounds below wouldn't get their full three attempts.
  advance(1);  // seen back on its desktop

  // A window server that keeps it there is asked a few times for each report, not at every look.
  for (int look = 0; look < 10; ++look) {
    desktop().setWindowSpace(shadow.wid, other);
    advance(1);
  }
  // Ten displacements in a row give three more lines, so after the third the toast is left where
  // it is put: 1 + 3 = 4.
  EXPECT_EQ(putBacks(), 1 + 3);

  // Once no pinned toast shows, nothing is looked at any more.
  toasts().hide("q", false);
  desktop().setWindowSpace(shadow.wid, other);
  advance(2);
  EXPECT_EQ(desktop().window(shadow.wid)->space, other);
  EXPECT_EQ(putBacks(), 4);
}

// Mirrors the stack: positions are worked out from lower edges, so the toasts' different heights
// extend upwards and the gaps of 6 and 8 stay the same.
TEST_F(ToastsTest, OverATrayAtTheBottomTheStackGrowsUpwards) {
  // fluxbox's toolbar at the bottom of the screen holds the icon (bottom-left coordinates).
  PanelToasts tray(platform, [] { return std::optional<Rect>(Rect::make(1000, 0, 30, 24)); });
  const auto shown = [&tray](const std::string& id, const ToastCard& card) {
    tray.show(id, card, std::nullopt, 60);
    return tray.panel(id);
  };
  ToastPanel* a = shown("a", bodyCard());
  ToastPanel* b = shown("b", fullCard());
  ToastPanel* c = shown("c", bodyCard());
  EXPECT_EQ(a->frame().origin.x, 1015 - 340 / 2) << "centred over the icon";
  // The icon is 24 high and stands on the bottom edge, so its top is at 876 from the top of the
  // screen and the toast ends at 870.
  EXPECT_DOUBLE_EQ(a->frame().maxY(), 900 - 24 - 6) << "6 above the icon";
  EXPECT_DOUBLE_EQ(b->frame().maxY(), a->frame().minY() - 8) << "the next one stands on it, not over it";
  EXPECT_DOUBLE_EQ(c->frame().maxY(), b->frame().minY() - 8);
  tray.hide("b", false);
  EXPECT_DOUBLE_EQ(c->frame().maxY(), a->frame().minY() - 8) << "closes the gap at once";

  // More than fit: none goes higher than 8 under the top of the visible frame.
  for (int i = 0; i < 12; ++i) shown(text::concat("many", std::to_string(i)), fullCard());
  // The upper limit is the 25 of the menu bar plus 8, so 33, not the bare top of the screen.
  EXPECT_DOUBLE_EQ(tray.panel("many11")->frame().minY(), 25 + 8);
  for (const auto& id : std::vector<std::string>(tray.order())) tray.hide(id, false);
}

// A desktop's "which preset" question lists every preset: on a small screen the list shows fewer rows,
// so that the title, the close button and the buttons stay on the screen rather than above its top.
TEST_F(ToastsTest, AToastWithManyOptionsFitsASmallScreen) {
  ToastCard card = fullCard();
  card.options.clear();
  for (int i = 0; i < 30; ++i) card.options.push_back({text::concat("o", std::to_string(i)), "Preset", "screen", {}, i == 0});
  struct Row {
    const char* name;
    double width, height;
    std::optional<Rect> icon;  // bottom-left
  };
  const Row rows[] = {
      {"800 x 600, a tray at the top", 800, 600, Rect::make(770, 576, 24, 24)},
      {"800 x 600, a tray at the bottom", 800, 600, Rect::make(770, 0, 24, 24)},
      {"1024 x 768 without a tray", 1024, 768, std::nullopt},
      {"1280 x 720, a tray at the top", 1280, 720, Rect::make(1250, 696, 24, 24)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::sim::SimScreen screen = desktop().simScreens()[0];
    screen.frame = Rect::make(0, 0, row.width, row.height);
    desktop().setScreens({screen});
    // Lets the screen change be handled before the visible frame is read; the toasts made below
    // rely on the new size.
    advance(0);
    const Rect visible = platform->screens().screens()[0].visibleFrame;
    PanelToasts tray(platform, [&row] { return row.icon; });
    tray.show("many", card, std::nullopt, 0);
    ToastPanel* p = tray.panel("many");
    ASSERT_TRUE(p);
    // The panel's frame counts from the top-left; the visible frame from the bottom-left.
    const double H = platform::mainScreenHeight(platform->screens().screens());
    // Both rectangles must count from the same corner before they can be compared, so the panel's
    // is flipped with the main screen's height.
    const Rect shown = platform::toBottomLeft(p->frame(), H);
    // The half unit allows for rounding of the panel's position.
    EXPECT_GE(shown.minY(), visible.minY() + 8 - 0.5);
    EXPECT_LE(shown.maxY(), visible.maxY() + 0.5) << "its top and close button on the screen";
    ASSERT_TRUE(p->optionList()->scrollBar()) << "the list scrolls to its last option";
    EXPECT_GE(p->optionList()->height(), 40);
    QScrollBar* bar = p->optionList()->scrollBar();
    // Scrolled to the end, the last row must carry o29, the last of the ids o0 to o29, so
    // shortening the list keeps every option within reach.
    bar->setValue(bar->maximum());
    EXPECT_EQ(p->optionList()->rows().back()->option().id, "o29");
    tray.hide("many", false);
  }
}

// Two cases of repositioning: toasts in the corner move as soon as the change is handled, while
// those at a tray icon must also notice an icon that arrives later.
TEST_F(ToastsTest, ToastsHangAgainInTheCornerOfAScreenThatChangedSize) {
  ToastPanel* a = show("a");
  ToastPanel* b = show("b");
  platform::sim::SimScreen larger = desktop().simScreens()[0];
  larger.frame = Rect::make(0, 0, 1920, 1080);
  desktop().setScreens({larger});
  advance(0);
  EXPECT_EQ(a->frame().origin, (platform::Point{1920 - 340 - 8, 25 + 6})) << "in the new top right corner";
  EXPECT_DOUBLE_EQ(b->frame().origin.y, a->frame().maxY() + 8);

  // A tray icon that follows the screen a moment later takes the toasts with it.
  std::optional<Rect> icon = Rect::make(1000, 875, 30, 25);
  // The function reads the variable by reference, so assigning icon is enough to change what the
  // next question about its place returns.
  PanelToasts tray(platform, [&icon] { return icon; });
  tray.show("t", bodyCard(), std::nullopt, 60);
  larger.frame = Rect::make(0, 0, 2560, 1440);
  desktop().setScreens({larger});
  advance(0);
  // The icon moves after the screen change was handled, and nobody tells the toasts. They must ask
  // for its place again within the next 1.5 s.
  icon = Rect::make(2000, 1415, 30, 25);
  advance(1.5);
  EXPECT_EQ(tray.panel("t")->frame().origin, (platform::Point{2015 - 170, 25 + 6}));
  tray.hide("t", false);
}

// A toast shown before the tray docked the icon hangs where the undocked icon stood, in the screen's
// corner; once the icon is told to have moved the toasts follow it, each below the one before.
TEST_F(ToastsTest, ToastsFollowTheTrayIconWhenItMoves) {
  std::optional<Rect> icon = Rect::make(0, 878, 22, 22);  // undocked: the top left corner
  PanelToasts tray(platform, [&icon] { return icon; });
  tray.show("a", bodyCard(), std::nullopt, 60);
  tray.show("b", bodyCard(), std::nullopt, 60);
  // The icon's centre is at 11, which would put the toast's left edge at 11 - 170 = -159; it is
  // held at the screen margin of 8 instead.
  EXPECT_EQ(tray.panel("a")->frame().origin.x, 8);
  icon = Rect::make(1000, 875, 30, 25);
  // The frames are checked without advancing time, so this call must move the whole stack before
  // it returns.
  tray.trayIconMoved();
  EXPECT_EQ(tray.panel("a")->frame().origin, (platform::Point{1015 - 170, 25 + 6}));
  EXPECT_EQ(tray.panel("b")->frame().origin.x, 1015 - 170);
  EXPECT_DOUBLE_EQ(tray.panel("b")->frame().origin.y, tray.panel("a")->frame().maxY() + 8);
  for (const auto& id : std::vector<std::string>(tray.order())) tray.hide(id, false);
}

// An anchor counts from the top-left, unlike a tray icon. The toast is centred on it and starts 52
// below the anchor's top edge, then is held 8 inside the screen.
TEST_F(ToastsTest, AnchoredToastsSitUnderTheirAnchorInsideTheScreen) {
  ToastPanel* p = show("a", bodyCard(), 6, Rect::make(100, 100, 400, 300));
  EXPECT_TRUE(p->anchored());
  // The anchor's centre is 100 + 400 / 2 = 300, so the left edge is 300 - 170 = 130, and the top
  // is 100 + 52 = 152.
  EXPECT_EQ(p->frame().origin, (platform::Point{300 - 170, 152}));
  // Held back on both axes: the centre at 1450 asks for a left edge of 1280 against a limit of
  // 1092, and 860 + 52 = 912 is already below the screen.
  ToastPanel* edge = show("b", bodyCard(), 6, Rect::make(1400, 860, 100, 50));
  EXPECT_DOUBLE_EQ(edge->frame().origin.x, 1440 - 340 - 8);
  EXPECT_DOUBLE_EQ(edge->frame().maxY(), 900 - 8);
  show("c");
  EXPECT_EQ(p->frame().origin, (platform::Point{130, 152})) << "anchored toasts take no part in stacking";

  // Goes through the JSON entry point with numbers that are finite but far beyond any screen or
  // timer. The position must be brought into range, and the timeout shortened without turning into
  // an immediate expiry.
  mosaro_show_toast(R"({"id": "huge", "text": "x", "anchor": {"x": 1e300, "y": -1e300, "w": 1e300, "h": 1}, "timeout": 1e300})");
  ToastPanel* huge = toasts().panel("huge");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(huge->frame().isFinite());
  EXPECT_LE(std::abs(huge->frame().origin.x), 1e6);
  advance(3600);
  EXPECT_TRUE(toasts().panel("huge")) << "a long count-down is cut to what the loop's timers hold, not to nothing";
}

// Pinning is tried anew for each toast: one shown while desktops are unavailable falls back to all
// of them, and the next is pinned again once they return. The hints show that the window system
// was told the same as the panel records.
TEST_F(ToastsTest, ARefusedPinShowsTheToastOnEveryDesktop) {
  desktop().setSpacesAvailable(false);
  ToastPanel* p = show("a");
  EXPECT_FALSE(p->desktop());
  EXPECT_EQ(p->placement(), FloatingPanel::Placement::allDesktops);
  EXPECT_TRUE(panels().hints(p->windowNumber())->allDesktops);
  desktop().setSpacesAvailable(true);
  ToastPanel* q = show("b");
  EXPECT_EQ(q->placement(), FloatingPanel::Placement::pinned);
  EXPECT_FALSE(panels().hints(q->windowNumber())->allDesktops);
  EXPECT_EQ(q->level(), FloatingPanel::kPopUpLevel);
  // Showing a toast must not take the focus from the window in use.
  EXPECT_FALSE(q->isActiveWindow());
}

// Parsing has no failure result: bad input turns into defaults, member by member. How much is lost
// depends on where the wrong value stands, from a single member to a whole list or anchor.
TEST(ToastJsonTest, MembersTakeTheirDefaultsWhenMissingOrOfAnotherKind) {
  const auto defaults = overlayjson::toast(nullptr);
  EXPECT_EQ(defaults.id, "");
  EXPECT_EQ(defaults.card, ToastCard{});
  EXPECT_TRUE(defaults.card.closable);
  EXPECT_DOUBLE_EQ(defaults.timeout, 6);
  EXPECT_FALSE(defaults.anchor);
  EXPECT_EQ(overlayjson::toast("[1, 2]").card, ToastCard{});
  // 1e999 is too large for a double, so the timeout falls back to 6 instead of becoming infinite.
  EXPECT_DOUBLE_EQ(overlayjson::toast(R"({"timeout": 1e999})").timeout, 6);

  const auto r = overlayjson::toast(R"({"id": "x", "title": 5, "text": "T", "icon": "clock",
      "buttons": [{"id": "a", "title": "A"}, {"title": 3}], "anchor": {"x": 10, "w": 5},
      "options": [{"id": "o", "subtitle": "s", "selected": true, "tiles": [{"x": 0.5, "tint": 2}, {"w": "1", "tint": 2.5}]}],
      "picture": [{"x": 0, "y": 0, "w": 1, "h": 1, "tint": 99999999999}],
      "check": {"id": "c"}, "closable": false, "timeout": -1})");
  EXPECT_EQ(r.id, "x");
  EXPECT_EQ(r.card.title, "");
  // A button without a usable id or title stays in the list with empty strings, so the positions
  // of the others hold.
  EXPECT_EQ(r.card.buttons, (std::vector<CardControl>{{"a", "A"}, {"", ""}}));
  EXPECT_EQ(*r.anchor, Rect::make(10, 0, 5, 0));
  ASSERT_EQ(r.card.options.size(), 1u);
  EXPECT_TRUE(r.card.options[0].selected);
  // In a tile a missing or non-numeric member becomes 0, and a tint of 2.5, not being a whole
  // number, gives no tint at all.
  EXPECT_EQ(r.card.options[0].tiles, (std::vector<ToastTile>{{Rect::make(0.5, 0, 0, 0), 2}, {Rect::make(0, 0, 0, 0), std::nullopt}}));
  // A whole number that doesn't fit an int becomes -1, which keeps it apart from an absent tint.
  EXPECT_EQ(r.card.picture[0].tint, std::optional<int>(-1)) << "out of range: no tint's fill";
  EXPECT_EQ(r.card.check, (CardControl{"c", ""}));
  EXPECT_FALSE(r.card.closable);
  // A negative timeout passes through unchanged; the parser doesn't limit it.
  EXPECT_DOUBLE_EQ(r.timeout, -1);

  // An element that isn't an object empties the entire list, the valid button included.
  EXPECT_TRUE(overlayjson::toast(R"({"buttons": [{"id": "a"}, 7]})").card.buttons.empty());
  // Stricter than for tiles: a member of the wrong kind discards the anchor, whereas the missing y
  // and h above simply became 0.
  EXPECT_FALSE(overlayjson::toast(R"({"anchor": {"x": "1"}})").anchor);
}

TEST_F(ToastsTest, TheCFunctionsShowAndHideWithoutReporting) {
  mosaro_show_toast(R"({"id": "c", "text": "Hello", "buttons": [{"id": "ok", "title": "OK"}]})");
  ToastPanel* p = toasts().panel("c");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->buttons().size(), 1u);
  // The JSON doesn't mention closable, so the close button comes from its default of true.
  EXPECT_TRUE(p->closeButton());
  EXPECT_EQ(p->closeButton()->accessibleName(), QString::fromUtf8("Закрыть"));
  mosaro_hide_toast("c");
  EXPECT_FALSE(toasts().panel("c"));
  mosaro_show_toast("not json");
  // The defaults include an empty id, and that is a key like others: the toast is found under it,
  // runs for the default 6 s and reports it on expiry.
  EXPECT_TRUE(toasts().panel("")) << "unreadable text shows a toast of defaults";
  advance(6);
  EXPECT_EQ(events, (std::vector<Event>{{"", ""}}));
}

}  // namespace
}  // namespace mosaro::host::testing
