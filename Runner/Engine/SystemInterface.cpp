// The C functions of screens, applications, icons, idle time, permissions and the login item.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Engine/SystemInfo.h"
#include "Engine/SystemOptions.h"

using mosaro::host::MosaroEngine;
using mosaro::host::SystemInfo;
namespace ci = mosaro::host::cinterface;

namespace {

constexpr const char* kAccessibilitySettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
constexpr const char* kScreenCaptureSettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

}  // namespace

extern "C" {

// The screens are read inside onMain, while the two application lists below are built directly in
// the function given to withEngine.
char* mosaro_screens() {
  return ci::withEngine("mosaro_screens", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    return ci::onMain(engine, [&] { return ci::jsonList(SystemInfo(engine).screens()); });
  });
}

char* mosaro_running_apps() {
  return ci::withEngine("mosaro_running_apps", static_cast<char*>(nullptr),
                        [](MosaroEngine& engine) { return ci::jsonList(SystemInfo(engine).runningApps()); });
}

char* mosaro_installed_apps() {
  return ci::withEngine("mosaro_installed_apps", static_cast<char*>(nullptr),
                        [](MosaroEngine& engine) { return ci::jsonList(SystemInfo(engine).installedApps()); });
}

uint8_t* mosaro_app_icon(const char* bundle, int32_t size, int32_t* length) {
  // Set before anything can fail, so a caller that gets no icon finds the length 0. `length`
  // itself may be null.
  if (length) *length = 0;
  return ci::withEngine("mosaro_app_icon", static_cast<uint8_t*>(nullptr), [&](MosaroEngine& engine) {
    const std::string identifier = ci::readText(bundle);
    return ci::onMain(engine, [&]() -> uint8_t* {
      const auto png = SystemInfo(engine).iconPNG(identifier, size);
      // The length is reported as an int32_t, so an image of more than INT32_MAX bytes is refused
      // rather than given a wrapped length.
      if (!png || png->size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
      // The bytes are copied because `png` ends with this function. Nothing here keeps the malloc
      // buffer, so it passes to the caller.
      auto* buffer = static_cast<uint8_t*>(std::malloc(png->size()));
      if (!buffer) return nullptr;
      std::memcpy(buffer, png->data(), png->size());
      if (length) *length = static_cast<int32_t>(png->size());
      return buffer;
    });
  });
}

double mosaro_idle_seconds() {
  return ci::withEngine("mosaro_idle_seconds", 0.0, [](MosaroEngine& engine) {
    const double seconds = engine.platform().input().idleSeconds();
    // NaN, infinity and negative times become 0, which reads as a user who is active right now.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  });
}

bool mosaro_ax_trusted(bool prompt) {
  return ci::withEngine("mosaro_ax_trusted", false, [&](MosaroEngine& engine) {
    const bool trusted = engine.platform().accessibility().isProcessTrusted(prompt);
    // Only a call that asks with the prompt makes the engine take up the trust; a plain query
    // (prompt false) reports the state and changes nothing in the engine.
    if (prompt && trusted) engine.takeUpTrust();
    return trusted;
  });
}

void mosaro_open_ax_settings() {
  ci::withEngine("mosaro_open_ax_settings", [](MosaroEngine& engine) {
    // The lambda captures by reference, so it relies on onMain finishing before it returns.
    ci::onMain(engine, [&] { engine.platform().workspace().openURL(kAccessibilitySettings); });
  });
}

bool mosaro_screen_capture_allowed() {
  return ci::withEngine("mosaro_screen_capture_allowed", false,
                        [](MosaroEngine& engine) { return engine.platform().system().screenCaptureAllowed(); });
}

void mosaro_request_screen_capture() {
  ci::withEngine("mosaro_request_screen_capture", [](MosaroEngine& engine) {
    ci::onMain(engine, [&] { engine.platform().system().requestScreenCapture(); });
  });
}

void mosaro_open_screen_capture_settings() {
  ci::withEngine("mosaro_open_screen_capture_settings", [](MosaroEngine& engine) {
    ci::onMain(engine, [&] { engine.platform().workspace().openURL(kScreenCaptureSettings); });
  });
}

bool mosaro_launch_at_login() {
  return ci::withEngine("mosaro_launch_at_login", false, [](MosaroEngine& engine) {
    auto& facts = engine.platform().system();
    // The login item's state is asked for only where login items are supported; elsewhere the
    // answer is false.
    return facts.loginItemSupported() && facts.loginItemEnabled();
  });
}

bool mosaro_set_launch_at_login(bool on) {
  return ci::withEngine("mosaro_set_launch_at_login", false, [&](MosaroEngine& engine) {
    // The result tells whether the system accepted the change, not whether the login item is now
    // on: switching it off successfully also gives true.
    return ci::onMain(engine, [&] { return mosaro::host::SystemOptions::setLaunchAtLogin(engine.platform(), on); });
  });
}

}  // extern "C"
