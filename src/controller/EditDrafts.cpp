// How an edit made on the desktop ends: a tiny one is undone, a real one becomes a draft of the preset
// that a toast (or the panel) keeps or reverts.
#include <nlohmann/json.hpp>

#include <set>

#include "controller/MosaroController.h"
#include "json/Reader.h"
#include "model/LiveLayout.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

constexpr double kEditToastSeconds = 15;

std::string editToastId(const std::string& layoutId) { return "edit-" + layoutId; }

void collectZones(const LayoutNode& node, std::vector<const ZoneNode*>& out) {
  if (const ZoneNode* zone = node.asZone()) {
    out.push_back(zone);
    return;
  }
  for (const NodePtr& child : node.asSplit()->children) collectZones(*child, out);
}

std::vector<const ZoneNode*> zonesOf(const LayoutNode& root) {
  std::vector<const ZoneNode*> out;
  collectZones(root, out);
  return out;
}

// What the zones of a tree hold, as one text: zone id -> [apps, places, titles] as their stored form
// writes them, null for a member it leaves out.
std::string contents(const LayoutNode& root) {
  json::Json out = json::Json::object();
  for (const ZoneNode* zone : zonesOf(root)) {
    const json::Json form = zone->toJson();
    json::Json entry = json::Json::array();
    for (const char* key : {"apps", "places", "titles"}) entry.push_back(form.contains(key) ? form.at(key) : json::Json(nullptr));
    out[zone->id] = std::move(entry);
  }
  return out.dump();
}

}  // namespace

void MosaroController::_finishEdit(const PresetRef& ref, const ScreenInfo& screen, const json::Json& before,
                                   EditFinish options) {
  auto held = batch();
  Layout* preset = _resolve(ref);
  if (!preset) {
    // The preset left the list (or was read anew) while the edit ran: nothing to draft.
    if (options.glide) engine.setPreview({});
    engine.prepareGlide({});
    _refreshOverlays();
    return;
  }
  const Bounds& visible = screen.visible;
  NodePtr oldTree = LayoutNode::fromJson(json::Reader(before, "before"));
  const OrderedMap<Bounds> oldRects = nodeRects(*oldTree, visible, preset->gap);
  const OrderedMap<Bounds> newRects = nodeRects(*preset->root, visible, preset->gap);
  bool unchanged = contents(*oldTree) == contents(*preset->root);
  for (const ZoneNode* zone : zonesOf(*preset->root)) {
    if (!unchanged) break;
    const Bounds* was = oldRects.find(zone->id);
    const Bounds* now = newRects.find(zone->id);
    unchanged = was && now && now->closeTo(*was);
  }

  if (unchanged) {
    // Drift under 2 pt does not stay.
    preset->root = std::move(oldTree);
    const ArrangeResult result = _arrange(ref.id, screen);
    if (options.glide) engine.setPreview({});
    engine.prepareGlide({});
    engine.applyMoves(result.moves, settling(result.settle, false));
    _refreshOverlays();
    return;
  }

  // A series of edits keeps the version from before the first one.
  if (!drafts.contains(ref.id)) {
    json::Json kept = preset->toJson();
    kept["root"] = before;
    drafts.keep(ref.id, std::move(kept));
  }
  _save();
  const ArrangeResult result = _arrange(ref.id, screen);
  if (options.glide) {
    // The windows glide from the pictures taken at the press into the zones they are released into.
    const std::vector<WindowInfo> windows = _windowsFor(*preset, screen);
    LiveLayout live(*preset, shownZones(*preset, windows));
    const OrderedMap<Bounds> rects = nodeRects(*live.layout().root, visible, live.layout().gap);
    std::set<std::string> moving;
    for (const WindowTarget& move : result.moves) moving.insert(move.window.key());
    const WindowsByZone byZone = windowsByZone(*preset, windows);
    if (result.moves.empty()) engine.setPreview({});
    std::vector<Bounds> release;
    for (const ZonePtr& zone : live.layout().zones()) {
      const std::vector<WindowInfo>* inZone = byZone.find(zone->id);
      const Bounds* rect = rects.find(zone->id);
      if (!inZone || !rect) continue;
      if (std::any_of(inZone->begin(), inZone->end(), [&](const WindowInfo& w) { return moving.contains(w.key()); })) {
        release.push_back(*rect);
      }
    }
    MoveOptions moveOptions = settling(result.settle);
    moveOptions.release = std::move(release);
    engine.applyMoves(result.moves, moveOptions);
  } else {
    engine.applyMoves(result.moves, settling(result.settle, false));
  }
  _refreshOverlays();
  notify();

  if (preset->saveEdits) {
    _keepDraft(ref.id);
    return;
  }
  const Texts& t = texts();
  Toast toast;
  toast.id = editToastId(ref.id);
  toast.timeout = kEditToastSeconds;
  if (isNewSet(ref.id)) {
    toast.title = t.newPresetTitle(preset->name);
    toast.text = t.newPresetNote();
    toast.icon = "check";
    toast.buttons = {{"keep", t.keep()}, {"revert", t.delete_()}};
    toast.closable = false;
  } else {
    toast.title = options.newTiles ? t.saveNewTiles() : t.saveTileSizes();
    toast.text = t.savedInPreset(preset->name, options.newTiles);
    toast.icon = options.newTiles ? "arranged" : "resize";
    toast.buttons = {{"keep", t.keep()}, {"revert", t.revertToOld()}};
    toast.check = ToastControl{"always", t.dontAskAgain()};
    toast.closable = true;
  }
  showToast(toast, [this, ref](const std::string& button) {
    // An answer for a preset no longer listed, or read anew since, does nothing.
    Layout* layout = _resolve(ref);
    if (!layout) return;
    if (button == "keep") {
      _keepDraft(ref.id);
    } else if (button == "always") {
      layout->saveEdits = true;
      _keepDraft(ref.id);
    } else if (button == "revert") {
      revertDraft(ref.id);
    }
    // Closed or timed out: the draft stays, and the panel offers keep and revert.
  });
}

