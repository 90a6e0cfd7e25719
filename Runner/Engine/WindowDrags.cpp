#include "Engine/WindowDrags.h"

#include <nlohmann/json.hpp>

#include "Engine/AXAttribute.h"
#include "Engine/LogText.h"
#include "Engine/NativeLog.h"

namespace mosaro::host {
namespace {

using namespace std::chrono_literals;
using platform::InputEventType;
using platform::ModifierFlag::option;
using platform::ModifierFlag::shift;

constexpr Duration kMoveThrottle = 30ms;
constexpr Duration kHideAfterPress = 2s;

std::string windowKey(std::int32_t pid, std::uint32_t wid) { return std::to_string(pid) + ":" + std::to_string(wid); }

}  // namespace

WindowDrags::WindowDrags(platform::Platform& platform, AXWindows& windows) : platform_(platform), windows_(windows) {}

WindowDrags::~WindowDrags() { *alive_ = false; }

void WindowDrags::start() {
  if (!monitors_.empty() || hideObserver_) return;
  platform::Input& input = platform_.input();
  const auto guarded = [this](auto member) {
    return [member, alive = std::weak_ptr<bool>(alive_)](const platform::InputEvent& event) {
      if (alive.lock()) member(event);
    };
  };
  if (auto monitor = input.addGlobalMonitor(platform::eventMask(InputEventType::flagsChanged),
                                            guarded([this](const platform::InputEvent&) { modifiersChanged(); }))) {
    monitors_.push_back(std::move(*monitor));
  }
  if (auto monitor = input.addGlobalMonitor(platform::eventMask(InputEventType::keyDown),
                                            guarded([this](const platform::InputEvent& e) { keyPressed(e); }))) {
    monitors_.push_back(std::move(*monitor));
  }
  if (auto monitor = input.addGlobalMonitor(platform::eventMask(InputEventType::leftMouseDown),
                                            guarded([this](const platform::InputEvent& e) { pressed(e); }))) {
    monitors_.push_back(std::move(*monitor));
  }
  if (auto monitor = input.addGlobalMonitor(platform::eventMask(InputEventType::leftMouseUp),
                                            guarded([this](const platform::InputEvent& e) { released(e); }))) {
    monitors_.push_back(std::move(*monitor));
  }
  hideObserver_ = platform_.workspace().addObserver(
      platform::WorkspaceEvent::didHideApplication,
      [this, alive = std::weak_ptr<bool>(alive_)](const platform::WorkspaceNotification& note) {
        if (alive.lock()) applicationHidden(note);
      });
}

bool WindowDrags::optionHeld() { return (platform_.input().modifierFlags() & option) != 0; }

bool WindowDrags::leftButtonDown() { return (platform_.input().pressedMouseButtons() & 1) != 0; }

platform::Point WindowDrags::pointer() {
  const platform::Point p = platform_.input().mouseLocation();
  return platform::toTopLeft(p, platform::mainScreenHeight(platform_.screens().screens()));
}

std::string WindowDrags::name(std::int32_t pid) {
  const auto app = platform_.workspace().runningApplication(pid);
  if (app && app->bundleIdentifier) return platformText(*app->bundleIdentifier);
  return "pid " + std::to_string(pid);
}

void WindowDrags::motion(std::int32_t pid, std::uint32_t wid, bool resized) {
  if (!leftButtonDown() || abandoned_) return;
  if (paused && paused()) return;
  const std::string key = windowKey(pid, wid);
  const bool isDragged = dragged_ && dragged_->first == pid && dragged_->second == wid;
  if (resized) {
    resized_.insert(key);
    if (isDragged && showing_) {
      debugLog("window drag: " + name(pid) + " " + std::to_string(wid) + " resized, no drop");
      send("cancel");
    }
    return;
  }
  if (resized_.contains(key)) return;

  if (!dragged_) {
    if (pid == platform_.system().processId()) return;
    std::optional<platform::Rect> frame;
    if (const auto element = windows_.window(pid, wid)) frame = windows_.frame(*element);
    const platform::Point at = pointer();
    if (!frame || !frame->contains(at)) {
      if (!loggedMiss_) {
        loggedMiss_ = true;
        debugLog("window moved, pointer not on it: " + name(pid) + " " + std::to_string(wid) + " " +
                 (frame ? rectText(*frame) : std::string("no frame")));
      }
      return;
    }
    dragged_ = {pid, wid};
    bringBackHidden();
    const bool withOption = optionHeld();
    if (!logged_) {
      logged_ = true;
      std::optional<std::string> subrole;
      if (const auto element = windows_.window(pid, wid)) {
        subrole = attribute<std::string>(platform_.accessibility(), *element, "AXSubrole");
      }
      debugLog("window drag: " + name(pid) + " " + std::to_string(wid) + " " + subrole.value_or("no subrole") +
               ", ⌥ " + (withOption ? "true" : "false"));
    }
    if (!withOption && onDrag) {
      onDrag(JsonValue{{"phase", "plain"}, {"pid", pid}, {"wid", wid}, {"x", at.x}, {"y", at.y}, {"shift", false}});
    }
  } else if (!isDragged) {
    return;  // other windows moving during the press are not this drag
  }
  update(true);
}

bool WindowDrags::holds(std::int32_t pid, std::uint32_t wid) const {
  return dragged_ && dragged_->first == pid && dragged_->second == wid;
}

void WindowDrags::update(bool throttled) {
  if (optionHeld()) {
    const MonoTime now = platform_.mainLoop().now();
    if (!throttled || !lastReport_ || now - *lastReport_ >= kMoveThrottle) {
      send("move");
    } else if (!trailing_.active()) {
      // The motion held back would otherwise wait for the next one: a pointer that stops leaves the
      // preview where an earlier motion put it.
      const Duration wait = std::chrono::ceil<Duration>(kMoveThrottle - (now - *lastReport_));
      trailing_ = platform_.mainLoop().after(wait, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && dragged_ && !abandoned_ && optionHeld()) send("move");
      });
    }
  } else if (showing_) {
    send("cancel");
  }
}

