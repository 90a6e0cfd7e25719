/*
 * Polls the window list from a main loop timer to see whether the Dock covers the screen. check
 * compares each reading with the last one and passes on only a difference, so onChange follows
 * changes rather than ticks.
 */
#include "Engine/MissionControl.h"

#include <algorithm>

#include "Engine/NativeLog.h"

namespace mosaro::host {

MissionControl::MissionControl(platform::Platform& platform) : platform_(platform) {}

MissionControl::~MissionControl() {
  *alive_ = false;
  timer_.cancel();
}

void MissionControl::start() {
  if (timer_.active()) return;
  // The tick holds only a weak reference to alive_, so one that runs after destruction does not
  // touch this object.
  timer_ = platform_.mainLoop().every(kPeriod, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) check();
  });
}

void MissionControl::check() {
  const bool now = dockCoversScreen();
  if (now == up_) return;
  // Stored before the callback, so up() already gives the new state inside onChange.
  up_ = now;
  debugLog(now ? "mission control: up" : "mission control: gone");
  if (onChange) onChange(now);
}

bool MissionControl::dockCoversScreen() {
  const auto apps = platform_.workspace().runningApplications();
  const auto dock = std::find_if(apps.begin(), apps.end(), [](const platform::RunningApplication& app) {
    return app.bundleIdentifier == "com.apple.dock";
  });
  if (dock == apps.end()) return false;
  const auto list = platform_.windowServer().windowList(platform::WindowListOption::onScreenOnly |
                                                        platform::WindowListOption::excludeDesktopElements);
  if (!list) return false;
  for (const platform::WindowListEntry& entry : *list) {
    if (entry.ownerPid != dock->processIdentifier || entry.layer != 20 || !entry.bounds) continue;
    if (entry.bounds->width() >= 600 && entry.bounds->height() >= 400) return true;
  }
  return false;
}

}  // namespace mosaro::host
