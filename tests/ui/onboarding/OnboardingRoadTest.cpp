/*
 * Drives the app's real entry point through the whole onboarding in one process, with a fake host
 * answering the native calls. The test points HOME at a temporary folder, sets the host's answers,
 * starts the app on a plain widget and clicks the wizard's primary button from step to step. It
 * judges the result by the calls the host recorded, the controller's state and the account file on
 * disk. HOME and the answers have to be in place before the app starts.
 */
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../../native/FakeHost.h"
#include "controller/MosaroController.h"
#include "main/AppMain.h"
#include "store/DataFolder.h"
#include "support/ChildProcess.h"
#include "support/JsonFile.h"
#include "ui/kit/Animation.h"
#include "ui/kit/PushButton.h"
#include "ui/onboarding/AccessController.h"
#include "ui/onboarding/AccountWindows.h"
#include "ui/onboarding/NativeAccount.h"
#include "ui/onboarding/OnboardingView.h"

namespace mosaro::ui::test {
namespace {

using mosaro::testing::FakeHost;
using mosaro::testing::HostCall;

OnboardingView* findWizard(QWidget* root) {
  // A hidden wizard counts as none, so a null result serves both waits below: not open yet, and
  // gone again.
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<OnboardingView*>(widget); view && view->isVisible()) return view;
  }
  return nullptr;
}

std::size_t indexOf(const std::vector<HostCall>& calls, const std::string& function) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].function == function) return i;
  }
  // A call that was not made gives the size of the list, which callers test before they index with
  // it.
  return calls.size();
}

// The library's entry in this process with the real controller and views over the fake host, on a fresh
// data folder: the wizard opens in the dialog window, the user clicks through it, and the editor opens.
TEST(OnboardingRoad, AFreshStartWalksThroughTheWizardIntoTheEditor) {
  mosaro::testing::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  const std::string folder = home.path() + "/Library/Application Support/Mosaro";
  FakeHost& host = FakeHost::get();
  host.reset();
  // Both permissions are granted from the outset, so the access and record steps let the primary
  // button through without a Skip.
  host.answerRaw("mosaro_ax_trusted", 1);
  host.answerRaw("mosaro_screen_capture_allowed", 1);
  kit::setAnimationsEnabled(false);
  QWidget window;
  window.resize(720, 520);
  ASSERT_EQ(MosaroAppMain(&window), 0);
  window.show();

  OnboardingView* wizard = nullptr;
  // The condition also assigns the pointer, so it is set by the time the wait succeeds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (wizard = findWizard(&window)) != nullptr; }, 5000));
  MosaroController& controller = wizard->controller();
  EXPECT_EQ(controller.windowMode, WindowMode::dialog);
  const std::vector<HostCall> calls = host.calls();
  const std::size_t sized = indexOf(calls, "mosaro_set_dialog_size");
  ASSERT_LT(sized, calls.size());
  EXPECT_EQ(std::stod(calls[sized].args.at(0)), 720);
  EXPECT_EQ(std::stod(calls[sized].args.at(1)), 520);
  const std::size_t dialogMode = std::find(calls.begin(), calls.end(), HostCall{"mosaro_set_mode", {"3"}}) - calls.begin();
  EXPECT_LT(sized, dialogMode) << "the size goes before dialog mode";
  EXPECT_EQ(wizard->step(), OnboardingStep::welcome);

  const std::size_t presets = controller.config.layouts.size();
  // Each entry is the step expected after the click, so five clicks lead from welcome to done, and
  // the sixth, below the loop, finishes.
  for (const OnboardingStep next : {OnboardingStep::access, OnboardingStep::record, OnboardingStep::preset,
                                    OnboardingStep::gestures, OnboardingStep::done}) {
    SCOPED_TRACE(std::string(stepName(next)));
    kit::PushButton* primary = wizard->primaryButton();
    // A click on a disabled button would be lost, so wait until no sync is owed and the button
    // takes input.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->syncOwed() && primary->tappable(); }, 5000));
    QTest::mouseClick(primary, Qt::LeftButton, {}, primary->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->step() == next; }, 5000));
  }
  kit::PushButton* done = wizard->primaryButton();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->syncOwed() && done->tappable(); }, 5000));
  QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());

  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The whole object is compared, so one more key in the file fails this too.
    const auto stored = mosaro::testing::readJsonFile(folder + "/account.json");
    return stored && *stored == nlohmann::json{{"onboarding", "done"}};
  }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller.windowMode == WindowMode::editor; }, 5000));
  ASSERT_EQ(controller.config.layouts.size(), presets + 1);
  EXPECT_EQ(controller.editorLayout, std::optional<std::string>(controller.config.layouts.back().id));
  EXPECT_TRUE(controller.config.animate) << "recording was allowed and the wizard went on with it";
  ASSERT_TRUE(QTest::qWaitFor([&] { return findWizard(&window) == nullptr; }, 5000));

  // The next start finds the onboarding finished and shows nothing.
  AccessController again{DataFolder(folder)};
  again.start();
  NativeAccount native;
  AccountWindows next(again, controller, native);
  // The first start already made this call, so only an unchanged count shows that no second dialog
  // was opened.
  const auto sizes = [&] {
    const std::vector<HostCall> all = host.calls();
    return std::count_if(all.begin(), all.end(), [](const HostCall& call) { return call.function == "mosaro_set_dialog_size"; });
  };
  const auto before = sizes();
  next.start(false);
  EXPECT_EQ(next.current(), std::nullopt);
  EXPECT_EQ(sizes(), before);
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace mosaro::ui::test
