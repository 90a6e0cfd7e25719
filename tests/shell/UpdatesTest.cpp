/*
 * Checks how update finds reach the user and when update checks are on at all, using the simulated
 * desktop's update framework. A test first sets the bundle values, then starts the engine, and
 * after that plays finds through framework() or asks for checks. The results are read from the
 * events, the recorded badge calls, the log, the main menu and the app info, which have to agree
 * on whether updates are on.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "Engine/MosaroInterface.h"
#include "Shell/MainMenu.h"
#include "Shell/ShellInterface.h"
#include "ShellFixture.h"

namespace mosaro::shell::testing {
namespace {

using host::JsonValue;
using Strings = std::vector<std::string>;

class UpdatesTest : public ShellTest {
 protected:
  // Call before startEngine(), since the choice to check for updates is made at the start.
  void distributionBuild(const char* key = "ed25519-public-key") {
    desktop().setBundleValue(platform::BundleKey::updateFeed, "https://mosaro.app/appcast.xml");
    desktop().setBundleValue(platform::BundleKey::updateKey, key);
  }

  bool checkItemShown() {
    // Looks through the first menu of the bar for the item's default title.
    for (QAction* action : menu().bar()->actions().front()->menu()->actions()) {
      if (action->text() == QStringLiteral("Проверить обновления…")) return true;
    }
    return false;
  }

  bool infoSaysUpdates() {
    char* text = mosaro_app_info();
    const bool on = JsonValue::parse(text).at("updates").get<bool>();
    // The text belongs to the caller and goes back through mosaro_free, once the flag has been
    // copied out.
    mosaro_free(text);
    return on;
  }

  Strings logTail() {
    Strings out;
    // Drops the first 26 characters, leaving the message. A shorter line would make substr throw.
    for (const std::string& line : logLines()) out.push_back(line.substr(26));
    return out;
  }

  platform::sim::SimUpdateFramework& framework() { return platform->updates(); }
};

TEST_F(UpdatesTest, ScheduledFindsOutOfFocusRemindQuietlyUntilTheUserLooks) {
  distributionBuild();
  startEngine();
  EXPECT_TRUE(framework().started());
  events();

  framework().findUpdate({"2.1", "210"}, false);
  framework().findUpdate({"2.2", "220"}, false);
  EXPECT_EQ(events(), (std::vector<JsonValue>{
                          {{"type", "updateAvailable"}, {"version", "2.1"}, {"build", "210"}},
                          {{"type", "updateAvailable"}, {"version", "2.2"}, {"build", "220"}},
                      }));
  // The recording tray logs repeated calls too, so two finds give two entries.
  EXPECT_EQ(calls, (Strings{"tray.badge on", "tray.badge on"}));
  EXPECT_TRUE(framework().shownByFramework().empty());
  const Strings log = logTail();
  EXPECT_EQ(std::count(log.begin(), log.end(), "updates: 2.1 (210) found, waiting for the user"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "updates: 2.2 (220) found, waiting for the user"), 1);

  framework().giveAttention();
  EXPECT_EQ(events(), (std::vector<JsonValue>{{{"type", "updateSeen"}}}));
  EXPECT_EQ(calls.back(), "tray.badge off");
}

TEST_F(UpdatesTest, AnUpdateInImmediateFocusIsTheFrameworksToShow) {
  distributionBuild();
  startEngine();
  events();
  // Clears what the start may have recorded, so the log must stay empty from here.
  calls.clear();
  framework().findUpdate({"2.1", "210"}, true);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(framework().shownByFramework().size(), 1u);
}

TEST_F(UpdatesTest, WhileOnTheMenuAndTheLibraryCanAskForACheck) {
  distributionBuild();
  startEngine();
  EXPECT_TRUE(infoSaysUpdates());
  ASSERT_TRUE(checkItemShown());
  // Goes through the menu item itself, second in its menu; with the library call below that makes
  // two checks.
  menu().bar()->actions().front()->menu()->actions()[1]->trigger();
  mosaro_check_for_updates();
  EXPECT_EQ(framework().userChecks(), 2);
}

TEST_F(UpdatesTest, AFeedWithAnEmptyKeyKeepsUpdatesOffEverywhere) {
  // The feed address is still set, so the empty key alone must turn updates off.
  distributionBuild("");
  startEngine();
  EXPECT_EQ(logTail().front(), "updates: not a distribution build, not checking");
  EXPECT_FALSE(infoSaysUpdates());
  EXPECT_FALSE(checkItemShown());
  mosaro_check_for_updates();
  EXPECT_FALSE(framework().started());
  EXPECT_EQ(framework().userChecks(), 0);
}

TEST_F(UpdatesTest, WithoutAFrameworkOnThisSystemUpdatesStayOff) {
  distributionBuild();
  // Both bundle values are in place here; the absent framework is what keeps updates off.
  platform->setUpdateFrameworkAvailable(false);
  startEngine();
  EXPECT_EQ(logTail().front(), "updates: not a distribution build, not checking");
  EXPECT_FALSE(infoSaysUpdates());
  EXPECT_FALSE(checkItemShown());
}

}  // namespace
}  // namespace mosaro::shell::testing
