// The main window on offscreen Qt over the simulated desktop and its virtual clock: the settings of each
// mode, the frames it takes and keeps, when it hides itself, its top strip and its C functions.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedLayout>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <functional>
#include <thread>

#include "../host/HostFixture.h"
#include "Engine/EngineComponents.h"
#include "Engine/MosaroInterface.h"
#include "Displays/KeepAlertDialog.h"
#include "MainWindow.h"
#include "Overlays/Appearance.h"
#include "Overlays/FloatingPanel.h"
#include "Shell/AppAppearance.h"
#include "Shell/Tray.h"
#include "Shell/NativeTexts.h"
#include "Shell/WindowButtons.h"
#include "Shell/WindowInterface.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using platform::InputEvent;
using platform::InputEventType;
using platform::Point;
using platform::Rect;
using Mode = MainWindow::Mode;

class StandInTray final : public Tray {
 public:
  void install() override {}
  std::optional<Rect> buttonScreenRect() const override { return rect; }
  std::optional<Rect> rect;
};

// The interface: it counts the presses that reach it and takes those on its one control (as a button
// does), leaving the others to the window, as the library's views do.
class InterfaceView final : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;
  int taken = 0;
  QRect control{200, 10, 80, 30};

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    if (control.contains(event->position().toPoint())) {
      ++taken;
      event->accept();
    } else {
      event->ignore();
    }
  }
};

// One 1440 x 900 screen with a 25-point menu bar; the tray icon at (1000, 0) in it, top-left.
class MainWindowTest : public testing::HostTest {
 protected:
  MainWindowTest() {
    platform::sim::SimApp self;
    self.pid = 400;
    self.name = "Mosaro";
    desktop().setOwnProcess(self);
    other = launch("com.example.Notes", "Notes");
    MosaroEngine::install(platform, [this](platform::Platform& p) {
      EngineComponents c = makeMinimalComponents(p);
      auto stand = std::make_unique<StandInTray>();
      tray = stand.get();
      tray->rect = Rect::make(1000, 875, 24, 25);
      c.tray = std::move(stand);
      return c;
    });
    engine = MosaroEngine::shared();
    window = std::make_shared<MainWindow>(platform);
    engine->window = window;
    view = new InterfaceView(window.get());
    view->setGeometry(0, 0, 2000, 2000);
    mosaro_init(&testing::EventSink::callback);
    loop->runPending();
    testing::EventSink::clear();
  }
  ~MainWindowTest() override {
    window.reset();
    shell::AppAppearance::set(1);
  }

  int hiddenEvents() {
    int n = 0;
    for (const std::string& e : testing::EventSink::take()) n += e == R"({"type":"hidden"})";
    return n;
  }
  void press(Point bottomLeft, InputEventType type = InputEventType::leftMouseDown) {
    InputEvent e;
    e.type = type;
    e.location = bottomLeft;
    desktop().sendInput(e);
    loop->runPending();
  }
  std::uint32_t wid() { return window->nativeId(); }
  std::optional<platform::PanelHints> hints() { return platform->panels().hints(wid()); }
  std::string storedEditorFrame() {
    const auto v = platform->preferences().value("app.mosaro.Mosaro", "editorFrame");
    return v ? std::get<std::string>(*v) : "";
  }

  StandInTray* tray = nullptr;
  std::shared_ptr<MainWindow> window;
  InterfaceView* view = nullptr;
  std::int32_t other = 0;
};

