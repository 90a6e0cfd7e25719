/*
 * Saves screenshots of the settings, displays, trash and desktops pages, each in light and dark.
 * The fixture sets up two screens, a bound and an unbound desktop and one preset in the trash, so
 * that the pages have something to show. For each theme a test sets the appearance, builds the
 * view, saves its picture and deletes it before the next one is built.
 */
#include <QBoxLayout>

#include <gtest/gtest.h>

#include "PagesTesting.h"
#include "controller/MosaroController.h"
#include "model/ConfigEnums.h"
#include "model/TrashedSet.h"
#include "json/Reader.h"
#include "ui/kit/Theme.h"
#include "ui/pages/DesktopsView.h"
#include "ui/pages/DisplaysView.h"
#include "ui/pages/SettingsView.h"
#include "ui/pages/TrashView.h"

namespace mosaro::ui::test {
namespace {

// Pictures of every page in both themes, for review; nothing is compared.
class PagePictures : public PageFixture {
 protected:
  void SetUp() override {
    s.twoScreens();
    s.world.displayModes[2] = {DisplayMode{10, 1920, 1080, 3840, 60, true}, DisplayMode{11, 1920, 1080, 1920, 60, false}};
    s.world.displayStatus.available = true;
    s.world.displayStatus.externalOnline = true;
    start({Scenario::preset("A", "Mail and notes", {{"org.mail"}, {"org.notes"}}),
           Scenario::preset("B", "Browser", {{"org.web"}})},
          {{"desktopSets", {{DesktopBinding::keyOf("S1/desktop-1", "S1"), Scenario::binding("A", "S1", 1)},
                            {DesktopBinding::keyOf("S2/desktop-1", "S2"), Scenario::binding(nullptr, "S2", 1)}}}});
    // "T" is not among the presets the controller was started with, so it appears in the trash and
    // nowhere else.
    Layout gone = Layout::fromJson(json::Reader(Scenario::preset("T", "Old preset", {{"org.mail"}, {"org.web"}})));
    s.c().config.trash.push_back(TrashedSet{std::move(gone), json::toTimestamp(s.loop.wallNow())});
    if (KnownDisplay* wide = s.c().config.knownDisplays.find("S2")) wide->laptopOff = true;
  }
  // The appearance belongs to the whole process and outlives the fixture, so a later test would
  // otherwise start in dark.
  void TearDown() override { kit::Theme::setAppearance(Appearance::light); }

  template <class V>
  void picture(const std::string& name, int width, int height = 860) {
    for (const bool dark : {false, true}) {
      kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
      auto* view = show<V>({width, height});
      saveScreenshot(view, name + (dark ? "-dark" : "-light"));
      // Deleted here so that the light view does not stay in the window beside the dark one.
      delete view;
      pump(s);
    }
  }
};

TEST_F(PagePictures, Settings) {
  picture<SettingsView>("settings-699", 699, 1500);
  picture<SettingsView>("settings-700", 700, 1100);
}

TEST_F(PagePictures, Displays) { picture<DisplaysView>("displays-900", 900); }

TEST_F(PagePictures, Trash) { picture<TrashView>("trash-800", 800, 400); }

TEST_F(PagePictures, Desktops) {
  for (const bool dark : {false, true}) {
    kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
    // Built by hand because this view takes one more constructor argument, for which `picture()`
    // has no parameter.
    auto* view = new DesktopsView(s.c(), std::nullopt, window.get());
    window->resize(820, 600);
    view->resize(820, 600);
    showWindow();
    pump(s);
    saveScreenshot(view, std::string("desktops-820-") + (dark ? "dark" : "light"));
    delete view;
    pump(s);
  }
}

}  // namespace
}  // namespace mosaro::ui::test
