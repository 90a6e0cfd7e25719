#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/BackendChoice.h"
#include "platform/Platform.h"

namespace mosaro::platform {

// Makes the backend over `loop` (created on the main thread). Null, with `error` set, when that backend
// cannot run here. The simulation starts with a furnished desktop.
std::shared_ptr<Platform> makePlatform(BackendKind kind, std::shared_ptr<MainLoop> loop, std::string& error);

}  // namespace mosaro::platform
