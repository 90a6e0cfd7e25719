// The preset list and its trash: adding, duplicating, moving, deleting, restoring and forgetting, and the
// sweep of automatic presets nobody uses.
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/LayoutTemplate.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

// A preset passes two separate waits of seven days. One first found unused on the 1st at 10:00
// goes to the trash at the first sweep from 10:00 on the 8th, and is dropped from there at the
// first sweep seven days or more after that.
constexpr auto kUnusedFor = std::chrono::hours(24 * 7);
constexpr auto kKeptInTrash = std::chrono::hours(24 * 7);

}  // namespace

json::Timestamp MosaroController::_wallNow() const { return json::toTimestamp(loop.wallNow()); }

std::string MosaroController::addLayout() {
  const bool external = std::any_of(screens.begin(), screens.end(), [](const ScreenInfo& s) { return !s.builtin; });
  // The name is provisional: layoutsChanged runs _renameAuto, which names the preset after its
  // applications or, with none, gives it the plain name in a numbered series.
  Layout layout(_unusedName(texts().newPresetName()), build(LayoutTemplate::twoColumns),
                LayoutOptions{.display = external ? DisplayTarget::external : DisplayTarget::main, .autoName = true});
  const std::string id = layout.id;
  config.layouts.push_back(std::move(layout));
  layoutsChanged({.structure = true});
  return id;
}

std::optional<std::string> MosaroController::duplicateLayout(const std::string& layoutId) {
  const Layout* original = layoutById(layoutId);
  if (!original) return std::nullopt;
  Layout copy = original->copy(texts().copyOf(original->name));
  // Taken before the move below, since copy no longer reliably holds its id afterwards.
  const std::string id = copy.id;
  const auto at = std::find_if(config.layouts.begin(), config.layouts.end(),
                               [&](const Layout& l) { return l.id == layoutId; });
  config.layouts.insert(at + 1, std::move(copy));
  layoutsChanged({.structure = true});
  return id;
}

