#include "platform/Backends.h"

#include <string_view>

#include "platform/defaults/FilePreferences.h"
#include "platform/sim/SimPlatform.h"
#include "platform/x11/X11Platform.h"

namespace mosaro::platform {

std::optional<BackendChoice> chooseBackend(const char* platformVariable, const char* displayVariable) {
  const std::string_view named = platformVariable ? platformVariable : "";
  if (named == "x11") return BackendChoice{BackendKind::x11, true};
  if (named == "sim") return BackendChoice{BackendKind::sim, true};
  if (!named.empty()) return std::nullopt;
  const bool display = displayVariable && *displayVariable;
  return BackendChoice{display ? BackendKind::x11 : BackendKind::sim, false};
}

const char* backendName(BackendKind kind) { return kind == BackendKind::x11 ? "x11" : "sim"; }

std::shared_ptr<Platform> makePlatform(BackendKind kind, std::shared_ptr<MainLoop> loop, std::string& error) {
  switch (kind) {
    case BackendKind::sim: {
      auto platform = std::make_shared<sim::SimPlatform>(std::move(loop));
      sim::furnishStandardDesktop(platform->desktop());
      platform->usePreferences(std::make_unique<FilePreferences>(defaults::UserDefaults::inHome()));
      return platform;
    }
    case BackendKind::x11:
      return x11::X11Platform::open(std::move(loop), "", error);
  }
  error = "unknown backend";
  return nullptr;
}

}  // namespace mosaro::platform
