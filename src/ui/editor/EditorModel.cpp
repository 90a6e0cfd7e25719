/*
 * Works out what the editor shows from the configuration, the screens and the view's own choices,
 * without keeping state or changing the controller. displayTabs and presetKind feed presetsPage,
 * which settles the current tab first, then the presets under it, then the one shown. stripMove
 * takes a drop as ids and turns them into positions in the list as it is now, and controlsKey
 * flattens rectangles into text so that two reports can be compared.
 */
#include "ui/editor/EditorModel.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro::ui {
namespace {

// Indexed by the value of EditorPage in both directions, so the order must match the enum and a
// new page needs its name at the same place.
constexpr std::array<const char*, 5> kPageNames{"spaces", "desktops", "displays", "settings", "trash"};

std::optional<std::size_t> indexOf(const std::vector<Layout>& all, const std::string& id) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].id == id) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<EditorPage> editorPageNamed(const std::string& name) {
  for (std::size_t i = 0; i < kPageNames.size(); ++i) {
    if (name == kPageNames[i]) return static_cast<EditorPage>(i);
  }
  return std::nullopt;
}

const char* editorPageName(EditorPage page) { return kPageNames[static_cast<std::size_t>(page)]; }

DisplayTarget mainKind(const std::vector<ScreenInfo>& screens) {
  for (const ScreenInfo& screen : screens) {
    if (screen.main) return screen.builtin ? DisplayTarget::builtin : DisplayTarget::external;
  }
  return DisplayTarget::builtin;
}

DisplayTarget presetKind(const Layout& preset, const std::vector<ScreenInfo>& screens) {
  return preset.display == DisplayTarget::main ? mainKind(screens) : preset.display;
}

std::vector<DisplayTab> displayTabs(const MosaroController& c) {
  const ScreenInfo* external = nullptr;
  const ScreenInfo* builtin = nullptr;
  for (const ScreenInfo& screen : c.screens) {
    if (!screen.builtin && !external) external = &screen;
    if (screen.builtin && !builtin) builtin = &screen;
  }
  bool externalPresets = false, builtinPresets = false;
  for (const Layout& preset : c.config.layouts) {
    const DisplayTarget kind = presetKind(preset, c.screens);
    externalPresets = externalPresets || kind == DisplayTarget::external;
    builtinPresets = builtinPresets || kind == DisplayTarget::builtin;
  }
  // A preset alone is enough for its kind: with only a built-in screen connected, both tabs still
  // appear while some preset is external.
  if (!(external || externalPresets) || !(builtin || builtinPresets)) return {};
  std::string externalTitle;
  if (external) {
    externalTitle = external->name;
  } else if (const auto remembered = c.monitors(); !remembered.empty()) {
    externalTitle = remembered.front().second.title();
  } else {
    externalTitle = texts().monitor();
  }
  return {DisplayTab{DisplayTarget::external, externalTitle}, DisplayTab{DisplayTarget::builtin, texts().builtInDisplay()}};
}

PresetsPageState presetsPage(const MosaroController& c, const std::optional<std::string>& selected,
                             const std::optional<DisplayTarget>& handTab) {
  PresetsPageState page;
  page.tabs = displayTabs(c);
  const Layout* selectedPreset = selected ? c.layoutById(*selected) : nullptr;
  if (!page.tabs.empty()) {
    // A tab chosen by hand wins over the selected preset's kind, and the main screen's kind
    // decides only when neither is given.
    if (handTab) {
      page.tab = handTab;
    } else if (selectedPreset) {
      page.tab = presetKind(*selectedPreset, c.screens);
    } else {
      page.tab = mainKind(c.screens);
    }
  }
  for (const Layout& preset : c.config.layouts) {
    // Without a current tab the filter is off and every preset is listed.
    if (!page.tab || presetKind(preset, c.screens) == *page.tab) page.shown.push_back(preset.id);
  }
  if (selectedPreset) {
    page.preset = selectedPreset->id;
  } else if (!page.shown.empty()) {
    page.preset = page.shown.front();
  } else if (page.tabs.empty() && !c.config.layouts.empty()) {
    page.preset = c.config.layouts.front().id;
  }
  return page;
}

std::optional<std::string> desktopTab(const std::vector<std::string>& ids, const std::optional<std::string>& chosen,
                                      const std::vector<ScreenInfo>& screens) {
  if (ids.empty()) return std::nullopt;
  const auto among = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  if (chosen && among(*chosen)) return chosen;
  for (const ScreenInfo& screen : screens) {
    if (!screen.main) continue;
    if (among(screen.uuid)) return screen.uuid;
    break;
  }
  return ids.front();
}

std::optional<ListMove> stripMove(const std::vector<Layout>& all, const std::vector<std::string>& shown,
                                  const std::string& dragged, std::size_t to) {
  const std::optional<std::size_t> from = indexOf(all, dragged);
  if (!from || shown.empty()) return std::nullopt;
  std::optional<std::size_t> destination;
  if (to < shown.size()) {
    // The strip may show only some of the presets, so the drop place is translated through the id
    // shown there: with a, b, c, d in the list and a, c in the strip, dropping a at 1 gives from 0
    // and to 2, which leaves b, c, a, d.
    destination = indexOf(all, shown[to]);
  } else if (const auto last = indexOf(all, shown.back())) {
    destination = *last + 1;
  }
  if (!destination || *destination == *from) return std::nullopt;
  // A drop past the end of the whole list yields its size, one more than the last position left
  // after the removal; with four presets 4 becomes 3.
  return ListMove{*from, std::min(*destination, all.size() - 1)};
}

std::string exactDecimal(double value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return "0.0";
  std::string text(buffer.data(), end);
  // The shortest form of twelve is 12, which becomes 12.0, while 0.5 stays as it is; the letters
  // catch exponents, inf and nan, which take no suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string controlsKey(const std::vector<Bounds>& rects) {
  std::string key;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (i > 0) key += ';';
    const Bounds& r = rects[i];
    key += exactDecimal(r.x) + ',' + exactDecimal(r.y) + ',' + exactDecimal(r.w) + ',' + exactDecimal(r.h);
  }
  return key;
}

}  // namespace mosaro::ui
