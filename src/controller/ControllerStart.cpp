// Start-up: the configuration, drafts, usage log and state, the bridge, and the first reads of the host.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/FreeMemory.h"
#include "controller/MosaroController.h"
#include "store/ConfigStore.h"
#include "controller/StoredState.h"
#include "model/LayoutNode.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

constexpr Duration kFirstSweep = std::chrono::seconds(30);
constexpr Duration kSweepInterval = std::chrono::seconds(3600);
constexpr Duration kFirstSync = std::chrono::seconds(2);

// A preset copied within a hand-edited file keeps its id, and every lookup by id then finds the first:
// the copy could be neither selected, bound nor deleted. It gets an id of its own; bindings, drafts and
// the state keep naming the first. Answers the names of the presets given a new id.
std::vector<std::string> renewRepeatedIds(std::vector<Layout>& presets) {
  std::vector<std::string> renewed;
  std::unordered_set<std::string> seen;
  seen.reserve(presets.size());
  for (Layout& preset : presets) {
    if (seen.insert(preset.id).second) continue;
    do {
      preset.id = newNodeId();
    } while (!seen.insert(preset.id).second);
    renewed.push_back(preset.name);
  }
  return renewed;
}

}  // namespace

namespace {

bool defaultsNotSaved(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DefaultsNotSaved&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

struct MosaroController::StartRun {
  Future<Done> done;
};

Future<Done> MosaroController::start() {
  // Once only; a second call completes with the first.
  if (startRun_) return startRun_->done;
  auto run = startRun_ = std::make_shared<StartRun>();
  _step([&] { useLanguage(systemLanguage(engine.systemLanguages())); });
  _await(store.load(), [this, run](const Pending<MosaroConfig>& loaded) {
    if (loaded.failed() && defaultsNotSaved(loaded.error())) {
      // No file of the user's is in the way (there was none, or it was set aside): the run goes on with
      // the defaults and saves them once the folder takes them.
      const std::string why = loaded.errorMessage();
      failureLogged_["Mosaro: could not save settings: "] = why;
      _log("Mosaro: could not save settings: " + why);
      configOwed_ = true;
      _tellSaveFailed(loaded.error(), why);
      _retrySavesLater();
    } else if (loaded.failed()) {
      // The user's file stays as it is: nothing replaces it in this run.
      configWritable_ = false;
      configProblem_ = loaded.errorMessage();
      _log("Mosaro: could not read the settings, running on the defaults without saving them: " +
           loaded.errorMessage());
    } else {
      config = loaded.take();
      _step([&] {
        const std::vector<std::string> renewed = renewRepeatedIds(config.layouts);
        for (const std::string& name : renewed) {
          _log("Mosaro: «" + name + "» had the id of an earlier preset: given its own");
        }
        if (!renewed.empty()) _save();
      });
    }
    _startWithConfig(run);
  });
  return run->done;
}

void MosaroController::_startWithConfig(const std::shared_ptr<StartRun>& run) {
  _step([&] { _useLanguage(); });
  draftsPending_ = true;
  _await(store.loadDraftPresets(), [this, run](const Pending<std::vector<DraftPreset>>& loaded) {
    const auto rest = [this, run] {
      draftsPending_ = false;
      _await(store.loadUsage(), [this, run](const Pending<UsageLog>& log) {
        if (log.failed()) {
          _log("Mosaro: could not read the usage log: " + log.errorMessage());
        } else {
          usage = log.get();
        }
        _startBridge(run);
      });
    };
    if (loaded.failed()) {
      _log("Mosaro: could not read the drafts: " + loaded.errorMessage());
      rest();
    } else {
      _mergeDraftsInSlices(loaded.take(), rest);
    }
  });
}

// The drafts read meet the presets a slice at a time, so that the loop still answers a signal or an
// event between slices when there are tens of thousands of them. The presets and the drafts change
// only in the last step, all at once: a save in between never sees half of them.
class MosaroController::DraftMerge {
 public:
  static constexpr std::size_t kSlice = 2000;

  explicit DraftMerge(std::vector<DraftPreset> loaded) : loaded_(std::move(loaded)) {
    decoded_.reserve(loaded_.size());  // byId_ views the ids in place: they must not move
    byId_.reserve(loaded_.size());
    used_.assign(loaded_.size(), false);
  }

  // Does one slice of the work; true when only commit() is left.
  bool step(MosaroController& c) {
    std::size_t budget = kSlice;
    for (; phase_ == Phase::sort && budget > 0; --budget) sortNext(c);
    if (phase_ == Phase::keepAside) keepAside(c);
    for (; phase_ == Phase::matchKept && budget > 0; --budget) matchNext(c);
    for (; phase_ == Phase::collectNew && budget > 0; --budget) collectNext();
    return phase_ == Phase::ready;
  }

  void commit(MosaroController& c) {
    std::unordered_map<std::string_view, std::size_t> presetAt;
    presetAt.reserve(c.config.layouts.size());
    for (std::size_t i = 0; i < c.config.layouts.size(); ++i) presetAt.emplace(c.config.layouts[i].id, i);
    for (auto& [id, draft] : replaced_) {
      const auto at = presetAt.find(id);
      if (at != presetAt.end()) c.config.layouts[at->second] = std::move(decoded_[draft].second);
    }
    if (c.drafts.empty()) {
      c.drafts = std::move(merged_);
    } else {
      for (const std::string& id : merged_.ids()) {
        if (merged_.isNew(id)) {
          c.drafts.markNew(id);
        } else if (const json::Json* kept = merged_.kept(id)) {
          c.drafts.keep(id, *kept);
        }
      }
    }
    c.config.layouts.reserve(c.config.layouts.size() + added_.size());
    for (std::size_t i : added_) c.config.layouts.push_back(std::move(decoded_[i].second));
  }

 private:
  enum class Phase { sort, keepAside, matchKept, collectNew, ready };

  // Each draft on its own: one that cannot be read is left out, the others still count.
  void sortNext(MosaroController& c) {
    if (next_ == loaded_.size()) {
      phase_ = Phase::keepAside;
      next_ = 0;
      return;
    }
    DraftPreset& draft = loaded_[next_++];
    if (draft.layout) {
      decoded_.emplace_back(std::move(draft.id), std::move(*draft.layout));
      byId_.emplace(decoded_.back().first, decoded_.size() - 1);
    } else {
      c._log("Mosaro: skipped a draft that cannot be read: " + draft.error);
      if (draft.raw) json::addNewMember(unusable_, draft.id, *draft.raw);
    }
  }

  // The next save rewrites drafts.json without the unreadable drafts: they are kept beside it first.
  void keepAside(MosaroController& c) {
    phase_ = Phase::matchKept;
    if (unusable_.empty()) return;
    std::string text = json::dumpCompact(unusable_);
    if (text == c.keptAsideDrafts_) return;
    c.keptAsideDrafts_ = std::move(text);
    c._track(c.store.keepAside("drafts.json", unusable_), "Mosaro: could not keep the drafts that cannot be read: ");
  }

  // A kept preset with a draft shows the draft and remembers its kept version.
  void matchNext(MosaroController& c) {
    if (next_ >= c.config.layouts.size()) {
      phase_ = Phase::collectNew;
      next_ = 0;
      return;
    }
    const Layout& preset = c.config.layouts[next_++];
    kept_.insert(preset.id);
    const auto found = byId_.find(preset.id);
    if (found == byId_.end() || used_[found->second]) return;
    used_[found->second] = true;
    try {
      merged_.keep(preset.id, preset.toJson());
    } catch (const std::exception& error) {
      c._log(std::string("Mosaro: skipped a draft whose kept preset cannot be written: ") + error.what());
      return;
    }
    replaced_.emplace_back(preset.id, found->second);
  }

  // A draft of a preset never kept is a new preset at the end of the list.
  void collectNext() {
    if (next_ == decoded_.size()) {
      phase_ = Phase::ready;
      return;
    }
    const std::size_t i = next_++;
    if (used_[i] || kept_.contains(decoded_[i].first)) return;
    if (added_.empty()) merged_.reserve(replaced_.size() + decoded_.size() - i);
    merged_.markNew(decoded_[i].first);
    added_.push_back(i);
  }

  Phase phase_ = Phase::sort;
  std::size_t next_ = 0;
  std::vector<DraftPreset> loaded_;
  std::vector<std::pair<std::string, Layout>> decoded_;
  std::unordered_map<std::string_view, std::size_t> byId_;
  std::vector<bool> used_;
  json::Json unusable_ = json::Json::object();
  std::unordered_set<std::string> kept_;  // copies: the presets may change between slices
  std::vector<std::pair<std::string, std::size_t>> replaced_;  // kept preset id, its draft
  std::vector<std::size_t> added_;
  Drafts merged_;
};

void MosaroController::_mergeDrafts(std::vector<DraftPreset> loaded) {
  DraftMerge merge(std::move(loaded));
  while (!merge.step(*this)) {
  }
  merge.commit(*this);
}

void MosaroController::_mergeDraftsInSlices(std::vector<DraftPreset> loaded, Task then) {
  _mergeSlice(std::make_shared<DraftMerge>(std::move(loaded)), std::move(then));
}

void MosaroController::_mergeSlice(const std::shared_ptr<DraftMerge>& merge, Task then) {
  bool ready = false;
  bool failed = true;
  _step([&] {
    ready = merge->step(*this);
    failed = false;
  });
  if (failed) {
    then();  // as when the merge fails at once: nothing of it is kept
    return;
  }
  if (!ready) {
    // A timer, not a posted task: the loop looks at its sockets (signals among them) between two slices.
    _after(Duration::zero(), [this, merge, then = std::move(then)] { _mergeSlice(merge, then); });
    return;
  }
  _step([&] { merge->commit(*this); });
  then();
}

void MosaroController::_startBridge(const std::shared_ptr<StartRun>& run) {
  _step([&] {
    events_ = engine.events().listen([this](const json::Json& event) { _onEvent(event); });
    engine.start();
  });
  _step([&] { _startUsage(); });
  sweepTimer_ = _after(kFirstSweep, [this] {
    sweepTimer_ = loop.every(kSweepInterval, _guard([this] { sweepSets(); }));
    sweepSets();
  });
  _step([&] { trusted = engine.trusted(false); });
  _step([&] {
    _refresh();
    screensSeen = screens;
  });
  _step([&] {
    if (_renameAuto()) _save();
  });
  _step([&] {
    refreshDisplayModes();
    _noteModes(false);
  });
  _step([&] {
    engine.setAnimation(config.animate);
    engine.setAppearance(static_cast<std::int64_t>(config.appearance));
    appearance.set(config.appearance);
  });
  _step([&] { displayStatus = engine.displayStatus(); });
  _step([&] { buildInfo = engine.buildInfo(); });
  _step([&] {
    _carryOverLaptopOff();
    engine.setDisplayPolicy(1);
    _sendLaptopOff();
    _askAboutMonitors();
  });
  _step([&] {
    hotkeys = HotkeyMap(config.hotkeys);
    _registerHotkeys();
  });
  _restoreState().then([this, alive = std::weak_ptr<int>(alive_), run](const Done&) {
    if (alive.expired()) return;
    _step([&] { _syncTrayMenu(); });
    started = true;
    notify();
    if (!configWritable_) _step([&] { _offerFreshStart(); });
    // What reading the files took (all of the drafts' text and trees) is free by now.
    returnFreeMemory();
    run->done.complete(Done{});
  });
}

Future<Done> MosaroController::_restoreState() {
  Future<Done> done;
  _await(store.loadState(), [this, done](const Pending<json::Json>& loaded) {
    if (loaded.failed()) {
      _log("Mosaro: could not read the state: " + loaded.errorMessage());
      _step([&] { _applyState(json::Json::object()); });
    } else {
      _step([&] { _applyState(loaded.get()); });
    }
    done.complete(Done{});
  });
  return done;
}

void MosaroController::_applyState(const json::Json& state) {
  std::vector<std::string> problems;
  StoredState stored = StoredState::fromJson(state, problems);
  for (const std::string& problem : problems) _log("Mosaro: skipped in state.json: " + problem);

  const bool cleared = std::exchange(clearedBeforeRestore, false);
  for (const auto& [uuid, id] : stored.lastActive) {
    if (layoutById(id) && !cleared) lastActive.set(uuid, id);
  }
  for (const auto& [uuid, id] : stored.active) {
    if (!layoutById(id)) continue;
    const std::string& on = uuid;
    const auto screen =
        std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& known) { return known.uuid == on; });
    if (screen == screens.end()) continue;
    // What events set while the file was read is newer than the file; and a preset is active on one
    // screen at most, whatever the file says.
    if (activeLayouts.contains(uuid) || isActive(id)) continue;
    if (cleared) {
      // As the clear would have done with the preset on: its desktop no longer brings it back.
      const auto desktop = _currentDesktopOf(*screen);
      if (desktop && !desktop->fullscreen) bindDesktop(*desktop, std::nullopt);
      if (std::find(clearedLayouts.begin(), clearedLayouts.end(), id) == clearedLayouts.end()) clearedLayouts.push_back(id);
      continue;
    }
    activeLayouts.set(uuid, id);
    const std::optional<std::string>* desktop = stored.desktops.find(id);
    activeDesktops.set(id, desktop ? *desktop : std::nullopt);
  }
  _step([&] { _migrateDesktopSets(stored.desktops); });
  freeWindows = std::move(stored.freeWindows);
  if (cleared) _saveState();
  syncTimer_ = _after(kFirstSync, [this] {
    if (trusted && config.autoMode) _syncDesktopSets();
  });
  _step([&] { _refreshOverlays(); });
}

