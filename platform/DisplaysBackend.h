#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/BackendChoice.h"
#include "platform/Displays.h"

namespace mosaro::platform {

// The displays of `kind` for a program that needs nothing else of the platform (the watchdog), without
// Qt: on X11 over a connection of its own, on the simulation the table that MOSARO_SIM_DISPLAYS names
// (an empty table without it). `domain` is the user-defaults domain the backend keeps its own facts in.
// Null, with `error` set, when the backend cannot be reached. `lost` runs once, on a thread of the
// backend, when the connection to the X server breaks; the simulation never loses its table.
std::unique_ptr<Displays> openDisplays(BackendKind kind, const std::string& domain, std::string& error,
                                       std::function<void()> lost = {});

}  // namespace mosaro::platform
