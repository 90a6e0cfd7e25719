// The built-in display: which monitors turn it off while they are connected, the question for a monitor
// seen for the first time, and the manual switch. The host does the switching and keeps it safe.
#include "controller/MosaroController.h"
#include "strings/CurrentTexts.h"

namespace mosaro {
namespace {

std::string questionId(const std::string& uuid) { return "display-" + uuid; }

}  // namespace

void MosaroController::_askAboutMonitors() {
  // A monitor unplugged while asked: the question goes, and a later plug asks again.
  for (auto it = askedDisplays.begin(); it != askedDisplays.end();) {
    const std::string& uuid = *it;
    if (std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.uuid == uuid; })) {
      ++it;
      continue;
    }
    toastHandlers.erase(questionId(uuid));
    engine.hideToast(questionId(uuid));
    it = askedDisplays.erase(it);
  }
  if (questionsHeld_) {
    monitorsOwed_ = true;
    return;
  }
  // Nothing to ask where the built-in screen cannot be switched, or where there is none.
  if (!displayStatus.available || !displayStatus.hasBuiltin()) return;
  for (const ScreenInfo& screen : screens) {
    if (screen.builtin) continue;
    const KnownDisplay* known = config.knownDisplays.find(screen.uuid);
    if (!known || known->laptopOff) continue;
    // Asked once while connected: a toast closed without an answer is not shown again.
    if (!askedDisplays.insert(screen.uuid).second) continue;
    Toast toast;
    toast.id = questionId(screen.uuid);
    toast.title = texts().connectedTitle(known->title());
    toast.text = texts().turnOffBuiltInQuestion();
    toast.icon = "display";
    toast.buttons = {{"off", texts().turnOff()}, {"keep", texts().dontTurnOff()}};
    toast.closable = true;
    toast.timeout = 30;
    showToast(toast, [this, uuid = screen.uuid](const std::string& answer) {
      if (answer == "off") setLaptopOff(uuid, true);
      if (answer == "keep") setLaptopOff(uuid, false);
    });
  }
}

void MosaroController::setLaptopOff(const std::string& uuid, bool off) {
  auto held = batch();
  const KnownDisplay* known = config.knownDisplays.find(uuid);
  if (!known) return;
  config.knownDisplays.set(uuid, known->withLaptopOff(off));
  if (askedDisplays.erase(uuid)) {
    toastHandlers.erase(questionId(uuid));
    engine.hideToast(questionId(uuid));
  }
  _save();
  _sendLaptopOff();
  displayStatus = engine.displayStatus();
  notify();
}

void MosaroController::_sendLaptopOff() {
  std::vector<std::string> uuids;
  for (const auto& [uuid, display] : config.knownDisplays) {
    if (display.laptopOff == true) uuids.push_back(uuid);
  }
  engine.setLaptopOffDisplays(uuids);
}

void MosaroController::_carryOverLaptopOff() {
  if (config.displayPolicy != DisplayPolicy::builtinOff) return;
  for (const std::string& uuid : displayStatus.anchors) {
    if (const KnownDisplay* known = config.knownDisplays.find(uuid)) {
      config.knownDisplays.set(uuid, known->withLaptopOff(true));
    }
  }
  config.displayPolicy = DisplayPolicy::none;
  _save();
}

void MosaroController::toggleBuiltinDisplay() {
  auto held = batch();
  engine.toggleBuiltinDisplay();
  displayStatus = engine.displayStatus();
  _syncTrayMenu();
  notify();
}

}  // namespace mosaro
