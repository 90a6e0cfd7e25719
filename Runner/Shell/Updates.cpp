/*
 * Hands update checking to the platform's framework and passes its answers on to the shell.
 * start() keeps the framework pointer only when isOn() holds, and that pointer is the switch:
 * while it is null, checkNow() does nothing. A found update is reported through the delegate
 * callbacks, which raise onReminder or onSeen if those are set.
 */
#include "Shell/Updates.h"

#include "Engine/HostJson.h"
#include "Engine/NativeLog.h"

namespace mosaro::shell {

bool Updates::isOn() const {
  if (!platform_.updateFramework()) return false;
  auto& facts = platform_.system();
  const auto feed = facts.bundleValue(platform::BundleKey::updateFeed);
  const auto key = facts.bundleValue(platform::BundleKey::updateKey);
  return feed && !feed->empty() && key && !key->empty();
}

void Updates::start() {
  if (controller_) return;
  if (!isOn()) {
    host::debugLog("updates: not a distribution build, not checking");
    return;
  }
  controller_ = platform_.updateFramework();
  controller_->start(this);
}

void Updates::checkNow() {
  if (controller_) controller_->checkForUpdates();
}

bool Updates::shouldHandleShowingUpdate(const platform::UpdateItem&, bool immediateFocus) { return immediateFocus; }

// When the framework shows the update itself, a reminder would announce it twice.
void Updates::willHandleShowingUpdate(bool handledByFramework, const platform::UpdateItem& update) {
  if (handledByFramework) return;
  const std::string version = host::platformText(update.displayVersion);
  const std::string build = host::platformText(update.build);
  host::debugLog("updates: " + version + " (" + build + ") found, waiting for the user");
  if (onReminder) onReminder(version, build);
}

void Updates::didGiveUserAttention(const platform::UpdateItem&) {
  if (onSeen) onSeen();
}

}  // namespace mosaro::shell
