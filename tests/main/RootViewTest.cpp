#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include "Scenario.h"
#include "main/MosaroApp.h"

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
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "root_view_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  RootView() {
    s.oneScreen();
    MosaroApp::Views views;
    views.editor = [this](MosaroController&, QWidget* parent) {
      editor = new CountingView(parent);
      editorPart = new CountingView(editor);
      return editor;
    };
    root = std::make_unique<MosaroApp>(s.c(), views);
    root->resize(320, 200);
  }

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

TEST_F(RootView, ALanguageChangeTellsEveryViewBelowToReadItsTextsAgain) {
  s.start();
  s.c().openEditor();
  s.advance(120ms);
  ASSERT_NE(editor, nullptr);
  s.c().config.language = AppLanguage::russian;
  s.c()._useLanguage();
  EXPECT_EQ(editor->relabelled, 1);
  EXPECT_EQ(editorPart->relabelled, 1);
  s.c()._useLanguage();
  EXPECT_EQ(editor->relabelled, 1) << "the same language again changes nothing";
}

TEST_F(RootView, TheHostShowsThePanelOnlyOnceItIsSyncedAndItsHeightSent) {
  s.start();
  s.c().togglePanel();
  EXPECT_TRUE(s.world.callsOf("mosaro_set_mode").empty()) << "not before the panel synced";
  s.settle();
  std::vector<std::string> order;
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
  EXPECT_EQ(png->substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace mosaro::testing
