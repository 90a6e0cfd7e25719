/*
 * Builds the platform for a chosen backend and hands it the loop. The simulation is assembled in
 * steps: display file, furnished desktop, then preferences. X11 opens in a single call that is
 * given `error`.
 */
#include "platform/Backends.h"

#include <cstdlib>

#include "platform/defaults/FilePreferences.h"
#include "platform/sim/SimPlatform.h"
#include "platform/x11/X11Platform.h"

namespace mosaro::platform {

std::shared_ptr<Platform> makePlatform(BackendKind kind, std::shared_ptr<MainLoop> loop, std::string& error) {
  switch (kind) {
    case BackendKind::sim: {
      auto platform = std::make_shared<sim::SimPlatform>(std::move(loop));
      // The simulated displays in a file that other programs of ours (the watchdog, tests) share.
      if (const char* table = std::getenv("MOSARO_SIM_DISPLAYS"); table && *table) {
        // A failure here drops the half-built platform before it is furnished.
        if (!platform->desktop().useDisplayFile(table, error)) return nullptr;
      }
      sim::furnishStandardDesktop(platform->desktop());
      platform->usePreferences(std::make_unique<FilePreferences>(defaults::UserDefaults::inHome()));
      return platform;
    }
    case BackendKind::x11:
      return x11::X11Platform::open(std::move(loop), "", error);
  }
  // Reached only by a value outside the enum, since both cases return.
  error = "unknown backend";
  return nullptr;
}

}  // namespace mosaro::platform
