// Windows dragged with Alt onto the presets on the desktop: a preview shows where the window would land,
// and the release changes the preset (or makes one on a screen without an active preset) as an edit.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "controller/DropPlan.h"
#include "json/Reader.h"
#include "model/Decoding.h"
#include "model/LiveLayout.h"
#include "model/WindowTitle.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

bool holds(const Bounds& rect, double x, double y) {
  return x >= rect.x && x <= rect.right() && y >= rect.y && y <= rect.bottom();
}

const ScreenInfo* screenAt(const std::vector<ScreenInfo>& screens, double x, double y) {
  const auto at = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return holds(s.frame, x, y); });
  return at == screens.end() ? nullptr : &*at;
}

bool listsWindow(const std::vector<WindowInfo>& windows, const std::string& key) {
  return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.key() == key; });
}

// The preset through its stored form: a copy that shares no node with it, with the pins JSON leaves out.
Layout previewCopy(const Layout& preset) {
  const json::Json form = preset.toJson();
  Layout copy = Layout::fromJson(json::Reader(form, "preset"));
  copy.pins = preset.pins;
  return copy;
}

}  // namespace

std::string MosaroController::_titlePiece(const WindowInfo& window) {
  return windowTitlePiece(window.title, appName(window.bundle));
}

void MosaroController::_newStackBar(Layout& preset, const DropTarget& target, const WindowsByZone& byZone) const {
  const IntoZone* into = std::get_if<IntoZone>(&target);
  if (!into) return;
  const std::vector<WindowInfo>* held = byZone.find(into->zoneId);
  if (!held || held->size() != 1) return;
  if (const NodePtr node = preset.find(into->zoneId)) {
    if (ZoneNode* zone = node->asZone()) zone->stackInside = _newTabBarInside();
  }
}

std::optional<DropPlan> MosaroController::_planDrop(const WindowInfo& window, const std::vector<WindowInfo>& windows,
                                                    bool shift, double x, double y) {
  const ScreenInfo* under = screenAt(screens, x, y);
  if (!under) return std::nullopt;
  DropPlan plan;
  plan.screen = *under;
  const ScreenInfo& screen = plan.screen;
  const Bounds& visible = screen.visible;

  const Layout* active = _activeOn(screen);
  if (active) {
    plan.preset = _refOf(*active);
  } else {
    plan.fresh = _blankLayoutOn(screen);
    plan.isNew = true;
    plan.preset = _refOf(*plan.fresh);
  }
  const Layout& preset = active ? *active : *plan.fresh;
  const bool blank = preset.root->asZone() && preset.bundles().empty();

  std::vector<WindowInfo> tiled = _windowsFor(preset, screen, windows);
  const std::string key = window.key();
  if (!listsWindow(tiled, key)) tiled.push_back(window);
  plan.byZone = windowsByZone(preset, tiled);
  bool inLayout = false;
  for (const auto& [zone, held] : plan.byZone) inLayout = inLayout || listsWindow(held, key);

  // The copy only serves the preview; the drop is carried out again on the listed preset.
  Layout copy = previewCopy(preset);
  std::optional<DropTarget> target;
  if (blank) {
    if (holds(visible, x, y)) target = IntoZone{preset.root->id, false};
  } else {
    LiveLayout shown(copy, shownZones(copy, tiled));
    for (const ZonePtr& zone : shown.layout().zones()) {
      if (!preset.find(zone->id)) return std::nullopt;
    }
    target = dropTarget(shown.layout(), visible, shift, inLayout, x, y);
  }
  if (!target) return std::nullopt;
  plan.target = *target;

  bool intoOccupied = false;
  bool swap = false;
  if (const IntoZone* into = std::get_if<IntoZone>(&plan.target)) {
    const std::vector<WindowInfo>* held = plan.byZone.find(into->zoneId);
    intoOccupied = held && !held->empty() && !listsWindow(*held, key);
    swap = intoOccupied && inLayout && !into->shift;
  }
  plan.newStack = intoOccupied && !swap;

  if (plan.newStack) _newStackBar(copy, plan.target, plan.byZone);
  plan.hot = applyDrop(copy, plan.target, window, plan.byZone, [this](const WindowInfo& w) { return _titlePiece(w); });
  plan.preview = dropPreview(copy, visible, tiled);
  if (intoOccupied) plan.label = swap ? texts().dropSwap() : texts().dropAsTab();
  return plan;
}

void MosaroController::_replanHeldDrop() {
  const auto move = dragMove;
  if (!move) return;
  _onWindowDrag(json::Json{{"type", "windowDrag"}, {"phase", "move"}, {"pid", move->pid}, {"wid", move->wid},
                           {"x", move->x}, {"y", move->y}, {"shift", move->shift}});
}

