#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AXWindows.h"
#include "Engine/HostJson.h"
#include "common/Timer.h"
#include "platform/Platform.h"

namespace mosaro::host {

// Recognises the user's drags of other applications' windows and reports them in phases: "plain" once
// when a drag starts without Option, "move" while Option is held, and "drop" or "cancel" when a shown
// drop preview ends. Also shows again the applications that the Option-click starting such a drag hid.
// One press of the left button is one cycle. Main thread.
class WindowDrags {
 public:
  WindowDrags(platform::Platform& platform, AXWindows& windows);
  ~WindowDrags();
  WindowDrags(const WindowDrags&) = delete;
  WindowDrags& operator=(const WindowDrags&) = delete;

  // Every phase: "phase", "pid", "wid", "x", "y" (the pointer, top-left coordinates), "shift".
  std::function<void(const JsonValue& payload)> onDrag;
  // While it answers true, window moves neither start nor continue a drag.
  std::function<bool()> paused = [] { return false; };

  // Installs the monitors of modifier changes and of the left button, and the observer of hidden
  // applications. Once; after onDrag and paused are set.
  void start();
  // A window moved (resized false) or was resized.
  void motion(std::int32_t pid, std::uint32_t wid, bool resized);
  // Whether this window is the one the current press drags.
  bool holds(std::int32_t pid, std::uint32_t wid) const;
  // The windows of this application came, went or were minimized (or it ended): a dragged window that
  // is gone or minimized ends the drag, its preview with it.
  void windowsChanged(std::int32_t pid);

 private:
  void pressed(const platform::InputEvent& event);
  void released(const platform::InputEvent& event);
  void modifiersChanged();
  void keyPressed(const platform::InputEvent& event);
  void applicationHidden(const platform::WorkspaceNotification& note);
  void send(const char* phase);
  void update(bool throttled);
  void bringBackHidden();
  void resetPress();
  // "closed" or "minimized" when the dragged window is gone from sight.
  std::optional<std::string> draggedAway();
  void abandon(const std::string& why);
  platform::Point pointer();
  std::string name(std::int32_t pid);
  bool optionHeld();
  bool leftButtonDown();

  platform::Platform& platform_;
  AXWindows& windows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::vector<platform::Subscription> monitors_;
  std::optional<std::pair<std::int32_t, std::uint32_t>> dragged_;
  std::set<std::string> resized_;
  bool showing_ = false;
  bool pressOpen_ = false;  // a press heard whose release was not heard yet
  // Esc ended the window manager's move, or the dragged window closed or was minimized: nothing more of
  // this press is a drag, nor its release a drop.
  bool abandoned_ = false;
  std::optional<MonoTime> lastReport_;
  Timer trailing_;  // reports a motion the throttle held back
  // Once per press each: the drag that began, and a move seen away from the pointer (the frame read
  // may lag the pointer, so a drag can still begin after it).
  bool logged_ = false;
  bool loggedMiss_ = false;
  std::optional<MonoTime> optionPressAt_;
  std::vector<platform::RunningApplication> hiddenByPress_;
  std::optional<platform::Subscription> hideObserver_;
};

}  // namespace mosaro::host