TEST_F(MainWindowTest, EachModeAppliesItsWindowSettings) {
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_FALSE(window->isVisible());

  window->setMode(Mode::panel);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint) << "above the others through its hints";
  EXPECT_EQ(window->windowType(), Qt::Tool);
  EXPECT_EQ(hints(), (platform::PanelHints{true, true, true, true}));
  EXPECT_EQ(window->screenFrame(), Rect::make(832, 349, 360, 520));
  EXPECT_TRUE(window->translucent()) << "the simulated desktop composites";
  EXPECT_TRUE(window->mask().isEmpty()) << "under a compositor its corners are drawn see-through, not cut";
  EXPECT_TRUE(window->watchingOutside());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(window->button(i)->isVisible());

  window->setMode(Mode::editor);
  EXPECT_EQ(window->windowType(), Qt::Window);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(hints(), (platform::PanelHints{false, false, false, false}));
  EXPECT_EQ(platform->panels().placedOnCurrentDesktop(wid()), 1);
  EXPECT_EQ(window->windowTitle(), "Mosaro");
  EXPECT_EQ(window->screenFrame(), Rect::make(120, 47.5 - 0.5, 1200, 780)) << "whole points on screen";
  EXPECT_EQ(window->minimumSize(), QSize(820, 560));
  EXPECT_FALSE(window->watchingOutside());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(window->button(i)->isVisible());
    EXPECT_TRUE(window->button(i)->isEnabled());
    EXPECT_EQ(window->button(i)->geometry(), QRect(18 + 20 * i, 17, 14, 14));
  }

  window->setDialogSize({640, 480});
  window->setMode(Mode::dialog);
  EXPECT_EQ(window->windowType(), Qt::Window);
  EXPECT_EQ(window->screenFrame(), Rect::make(400, 197, 640, 480));
  EXPECT_EQ(window->minimumFrameSize(), (platform::Size{640, 480}));
  EXPECT_EQ(window->button(0)->geometry(), QRect(14, 13, 14, 14));
  EXPECT_TRUE(window->button(0)->isEnabled());
  EXPECT_FALSE(window->button(1)->isEnabled());
  EXPECT_FALSE(window->button(2)->isEnabled());

  window->setMode(Mode::hidden);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(hints()->skipTaskbar) << "a hidden window is out of the taskbar";
  EXPECT_EQ(hiddenEvents(), 0) << "modes the library asks for raise nothing";
}

// Without a compositor a mask cuts the panel to its rounded corners; with one the window is see-through
// there and a mask, which cuts whole pixels, would only make the corners stepped.
TEST_F(MainWindowTest, ThePanelIsCutToItsRoundedCornersByAMaskOnlyWithoutACompositor) {
  platform->panels().setCompositing(false);
  window->setMode(Mode::panel);
  EXPECT_FALSE(window->translucent());
  const QRegion mask = window->mask();
  ASSERT_FALSE(mask.isEmpty());
  EXPECT_FALSE(mask.contains(QPoint(1, 1))) << "the rounded corner is cut away";
  EXPECT_TRUE(mask.contains(QPoint(180, 1)));
  window->setMode(Mode::editor);
  EXPECT_TRUE(window->mask().isEmpty());
  EXPECT_TRUE(window->windowHandle()->mask().isEmpty()) << "the native window loses the panel's shape too";
  window->setMode(Mode::panel);
  EXPECT_FALSE(window->windowHandle()->mask().isEmpty());
  platform->panels().setCompositing(true);
  window->setMode(Mode::panel);
  EXPECT_TRUE(window->translucent());
  EXPECT_TRUE(window->mask().isEmpty());
  EXPECT_TRUE(window->windowHandle()->mask().isEmpty());
  view->hide();
  const QImage image = window->grab().toImage();
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is see-through";
  EXPECT_EQ(qAlpha(image.pixel(180, 0)), 255);
  int partial = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) partial += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
  EXPECT_GT(partial, 8) << "the arc's edge is smoothed";
  view->show();
  platform->panels().setCompositing(false);
  window->setMode(Mode::editor);
  window->setMode(Mode::panel);
  EXPECT_FALSE(window->mask().isEmpty()) << "the compositor gone, the mask is back";
  platform->panels().setCompositing(true);
}

// The interface keeps its editor view beside the panel's; the editor's minimum must not widen the panel.
TEST_F(MainWindowTest, ThePanelAfterTheEditorHasItsOwnWidth) {
  auto* views = new QStackedLayout(window.get());
  auto* editorView = new QWidget();
  editorView->setMinimumSize(514, 600);
  views->addWidget(new QWidget());
  views->addWidget(editorView);
  views->setCurrentIndex(1);
  window->setMode(Mode::editor);
  views->setCurrentIndex(0);
  window->setMode(Mode::panel);
  EXPECT_EQ(window->width(), 360);
  EXPECT_EQ(window->screenFrame(), Rect::make(832, 349, 360, 520)) << "placed for that width";
}

TEST_F(MainWindowTest, ADialogOnASmallScreenFitsItWhileItsMinimumStays) {
  platform::sim::SimScreen small;
  small.frame = Rect::make(0, 0, 500, 400);
  desktop().setScreens({small});
  window->setMode(Mode::dialog);
  EXPECT_EQ(window->screenFrame(), Rect::make(20, 20, 460, 360));
  EXPECT_EQ(window->minimumFrameSize(), (platform::Size{720, 520}));
  EXPECT_EQ(window->minimumSize(), QSize(460, 360)) << "Qt would otherwise grow it past the screen";

  // A new size applies at once, around the frame's centre.
  window->setDialogSize({300, 200});
  EXPECT_EQ(window->screenFrame(), Rect::make(100, 100, 300, 200));
  EXPECT_EQ(window->minimumFrameSize(), (platform::Size{300, 200}));
}

