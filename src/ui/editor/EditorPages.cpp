#include "ui/editor/EditorPages.h"

#include "controller/MosaroController.h"

namespace mosaro::ui {

QWidget* makeEditorPage(EditorPage page, MosaroController& controller, QWidget* parent) {
  (void)controller;
  (void)parent;
  switch (page) {
    case EditorPage::spaces:
    case EditorPage::desktops:
    case EditorPage::displays:
    case EditorPage::settings:
    case EditorPage::trash:
      return nullptr;
  }
  return nullptr;
}

std::vector<DesktopTab> desktopTabsOf(MosaroController& controller) {
  (void)controller;
  return {};
}

void showDesktopsOf(QWidget* desktopsPage, const std::optional<std::string>& displayId) {
  (void)desktopsPage;
  (void)displayId;
}

}  // namespace mosaro::ui
