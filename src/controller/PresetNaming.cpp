// Names of presets: automatic names from their applications, and free names in a series.
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

std::string numbered(const std::string& base, int n) { return base + " " + std::to_string(n); }

}  // namespace

std::string MosaroController::_appsName(const Layout& layout) {
  std::vector<std::string> names;
  for (const ZonePtr& zone : layout.zones()) {
    for (const std::string& bundle : zone->apps) {
      std::string name = appName(bundle);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
  }
  if (names.empty()) return texts().newPresetName();
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

bool MosaroController::_renameAuto() {
  // A candidate is checked against the names the user gave and the names given in this pass so far, never
  // against the old names of automatic presets: so the earlier of two presets with the same applications
  // takes the plain name, also right after the two changed places.
  std::unordered_set<std::string> taken;
  taken.reserve(config.layouts.size());
  for (const Layout& layout : config.layouts) {
    if (!layout.autoName) taken.insert(layout.name);
  }
  // Names are only ever added to `taken`, so a base's search goes on where its last one ended: many
  // presets of the same applications cost one step each, not one per preset before them.
  std::unordered_map<std::string, int> nextNumber;  // base -> number to try next (1: the plain base)
  bool changed = false;
  for (Layout& layout : config.layouts) {
    if (!layout.autoName) continue;
    std::string base = _appsName(layout);
    int& n = nextNumber.try_emplace(base, 1).first->second;
    std::string candidate = n == 1 ? base : numbered(base, n);
    while (taken.contains(candidate)) candidate = numbered(base, ++n);
    ++n;
    taken.insert(candidate);
    if (candidate != layout.name) {
      layout.name = std::move(candidate);
      changed = true;
    }
  }
  return changed;
}

std::string MosaroController::_unusedName(const std::string& base, const std::optional<std::string>& except) const {
  std::set<std::string> taken;
  for (const Layout& layout : config.layouts) {
    if (!except || layout.id != *except) taken.insert(layout.name);
  }
  std::string candidate = base;
  for (int n = 2; taken.contains(candidate); ++n) candidate = numbered(base, n);
  return candidate;
}

void MosaroController::layoutsChanged(const LayoutsChange& change) {
  auto held = batch();
  _renameAuto();
  if (change.structure) _registerHotkeys();
  // An edit in the editor ends the preset's draft, and with it the toast that offered to revert it.
  if (change.edited && drafts.erase(*change.edited)) _dropEditToast(*change.edited);
  _checkDragPresets();
  _syncTrayMenu();
  notify();
  _save();
  if (change.edited && isActive(*change.edited)) _queueReapply({*change.edited}, std::chrono::milliseconds(600));
  _refreshOverlays();
}

}  // namespace mosaro