TEST_F(MainWindowTest, TheEditorKeepsItsFrameAndComesBackToTheStoredOne) {
  window->setMode(Mode::editor);
  window->setGeometry(200, 150, 1000, 700);  // the user moves and resizes it
  loop->advance(1s);
  EXPECT_EQ(storedEditorFrame(), "{{200, 50}, {1000, 700}}");

  window->setGeometry(210, 160, 1000, 700);
  window->setMode(Mode::editor);
  EXPECT_EQ(window->geometry(), QRect(210, 160, 1000, 700)) << "shown again, it stays where the user put it";

  window->setMode(Mode::panel);
  EXPECT_EQ(storedEditorFrame(), "{{210, 40}, {1000, 700}}") << "stored when left";
  window->setGeometry(0, 0, 360, 520);  // panel and dialog frames never reach the store
  loop->advance(1s);
  window->setMode(Mode::dialog);
  loop->advance(1s);
  window->setMode(Mode::editor);
  EXPECT_EQ(window->geometry(), QRect(210, 160, 1000, 700));

  // A window made anew over the same preferences puts it back too.
  window->setMode(Mode::hidden);
  window = std::make_shared<MainWindow>(platform);
  window->setMode(Mode::editor);
  EXPECT_EQ(window->geometry(), QRect(210, 160, 1000, 700));
}

TEST_F(MainWindowTest, TheEditorComesBackOnItsDisplayAfterTheMainScreenChanged) {
  platform::sim::SimScreen main, side;
  main.uuid = "MAIN";
  main.menuBar = 25;
  side.uuid = "SIDE";
  side.frame = Rect::make(1440, 0, 1920, 1080);
  desktop().setScreens({main, side});
  window->setMode(Mode::editor);
  window->setGeometry(1640, 150, 1000, 700);  // on the side screen
  loop->advance(1s);
  window->setMode(Mode::hidden);

  // The main screen goes: the side screen's corner is where every place counts from now.
  side.frame = Rect::make(0, 0, 1920, 1080);
  desktop().setScreens({side});
  window = std::make_shared<MainWindow>(platform);
  window->setMode(Mode::editor);
  EXPECT_EQ(window->geometry(), QRect(200, 150, 1000, 700));
}

TEST_F(MainWindowTest, ModeNumbersOutsideZeroToThreeHideWithoutAnEvent) {
  for (int number : {7, -1, 0}) {
    mosaro_set_mode(1);
    EXPECT_EQ(window->mode(), Mode::hidden) << "showing is posted";
    loop->runPending();
    ASSERT_EQ(window->mode(), Mode::panel);
    mosaro_set_mode(number);
    EXPECT_EQ(window->mode(), Mode::hidden) << number << ": hiding is done on return";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(hiddenEvents(), 0) << number;
  }
}

TEST_F(MainWindowTest, ClosingHidesWithOneEventAndTheWindowShowsAgain) {
  window->setMode(Mode::editor);
  window->button(0)->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(hiddenEvents(), 1);
  window->setMode(Mode::dialog);
  EXPECT_TRUE(window->isVisible());
  window->close();  // as the window manager's close does
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(hiddenEvents(), 1);
}

// Text typed into the interface and left without Return ends its entry while the field is still shown
// when the window hides (the window manager's close, the close button, a hide the library asks for):
// the interface's fields submit nothing once hidden, and the typing would be lost.
TEST_F(MainWindowTest, HidingEndsTheEntryOfAFieldWhileItIsStillShown) {
  auto* field = new QLineEdit(view);
  field->setGeometry(10, 60, 80, 28);
  std::vector<bool> finishedWhileShown;
  QObject::connect(field, &QLineEdit::editingFinished, [&] {
    finishedWhileShown.push_back(field->isVisible() && !window->isHidden());
  });
  const std::vector<std::function<void()>> hides = {
      [&] { window->close(); },
      [&] { window->button(0)->click(); },
      [&] { window->setMode(Mode::hidden); },
  };
  for (std::size_t i = 0; i < hides.size(); ++i) {
    window->setMode(Mode::editor);
    QApplication::setActiveWindow(window.get());
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, QString::number(i + 1));
    hides[i]();
    EXPECT_FALSE(window->isVisible()) << i;
    EXPECT_EQ(finishedWhileShown, std::vector<bool>(i + 1, true)) << i;
  }
  testing::EventSink::clear();
}

