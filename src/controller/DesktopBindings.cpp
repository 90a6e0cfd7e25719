// Desktop bindings: which preset each desktop of each display shows, the switch between desktops, the
// question for a desktop bound to nothing, and the lookups of the interface.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "controller/MosaroController.h"
#include "model/Geometry.h"
#include "model/UnicodeText.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

std::string questionId(const std::string& desktopKey) { return "desktop-" + desktopKey; }

bool connected(const std::vector<ScreenInfo>& screens, const std::string& uuid) {
  return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == uuid; });
}

}  // namespace

// --- bindings ---

const DesktopBinding* MosaroController::bindingOf(const DesktopInfo& desktop) const {
  if (const DesktopBinding* own = config.desktopSets.find(DesktopBinding::keyOf(desktop.key, desktop.display))) {
    return own;
  }
  // A desktop's key may change between runs: a binding whose desktop is gone follows the desktop now at
  // the same place of the same display. Only while that display's desktops are known and settled, or
  // a half-read list would hand bindings to the wrong desktops.
  if (inFlux) return nullptr;
  const bool listed = std::any_of(desktops.begin(), desktops.end(),
                                  [&](const DesktopInfo& d) { return d.display == desktop.display; });
  if (!listed) return nullptr;
  for (const auto& [key, binding] : config.desktopSets) {
    if (binding.display != desktop.display || binding.index != desktop.index) continue;
    const std::string own = DesktopBinding::desktopOf(key);
    const bool gone =
        std::none_of(desktops.begin(), desktops.end(), [&](const DesktopInfo& d) { return d.key == own; });
    if (gone) return &binding;
  }
  return nullptr;
}

const DesktopBinding* MosaroController::_adoptBinding(const DesktopInfo& desktop) {
  const std::string key = DesktopBinding::keyOf(desktop.key, desktop.display);
  const DesktopBinding* found = bindingOf(desktop);
  if (!found || config.desktopSets.find(key) == found) return found;
  std::string oldKey;
  for (const auto& [k, binding] : config.desktopSets) {
    if (&binding == found) oldKey = k;
  }
  const DesktopBinding moved = *found;
  config.desktopSets.erase(oldKey);
  config.desktopSets.set(key, moved);
  _save();
  return config.desktopSets.find(key);
}

const Layout* MosaroController::setOf(const DesktopInfo& desktop) const {
  const DesktopBinding* binding = bindingOf(desktop);
  return binding && binding->set ? layoutById(*binding->set) : nullptr;
}

void MosaroController::bindDesktop(const DesktopInfo& desktop, const std::optional<std::string>& layoutId) {
  if (layoutId) {
    if (Layout* layout = layoutById(*layoutId)) layout->unusedSince.reset();
  }
  const std::string key = DesktopBinding::keyOf(desktop.key, desktop.display);
  // A binding this desktop would take over is replaced, not left behind for another desktop.
  if (!config.desktopSets.contains(key)) {
    if (const DesktopBinding* older = bindingOf(desktop)) {
      std::string oldKey;
      for (const auto& [k, binding] : config.desktopSets) {
        if (&binding == older) oldKey = k;
      }
      config.desktopSets.erase(oldKey);
    }
  }
  config.desktopSets.set(key, DesktopBinding{layoutId, desktop.display, desktop.index});
  _save();
  notify();
}

void MosaroController::setDesktopSet(const DesktopInfo& desktop, const std::optional<std::string>& layoutId) {
  auto held = batch();
  _dropDesktopQuestion(desktop.key);
  bindDesktop(desktop, layoutId);
  // `desktop` may be an entry of `desktops`, which the next line replaces.
  const std::string key = desktop.key;
  desktops = engine.desktops();
  const bool shown = std::any_of(desktops.begin(), desktops.end(),
                                 [&](const DesktopInfo& d) { return d.key == key && d.current; });
  if (config.autoMode && shown) {
    _syncDesktopSets();
  } else {
    _refreshOverlays();
  }
}

void MosaroController::forgetDesktopSet(const DesktopInfo& desktop) {
  auto held = batch();
  if (!config.desktopSets.erase(DesktopBinding::keyOf(desktop.key, desktop.display))) {
    if (const DesktopBinding* older = bindingOf(desktop)) {
      std::string oldKey;
      for (const auto& [k, binding] : config.desktopSets) {
        if (&binding == older) oldKey = k;
      }
      config.desktopSets.erase(oldKey);
    }
  }
  _save();
  _refreshOverlays();
  notify();
}

