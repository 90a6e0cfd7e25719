/*
 * Turns two environment values, either of which may be null, into a backend choice; a named
 * backend wins over the display.
 */
#include "platform/BackendChoice.h"

#include <string_view>

namespace mosaro::platform {

std::optional<BackendChoice> chooseBackend(const char* platformVariable, const char* displayVariable) {
  const std::string_view named = platformVariable ? platformVariable : "";
  if (named == "x11") return BackendChoice{BackendKind::x11, true};
  if (named == "sim") return BackendChoice{BackendKind::sim, true};
  // Names match exactly, so "X11" is refused instead of falling back to the display. An empty
  // value counts as unset.
  if (!named.empty()) return std::nullopt;
  const bool display = displayVariable && *displayVariable;
  return BackendChoice{display ? BackendKind::x11 : BackendKind::sim, false};
}

const char* backendName(BackendKind kind) { return kind == BackendKind::x11 ? "x11" : "sim"; }

}  // namespace mosaro::platform