// A screen reader hears the strip's three buttons in the interface's language, by the host's own texts for
// them, also after the language changed; pressing close through it closes as a click does.
TEST_F(MainWindowTest, TheWindowButtonsAreNamedInTheInterfacesLanguage) {
  shell::NativeTexts::reset();
  window->setMode(Mode::editor);
  const auto name = [this](int index) {
    return QAccessible::queryAccessibleInterface(window->button(index))->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(name(0), "Закрыть");
  EXPECT_EQ(name(1), "Свернуть");
  EXPECT_EQ(name(2), "На весь экран");
  shell::NativeTexts::set({{"close", "Close"}, {"minimize", "Minimize"}, {"zoom", "Fill screen"}});
  EXPECT_EQ(name(0), "Close");
  EXPECT_EQ(name(1), "Minimize");
  EXPECT_EQ(name(2), "Fill screen");
  shell::NativeTexts::reset();
  QAccessibleInterface* close = QAccessible::queryAccessibleInterface(window->button(0));
  ASSERT_NE(close->actionInterface(), nullptr);
  close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(hiddenEvents(), 1);
}

TEST_F(MainWindowTest, PressesOutsideThePanelAndItsIconHideItOnce) {
  struct Case {
    const char* name;
    Point at;
    InputEventType type;
    int hidden;
  };
  const std::vector<Case> cases = {
      {"left press in another program", {100, 100}, InputEventType::leftMouseDown, 1},
      {"right press", {100, 100}, InputEventType::rightMouseDown, 1},
      {"other button", {100, 100}, InputEventType::otherMouseDown, 1},
      {"in the panel", {900, 600}, InputEventType::leftMouseDown, 0},
      {"on the tray icon", {1010, 880}, InputEventType::leftMouseDown, 0},
      {"a release is no press", {100, 100}, InputEventType::leftMouseUp, 0},
  };
  for (const Case& c : cases) {
    window->setMode(Mode::panel);
    press(c.at, c.type);
    EXPECT_EQ(hiddenEvents(), c.hidden) << c.name;
    EXPECT_EQ(window->mode(), c.hidden ? Mode::hidden : Mode::panel) << c.name;
  }
  // Both the press and the focus it takes ask; the second finds the panel hidden.
  window->setMode(Mode::panel);
  press({100, 100});
  window->resignedKey();
  EXPECT_EQ(hiddenEvents(), 1);
  // Outside the panel nothing watches.
  window->setMode(Mode::editor);
  press({100, 100});
  EXPECT_EQ(hiddenEvents(), 0);
}

// A toast may hang where the panel opens, under the icon: pressing its buttons answers the toast and
// leaves the panel open, by the outside watch and by the press reaching the toast's own window alike.
// Other panels of ours still count as outside.
TEST_F(MainWindowTest, PressesOnAToastLeaveThePanelOpen) {
  FloatingPanel toast(platform, FloatingPanel::kPopUpLevel);
  toast.setKeepsTrayPanel(true);
  toast.setFrame(Rect::make(100, 700, 340, 120));  // top-left points
  toast.orderFront();
  FloatingPanel handle(platform, FloatingPanel::kFloatingLevel);
  handle.setFrame(Rect::make(600, 700, 40, 40));
  handle.orderFront();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&handle));
  struct Case {
    const char* name;
    FloatingPanel* on;
    Point at;  // bottom-left, on the 900-point-high screen
    int hidden;
  };
  const std::vector<Case> cases = {
      {"on the toast", &toast, {200, 150}, 0},
      {"on another panel of ours", &handle, {620, 180}, 1},
  };
  for (const Case& c : cases) {
    window->setMode(Mode::panel);
    press(c.at);
    EXPECT_EQ(hiddenEvents(), c.hidden) << c.name << ", watched";
    window->setMode(Mode::panel);
    QTest::mousePress(c.on->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(c.on->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    loop->runPending();
    EXPECT_EQ(hiddenEvents(), c.hidden) << c.name << ", in its window";
    EXPECT_EQ(window->mode(), c.hidden ? Mode::hidden : Mode::panel) << c.name;
  }
  // A toast made click-through lets the press reach what lies below it.
  toast.setClickThrough(true);
  window->setMode(Mode::panel);
  press({200, 150});
  EXPECT_EQ(hiddenEvents(), 1);
}

TEST_F(MainWindowTest, LosingTheFocusHidesThePanelUnlessThePointerIsOnTheIcon) {
  QWidget elsewhere;
  elsewhere.setGeometry(0, 0, 100, 100);
  elsewhere.show();
  for (bool onIcon : {false, true}) {
    desktop().setMouseLocation(onIcon ? Point{1010, 10} : Point{50, 50});
    window->setMode(Mode::panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    loop->advance(700ms);
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isActiveWindow(); }));
    EXPECT_EQ(hiddenEvents(), onIcon ? 0 : 1) << onIcon;
    EXPECT_EQ(window->mode(), onIcon ? Mode::panel : Mode::hidden) << onIcon;
  }
  // Within 0.6 s of showing, the loss may be that of the native window a change of kind replaced.
  window->setMode(Mode::editor);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  desktop().setMouseLocation(Point{50, 50});
  window->setMode(Mode::panel);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isActiveWindow(); }));
  EXPECT_EQ(window->mode(), Mode::panel);
  window->setMode(Mode::hidden);
  hiddenEvents();
  // The editor stays when another window takes the focus.
  window->setMode(Mode::editor);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isActiveWindow(); }));
  EXPECT_EQ(window->mode(), Mode::editor);
  EXPECT_EQ(hiddenEvents(), 0);
}