// --- desktop switches ---

void MosaroController::_onDesktopChanged() {
  auto held = batch();
  desktops = engine.desktops();
  clearedLayouts.clear();
  notify();
  if (!config.autoMode || !trusted) {
    _refreshOverlays();
    return;
  }
  // The active presets follow at once; the windows move once the user stops switching.
  _syncDesktopSets(false);
  if (_screensInFlux()) return;  // the passes after the screen change arrange
  desktopSwitchTimer_.cancel();
  desktopSwitchTimer_ = _after(kDesktopSwitchDelay, [this] {
    _syncDesktopSets();
    _restoreVisited();
  });
}

void MosaroController::_syncDesktopSets(bool arrange) {
  auto held = batch();
  desktops = engine.desktops();
  if (desktops.empty()) {
    _applyByDisplay();
    return;
  }
  const bool steady = !_screensInFlux();
  // A question about a desktop that went with its display would arrange a screen no longer there.
  if (steady) {
    for (const std::string& key : std::vector<std::string>(askedDesktops.begin(), askedDesktops.end())) {
      const auto hasKey = [&](const DesktopInfo& d) { return d.key == key; };
      if (std::none_of(desktops.begin(), desktops.end(), hasKey)) _dropDesktopQuestion(key);
    }
  }
  // A preset shown on two screens' desktops (one preset bound to desktop n of two monitors) goes to the
  // first screen only: arranged twice it would move the same windows twice.
  std::set<std::string> activated;
  // Every screen's preset is active before any is arranged: arranged at once, the first screen's preset
  // would take the windows of a later screen whose preset claims them too (its entry still missing after
  // a screen change), and both would move them.
  std::vector<std::pair<std::string, ScreenInfo>> toArrange;
  for (const ScreenInfo& screen : std::vector<ScreenInfo>(screens)) {
    const auto desktop = _currentDesktopOf(screen);
    if (!desktop || desktop->fullscreen) continue;
    const bool onScreen = desktop->display == screen.uuid;
    const DesktopBinding* binding =
        steady ? _adoptBinding(*desktop)
               : config.desktopSets.find(DesktopBinding::keyOf(desktop->key, desktop->display));
    const bool bound = binding != nullptr;
    const Layout* layout = binding && binding->set ? layoutById(*binding->set) : nullptr;
    if (layout) {
      const auto target = screenForLayout(*layout);
      if (onScreen || (target && target->uuid == screen.uuid)) {
        const std::string id = layout->id;
        if (!activated.insert(id).second) {
          activeLayouts.erase(screen.uuid);
          continue;
        }
        _activate(id, screen);
        toArrange.emplace_back(id, screen);
        continue;
      }
    }
    activeLayouts.erase(screen.uuid);
    if (bound || !steady) continue;
    if (onScreen || !connected(screens, desktop->display)) _askForDesktop(*desktop, screen);
  }
  ArrangeResult all;
  if (arrange) {
    for (const auto& [id, screen] : toArrange) addMoves(all, _arrange(id, screen));
  }
  _saveState();
  _syncTrayMenu();
  notify();
  if (arrange) {
    engine.applyMoves(all.moves, settling(all.settle));
    _refreshOverlays();
  } else {
    _sendOverlays();
  }
}

// --- the question for an unbound desktop ---

void MosaroController::holdQuestions(bool held) {
  if (questionsHeld_ == held) return;
  questionsHeld_ = held;
  if (held) return;
  if (std::exchange(monitorsOwed_, false)) _askAboutMonitors();
  // Each asks again whether its desktop is still unbound: one the dialog gave a preset is not asked.
  for (const auto& [desktop, screen] : std::exchange(desktopsOwed_, {})) _askForDesktop(desktop, screen);
}

void MosaroController::_askForDesktop(const DesktopInfo& desktop, const ScreenInfo& screen) {
  if (questionsHeld_) {
    std::erase_if(desktopsOwed_, [&](const auto& owed) { return owed.first.key == desktop.key; });
    desktopsOwed_.emplace_back(desktop, screen);
    return;
  }
  if (askedDesktops.contains(desktop.key)) return;
  if (pendingQuestion == desktop.key && questionTimer_.active()) return;
  // One question waits at a time: the last desktop asked for wins, the others are asked at a later sync.
  pendingQuestion = desktop.key;
  questionTimer_.cancel();
  questionTimer_ = _after(kQuestionDelay, [this, key = desktop.key, screen] {
    pendingQuestion.reset();
    desktops = engine.desktops();
    const auto shown = _currentDesktopOf(screen);
    if (!shown || shown->key != key || bindingOf(*shown) || _screensInFlux()) return;
    const DesktopInfo desktop = *shown;
    if (questionsHeld_) {
      _askForDesktop(desktop, screen);
      return;
    }
    askedDesktops.insert(key);
    const Toast toast = _desktopQuestion(desktop, screen);
    shownQuestions_[key] = ShownQuestion{desktop, screen, toast};
    showToast(toast, [this, desktop, screen](const std::string& answer) { _answerDesktop(desktop, screen, answer); });
  });
}

