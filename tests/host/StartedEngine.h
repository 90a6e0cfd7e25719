#pragma once

#include <string>
#include <vector>

#include "Engine/EngineComponents.h"
#include "Engine/HostJson.h"
#include "HostFixture.h"

namespace mosaro::host::testing {

// What the engine asked of the shell's components, in order.
using CallLog = std::vector<std::string>;

class RecordingOverlays final : public DesktopOverlays {
 public:
  explicit RecordingOverlays(CallLog& log) : log_(log) {}
  void windowsChanged() override { ++windowsChangedCalls; }
  void parkAll() override { log_.emplace_back("overlays.parkAll"); }
  void setMissionControl(bool up) override { missionControl.push_back(up); }
  bool dragging() const override { return draggingHandle; }
  void clearPreview() override {}

  bool draggingHandle = false;
  int windowsChangedCalls = 0;
  std::vector<bool> missionControl;

 private:
  CallLog& log_;
};

class RecordingHotkeys final : public Hotkeys {
 public:
  explicit RecordingHotkeys(CallLog& log) : log_(log) {}
  void install(std::function<void(int)> onPress) override {
    log_.push_back("hotkeys.install");
    onPress_ = std::move(onPress);
  }
  bool registerHotkey(int, int, int) override { return true; }
  void unregisterAll() override {}
  void press(int id) {
    if (onPress_) onPress_(id);
  }

 private:
  CallLog& log_;
  std::function<void(int)> onPress_;
};

class RecordingDisplays final : public DisplayManager {
 public:
  explicit RecordingDisplays(CallLog& log) : log_(log) {}
  void start() override { log_.push_back(onChange ? "displays.start (onChange set)" : "displays.start"); }
  void switched() {
    if (onChange) onChange();
  }

 private:
  CallLog& log_;
};

// The engine over a fresh simulated desktop with shell components that record what is asked of them,
// and the EventSink registered as the library's callback.
class StartedEngineTest : public HostTest {
 protected:
  StartedEngineTest();

  // start() and everything it posts.
  void startEngine();
  // The events delivered since the last call, parsed.
  std::vector<JsonValue> events();
  // Their types, in order.
  std::vector<std::string> eventTypes();
  static std::vector<JsonValue> ofType(const std::vector<JsonValue>& list, const std::string& type);

  CallLog calls;
  RecordingOverlays* overlays = nullptr;
  RecordingHotkeys* hotkeys = nullptr;
  RecordingDisplays* displays = nullptr;
  Toasts* toasts = nullptr;
};

}  // namespace mosaro::host::testing
