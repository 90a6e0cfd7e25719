/*
 * Switches the program's login item through the system facts, and reads or writes the system's
 * edge tiling as one setting made of several preference keys.
 */
#include "Engine/SystemOptions.h"

#include <string>

#include "Engine/NativeLog.h"
#include "platform/Platform.h"

namespace mosaro::host {

bool SystemOptions::setLaunchAtLogin(platform::Platform& platform, bool on) {
  platform::SystemFacts& facts = platform.system();
  if (!facts.loginItemSupported()) return false;
  std::string error;
  if (facts.setLoginItem(on, error)) return true;
  debugLog("login item: " + error);
  return false;
}

bool SystemOptions::systemTiling(platform::Preferences& preferences) {
  for (const char* key : tilingKeys) {
    const auto value = preferences.value(windowManager, key);
    const bool* on = value ? std::get_if<bool>(&*value) : nullptr;
    // The first switch that is not plainly false decides: with false, absent, false the loop stops
    // at the second key and answers true.
    if (!on || *on) return true;
  }
  return false;
}

void SystemOptions::setSystemTiling(platform::Preferences& preferences, bool on) {
  for (const char* key : tilingKeys) preferences.setValue(windowManager, key, platform::PreferenceValue{on});
}

}  // namespace mosaro::host