Toast MosaroController::_desktopQuestion(const DesktopInfo& desktop, const ScreenInfo& screen) const {
  std::string title = desktopName(desktop);
  if (screens.size() > 1 || config.knownDisplays.size() > 1) title += " · " + displayTitle(screen.uuid);
  Toast toast;
  toast.id = questionId(desktop.key);
  toast.title = title;
  toast.text = texts().whichPreset();
  toast.icon = "desktop";
  toast.buttons = {{"auto", texts().smartPreset()}, {"new", texts().newPresetName()}, {"none", texts().dontArrange()}};
  for (const Layout& layout : config.layouts) {
    toast.options.push_back(ToastOption{"set:" + layout.id, layout.name, setCaption(layout), _unitTiles(layout)});
  }
  toast.closable = true;
  toast.timeout = kQuestionTimeout;
  return toast;
}

void MosaroController::_followDesktopQuestions() {
  for (auto it = shownQuestions_.begin(); it != shownQuestions_.end();) {
    if (!askedDesktops.contains(it->first)) {
      it = shownQuestions_.erase(it);
      continue;
    }
    ShownQuestion& shown = it->second;
    Toast now = _desktopQuestion(shown.desktop, shown.screen);
    if (!(now == shown.toast)) {
      // The same id replaces the toast in place; its count-down starts again with what it now offers.
      shown.toast = now;
      showToast(now, [this, desktop = shown.desktop, screen = shown.screen](const std::string& answer) {
        _answerDesktop(desktop, screen, answer);
      });
    }
    ++it;
  }
}

void MosaroController::_answerDesktop(const DesktopInfo& asked, const ScreenInfo& screen, const std::string& answer) {
  auto held = batch();
  askedDesktops.erase(asked.key);
  shownQuestions_.erase(asked.key);
  const bool picked = answer.rfind("set:", 0) == 0;
  if (!picked && answer != "new" && answer != "none" && answer != "auto") return;  // closed: asked again later

  // The answer may come long after the question: the desktop's record as it is now, and the connected
  // screen that shows it now, the screen asked first.
  desktops = engine.desktops();
  DesktopInfo desktop = asked;
  for (const DesktopInfo& d : desktops) {
    if (d.key == asked.key) desktop = d;
  }
  std::optional<ScreenInfo> showing;
  for (const ScreenInfo& s : engine.screens()) {
    const auto current = _currentDesktopOf(s);
    if (!current || current->key != asked.key) continue;
    if (!showing || s.uuid == screen.uuid) showing = s;
  }

  if (picked) {
    const std::string id = answer.substr(4);
    if (!layoutById(id)) return;
    bindDesktop(desktop, id);
    if (showing) _turnOn(id, *showing);
  } else if (answer == "new") {
    Layout layout(_unusedName(texts().newPresetName()), ZoneNode::make(),
                  LayoutOptions{.gap = config.gap, .autoName = true});
    const std::string id = layout.id;
    config.layouts.push_back(std::move(layout));
    layoutsChanged(LayoutsChange{.structure = true});
    bindDesktop(desktop, id);
    if (showing) _turnOn(id, *showing);
    openEditor(std::nullopt, id);
  } else if (answer == "none") {
    bindDesktop(desktop, std::nullopt);
  } else if (showing) {
    autoArrange(*showing);
  }
}

void MosaroController::_dropDesktopQuestion(const std::string& desktopKey) {
  shownQuestions_.erase(desktopKey);
  if (!askedDesktops.erase(desktopKey)) return;
  toastHandlers.erase(questionId(desktopKey));
  engine.hideToast(questionId(desktopKey));
}

// --- names and lists ---

namespace {

// The name the user gave a desktop. A blank one, which only a hand-edited file holds, counts as none.
const std::string* givenName(const MosaroController& c, const std::string& desktopKey) {
  const std::string* name = c.config.desktopNames.find(desktopKey);
  return name && !unicode::nameText(*name).empty() ? name : nullptr;
}

}  // namespace

