/*
 * Connects the editor with the views of its other pages, so that EditorView needs none of their
 * headers. makeEditorPage creates the Desktops view without a display, and showDesktopsOf hands it
 * one later, by an id of the kind desktopTabsOf lists.
 */
#include "ui/editor/EditorPages.h"

#include "controller/MosaroController.h"
#include "ui/pages/DesktopsView.h"
#include "ui/pages/DisplaysView.h"
#include "ui/pages/SettingsView.h"
#include "ui/pages/TrashView.h"

namespace mosaro::ui {

QWidget* makeEditorPage(EditorPage page, MosaroController& controller, QWidget* parent) {
  switch (page) {
    case EditorPage::spaces: return nullptr;
    case EditorPage::desktops: return new DesktopsView(controller, std::nullopt, parent);
    case EditorPage::displays: return new DisplaysView(controller, parent);
    case EditorPage::settings: return new SettingsView(controller, parent);
    case EditorPage::trash: return new TrashView(controller, parent);
  }
  return nullptr;
}

std::vector<DesktopTab> desktopTabsOf(MosaroController& controller) {
  std::vector<DesktopTab> tabs;
  for (const auto& [uuid, title] : desktopDisplayTabs(controller)) {
    tabs.push_back({uuid, title, desktopDisplayGlyph(controller, uuid)});
  }
  return tabs;
}

void showDesktopsOf(QWidget* desktopsPage, const std::optional<std::string>& displayId) {
  // A null page or a view of another type is left alone, as the cast then gives null.
  if (auto* desktops = dynamic_cast<DesktopsView*>(desktopsPage)) desktops->setDisplay(displayId);
}

}  // namespace mosaro::ui