void MosaroController::_onWindowDrag(const json::Json& event) {
  const json::Reader in(event, "windowDrag");
  const std::string phase = decoding::text(in, "phase");
  const double x = in.number("x");
  const double y = in.number("y");

  if (phase == "plain") {
    // Without Alt the drag only teaches the gesture, over a screen whose windows are tiled.
    if (const ScreenInfo* screen = screenAt(screens, x, y); screen && _activeOn(*screen)) _hint(GestureHint::drag, x, y);
    return;
  }
  if (phase == "cancel") {
    dragWindows.reset();
    dropPreset.reset();
    dragMove.reset();
    engine.setPreview({});
    return;
  }

  const std::int64_t pid = in.integer<std::int64_t>("pid");
  const std::int64_t wid = in.integer<std::int64_t>("wid");
  const std::string key = windowKey(pid, wid);
  if (phase == "move") {
    dragMove = DragMove{pid, wid, x, y, in.boolean("shift")};
  } else {
    dragMove.reset();
  }
  const auto find = [&]() -> std::optional<WindowInfo> {
    const auto at = std::find_if(dragWindows->begin(), dragWindows->end(), [&](const WindowInfo& w) { return w.key() == key; });
    if (at == dragWindows->end()) return std::nullopt;
    return *at;
  };
  const bool listedNow = !dragWindows;
  if (listedNow) dragWindows = engine.windows();
  std::optional<WindowInfo> window = find();
  if (!window && phase == "move" && !listedNow) {
    // A window opened after the drag began.
    dragWindows = engine.windows();
    window = find();
  }

  std::optional<DropPlan> plan;
  if (window) plan = _planDrop(*window, *dragWindows, in.boolean("shift"), x, y);

  if (phase == "drop") {
    dragWindows.reset();
    const std::optional<PresetRef> previewed = std::exchange(dropPreset, std::nullopt);
    engine.setPreview({});
    if (!plan) {
      _log("window drop: " + key + (window ? " over no zone" : " not listed"));
      return;
    }
    // The host tells of a monitor change only once it settled: a drop onto a monitor unplugged just
    // before would put the window, and maybe a new preset, on a screen that is not there.
    const std::vector<ScreenInfo> now = engine.screens();
    const bool stillThere = std::any_of(now.begin(), now.end(), [&](const ScreenInfo& s) {
      return s.uuid == plan->screen.uuid && s.frame == plan->screen.frame;
    });
    if (!stillThere) {
      _log("window drop: " + key + " onto a monitor that went away");
      return;
    }
    // The preset shown at the last move left the list, or was read anew: the drop would change
    // something the user did not see.
    if (previewed && !_resolve(*previewed)) {
      _log("window drop: " + key + " onto a preset that changed under the drag");
      return;
    }
    auto held = batch();
    _gestureDone(GestureHint::drag);
    if (plan->newStack) _gestureDone(GestureHint::stack);

    PresetRef ref = plan->preset;
    json::Json before;
    if (plan->isNew) {
      before = plan->fresh->root->toJson();
      config.layouts.push_back(std::move(*plan->fresh));
      plan->fresh.reset();
      drafts.markNew(ref.id);
      _activate(ref.id, plan->screen);
      if (const auto desktop = _currentDesktopOf(plan->screen); desktop && !desktop->fullscreen) {
        // The drop answers the question which preset the desktop shows.
        _dropDesktopQuestion(desktop->key);
        const DesktopBinding* had = bindingOf(*desktop);
        bindingsBeforeDrop[ref.id] = {DesktopBinding::keyOf(desktop->key, desktop->display),
                                      had ? std::optional<DesktopBinding>(*had) : std::nullopt};
        bindDesktop(*desktop, ref.id);
      }
    }
    Layout* preset = _resolve(ref);
    if (!preset) return;
    if (!plan->isNew) before = preset->root->toJson();
    if (plan->newStack) _newStackBar(*preset, plan->target, plan->byZone);
    applyDrop(*preset, plan->target, *window, plan->byZone, [this](const WindowInfo& w) { return _titlePiece(w); });
    _renameAuto();
    if (plan->isNew) layoutsChanged({.structure = true});
    _finishEdit(ref, plan->screen, before, {.newTiles = true});
    return;
  }

  if (!plan) {
    dropPreset.reset();
    engine.setPreview({});
    return;
  }
  dropPreset = plan->isNew ? std::nullopt : std::optional<PresetRef>(plan->preset);
  if (plan->newStack) _hint(GestureHint::stack, x, y);
  std::vector<Bounds> zones;
  for (const auto& [zone, rect] : plan->preview) zones.push_back(rect);
  PreviewOptions options;
  if (plan->hot) {
    if (const Bounds* rect = plan->preview.find(*plan->hot)) options.hot = *rect;
  }
  if (std::holds_alternative<OutOfTiles>(plan->target)) {
    options.label = texts().outOfTiles();
  } else if (plan->isNew) {
    options.label = texts().newPresetName();
  } else {
    options.label = plan->label;
  }
  options.area = plan->screen.visible;
  engine.setPreview(zones, options);
}

}  // namespace mosaro
