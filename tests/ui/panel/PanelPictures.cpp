// Pictures of the panel for people to look at, in both themes and both languages; written to
// build/screenshots, never compared.
#include <gtest/gtest.h>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "model/ConfigEnums.h"
#include "ui/kit/Theme.h"
#include "ui/panel/PanelView.h"

namespace mosaro::ui::test {
namespace {

// Fills a pretend desktop, starts the controller on it, then sets state on the running controller.
// The panel is built last, so it takes in all of this without a notification. The two parameters
// are dark theme and Russian, in that order.
class PanelPictures : public ViewFixture, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  // The appearance is set statically and outlives the fixture: a dark run would darken the tests
  // after it.
  void TearDown() override { kit::Theme::setAppearance(Appearance::light); }
};

TEST_P(PanelPictures, OfABusyDesktop) {
  const auto [dark, russian] = GetParam();
  kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
  // Brings up the access notice, and turns off the quick actions despite the focused window set
  // below.
  s.world.trusted = false;
  s.world.screens.push_back(externalScreen());
  s.world.windows = {s.window(4, 40, "com.example.Mail", Bounds(0, 25, 700, 800))};
  std::vector<Json> presets;
  // Seven presets less the active A leave six, one more than the list's five rows.
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"A", "Writing"}, {"B", "Mail and notes"}, {"C", "Three columns"}, {"D", "Review"},
           {"E", "Calls"}, {"F", "Evening"}, {"G", "Focus"}}) {
    presets.push_back(Scenario::preset(id, name, {{"com.example.Mail"}, {"com.example.Notes"}, {}}));
  }
  start(presets, {{"language", russian ? "russian" : "english"}});
  s.c().activeLayouts.set("S1", "A");
  // An empty kept tree is enough to make C a draft.
  s.c().drafts.keep("C", Json::object());
  s.c().updateLabel = "2.1";
  s.c().panelFocus = s.world.windows[0];
  auto* panel = show<PanelView>({PanelView::kWidth, 1100});
  saveScreenshot(panel, std::string("panel-") + (dark ? "dark" : "light") + (russian ? "-ru" : "-en"));
}

// Two by two, four pictures: (true, false) gives "panel-dark-en".
INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, PanelPictures,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

}  // namespace
}  // namespace mosaro::ui::test
