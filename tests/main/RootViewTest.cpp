#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "Scenario.h"
#include "main/MosaroApp.h"
#include "ui/editor/EditorView.h"
#include "ui/kit/NumberInput.h"

namespace mosaro::testing {
namespace {

// Counts how often it was told to read its texts again.
class CountingView final : public QWidget {
 public:
  explicit CountingView(QWidget* parent) : QWidget(parent) {}
  int relabelled = 0;

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) ++relabelled;
    QWidget::changeEvent(event);
  }
};

class RootView : public ::testing::Test {
 protected:
  // QApplication keeps references to argc and argv for as long as it lives, so all three are
  // static rather than locals of this function. An application that already exists is reused,
  // since Qt allows only one at a time.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "root_view_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  RootView() {
    s.oneScreen();
    MosaroApp::Views views;
    // The factory runs each time the root builds an editor, so both pointers name the newest one.
    // After a release they dangle until the next build, which is why tests that outlive an editor
    // watch it through a QPointer.
    views.editor = [this](MosaroController&, QWidget* parent) {
      editor = new CountingView(parent);
      editorPart = new CountingView(editor);
      return editor;
    };
    root = std::make_unique<MosaroApp>(s.c(), views);
    root->resize(320, 200);
  }

  // Declared before root so that it is destroyed after it: root is built on the controller that
  // s.c() returns.
  Scenario s;
  std::unique_ptr<MosaroApp> root;
  CountingView* editor = nullptr;
  CountingView* editorPart = nullptr;
};

TEST_F(RootView, ShowsNothingBeforeStartThenTheViewOfTheShownMode) {
  EXPECT_EQ(root->shownView(), nullptr);
  s.start();
  ASSERT_NE(root->shownView(), nullptr);
  EXPECT_EQ(root->shownView()->objectName(), "PanelView") << "the panel also while hidden";
  s.c().openEditor();
  EXPECT_EQ(root->shownView(), editor);
  s.c().hide();
  EXPECT_EQ(root->shownView(), editor) << "the last view stays while the window is hidden";
  s.c().showDialogWindow();
  EXPECT_EQ(root->shownView()->objectName(), "AccountDialogView");
  s.advance(120ms);
}

// The editor is the largest view: kept a while when the window hides or shows another view, then let go
// and built again when it is next shown.
TEST_F(RootView, AnIdleEditorIsReleasedAfterAWhileAndBuiltAgainWhenShown) {
  s.start();
  s.c().openEditor();
  QPointer<QWidget> first = editor;
  ASSERT_NE(first, nullptr);
  s.c().hide();
  // The wait lies above 20 s and at most at 31 s. This first hide uses up 20 s, and 40 s more pass
  // before the first check, so an editor still there proves that showing it again stopped the old
  // wait.
  s.advance(20s);
  s.c().openEditor();
  s.advance(20s);
  s.c().hide();
  s.advance(20s);
  // A widget given to deleteLater() dies only when its DeferredDelete event is delivered, and this
  // call delivers it. It is needed here too, where the editor should survive: a wrong release
  // would otherwise stay unseen.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(first, editor) << "shown again in time: kept, and its wait starts again at the next hide";
  EXPECT_EQ(root->shownView(), first.data());

  // 20 s and 11 s make 31 s since the last hide, which is past the wait.
  s.advance(11s);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "released";
  EXPECT_EQ(root->shownView(), nullptr) << "and not built again while the window is hidden";
  s.c().openEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(root->shownView(), editor);

  // Another view shown: released as well.
  QPointer<QWidget> second = editor;
  s.c().togglePanel();
  s.advance(31s);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(root->shownView()->objectName(), "PanelView");
}

