#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Process.h"
#include "XServer.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

// The tests of one program share one private X server with its window manager (openbox, or the one
// MOSARO_TEST_WM names), started by the first suite and stopped when the program ends; a suite that
// needs another server makes its own (useOwnServer). Each test gets its own connection and may start
// the test client and xterm on it.
class OnXServer : public ::testing::Test {
 protected:
  static constexpr auto bound = std::chrono::seconds(10);

  static void SetUpTestSuite() {
    static std::unique_ptr<testing::XServer> shared;
    if (!shared) shared = std::make_unique<testing::XServer>();
    server_ = shared.get();
  }
  static void TearDownTestSuite() { server_ = nullptr; }
  // For a suite's SetUpTestSuite and TearDownTestSuite: a server of the suite's own.
  static void useOwnServer(testing::XServer::Options options) {
    own_ = std::make_unique<testing::XServer>(options);
    server_ = own_.get();
  }
  static void dropOwnServer() {
    server_ = nullptr;
    own_.reset();
  }
  // For a suite whose test client stands in for the window manager (startStandInManager).
  static void useOwnServerWithoutManager() {
    testing::XServer::Options options;
    options.windowManager = false;
    useOwnServer(options);
  }
  static testing::XServer& server() { return *server_; }

  void SetUp() override {
    std::string error;
    x = XConnection::open(server().display(), &error);
    ASSERT_TRUE(x) << error;
    x->selectEvents(x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  }

  // Our test client, ready for commands.
  std::unique_ptr<testing::Process> startClient() {
    testing::Process::Options o;
    o.talk = true;
    return server().start({MOSARO_X11_CLIENT}, o);
  }

  // Our test client as the server's window manager, once it says it manages; nothing when it does not.
  std::unique_ptr<testing::Process> startStandInManager() {
    auto manager = startClient();
    manager->send("manage");
    if (manager->readLine(bound) != "managing") return nullptr;
    return manager;
  }

  // Makes a window with the client (options "key=value" joined by tabs) and waits until the window
  // manager lists it.
  xcb_window_t makeWindow(testing::Process& client, const std::string& options) {
    client.send("window\t" + options);
    const auto id = client.expect("window ", bound);
    if (!id) {
      ADD_FAILURE() << "no window for " << options;
      return XCB_NONE;
    }
    const auto window = static_cast<xcb_window_t>(std::stoul(*id));
    EXPECT_TRUE(eventually([&] { return listed(window); })) << options;
    return window;
  }

  bool listed(xcb_window_t window);

  // Presses or releases through XTEST: a pointer button, or the key of an X key symbol.
  void fakeButton(bool down, std::uint8_t button = 1);
  void fakeKey(std::uint32_t keysym, bool down);
  // Moves the pointer to root coordinates through XTEST, as a hand does.
  void fakeMotion(int x, int y);

  // Checks `condition` after every X event that reaches us until it holds or `timeout` passes.
  // Windows whose changes matter must have their events selected.
  bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = bound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto anyEvent = x->watch([](const xcb_generic_event_t&) { return true; });
      if (condition()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      anyEvent->wait(left);
      x->takeEvents();
    }
  }

  std::unique_ptr<XConnection> x;

 private:
  static inline testing::XServer* server_ = nullptr;
  static inline std::unique_ptr<testing::XServer> own_;
};

}  // namespace mosaro::platform::x11