TEST_F(MainWindowTest, AnotherProgramActivatedAfterTheGraceHidesThePanel) {
  window->setMode(Mode::panel);
  loop->advance(500ms);
  desktop().activate(other);
  loop->runPending();
  EXPECT_EQ(window->mode(), Mode::panel) << "within 0.6 s of showing";
  desktop().activate(400);  // this program
  loop->advance(200ms);
  loop->runPending();
  EXPECT_EQ(window->mode(), Mode::panel);
  desktop().activate(other);
  loop->runPending();
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(hiddenEvents(), 1);

  // Showing the panel again restarts the grace.
  window->setMode(Mode::panel);
  desktop().activate(other);
  loop->runPending();
  EXPECT_EQ(window->mode(), Mode::panel);
}

TEST_F(MainWindowTest, PanelHeightIsClampedAndAppliedWhileThePanelShows) {
  window->setMode(Mode::panel);
  window->setPanelHeight(150);
  EXPECT_EQ(window->screenFrame(), Rect::make(832, 669, 360, 200));
  window->setPanelHeight(900);
  EXPECT_EQ(window->screenFrame(), Rect::make(832, 109, 360, 760));
  window->setGeometry(0, 0, 360, 760);  // moved aside: a change of half a point does not move it back
  window->setPanelHeight(759.5);
  EXPECT_EQ(window->geometry().topLeft(), QPoint(0, 0));
  window->setMode(Mode::editor);
  window->setPanelHeight(300);
  EXPECT_EQ(window->panelHeight(), 300);
  EXPECT_EQ(window->screenFrame().size.height, 780) << "the editor keeps its height";
}

TEST_F(MainWindowTest, PressesInTheStripMoveTheWindowAndControlsGetTheirs) {
  window->setMode(Mode::editor);
  QWindow* handle = window->windowHandle();
  ASSERT_TRUE(handle);
  window->setToolbarControls({Rect::make(300, 10, 60, 30)});
  struct Press {
    const char* name;
    QPoint at;
    bool held;   // the button is still down when the press arrives
    bool taken;  // a control of the interface took it
    bool drag;   // the window manager was asked to move the window
  };
  for (const Press& p : std::vector<Press>{
           {"a control of the interface", QPoint(220, 20), true, true, false},
           {"the strip around it", QPoint(400, 20), true, false, true},
           {"a quick click on the strip, its button up already", QPoint(400, 20), false, false, false},
           {"a reported control rectangle", QPoint(320, 20), true, false, false},
           {"over the window buttons", QPoint(80, 20), true, false, false},
           {"below the strip", QPoint(400, 60), true, false, false},
       }) {
    SCOPED_TRACE(p.name);
    view->presses = view->taken = 0;
    const int drags = window->dragsStarted();
    desktop().setMouseButtons(p.held ? 1 : 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, p.at);
    desktop().setMouseButtons(0);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, p.at);
    EXPECT_EQ(view->presses, 1) << "the interface sees every press first";
    EXPECT_EQ(view->taken, p.taken ? 1 : 0);
    EXPECT_EQ(window->dragsStarted() - drags, p.drag ? 1 : 0);
  }

  // A double click zooms, and again restores; a control's double click stays its own.
  QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(400, 20));
  EXPECT_TRUE(window->isMaximized());
  QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(400, 20));
  EXPECT_FALSE(window->isMaximized());
  QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(220, 20));
  EXPECT_FALSE(window->isMaximized());

  platform->preferences().setValue(platform::PreferenceDomain::global, "AppleActionOnDoubleClick", std::string("Minimize"));
  EXPECT_EQ(window->dragByToolbar(QPointF(400, 20), 2), shell::window::StripAction::minimize);
  EXPECT_TRUE(window->isMinimized());
  window->setMode(Mode::editor);
  EXPECT_FALSE(window->isMinimized()) << "shown again, a minimized window comes back";
}

