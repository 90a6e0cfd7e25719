#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Platform.h"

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

// Makes the backend over `loop` (created on the main thread). Null, with `error` set, when that backend
// cannot run here. The simulation starts with a furnished desktop.
std::shared_ptr<Platform> makePlatform(BackendKind kind, std::shared_ptr<MainLoop> loop, std::string& error);

}  // namespace mosaro::platform
