#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "ui/editor/EditorModel.h"
#include "ui/kit/Glyph.h"

namespace mosaro {
class MosaroController;
}

namespace mosaro::ui {

// A display tab of the Desktops page: the display's id (a screen uuid), its title and its glyph.
struct DesktopTab {
  std::string id;
  std::string title;
  kit::Glyph glyph = kit::Glyph::monitor;
  bool operator==(const DesktopTab&) const = default;
};

// The editor's pages beside Presets, each a view of its own. This is the one place that knows them: a
// new page is one case in makeEditorPage.
//
// Makes the view of `page` as a child of `parent`; null for Presets, which the editor builds itself, and
// for a page that has no view yet (it shows empty).
QWidget* makeEditorPage(EditorPage page, MosaroController& controller, QWidget* parent);

// The Desktops page's display tabs in their order; empty while that page has none.
std::vector<DesktopTab> desktopTabsOf(MosaroController& controller);

// Tells the Desktops page made by makeEditorPage which display's desktops to show (none: no tab).
void showDesktopsOf(QWidget* desktopsPage, const std::optional<std::string>& displayId);

}  // namespace mosaro::ui
