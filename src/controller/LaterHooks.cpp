// Steps whose real bodies belong to parts of the controller not built yet. Each does nothing until its
// part moves it into a file of its own.
#include "controller/MosaroController.h"

namespace mosaro {

// Usage counting.
void MosaroController::_startUsage() {}
// The sweep of unused presets and of the trash.
void MosaroController::sweepSets() {}
// Display modes and remembered displays.
void MosaroController::refreshDisplayModes() {}
void MosaroController::_noteModes(bool) {}
void MosaroController::_rememberDisplays() {}
void MosaroController::_onScreensChanged(bool) {}
// The built-in display choices.
void MosaroController::_carryOverLaptopOff() {}
void MosaroController::_sendLaptopOff() {}
void MosaroController::_askAboutMonitors() {}
// Hot keys, the tray menu and quick actions.
void MosaroController::_registerHotkeys() {}
void MosaroController::_syncTrayMenu() {}
void MosaroController::_onHotkey(std::int64_t) {}
void MosaroController::_onMenu(const std::string&) {}
// Desktop bindings.
void MosaroController::_syncDesktopSets(bool) {}
void MosaroController::_onDesktopChanged() {}
// Overlays, gesture hints and drags.
void MosaroController::_refreshOverlays() {}
void MosaroController::highlightWindows() {}
void MosaroController::_gestureDone(GestureHint) {}
void MosaroController::_onGrip(const json::Json&) {}
void MosaroController::_onStackPick(const std::string&, const std::string&, const std::vector<std::int64_t>&) {}
void MosaroController::_onWindowDrag(const json::Json&) {}
void MosaroController::_onUserEdit(const json::Json&, bool) {}
// Windows outside the tiles.
void MosaroController::_noteFreeWindows(const std::optional<std::vector<WindowInfo>>&) {}
// Arranging, placement reports and size learning.
void MosaroController::_correctMinimums(const std::vector<WindowInfo>&) {}
void MosaroController::_scheduleReapply(const std::string&, bool) {}
void MosaroController::_queueReapply(const std::vector<std::string>&, Duration) {}
void MosaroController::_onPlaced(const json::Json&) {}
void MosaroController::_onStepped(const json::Json&) {}
void MosaroController::learnMinSize(const std::string&, const MinSize&) {}
// Command links.
void MosaroController::handleUrl(const std::string&) {}
void MosaroController::_onLinkRejected() {}

}  // namespace mosaro
