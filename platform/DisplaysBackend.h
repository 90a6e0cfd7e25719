#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/BackendChoice.h"
#include "platform/Displays.h"

namespace mosaro::platform {

// The displays of a program that needs nothing else of the platform (the watchdog), without Qt and
// without threads of their own.
struct StandaloneDisplays {
  std::unique_ptr<Displays> displays;
  // On X11 the connection's descriptor, readable when the server sent something or went away; -1 on the
  // simulation, which never loses its table.
  int connection = -1;
  // Call when `connection` is readable: drops what the server sent (nobody here wants events) and
  // answers false once the connection is broken.
  std::function<bool()> stillConnected = [] { return true; };
};

// The displays of `kind`: on X11 over a connection of their own, on the simulation the table that
// MOSARO_SIM_DISPLAYS names (an empty table without it). `domain` is the user-defaults domain the backend
// keeps its own facts in. Nothing, with `error` set, when the backend cannot be reached.
std::optional<StandaloneDisplays> openDisplays(BackendKind kind, const std::string& domain, std::string& error);

}  // namespace mosaro::platform
