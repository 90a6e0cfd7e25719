// Pictures of the editor for people to look at, in both themes and both languages; written to
// build/screenshots, never compared.
#include <gtest/gtest.h>

#include "ViewTesting.h"
#include "controller/MosaroController.h"
#include "model/ConfigEnums.h"
#include "ui/editor/EditorView.h"
#include "ui/kit/Theme.h"

namespace mosaro::ui::test {
namespace {

class EditorPictures : public ViewFixture, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  void TearDown() override { kit::Theme::setAppearance(Appearance::light); }
};

TEST_P(EditorPictures, OfThePresetsPage) {
  const auto [dark, russian] = GetParam();
  kit::Theme::setAppearance(dark ? Appearance::dark : Appearance::light);
  s.world.screens.push_back(builtinScreen());
  std::vector<Json> presets;
  for (const auto& [id, name, display] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"A", "Writing", "main"}, {"B", "Mail and notes", "main"}, {"C", "Laptop", "builtin"},
           {"D", "Review", "external"}, {"E", "Three columns", "main"}}) {
    presets.push_back(Scenario::preset(id, name, {{"com.example.Mail"}, {"com.example.Notes"}, {}}, {{"display", display}}));
  }
  start(presets, {{"language", russian ? "russian" : "english"}});
  s.c().applyLayout("B");
  auto* editor = show<EditorView>({1200, 780});
  s.c().openEditor(std::nullopt, std::string("B"));
  pump(s);
  const std::string suffix = std::string(dark ? "dark" : "light") + (russian ? "-ru" : "-en");
  saveScreenshot(editor, "editor-" + suffix);
  // The tile inspector of the first zone, with the pane's seams and a window list.
  s.c().windows = {};
  editor->selectZone("B-z1");
  pump(s);
  saveScreenshot(editor, "editor-tile-" + suffix);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, EditorPictures, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

}  // namespace
}  // namespace mosaro::ui::test