bool MosaroController::hasDraft(const std::string& layoutId) const { return drafts.contains(layoutId); }

bool MosaroController::isNewSet(const std::string& layoutId) const { return drafts.isNew(layoutId); }

void MosaroController::keepDraft(const std::string& layoutId) {
  _dropEditToast(layoutId);
  _keepDraft(layoutId);
}

void MosaroController::_keepDraft(const std::string& layoutId) {
  if (!layoutById(layoutId)) return;
  auto held = batch();
  drafts.erase(layoutId);
  bindingsBeforeDrop.erase(layoutId);
  _save();
  notify();
}

void MosaroController::revertDraft(const std::string& layoutId) {
  Layout* preset = layoutById(layoutId);
  if (!preset || !drafts.contains(layoutId)) return;
  auto held = batch();
  const bool made = drafts.isNew(layoutId);
  const json::Json kept = made ? json::Json(nullptr) : *drafts.kept(layoutId);
  drafts.erase(layoutId);
  _dropEditToast(layoutId);
  if (made) {
    const auto before = bindingsBeforeDrop.find(layoutId);
    std::optional<std::pair<std::string, std::optional<DesktopBinding>>> replaced;
    if (before != bindingsBeforeDrop.end()) replaced = std::move(before->second);
    deleteLayout(layoutId, false);
    // Undoing the drop undoes its answer for the desktop too: a desktop the user had turned off, or
    // given another preset, stays so instead of being asked about again.
    if (replaced && replaced->second && !config.desktopSets.contains(replaced->first)) {
      config.desktopSets.set(replaced->first, *replaced->second);
      _save();
      _refreshOverlays();
      notify();
    }
    return;
  }
  preset->root = LayoutNode::fromJson(json::Reader(kept, "drafts." + layoutId).member("root"));
  for (const ScreenInfo& screen : std::vector<ScreenInfo>(screens)) {
    const std::string* active = activeLayouts.find(screen.uuid);
    if (!active || *active != layoutId) continue;
    const ArrangeResult result = _arrange(layoutId, screen);
    engine.applyMoves(result.moves, settling(result.settle));
    break;
  }
  _refreshOverlays();
  _save();
  notify();
}

void MosaroController::_dropEditToast(const std::string& layoutId) {
  const std::string id = editToastId(layoutId);
  toastHandlers.erase(id);
  engine.hideToast(id);
}

}  // namespace mosaro
