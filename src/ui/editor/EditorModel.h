#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/Bounds.h"
#include "model/LayoutEnums.h"

namespace mosaro {
class Layout;
class MosaroController;
struct ScreenInfo;
}  // namespace mosaro

namespace mosaro::ui {

// The pages of the editor, named by the texts openEditor() carries.
enum class EditorPage { spaces, desktops, displays, settings, trash };

std::optional<EditorPage> editorPageNamed(const std::string& name);
const char* editorPageName(EditorPage page);

// The display kind of a preset: its target, where a preset for the main screen counts as built-in when
// no screen is main or the first main screen is built-in, and as external otherwise.
DisplayTarget presetKind(const Layout& preset, const std::vector<ScreenInfo>& screens);
// The kind the main screen has.
DisplayTarget mainKind(const std::vector<ScreenInfo>& screens);

// A display tab of the presets page.
struct DisplayTab {
  DisplayTarget target;
  std::string title;
  bool operator==(const DisplayTab&) const = default;
};

// The external and the built-in tab, each when such a screen is connected or some preset is of its kind;
// empty unless both are there.
std::vector<DisplayTab> displayTabs(const MosaroController& controller);

// What the presets page shows, from the view's own selection.
struct PresetsPageState {
  std::vector<DisplayTab> tabs;
  std::optional<DisplayTarget> tab;         // the current tab; none without tabs
  std::vector<std::string> shown;           // ids of the presets under the tab, in list order
  std::optional<std::string> preset;        // the preset shown
};

PresetsPageState presetsPage(const MosaroController& controller, const std::optional<std::string>& selected,
                             const std::optional<DisplayTarget>& handTab);

// The display tab of the Desktops page among the tabs `ids`: the one chosen by hand while it is there,
// else the first main screen's, else the first; none without tabs.
std::optional<std::string> desktopTab(const std::vector<std::string>& ids, const std::optional<std::string>& chosen,
                                      const std::vector<ScreenInfo>& screens);

// A reorder of the strip as positions in the whole list: remove at `from`, insert at `to`.
struct ListMove {
  std::size_t from;
  std::size_t to;
  bool operator==(const ListMove&) const = default;
};

// The move for dropping `dragged` at position `to` of the strip that showed `shown` (ids in order, the
// dragged one among them), computed from the list as it is now: nothing when the dragged preset or the one
// at the drop place is gone, or when nothing would move.
std::optional<ListMove> stripMove(const std::vector<Layout>& all, const std::vector<std::string>& shown,
                                  const std::string& dragged, std::size_t to);

// The toolbar report's change key: each rectangle's numbers in their shortest exact decimal form with a
// decimal point, joined by "," and the rectangles by ";".
std::string controlsKey(const std::vector<Bounds>& rects);
std::string exactDecimal(double value);

}  // namespace mosaro::ui
