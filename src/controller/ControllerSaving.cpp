// The debounced saves of the configuration and of state.json, and the way out.
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "store/ConfigStore.h"
#include "controller/StoredState.h"

namespace mosaro {

void MosaroController::_save() {
  saveTimer_.schedule(_guard([this] { _writeConfig(); }));
}

void MosaroController::_saveState() {
  stateTimer_.schedule(_guard([this] { _writeState(); }));
}

void MosaroController::_writeConfig() {
  {
    auto held = batch();
    if (_renameAuto()) {
      _syncTrayMenu();
      notify();
    }
  }
  if (!configWritable_) return;
  _track(store.save(config, drafts.toJson()), "Mosaro: could not save settings: ");
}

void MosaroController::_writeState() { _track(store.saveState(stateJson()), "Mosaro: could not save state: "); }

json::Json MosaroController::stateJson() const {
  StoredState state;
  state.active = activeLayouts;
  state.lastActive = lastActive;
  state.desktops = activeDesktops;
  state.freeWindows = freeWindows;
  return state.toJson();
}

void MosaroController::_track(const Completion& write, std::string prefix) {
  lastWrite_ = write;
  _await(write, [this, prefix = std::move(prefix)](const Completion& done) {
    if (done.failed()) _log(prefix + done.errorMessage());
  });
}

std::optional<Completion> MosaroController::flushSaves() {
  if (saveTimer_.pending()) {
    saveTimer_.cancel();
    engine.runGuarded([this] { _writeConfig(); });
  }
  if (stateTimer_.pending()) {
    stateTimer_.cancel();
    engine.runGuarded([this] { _writeState(); });
  }
  // The counts of the last minute are not lost with the run.
  if (usageSaveTimer_.active()) engine.runGuarded([this] { _saveUsage(); });
  return lastWrite_;
}

void MosaroController::quit() {
  const std::optional<Completion> writes = flushSaves();
  auto done = std::make_shared<bool>(false);
  const auto finish = [this, done] {
    if (*done) return;
    *done = true;
    quitTimer_.cancel();
    engine.quit();
  };
  if (!writes || writes->ready()) {
    finish();
    return;
  }
  // Writes run in order, so the last one done means all are; a folder that hangs does not keep the
  // program from ending.
  quitTimer_ = _after(kQuitWait, finish);
  _await(*writes, [finish](const Completion&) { finish(); });
}

}  // namespace mosaro