std::string MosaroController::desktopName(const DesktopInfo& desktop) const {
  if (const std::string* name = givenName(*this, desktop.key)) return *name;
  return texts().desktopName(static_cast<int>(desktop.index));
}

void MosaroController::renameDesktop(const std::string& desktopKey, const std::string& name) {
  auto held = batch();
  const std::string kept = unicode::nameText(name);
  if (kept.empty()) {
    config.desktopNames.erase(desktopKey);
  } else {
    config.desktopNames.set(desktopKey, kept);
  }
  _save();
  notify();
}

namespace {

// The name of a binding's desktop in lists: its name when it is listed, else the name the user gave it,
// else the text for a desktop that is gone.
std::string listName(const MosaroController& c, const std::string& bindingKey) {
  const std::string key = DesktopBinding::desktopOf(bindingKey);
  for (const DesktopInfo& desktop : c.desktops) {
    if (desktop.key == key) return c.desktopName(desktop);
  }
  if (const std::string* name = givenName(c, key)) return *name;
  return texts().goneDesktop();
}

}  // namespace

std::vector<std::string> MosaroController::desktopsOf(const Layout& layout) const {
  std::vector<std::string> out;
  for (const auto& [key, binding] : config.desktopSets) {
    if (binding.set == layout.id) out.push_back(listName(*this, key) + " · " + displayTitle(binding.display));
  }
  return out;
}

std::vector<DesktopInfo> MosaroController::userDesktops() const {
  std::vector<DesktopInfo> out;
  for (const DesktopInfo& desktop : desktops) {
    if (!desktop.fullscreen) out.push_back(desktop);
  }
  return out;
}

OrderedMap<std::vector<std::pair<std::string, std::string>>> MosaroController::setsOnOtherDisplays() const {
  OrderedMap<std::vector<std::pair<std::string, std::string>>> out;
  for (const auto& [key, binding] : config.desktopSets) {
    if (binding.display.empty() || connected(screens, binding.display)) continue;
    std::string preset;
    if (!binding.set) {
      preset = texts().noPresetLower();
    } else if (const Layout* layout = layoutById(*binding.set)) {
      preset = layout->name;
    } else {
      continue;
    }
    if (!out.contains(binding.display)) out.set(binding.display, {});
    out.find(binding.display)->emplace_back(listName(*this, key), preset);
  }
  return out;
}

std::string MosaroController::setCaption(const Layout& layout) const {
  std::vector<std::string> displays;
  const auto add = [&](const std::string& uuid) {
    if (std::find(displays.begin(), displays.end(), uuid) == displays.end()) displays.push_back(uuid);
  };
  for (const auto& [uuid, id] : activeLayouts) {
    if (id == layout.id) add(uuid);
  }
  for (const auto& [key, binding] : config.desktopSets) {
    if (binding.set == layout.id && !binding.display.empty()) add(binding.display);
  }
  if (displays.empty()) return displayTargetTitle(layout.display);
  if (displays.size() > 1) {
    std::string joined;
    for (const std::string& uuid : displays) joined += (joined.empty() ? "" : ", ") + displayTitle(uuid);
    return joined;
  }
  const std::string& uuid = displays.front();
  std::string caption = displayTitle(uuid);
  std::optional<std::pair<double, double>> size;
  for (const ScreenInfo& screen : screens) {
    if (screen.uuid == uuid) size.emplace(screen.frame.w, screen.frame.h);
  }
  if (!size) {
    if (const KnownDisplay* known = config.knownDisplays.find(uuid)) size.emplace(known->w, known->h);
  }
  const auto positive = [](double v) { return std::isfinite(v) && v > 0 && v < 1e9; };
  if (size && positive(size->first) && positive(size->second)) {
    caption += " · " + std::to_string(std::lround(size->first)) + " × " + std::to_string(std::lround(size->second));
  }
  return caption;
}

std::vector<ToastTile> MosaroController::_unitTiles(const Layout& layout) const {
  std::vector<ToastTile> tiles;
  const OrderedMap<Bounds> rects = nodeRects(*layout.root, Bounds(0, 0, 1, 1), 0);
  for (const ZonePtr& zone : layout.zones()) {
    const Bounds* rect = rects.find(zone->id);
    if (!rect) continue;
    ToastTile tile;
    tile.rect = *rect;
    if (!zone->apps.empty()) tile.tint = appTintIndex(zone->apps.front());
    tiles.push_back(tile);
  }
  return tiles;
}

}  // namespace mosaro
