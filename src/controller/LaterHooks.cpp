// Steps whose real bodies belong to parts of the controller not built yet. Each does nothing until its
// part moves it into a file of its own.
#include "controller/MosaroController.h"

namespace mosaro {

// Overlays, gesture hints and drags.
void MosaroController::_refreshOverlays() {}
void MosaroController::_sendOverlays() {}
void MosaroController::highlightWindows() {}
void MosaroController::_gestureDone(GestureHint) {}
void MosaroController::_onGrip(const json::Json&) {}
bool MosaroController::_dragInProgress() const { return false; }
void MosaroController::_onStackPick(const std::string&, const std::string&, const std::vector<std::int64_t>&) {}
void MosaroController::_onWindowDrag(const json::Json&) {}
void MosaroController::_onUserEdit(const json::Json&, bool) {}

}  // namespace mosaro
