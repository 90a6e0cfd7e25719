#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeHost.h"
#include "loop/ManualLoop.h"
#include "native/Engine.h"

namespace mosaro::testing {

// An engine over the fake host on a virtual-clock loop. Every host buffer must be released by the end.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() { host.reset(); }
  ~BridgeTest() override {
    engine.reset();
    EXPECT_EQ(host.liveBuffers(), 0u) << "host buffers never released";
    EXPECT_EQ(host.strayFrees(), 0u) << "frees of buffers the host never gave";
    host.reset();
  }

  FakeHost& host = FakeHost::get();
  ManualLoop loop;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(loop);
};

}  // namespace mosaro::testing