// The target index counts in the list without the moved preset: in A B C D, from 0 to 2 gives B C
// A D. Order matters beyond display, as the earlier of two automatic presets with the same
// applications takes the plain name.
void MosaroController::moveLayout(std::size_t from, std::size_t to) {
  if (from >= config.layouts.size()) return;
  Layout moved = std::move(config.layouts[from]);
  config.layouts.erase(config.layouts.begin() + static_cast<std::ptrdiff_t>(from));
  // Clamped after the erase, against the shortened list: with three presets left, 9 becomes 3,
  // which is the end.
  to = std::min(to, config.layouts.size());
  config.layouts.insert(config.layouts.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  layoutsChanged({.structure = true});
}

// An unknown id still has its references cleared and the state saved. _keptVersion must run before
// _forgetReferences, which erases the draft it reads.
void MosaroController::deleteLayout(const std::string& layoutId, bool trash) {
  auto held = batch();
  const auto at = std::find_if(config.layouts.begin(), config.layouts.end(),
                               [&](const Layout& l) { return l.id == layoutId; });
  if (at != config.layouts.end()) {
    Layout removed = std::move(*at);
    config.layouts.erase(at);
    if (trash) config.trash.push_back(TrashedSet{_keptVersion(std::move(removed)), _wallNow()});
  }
  _forgetReferences(layoutId);
  _saveState();
  layoutsChanged({.structure = true});
}

Layout MosaroController::_keptVersion(Layout layout) {
  const json::Json* kept = drafts.kept(layout.id);
  if (!kept) return layout;
  // The tiles as the user last kept them, as a revert would give them back; a kept version that cannot
  // be read leaves the preset as it stands rather than losing it.
  try {
    // Only the tiles are replaced; name and options stay. If parsing throws, the assignment has
    // not begun, so the root is intact.
    layout.root = LayoutNode::fromJson(json::Reader(*kept, "drafts." + layout.id).member("root"));
  } catch (const std::exception& error) {
    _log(std::string("Mosaro: the kept version of a deleted preset could not be read: ") + error.what());
  }
  return layout;
}

void MosaroController::_forgetReferences(const std::string& layoutId) {
  if (drafts.erase(layoutId)) _dropEditToast(layoutId);
  bindingsBeforeDrop.erase(layoutId);
  // Keys are gathered first and erased afterwards, so that the map does not change under its own
  // loop.
  std::vector<std::string> keys;
  for (const auto& [key, binding] : config.desktopSets) {
    if (binding.set == layoutId) keys.push_back(key);
  }
  for (const std::string& key : keys) config.desktopSets.erase(key);
  for (OrderedMap<std::string>* map : {&activeLayouts, &lastActive}) {
    std::vector<std::string> screens;
    for (const auto& [uuid, id] : *map) {
      if (id == layoutId) screens.push_back(uuid);
    }
    for (const std::string& uuid : screens) map->erase(uuid);
  }
  activeDesktops.erase(layoutId);
}

void MosaroController::forgetLayout(const std::string& layoutId) {
  auto held = batch();
  const auto gone = std::erase_if(config.trash, [&](const TrashedSet& entry) { return entry.set.id == layoutId; });
  if (gone == 0) return;
  _save();
  notify();
}

// The preset returns at the end of the list, and the bindings cleared when it was deleted are not
// brought back.
void MosaroController::restoreLayout(const std::string& layoutId) {
  const auto at = std::find_if(config.trash.begin(), config.trash.end(),
                               [&](const TrashedSet& entry) { return entry.set.id == layoutId; });
  if (at == config.trash.end()) return;
  Layout layout = std::move(at->set);
  config.trash.erase(at);
  // A swept preset carries a mark at least seven days old; left in place, it could send the preset
  // back to the trash at the next sweep.
  layout.unusedSince.reset();
  // A name the user gave may have been taken meanwhile, so "Work" can return as "Work 2". This has
  // to precede the push_back, or the preset would collide with itself.
  if (!layout.autoName) layout.name = _unusedName(layout.name);
  config.layouts.push_back(std::move(layout));
  layoutsChanged({.structure = true});
}

// Works in three steps: mark or unmark presets, move the expired ones to the trash, then empty old
// trash. The lists are announced and saved once at the end, and only if something changed.
void MosaroController::sweepSets() {
  const json::Timestamp now = _wallNow();
  std::set<std::string> bound;
  for (const auto& [key, binding] : config.desktopSets) {
    if (binding.set) bound.insert(*binding.set);
  }
  bool changed = false;
  // Linear in the number of presets; the list is rebuilt only when a preset goes, so that the others
  // stay where they are otherwise.
  std::vector<bool> goes(config.layouts.size(), false);
  bool anyGoes = false;
  for (std::size_t i = 0; i < config.layouts.size(); ++i) {
    Layout& layout = config.layouts[i];
    if (bound.contains(layout.id) || isActive(layout.id) || !layout.autoName) {
      if (layout.unusedSince) {
        layout.unusedSince.reset();
        changed = true;
      }
      continue;
    }
    if (!layout.unusedSince) {
      // The wait starts at the sweep that first finds the preset unused, so its age is zero here
      // and it stays for now.
      layout.unusedSince = now;
      changed = true;
    }
    if (now - *layout.unusedSince < kUnusedFor) continue;
    _log("Mosaro: «" + layout.name + "» unused since " + json::formatLocalDateTime(*layout.unusedSince) +
         ", to the trash");
    goes[i] = true;
    anyGoes = true;
    changed = true;
  }
  if (anyGoes) {
    std::vector<Layout> kept;
    std::vector<std::string> trashed;
    for (std::size_t i = 0; i < config.layouts.size(); ++i) {
      if (!goes[i]) {
        kept.push_back(std::move(config.layouts[i]));
        continue;
      }
      trashed.push_back(config.layouts[i].id);
      config.trash.push_back(TrashedSet{std::move(config.layouts[i]), now});
    }
    config.layouts = std::move(kept);
    // No desktop binding needs clearing here, because bound presets were passed over above.
    for (const std::string& id : trashed) {
      if (drafts.erase(id)) _dropEditToast(id);
    }
  }
  // Counted after this sweep's additions, which `changed` already covers, so a smaller size means
  // entries expired. Those just added have age zero and stay.
  const std::size_t before = config.trash.size();
  std::erase_if(config.trash, [&](const TrashedSet& entry) { return now - entry.at >= kKeptInTrash; });
  if (changed || config.trash.size() < before) layoutsChanged({.structure = true});
}

}  // namespace mosaro
