// The setters of the settings pages: each stores the value, tells the host where it acts on it, saves
// and notifies.
#include "controller/MosaroController.h"

namespace mosaro {

void MosaroController::setLanguage(AppLanguage value) {
  auto held = batch();
  config.language = value;
  _useLanguage();
  _syncTrayMenu();
  _save();
  notify();
}

void MosaroController::setAppearance(Appearance value) {
  auto held = batch();
  config.appearance = value;
  engine.setAppearance(static_cast<std::int64_t>(value));
  appearance.set(value);
  _save();
  notify();
}

void MosaroController::setAnimate(bool on) {
  auto held = batch();
  config.animate = on;
  engine.setAnimation(on);
  // Gliding windows draws their pictures, which needs the screen capture permission.
  if (on && !engine.screenCaptureAllowed()) engine.requestScreenCapture();
  _save();
  notify();
}

void MosaroController::setAutoMode(bool on) {
  auto held = batch();
  config.autoMode = on;
  _syncTrayMenu();
  _save();
  notify();
}

void MosaroController::setAutoMeasure(bool on) {
  auto held = batch();
  config.autoMeasure = on;
  _save();
  notify();
}

void MosaroController::setDividers(bool on) {
  auto held = batch();
  config.dividers = on;
  _refreshOverlays();
  _save();
  notify();
}

void MosaroController::setLiveDrag(bool on) {
  auto held = batch();
  config.liveDrag = on;
  _save();
  notify();
}

void MosaroController::setGestureHints(bool on) {
  auto held = batch();
  config.gestureHints = on;
  if (!on && lastHint) {
    lastHint.reset();
    engine.hideHint();
  }
  _save();
  notify();
}

void MosaroController::setRestoreWorkspace(bool on) {
  auto held = batch();
  config.restoreWorkspace = on;
  _save();
  notify();
}

void MosaroController::setTabBar(TabBarPlacement placement) {
  auto held = batch();
  config.tabBar = placement;
  _save();
  notify();
}

void MosaroController::setUsageTracking(bool on) {
  auto held = batch();
  config.usageTracking = on;
  toastHandlers.erase("usage-ask");
  engine.hideToast("usage-ask");
  _startUsage();
  _save();
  notify();
}

void MosaroController::setSystemTiling(bool on) {
  engine.setSystemTiling(on);
  notify();
}

void MosaroController::setLaunchAtLogin(bool on) {
  // The page reads the switch back from the host, so a refusal shows there.
  engine.setLaunchAtLogin(on);
  notify();
}

void MosaroController::requestAccess() { engine.trusted(true); }

void MosaroController::openAccessibilitySettings() { engine.openAccessibilitySettings(); }

}  // namespace mosaro
