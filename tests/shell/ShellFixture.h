#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "../host/HostFixture.h"
#include "Engine/EngineComponents.h"
#include "Engine/HostJson.h"
#include "Shell/AppDelegate.h"

namespace mosaro::shell {
class MainMenu;
}

namespace mosaro::shell::testing {

using CallLog = std::vector<std::string>;

class RecordingTray final : public host::Tray {
 public:
  explicit RecordingTray(CallLog& log) : log_(log) {}
  void install() override {}
  void setBadge(bool on) override { log_.push_back(on ? "tray.badge on" : "tray.badge off"); }

 private:
  CallLog& log_;
};

// Accepts the links that contain "signed".
class StandInLinkKeys final : public host::LinkKeys {
 public:
  void setUp() override {}
  bool verify(const std::string& url) override { return url.find("signed") != std::string::npos; }
};

class RecordingDisplays final : public host::DisplayManager {
 public:
  explicit RecordingDisplays(CallLog& log) : log_(log) {}
  void start() override {}
  void restoreBeforeQuit() override { log_.emplace_back("displays.restoreBeforeQuit"); }

 private:
  CallLog& log_;
};

class RecordingGuardLink final : public host::GuardLink {
 public:
  explicit RecordingGuardLink(CallLog& log) : log_(log) {}
  void start() override {}
  void quit() override { log_.push_back("guardLink.quit"); }

 private:
  CallLog& log_;
};

// The engine over a fresh simulated desktop with the shell's real main menu (on `window`) and update
// checks, recording stand-ins for the tray, the display manager and the watchdog link, link keys that
// accept links holding "signed", and a delegate whose end of the loop is recorded in `calls`.
class ShellTest : public host::testing::HostTest {
 protected:
  ShellTest();
  ~ShellTest() override;

  void startEngine();
  std::vector<host::JsonValue> events();
  // The main menu built last.
  MainMenu& menu();

  CallLog calls;
  QWidget window;
  std::unique_ptr<AppDelegate> delegate;
};

}  // namespace mosaro::shell::testing
