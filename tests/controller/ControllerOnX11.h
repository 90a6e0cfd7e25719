#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "X11Host.h"
#include "controller/MosaroController.h"
#include "loop/ManualLoop.h"
#include "store/ConfigStore.h"
#include "store/DataFolder.h"
#include "store/JobRunner.h"
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro::testing {

// The controller over the real host functions on the X11 backend, bound by the real bridge, in one
// process on a private Xvfb with openbox; the library's time is a manual loop.
class ControllerOnX11 : public ::testing::Test {
 protected:
  ~ControllerOnX11() override {
    controller.reset();
    bridge.reset();
    store.reset();
  }

  void settle() {
    while (host.runPending() + loop.runPending() > 0) {
    }
  }

  // Runs host and library until `done` holds, waiting on the X server and the live mover between
  // turns; false when it does not within 20 s.
  // With `clockFollows`, the library's clock moves on with the real time between turns, as in a real run
  // (a window the window manager had not taken in yet is asked again a while later).
  bool until(const std::function<bool()>& done, bool clockFollows = false) {
    using namespace std::chrono_literals;
    auto last = std::chrono::steady_clock::now();
    const auto deadline = last + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      settle();
      if (done()) return true;
      host.pump([&] { return loop.scheduler().pendingTasks() > 0 || done(); }, 100ms);
      if (clockFollows) {
        const auto now = std::chrono::steady_clock::now();
        loop.advance(std::chrono::duration_cast<Duration>(now - last));
        last = now;
      }
    }
    settle();
    return done();
  }

  // Writes config.json and starts the controller on it, with HOME in the temporary folder.
  void start(const json::Json& config) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config.json") << config.dump(2);
    store = std::make_unique<ConfigStore>(DataFolder(folder), loop, std::make_unique<LoopRunner>(loop),
                                          std::make_unique<LoopRunner>(loop));
    controller = std::make_unique<MosaroController>(*bridge, *store, loop);
    const Future<Done> started = controller->start();
    ASSERT_TRUE(until([&] { return started.done(); }));
  }

  TempDir temp;
  // The host reads the user's defaults from the home as it is made; the next test must not find this one.
  ScopedVariable home{"HOME", temp.path().c_str()};
  std::string folder = temp.path() + "/Library/Application Support/Mosaro";
  X11Host host{folder};
  ManualLoop loop;
  std::unique_ptr<Engine> bridge = std::make_unique<Engine>(loop);
  std::unique_ptr<ConfigStore> store;
  std::unique_ptr<MosaroController> controller;
};

}  // namespace mosaro::testing