TEST_F(MainWindowTest, TheWindowFunctionsKeepTheirThreadRules) {
  // Before a window exists they change nothing and lose nothing of the engine.
  engine->window.reset();
  mosaro_set_mode(2);
  mosaro_set_panel_height(300);
  mosaro_set_dialog_size(500, 400);
  mosaro_set_toolbar_controls(R"([{"x":1,"y":2,"w":3,"h":4}])");
  loop->runPending();
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(window->panelHeight(), 520);
  engine->window = window;

  // From another thread: showing and the panel height are posted; the rest wait for the main thread.
  std::atomic<bool> posted = false;
  std::atomic<bool> returned = false;
  std::thread library([&] {
    mosaro_set_mode(1);
    mosaro_set_panel_height(300);
    posted = true;
    mosaro_set_toolbar_controls(R"([{"x":1,"y":2,"w":3,"h":4}])");
    mosaro_set_dialog_size(500, 400);
    mosaro_set_mode(9);
    returned = true;
  });
  while (!posted) std::this_thread::yield();  // returned without the main thread
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_FALSE(returned) << "the waiting calls need the main thread";
  while (!returned) {
    loop->runPending();
    std::this_thread::yield();
  }
  library.join();
  EXPECT_EQ(window->mode(), Mode::hidden);
  EXPECT_EQ(window->panelHeight(), 300);
  EXPECT_EQ(window->dialogSize(), (platform::Size{500, 400}));
  EXPECT_EQ(window->toolbarControls(), (std::vector<Rect>{Rect::make(1, 2, 3, 4)}));
  mosaro_set_toolbar_controls(R"([{"x":1,"y":"2"}])");
  EXPECT_TRUE(window->toolbarControls().empty());
  EXPECT_EQ(hiddenEvents(), 0);
}

TEST_F(MainWindowTest, AppearanceColoursTheHostsWidgetsAndPanels) {
  mosaro_set_appearance(2);
  EXPECT_TRUE(shell::AppAppearance::dark());
  EXPECT_EQ(HostAppearance::current(), Appearance::dark);
  std::unique_ptr<QMenu> menu(shell::Tray::build({}));
  EXPECT_EQ(menu->palette().color(QPalette::Window), shell::AppAppearance::darkPalette().color(QPalette::Window));

  displays::KeepAlertDialog alert([](std::string_view key) { return std::string(key); }, shell::AppAppearance::apply);
  alert.show([](displays::KeepAlert::Answer) {});
  QMessageBox* box = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
  }
  ASSERT_TRUE(box) << "the alert shows";
  EXPECT_EQ(box->palette().color(QPalette::Window), shell::AppAppearance::darkPalette().color(QPalette::Window));

  mosaro_set_appearance(1);
  EXPECT_FALSE(shell::AppAppearance::dark());
  EXPECT_EQ(menu->palette().color(QPalette::Window), shell::AppAppearance::lightPalette().color(QPalette::Window))
      << "an open menu follows";
  EXPECT_EQ(box->palette().color(QPalette::Window), shell::AppAppearance::lightPalette().color(QPalette::Window))
      << "and so does the alert";
  alert.close();

  // Any other number follows the desktop's scheme, light where none is known.
  for (int number : {0, 5}) {
    shell::AppAppearance::setDesktopScheme(std::nullopt);
    mosaro_set_appearance(number);
    EXPECT_FALSE(shell::AppAppearance::dark()) << number;
    shell::AppAppearance::setDesktopScheme(true);
    EXPECT_TRUE(shell::AppAppearance::dark()) << number;
    EXPECT_EQ(HostAppearance::current(), Appearance::dark) << number;
  }
  mosaro_set_appearance(1);
  EXPECT_FALSE(shell::AppAppearance::dark()) << "a choice of light outweighs the desktop";
  shell::AppAppearance::setDesktopScheme(std::nullopt);
}

}  // namespace
}  // namespace mosaro::host
