// The debounced saves of the configuration and of state.json, and the way out.
#include <nlohmann/json.hpp>

#include <cerrno>

#include "controller/MosaroController.h"
#include "store/ConfigStore.h"
#include "controller/StoredState.h"
#include "strings/CurrentTexts.h"

namespace mosaro {

namespace {

// A reason as the interface shows it: one short paragraph.
std::string shownReason(const std::string& reason) {
  constexpr std::size_t kMost = 240;
  if (reason.size() <= kMost) return reason;
  std::size_t cut = kMost;
  while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return reason.substr(0, cut) + "…";
}

// A read error begins by naming the file, which the note names already.
std::string withoutFileNamed(const std::string& reason, const std::string& path) {
  const std::string named = "could not read " + path + ": ";
  return reason.starts_with(named) ? reason.substr(named.size()) : reason;
}

// The system's error number behind a failed save; 0 when the failure was not the system's.
int systemErrorOf(const std::exception_ptr& failed) {
  try {
    std::rethrow_exception(failed);
  } catch (const StoreError& error) {
    return error.systemError();
  } catch (...) {
    return 0;
  }
}

// What kept a save from the disk, in the words the interface uses.
SaveTrouble troubleOf(const std::exception_ptr& failed) {
  try {
    std::rethrow_exception(failed);
  } catch (const StoreError& error) {
    switch (error.systemError()) {
      case ENOSPC:
      case EDQUOT: return SaveTrouble::diskFull;
      case EROFS: return SaveTrouble::readOnly;
      case EACCES:
      case EPERM: return SaveTrouble::notAllowed;
      case 0: return SaveTrouble::ours;
      default: return SaveTrouble::other;
    }
  } catch (...) {
    return SaveTrouble::ours;
  }
}

}  // namespace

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
  // Until the drafts read at start-up are merged, a save would write drafts.json without them: it
  // waits for the merge, even when the program quits meanwhile.
  if (draftsPending_) {
    _save();
    return;
  }
  const Completion write = store.save(config, drafts.toJson());
  _track(write, "Mosaro: could not save settings: ");
  _await(write, [this](const Completion& done) { _settleSave(true, done); });
}

void MosaroController::_settleSave(bool settings, const Completion& done) {
  bool& owed = settings ? configOwed_ : stateOwed_;
  owed = done.failed();
  if (settings) {
    if (done.failed()) {
      _tellSaveFailed(done.error(), done.errorMessage());
    } else if (!saveFailureShown_.empty()) {
      // The toast would go on saying the settings are not saved.
      saveFailureShown_.clear();
      toastHandlers.erase("settings-unsaved");
      engine.hideToast("settings-unsaved");
    }
  }
  if (owed) {
    // A refusal of the system's (a full disk, one read-only for now) may pass; one of ours (no home,
    // a text too large to read back) would fail the same way every time.
    if (systemErrorOf(done.error()) != 0) _retrySavesLater();
  } else if (!configOwed_ && !stateOwed_) {
    saveRetryTimer_.cancel();
    saveRetryDelay_ = kSaveRetryFirst;
  }
}

void MosaroController::_retrySavesLater() {
  if (saveRetryTimer_.active()) return;
  const Duration delay = saveRetryDelay_;
  saveRetryDelay_ = std::min(saveRetryDelay_ * 2, Duration(kSaveRetryLongest));
  saveRetryTimer_ = _after(delay, [this] {
    // A change waiting out its delay saves all the same.
    if (configOwed_ && !saveTimer_.pending()) _writeConfig();
    if (stateOwed_ && !stateTimer_.pending()) _writeState();
  });
}

void MosaroController::_tellSaveFailed(const std::exception_ptr& error, const std::string& message) {
  const std::string text = texts().settingsNotSavedNote(troubleOf(error), store.folder(), shownReason(message));
  if (text == saveFailureShown_) return;
  saveFailureShown_ = text;
  Toast toast;
  toast.id = "settings-unsaved";
  toast.title = texts().settingsNotSaved();
  toast.text = text;
  toast.closable = true;
  toast.timeout = 0;
  showToast(toast);
}

void MosaroController::_offerFreshStart() {
  Toast toast;
  toast.id = "settings-unread";
  toast.title = texts().settingsNotRead();
  const std::string path = store.folder() + "/config.json";
  toast.text = texts().settingsNotReadNote(path, shownReason(withoutFileNamed(configProblem_, path)));
  toast.buttons = {{"afresh", texts().startAfresh()}};
  toast.closable = true;
  toast.timeout = 0;
  showToast(toast, [this](const std::string& button) {
    if (button == "afresh") _startAfresh();
  });
}

void MosaroController::_startAfresh() {
  if (configWritable_) return;
  _await(store.setAsideConfig(), [this](const Completion& done) {
    if (done.failed()) {
      _log("Mosaro: could not set the settings file aside: " + done.errorMessage());
      configProblem_ = done.errorMessage();
      _offerFreshStart();
      return;
    }
    _log("Mosaro: started afresh: the settings of this run are saved from now on");
    configWritable_ = true;
    configProblem_.clear();
    _save();
  });
}

void MosaroController::_writeState() {
  const Completion write = store.saveState(stateJson());
  _track(write, "Mosaro: could not save state: ");
  _await(write, [this](const Completion& done) { _settleSave(false, done); });
}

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
    // A save tried again while the disk stays full fails the same way each time: logged once.
    if (!done.failed()) {
      failureLogged_.erase(prefix);
      return;
    }
    std::string& logged = failureLogged_[prefix];
    if (logged == done.errorMessage()) return;
    logged = done.errorMessage();
    _log(prefix + logged);
  });
}

std::optional<Completion> MosaroController::flushSaves() {
  // A save that failed earlier is owed too: the disk may take it now.
  if (saveTimer_.pending() || configOwed_) {
    saveTimer_.cancel();
    engine.runGuarded([this] { _writeConfig(); });
  }
  if (stateTimer_.pending() || stateOwed_) {
    stateTimer_.cancel();
    engine.runGuarded([this] { _writeState(); });
  }
  saveRetryTimer_.cancel();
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
