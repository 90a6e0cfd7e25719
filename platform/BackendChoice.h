#pragma once

#include <optional>

namespace mosaro::platform {

enum class BackendKind { sim, x11 };

struct BackendChoice {
  BackendKind kind = BackendKind::sim;
  bool chosenByUser = false;  // named by MOSARO_PLATFORM rather than guessed from DISPLAY
};

// The backend to run on: the one MOSARO_PLATFORM names ("x11" or "sim"), else X11 when DISPLAY is set
// and not empty, else the simulation. Nothing for a MOSARO_PLATFORM value that names no backend.
std::optional<BackendChoice> chooseBackend(const char* platformVariable, const char* displayVariable);

const char* backendName(BackendKind kind);

}  // namespace mosaro::platform
