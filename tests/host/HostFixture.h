#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/MosaroEngine.h"
#include "Engine/MosaroInterface.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/VirtualMainLoop.h"
#include "support/ChildProcess.h"

namespace mosaro::host::testing {

// The text of a string the library handed over, freed; "<NULL>" for none.
inline std::string owned(char* text) {
  std::string out = text ? text : "<NULL>";
  mosaro_free(text);
  return out;
}

using platform::Rect;
using platform::sim::SimApp;
using platform::sim::SimWindow;

// A fresh simulated desktop (one 1440 x 900 screen with a 25-point menu bar) under a fresh shared
// engine, and the native log in a temporary folder.
class HostTest : public ::testing::Test {
 protected:
  HostTest();
  ~HostTest() override;

  platform::sim::SimDesktop& desktop() { return platform->desktop(); }
  AXWindows& windows() { return engine->windows; }

  // An application launched `age` ago (three minutes unless said otherwise).
  std::int32_t launch(const std::string& bundle, const std::string& name,
                      Duration age = std::chrono::minutes(3));
  std::uint32_t open(std::int32_t pid, Rect frame, const std::string& title = "Untitled");
  std::vector<std::string> logLines() const;
  std::string logPath() const;

  mosaro::testing::TempDir temp;
  std::shared_ptr<platform::sim::VirtualMainLoop> loop;
  std::shared_ptr<platform::sim::SimPlatform> platform;
  std::shared_ptr<MosaroEngine> engine;
};

// Collects the events delivered to the callback registered with mosaro_init.
class EventSink {
 public:
  static void callback(char* text);
  static std::vector<std::string> take();
  static void clear();

 private:
  static std::mutex mutex_;
  static std::vector<std::string> events_;
};

}  // namespace mosaro::host::testing