// A released editor hands its choices to the next one when the window was only hidden.
TEST(RootViewEditor, ComesBackOnThePresetItShowedBeforeItWasReleased) {
  Scenario s;
  s.oneScreen();
  s.writeFile("config.json", Scenario::configText({Scenario::preset("P1", "One", {{"org.example.a"}}),
                                                   Scenario::preset("P2", "Two", {{"org.example.b"}})}));
  // With no factories given, the root builds the real editor, as the cast to EditorView below
  // confirms.
  MosaroApp root(s.c(), {});
  root.resize(900, 600);
  s.start();
  s.c().openEditor();
  s.settle();
  auto* first = dynamic_cast<ui::EditorView*>(root.shownView());
  ASSERT_NE(first, nullptr);
  first->selectPreset("P2");
  s.settle();
  // Makes sure the choice had taken hold before the release; without it the final checks would say
  // nothing about handing it over.
  ASSERT_EQ(first->selectedPreset(), "P2");
  s.c().hide();
  s.advance(31s);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(root.shownView(), nullptr);
  s.c().openEditor();
  s.settle();
  auto* second = dynamic_cast<ui::EditorView*>(root.shownView());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->selectedPreset(), "P2");
  EXPECT_EQ(second->presetsState().preset, "P2");
}

TEST_F(RootView, ALanguageChangeTellsEveryViewBelowToReadItsTextsAgain) {
  s.start();
  s.c().openEditor();
  s.advance(120ms);
  ASSERT_NE(editor, nullptr);
  s.c().config.language = AppLanguage::russian;
  s.c()._useLanguage();
  EXPECT_EQ(editor->relabelled, 1);
  // The part is a child of the editor, so its count shows that the change reaches nested widgets,
  // and exactly once.
  EXPECT_EQ(editorPart->relabelled, 1);
  s.c()._useLanguage();
  EXPECT_EQ(editor->relabelled, 1) << "the same language again changes nothing";
}

// A number typed into the editor and left without Return (the gap, a tile's size) is the user's last
// word when the editor gives way to another view: it is submitted, not dropped with the hidden field.
TEST(RootViewEditor, ANumberBeingTypedIsSubmittedWhenAnotherViewTakesOver) {
  Scenario s;
  s.oneScreen();
  std::vector<double> submitted;
  kit::NumberInput* field = nullptr;
  MosaroApp::Views views;
  views.editor = [&](MosaroController&, QWidget* parent) {
    auto* view = new QWidget(parent);
    field = new kit::NumberInput(8, [&](double value) { submitted.push_back(value); }, 100, 72, {}, view);
    return view;
  };
  MosaroApp root(s.c(), views);
  root.resize(320, 200);
  root.show();
  // Qt gives keyboard focus only to a widget in the active window. Without this the field would
  // never hold the focus that it has to lose when the view changes.
  QApplication::setActiveWindow(&root);
  s.start();

  const auto typeInto = [&](const QString& text) {
    ASSERT_NE(field, nullptr);
    field->lineEdit()->setFocus(Qt::MouseFocusReason);
    // Selecting everything makes the typed digits replace the old number instead of being inserted
    // into it. No Return is sent, so a submission can only come from the change of view.
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), text);
  };
  s.c().openEditor();
  typeInto("30");
  s.c().togglePanel();
  // The whole list is compared, so a 3 submitted after the first key, or 30 submitted twice, would
  // fail as well.
  EXPECT_EQ(submitted, std::vector<double>{30}) << "switching to the panel";
  s.c().openEditor();
  typeInto("40");
  s.c().showDialogWindow();
  EXPECT_EQ(submitted, (std::vector<double>{30, 40})) << "switching to the dialog";
  s.advance(120ms);
}

TEST_F(RootView, TheHostShowsThePanelOnlyOnceItIsSyncedAndItsHeightSent) {
  s.start();
  s.c().togglePanel();
  EXPECT_TRUE(s.world.callsOf("mosaro_set_mode").empty()) << "not before the panel synced";
  s.settle();
  std::vector<std::string> order;
  // The journal is read in call order and cut down to these two functions. The comparison
  // therefore checks the order and also that each was called just once since the start.
  for (const JournalEntry& entry : s.world.journal) {
    if (entry.call.function == "mosaro_set_panel_height" || entry.call.function == "mosaro_set_mode") {
      order.push_back(entry.call.function);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"mosaro_set_panel_height", "mosaro_set_mode"}));
  EXPECT_EQ(s.world.mode, 1);
}

TEST_F(RootView, TheSnapshotIsAPngOfTheInterface) {
  s.start();
  const auto png = root->snapshot();
  ASSERT_TRUE(png);
  // The first four bytes of the PNG signature. The hex escape ends before the P, which is no hex
  // digit.
  EXPECT_EQ(png->substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace mosaro::testing
