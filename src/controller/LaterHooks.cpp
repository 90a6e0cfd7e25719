// Steps whose real bodies belong to parts of the controller not built yet. Each does nothing until its
// part moves it into a file of its own.
#include "controller/MosaroController.h"

namespace mosaro {

// Window drops.
void MosaroController::_onWindowDrag(const json::Json&) {}

}  // namespace mosaro
