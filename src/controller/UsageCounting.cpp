// Counting the use of applications: every 10 s the application of the focused window earns 10 s, unless
// the user is away or excluded it; the log is written at most once a minute.
#include <nlohmann/json.hpp>

#include "controller/MosaroController.h"
#include "store/ConfigStore.h"

namespace mosaro {

void MosaroController::_startUsage() {
  usageTimer_.cancel();
  usageTimer_ = Timer();
  if (config.usageTracking == true) usageTimer_ = loop.every(kUsageSample, _guard([this] { _countUsage(); }));
}

void MosaroController::_countUsage() {
  if (!(engine.idleSeconds() < kUsageIdle)) return;
  const auto window = engine.focusedWindow();
  if (!window || window->bundle.empty() || config.usageExcluded.contains(window->bundle)) return;
  usage.add(window->bundle, std::chrono::duration_cast<std::chrono::seconds>(kUsageSample).count(), _wallNow());
  if (!usageSaveTimer_.active()) usageSaveTimer_ = _after(kUsageSaveDelay, [this] { _saveUsage(); });
}

void MosaroController::_saveUsage() {
  usageSaveTimer_.cancel();
  usageSaveTimer_ = Timer();
  _track(store.saveUsage(usage), "Mosaro: could not save usage: ");
}

Future<Done> MosaroController::clearUsage() {
  usage = UsageLog();
  usageSaveTimer_.cancel();
  usageSaveTimer_ = Timer();
  Future<Done> done;
  const Completion deleted = store.deleteUsage();
  lastWrite_ = deleted;
  _await(deleted, [this, done](const Completion& result) {
    if (result.failed()) _log("Mosaro: could not delete usage: " + result.errorMessage());
    notify();
    done.complete(Done{});
  });
  return done;
}

void MosaroController::excludeFromUsage(const std::string& bundle, bool exclude) {
  auto held = batch();
  if (exclude) {
    config.usageExcluded.insert(bundle);
    usage.forget(bundle);
    _saveUsage();
  } else {
    config.usageExcluded.erase(bundle);
  }
  _save();
  notify();
}

}  // namespace mosaro
