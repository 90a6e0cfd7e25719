// Steps whose real bodies belong to parts of the controller not built yet. Each does nothing until its
// part moves it into a file of its own.
#include "controller/MosaroController.h"

namespace mosaro {

// Window drops and hand edits.
void MosaroController::_onWindowDrag(const json::Json&) {}
void MosaroController::_onUserEdit(const json::Json&, bool) {}

}  // namespace mosaro