void MosaroController::_migrateDesktopSets(const OrderedMap<std::optional<std::string>>& stateDesktops) {
  if (!config.desktopSets.empty()) return;
  desktops = engine.desktops();
  const auto bind = [&](const std::string& desktopKey, const std::string& layoutId) {
    const auto found = std::find_if(desktops.begin(), desktops.end(),
                                    [&](const DesktopInfo& desktop) { return desktop.key == desktopKey; });
    const DesktopInfo* desktop = found == desktops.end() ? nullptr : &*found;
    const std::string display = desktop ? desktop->display : std::string();
    const std::string key = DesktopBinding::keyOf(desktopKey, display);
    if (config.desktopSets.contains(key) || !layoutById(layoutId)) return;
    config.desktopSets.set(key, DesktopBinding{layoutId, display, desktop ? desktop->index : 0});
  };
  for (const Layout& layout : config.layouts) {
    if (layout.desktop) bind(*layout.desktop, layout.id);
  }
  for (const auto& [layoutId, desktopKey] : stateDesktops) {
    if (desktopKey) bind(*desktopKey, layoutId);
  }
  if (!config.desktopSets.empty()) _save();
}

Future<Done> MosaroController::reload() {
  Future<Done> done;
  // A file being edited by hand may hold a typo: that leaves the settings in use, and the file, as they are.
  _await(store.reread(), [this, done](const Pending<MosaroConfig>& loaded) {
    if (loaded.failed()) {
      _log("Mosaro: could not read the settings again, keeping those in use: " + loaded.errorMessage());
      done.complete(Done{});
      return;
    }
    // Held until the drafts are read too, so that no event sees the file without its drafts.
    auto fresh = std::make_shared<MosaroConfig>(loaded.take());
    _await(store.loadDraftPresets(), [this, done, fresh](const Pending<std::vector<DraftPreset>>& stored) {
      _step([&] { _useFresh(std::move(*fresh), stored); });
      done.complete(Done{});
    });
  });
  return done;
}

