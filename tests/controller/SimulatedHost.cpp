/*
 * Runs the host engine on a simulated platform whose tasks wait in a loop until runPending() is
 * called. The constructor installs the engine for the whole process and keeps the shared instance;
 * the methods then change the simulated desktop or emit events through that engine.
 */
#include "SimulatedHost.h"

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"

namespace mosaro::testing {

using host::MosaroEngine;
using platform::Rect;

// The order of the members matters: `sim` is built from `loop`, and members are initialised as
// declared.
struct SimulatedHost::Parts {
  std::shared_ptr<platform::sim::VirtualMainLoop> loop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::sim::SimPlatform> sim = std::make_shared<platform::sim::SimPlatform>(loop);
  std::shared_ptr<MosaroEngine> engine;
};

SimulatedHost::SimulatedHost(const std::string& logFolder) : parts_(std::make_unique<Parts>()) {
  // Chosen before the engine is installed, so that what it logs from then on goes to this folder.
  host::NativeLog::shared().useFolder(logFolder);
  platform::sim::SimScreen screen;
  screen.frame = Rect::make(0, 0, 1440, 900);
  screen.uuid = "SCREEN-1";
  screen.menuBar = 25;
  parts_->sim->desktop().addScreen(screen);
  MosaroEngine::install(parts_->sim);
  parts_->engine = MosaroEngine::shared();
}

SimulatedHost::~SimulatedHost() {
  // The own reference goes before the uninstall. Tasks still queued then run while the loop
  // exists, and the log lets go of the folder last, so their lines still land there.
  parts_->engine.reset();
  MosaroEngine::uninstall();
  parts_->loop->runPending();
  host::NativeLog::shared().useFolder(std::nullopt);
}

std::int32_t SimulatedHost::launch(const std::string& bundle, const std::string& name) {
  platform::sim::SimApp app;
  app.bundleId = bundle;
  app.name = name;
  // Three minutes back on the loop's own clock, so the application does not look freshly launched.
  app.launchDate = parts_->loop->wallNow() - std::chrono::minutes(3);
  return parts_->sim->desktop().launch(app);
}

std::uint32_t SimulatedHost::open(std::int32_t pid, const Bounds& frame, const std::string& title) {
  platform::sim::SimWindow window;
  window.pid = pid;
  window.frame = Rect::make(frame.x, frame.y, frame.w, frame.h);
  window.title = title;
  return parts_->sim->desktop().openWindow(window);
}

void SimulatedHost::focus(std::int32_t pid, std::uint32_t wid) {
  // Written into the engine ahead of the focus change, so that whatever the change sets off finds
  // the new front application.
  parts_->engine->lastFrontPid = pid;
  parts_->sim->desktop().setFocusedWindow(pid, wid, false);
}

void SimulatedHost::hotkey(std::int64_t id) { parts_->engine->emit(host::events::hotkey(id)); }
void SimulatedHost::menu(const std::string& id) { parts_->engine->emit(host::events::menu(id)); }
void SimulatedHost::url(const std::string& url) { parts_->engine->emit(host::events::url(url)); }

std::size_t SimulatedHost::runPending() { return parts_->loop->runPending(); }

}  // namespace mosaro::testing
