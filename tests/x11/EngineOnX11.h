#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <nlohmann/json.hpp>
#include <string>

#include "Engine/MosaroEngine.h"
#include "OnXServer.h"
#include "platform/sim/VirtualMainLoop.h"
#include "platform/x11/X11Platform.h"
#include "support/ChildProcess.h"
#include "support/SanitizerLog.h"

namespace mosaro::platform::x11 {

// The host engine over the X11 backend on the suite's private server, on a virtual main loop that the
// test pumps as X events arrive.
class EngineOnX11 : public OnXServer {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the loop's tasks as they come until `done` holds.
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = bound);
  // Runs what is pending, then moves the virtual clock past the engine's debounces.
  void settleDebounces();

  nlohmann::json windowsJson();
  // The entries of mosaro_windows for one process.
  nlohmann::json windowsOf(std::int32_t pid);

  std::unique_ptr<testing::Process> startXterm(xcb_window_t& window);
  // The real program on this server with `home` as its HOME, once it says it runs on X11 and its
  // library started; null (with a failure added) when it does not get that far.
  // Its sanitizers' reports, and those of the processes it starts, go to sanitizerLog(); TearDown fails
  // the test on any.
  std::unique_ptr<mosaro::testing::ChildProcess> startProgram(const std::string& home);
  mosaro::testing::SanitizerLog sanitizerLog() const;

  // The events delivered to the callback registered with mosaro_init, oldest first; taken once.
  static std::vector<nlohmann::json> takeEvents();
  // Waits for an event of that type and answers it; the events before it are dropped.
  std::optional<nlohmann::json> nextEvent(const std::string& type);

  static void collect(char* text);
  static inline std::mutex eventsMutex_;
  static inline std::vector<nlohmann::json> events_;

  std::vector<nlohmann::json> buffered_;
  mosaro::testing::TempDir temp;
  std::shared_ptr<sim::VirtualMainLoop> loop;
  std::shared_ptr<X11Platform> platform;
  std::shared_ptr<host::MosaroEngine> engine;
};

}  // namespace mosaro::platform::x11
