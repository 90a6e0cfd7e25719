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

}  // namespace mosaro::host