void MosaroController::_useFresh(MosaroConfig fresh, const Pending<std::vector<DraftPreset>>& stored) {
  auto held = batch();
  config = std::move(fresh);
  configWritable_ = true;
  // The presets read hold their kept versions: their drafts apply again, as at start-up. The toasts of
  // drafts made before speak of presets no longer listed.
  for (const std::string& id : drafts.ids()) _dropEditToast(id);
  drafts.clear();
  bindingsBeforeDrop.clear();
  _step([&] { _useLanguage(); });
  if (stored.failed()) {
    _log("Mosaro: could not read the drafts: " + stored.errorMessage());
  } else {
    _step([&] { _mergeDrafts(stored.take()); });
  }
  hotkeys = HotkeyMap(config.hotkeys);
  _step([&] {
    engine.setAnimation(config.animate);
    engine.setAppearance(static_cast<std::int64_t>(config.appearance));
  });
  appearance.set(config.appearance);
  // Nothing may go on naming a preset the file no longer has.
  for (OrderedMap<std::string>* map : {&activeLayouts, &lastActive}) {
    std::vector<std::string> gone;
    for (const auto& [uuid, id] : *map) {
      if (!layoutById(id)) gone.push_back(uuid);
    }
    for (const std::string& uuid : gone) map->erase(uuid);
  }
  std::vector<std::string> goneDesktops;
  for (const auto& [id, desktop] : activeDesktops) {
    if (!layoutById(id)) goneDesktops.push_back(id);
  }
  for (const std::string& id : goneDesktops) activeDesktops.erase(id);
  std::erase_if(clearedLayouts, [&](const std::string& id) { return !layoutById(id); });
  _step([&] { _rememberDisplays(); });
  _step([&] { _sendLaptopOff(); });
  _saveState();
  layoutsChanged({.structure = true});
}

void MosaroController::_refresh() {
  screens = engine.screens();
  desktops = engine.desktops();
  _rememberDisplays();
  runningApps = engine.runningApps();
  for (const AppInfo& app : runningApps) {
    if (!app.bundle.empty() && !app.name.empty()) appNames[app.bundle] = app.name;
  }
}

}  // namespace mosaro
