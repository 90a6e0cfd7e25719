#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Process.h"

namespace mosaro::testing {

// A private X server for one group of tests: Xvfb on a display number it picks itself, with a window
// manager in a test configuration without key bindings unless asked otherwise: openbox, or the one that
// MOSARO_TEST_WM names ("openbox", "fluxbox" or the tiling "i3"). Never touches the user's display.
class XServer {
 public:
  struct Options {
    int width = 1920, height = 1080;
    bool windowManager = true;
    bool composite = true;
    // A second X screen of this size (":N.1" beside ":N"); none at 0x0.
    int secondWidth = 0, secondHeight = 0;
    // Further arguments for Xvfb, such as "-extension" and a name to switch that extension off.
    std::vector<std::string> arguments{};
  };
  // The window manager the tests run under: MOSARO_TEST_WM, else openbox.
  static std::string windowManagerName();
  XServer();
  explicit XServer(Options options);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"
  // The environment entries a program on this server needs.
  std::vector<std::string> env() const;
  // The window manager's process (none without one), for a test that holds it up as a busy one would be.
  pid_t windowManagerPid() const { return windowManager_ ? windowManager_->pid() : -1; }
  // The server's own process, for a test that stops it as a hung server would stand.
  pid_t serverPid() const { return server_ ? server_->pid() : -1; }
  // Starts a program on this server.
  std::unique_ptr<Process> start(std::vector<std::string> argv, Process::Options options = {}) const;

 private:
  void waitForWindowManager();
  void waitForManagedWindow();

  std::unique_ptr<Process> server_, windowManager_;
  std::string display_;
  std::string home_;
};

}  // namespace mosaro::testing
