/*
 * Follows one setting from a click to the file on disk, through the application's real entry
 * point. The test waits for the controller to start, opens the Settings page, turns the dividers
 * switch off, and then looks for the change in the stored JSON, the controller and the switch.
 * Work is done in the event loop, so each stage is awaited with `qWaitFor` before the next begins.
 */
#include <QBoxLayout>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../../native/FakeHost.h"
#include "controller/MosaroController.h"
#include "main/AppMain.h"
#include "strings/CurrentTexts.h"
#include "support/ChildProcess.h"
#include "support/JsonFile.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/pages/SettingsView.h"
#include "ui/views/ControllerView.h"

namespace mosaro::ui::test {
namespace {

using mosaro::testing::FakeHost;

template <class W>
W* find(QWidget* root) {
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* typed = dynamic_cast<W*>(widget); typed && typed->isVisible()) return typed;
  }
  return nullptr;
}

// The library's entry in this process, with the real controller and views over the fake host: the
// editor opened on the Settings page, a switch turned with the pointer, and the configuration written.
TEST(PagesRoad, DividersSwitchedOffInTheSettingsPageAreSavedAndShown) {
  mosaro::testing::TempDir home;
  // Must come before the entry point runs, so that the configuration is read from and written to
  // the temporary home.
  setenv("HOME", home.path().c_str(), 1);
  const std::string config = home.path() + "/Library/Application Support/Mosaro/config.json";
  FakeHost::get().reset();
  QWidget window;
  window.resize(1000, 760);
  ASSERT_EQ(MosaroAppMain(&window), 0);
  window.show();

  // The panel view first, once the controller started.
  ControllerView* panel = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      if (auto* view = dynamic_cast<ControllerView*>(widget); view && view->controller().started) panel = view;
    }
    return panel != nullptr;
  }));
  MosaroController& controller = panel->controller();
  ASSERT_TRUE(controller.config.dividers);
  controller.openEditor(std::string("settings"));

  SettingsView* settings = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settings = find<SettingsView>(&window);
    // Waits until the page has no sync outstanding, so that the switch shows the configuration
    // before it is clicked.
    return settings && !settings->syncOwed() && settings->dividersRow()->toggle()->isVisible();
  }));
  kit::ToggleSwitch* toggle = settings->dividersRow()->toggle();
  ASSERT_TRUE(toggle->value());
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());

  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto stored = mosaro::testing::readJsonFile(config);
    // The file may not exist yet or may lack the key while the test is waiting, so both are
    // checked before the value is read.
    return stored && stored->contains("dividers") && (*stored)["dividers"] == false;
  }, 5000));
  EXPECT_FALSE(controller.config.dividers);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->syncOwed() && !toggle->value(); }));
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace mosaro::ui::test
