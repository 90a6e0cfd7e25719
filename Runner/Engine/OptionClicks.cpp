/*
 * Watches left mouse-down events through an event tap. start() installs the tap, its callback
 * leads to handle(), and handle() edits the event in place, with window() finding what lies under
 * the pointer. The cheap tests on the event come before the window lookup.
 */
#include "Engine/OptionClicks.h"

#include "Engine/AXWindows.h"
#include "Engine/HostJson.h"
#include "Engine/NativeLog.h"

namespace mosaro::host {
namespace {

using platform::InputEventType;
using platform::ModifierFlag::option;

// Measured down from the window's top edge, limit included: with the top at 100, a click at y 156
// counts and one at 157 does not.
constexpr double kTitleBand = 56;

}  // namespace

OptionClicks::OptionClicks(platform::Platform& platform) : platform_(platform) {}

OptionClicks::~OptionClicks() {
  *alive_ = false;
  // Removed while the members its callback uses still exist.
  tap_.reset();
}

// A refused tap leaves tap_ null, so a later call tries again, without a second log line.
void OptionClicks::start() {
  if (tap_) return;
  tap_ = platform_.input().createEventTap(
      platform::eventMask(InputEventType::leftMouseDown),
      [this, alive = std::weak_ptr<bool>(alive_)](platform::TapCall call, platform::InputEvent& event) {
        if (alive.lock()) handle(call, event);
      });
  if (!tap_) {
    if (!refusalLogged_) debugLog("⌥-click tap: not allowed");
    refusalLogged_ = true;
    return;
  }
  tap_->setEnabled(true);
}

void OptionClicks::handle(platform::TapCall call, platform::InputEvent& event) {
  // A call that carries no event is answered by switching the tap on again.
  if (call != platform::TapCall::event) {
    if (tap_) tap_->setEnabled(true);
    return;
  }
  if (event.type != InputEventType::leftMouseDown || !(event.modifierFlags & option)) return;
  // Window bounds count from the top left, so the point is converted before the two are compared.
  const platform::Point at =
      platform::toTopLeft(event.location, platform::mainScreenHeight(platform_.screens().screens()));
  const auto hit = window(at);
  if (!hit) return;
  const auto& [pid, bounds] = *hit;
  if (pid == platform_.system().processId() || pid == frontPid()) return;
  if (at.y - bounds.minY() > kTitleBand) return;
  // Clears this one flag; other modifiers held during the click stay.
  event.modifierFlags &= ~option;
  const auto app = platform_.workspace().runningApplication(pid);
  const std::string name =
      app && app->bundleIdentifier ? platformText(*app->bundleIdentifier) : "pid " + std::to_string(pid);
  debugLog("⌥ taken off a click on " + name + "'s title bar");
}

std::optional<std::pair<std::int32_t, platform::Rect>> OptionClicks::window(platform::Point at) {
  return AXWindows::frontWindowAt(platform_, at);
}

}  // namespace mosaro::host