void WindowDrags::send(const char* phase) {
  if (!dragged_) return;
  trailing_.cancel();
  if (onDrag) {
    const platform::Point at = pointer();
    onDrag(JsonValue{{"phase", phase},
                     {"pid", dragged_->first},
                     {"wid", dragged_->second},
                     {"x", at.x},
                     {"y", at.y},
                     {"shift", (platform_.input().modifierFlags() & shift) != 0}});
  }
  lastReport_ = platform_.mainLoop().now();
  showing_ = std::string_view(phase) == "move";
}

void WindowDrags::modifiersChanged() {
  if (!dragged_ || abandoned_ || !leftButtonDown()) return;
  if (const auto away = draggedAway()) {
    abandon(*away);
    return;
  }
  if (optionHeld()) {
    send("move");
  } else if (showing_) {
    send("cancel");
  }
}

// Window managers end a move with Esc and put the window back: the preview goes with it, and letting go
// later, Alt still held, must not drop the window where the move had been.
void WindowDrags::keyPressed(const platform::InputEvent& event) {
  if (event.keyCode != platform::kEscapeKeyCode || !dragged_ || abandoned_ || !leftButtonDown()) return;
  if (showing_) send("cancel");
  abandoned_ = true;
}

void WindowDrags::windowsChanged(std::int32_t pid) {
  if (!dragged_ || dragged_->first != pid || abandoned_) return;
  if (const auto away = draggedAway()) abandon(*away);
}

std::optional<std::string> WindowDrags::draggedAway() {
  if (!dragged_) return std::nullopt;
  const auto element = windows_.window(dragged_->first, dragged_->second);
  if (!element) return "closed";
  if (attribute<bool>(platform_.accessibility(), *element, "AXMinimized").value_or(false)) return "minimized";
  return std::nullopt;
}

// A window closed or minimized under the hand leaves nothing to drop: the window manager ended its move,
// and a release with Option held would put a window the user no longer sees into the tiles.
void WindowDrags::abandon(const std::string& why) {
  debugLog("window drag: " + name(dragged_->first) + " " + std::to_string(dragged_->second) + " " + why + ", no drop");
  if (showing_) send("cancel");
  abandoned_ = true;
}

void WindowDrags::pressed(const platform::InputEvent& event) {
  // A press whose end was never heard leaves no drag behind: its preview is cancelled and its state
  // cleared before the new press starts. A drag heard before this press, with the button already down,
  // is its own: a window's new frame can be read while the press that began its move still waits.
  if (pressOpen_) {
    if (dragged_ && showing_) send("cancel");
    resetPress();
  }
  pressOpen_ = true;
  if (event.modifierFlags & option) optionPressAt_ = platform_.mainLoop().now();
}

void WindowDrags::released(const platform::InputEvent& event) {
  // The release's own flags: Option let go just after the button, before the release is heard, still
  // drops. They also say Option was held where a program that fell behind read the keys only after the
  // user had let go, and so never showed the preview: the drop is still the user's, unless a resize
  // made the press no drag.
  const bool withOption = (event.modifierFlags & option) != 0;
  // Closed or minimized just before the release, sooner than that was heard.
  if (dragged_ && !abandoned_) {
    if (const auto away = draggedAway()) abandon(*away);
  }
  const bool dragging = dragged_ && !abandoned_;
  if (dragging && showing_) {
    send(withOption ? "drop" : "cancel");
  } else if (dragging && withOption && !resized_.contains(windowKey(dragged_->first, dragged_->second))) {
    debugLog("window drag: dropped with no preview shown");
    send("drop");
  }
  resetPress();
  pressOpen_ = false;
}

void WindowDrags::resetPress() {
  trailing_.cancel();
  dragged_.reset();
  resized_.clear();
  showing_ = false;
  abandoned_ = false;
  logged_ = false;
  loggedMiss_ = false;
  hiddenByPress_.clear();
  optionPressAt_.reset();
}

void WindowDrags::applicationHidden(const platform::WorkspaceNotification& note) {
  if (!note.application) return;
  const MonoTime now = platform_.mainLoop().now();
  if (!optionPressAt_ || now - *optionPressAt_ >= kHideAfterPress || !leftButtonDown()) return;
  hiddenByPress_.push_back(*note.application);
  if (dragged_) bringBackHidden();
}

void WindowDrags::bringBackHidden() {
  platform::Workspace& workspace = platform_.workspace();
  for (const platform::RunningApplication& app : hiddenByPress_) {
    const auto now = workspace.runningApplication(app.processIdentifier);
    if (!now || !now->hidden) continue;
    workspace.unhide(app.processIdentifier);
    debugLog("window drag: unhid " + (app.bundleIdentifier ? platformText(*app.bundleIdentifier) : std::string("app")) +
             " that ⌥-click hid");
  }
  hiddenByPress_.clear();
}

}  // namespace mosaro::host
