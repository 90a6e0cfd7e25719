/*
 * Puts the host engine on an X11 platform connected to a private X server, with separate client
 * processes supplying the windows. The constructor opens the platform, installs the engine and
 * runs its first tasks; open() then starts a client and pumps the shared loop until the desktop
 * lists its window. Events go straight into the engine, and their effects may need runPending() or
 * pump() to come through.
 */
#include "X11Host.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"
#include "Engine/NativeLog.h"
#include "Process.h"
#include "XServer.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/X11Platform.h"

namespace mosaro::testing {

using host::MosaroEngine;

// Members are destroyed in reverse order, so the server, declared first, outlives the loop, the
// platform and the clients.
struct X11Host::Parts {
  XServer server;
  std::shared_ptr<platform::sim::VirtualMainLoop> loop = std::make_shared<platform::sim::VirtualMainLoop>();
  std::shared_ptr<platform::x11::X11Platform> platform;
  std::shared_ptr<MosaroEngine> engine;
  std::vector<std::unique_ptr<Process>> clients;
  std::map<std::uint32_t, std::int32_t> owners;  // window number -> client pid
};

X11Host::X11Host(const std::string& logFolder) : parts_(std::make_unique<Parts>()) {
  host::NativeLog::shared().useFolder(logFolder);
  std::string error;
  parts_->platform = platform::x11::X11Platform::open(parts_->loop, parts_->server.display(), error);
  if (!parts_->platform) {
    // A constructor cannot use the ASSERT macros, which return a value, so the failure is recorded
    // and the engine stays empty. The destructor checks the platform for this case.
    ADD_FAILURE() << "no X11 backend: " << error;
    return;
  }
  MosaroEngine::install(parts_->platform);
  parts_->engine = MosaroEngine::shared();
  parts_->loop->runPending();
}

X11Host::~X11Host() {
  // The order matters: the engine handle goes before uninstall, and the tasks left over run while
  // the platform still exists. The log is shared by the whole process, so its folder is reset for
  // the next test.
  parts_->engine.reset();
  if (parts_->platform) MosaroEngine::uninstall();
  parts_->loop->runPending();
  parts_->platform.reset();
  parts_->clients.clear();
  host::NativeLog::shared().useFolder(std::nullopt);
}

std::uint32_t X11Host::open(const std::string& options) {
  constexpr auto bound = std::chrono::seconds(10);
  Process::Options talk;
  talk.talk = true;
  parts_->clients.push_back(parts_->server.start({MOSARO_X11_CLIENT}, talk));
  Process& client = *parts_->clients.back();
  client.send("window\t" + options);
  const auto id = client.expect("window ", bound);
  if (!id) {
    ADD_FAILURE() << "no window for " << options;
    return 0;
  }
  const auto wid = static_cast<std::uint32_t>(std::stoul(*id));
  // Noted before the wait, so pidOf() knows the client even if the window is never listed. In that
  // case the test fails but the number is still returned; 0 means that the client named no window.
  // Each of the two waits may take 10 s.
  parts_->owners[wid] = static_cast<std::int32_t>(client.pid());
  const bool listed = pump(
      [&] {
        for (const auto window : parts_->platform->desktop().windowsOf(client.pid())) {
          if (window == wid) return true;
        }
        return false;
      },
      bound);
  EXPECT_TRUE(listed) << options;
  return wid;
}

std::int32_t X11Host::pidOf(std::uint32_t wid) const {
  const auto found = parts_->owners.find(wid);
  // 0 stands for an unknown window, as no client process has that id.
  return found == parts_->owners.end() ? 0 : found->second;
}

void X11Host::hotkey(std::int64_t id) { parts_->engine->emit(host::events::hotkey(id)); }
void X11Host::raise(const std::string& event) { parts_->engine->emit(host::JsonValue::parse(event)); }
void X11Host::toast(const std::string& id, const std::string& button) {
  parts_->engine->emit(host::events::toast(id, button));
}

std::size_t X11Host::runPending() { return parts_->loop->runPending(); }

bool X11Host::pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return parts_->loop->scheduler().pumpUntil(done, timeout);
}

}  // namespace mosaro::testing
