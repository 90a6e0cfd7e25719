// The C functions that frame the host's interface and its window and application commands.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Engine/AXAttribute.h"
#include "Engine/CInterfaceSupport.h"
#include "Engine/ExitFlush.h"
#include "Engine/MosaroInterface.h"
#include "platform/qt/QtMainLoop.h"

using mosaro::host::JsonValue;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

namespace {

// The bounds are those of uint16_t, so the cast in postKey() keeps the value: without this check
// 65536 would wrap to key 0 and -1 to 65535.
bool validKeyCode(int32_t keyCode) { return keyCode >= 0 && keyCode <= 0xFFFF; }

// Sends a press and then a release with the same code and flags, so the key isn't left down. The
// callers must have checked keyCode; an empty pid names no target process.
void postKey(MosaroEngine& engine, int32_t keyCode, uint64_t flags, std::optional<int32_t> pid) {
  auto& input = engine.platform().input();
  const auto code = static_cast<uint16_t>(keyCode);
  input.postKey({code, flags, true}, pid);
  input.postKey({code, flags, false}, pid);
}

}  // namespace

extern "C" {

void mosaro_init(void (*callback)(char*)) {
  ci::withEngine("mosaro_init", [&](MosaroEngine& engine) { engine.setCallback(callback); });
}

// Null is accepted, so the null answer of a failed text call may be passed on here.
void mosaro_free(void* pointer) { std::free(pointer); }

// Doesn't go through withEngine(), whose fixed failure value would be a wrong answer on one of the
// threads: without an engine, or after an exception, the process-level check decides instead.
bool mosaro_is_main_thread() {
  try {
    if (auto engine = MosaroEngine::shared()) return engine->platform().mainLoop().isMainThread();
  } catch (...) {
  }
  return mosaro::platform::onProcessMainThread();
}

void mosaro_log(const char* line) {
  try {
    mosaro::host::debugLog(ci::readText(line));
  } catch (...) {
  }
}

void mosaro_set_exit_flush(void (*flush)(int32_t milliseconds)) { mosaro::host::ExitFlush::set(flush); }

char* mosaro_windows() {
  return ci::withEngine("mosaro_windows", static_cast<char*>(nullptr),
                        [](MosaroEngine& engine) { return mosaro::host::copyText(engine.windowsText()); });
}

// A null pointer means no engine or a failure; when no focused window is found, the answer is a
// JSON null in text.
char* mosaro_focused_window() {
  return ci::withEngine("mosaro_focused_window", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    const auto window = engine.windows.focusedWindow(engine.lastFrontPid.load());
    return mosaro::host::jsonString(window ? window->toJson() : JsonValue(nullptr));
  });
}

bool mosaro_raise(int32_t pid, uint32_t wid) {
  return ci::withEngine("mosaro_raise", false, [&](MosaroEngine& engine) { return engine.windows.raise(pid, wid); });
}

void mosaro_focus_window(int32_t pid, uint32_t wid) {
  ci::withEngine("mosaro_focus_window", [&](MosaroEngine& engine) {
    // Capturing by reference is sound because onMain() returns only after the work has run.
    ci::onMain(engine, [&] {
      auto& ax = engine.platform().accessibility();
      // A window that isn't found skips only this step; the application is still brought forward
      // below.
      if (const auto window = engine.windows.window(pid, wid)) {
        ax.setAttributeValue(*window, "AXMain", mosaro::platform::AXValue{true});
      }
      engine.windows.raise(pid, wid);
      const auto app = mosaro::host::applicationElement(ax, pid);
      ax.setAttributeValue(app, "AXFrontmost", mosaro::platform::AXValue{true});
      auto& workspace = engine.platform().workspace();
      const auto front = workspace.frontmostApplication();
      // Asks the workspace only if setting AXFrontmost hasn't already put this application in
      // front, and only while the pid still belongs to a running application.
      if (!front || front->processIdentifier != pid) {
        if (workspace.runningApplication(pid)) workspace.activate(pid);
      }
      // Raised again once the application has been told to come forward, so that the requested
      // window is the last one raised.
      engine.windows.raise(pid, wid);
    });
  });
}

void mosaro_activate_app(int32_t pid) {
  ci::withEngine("mosaro_activate_app", [&](MosaroEngine& engine) {
    ci::onMain(engine, [&] {
      auto& workspace = engine.platform().workspace();
      if (pid > 0 && workspace.runningApplication(pid)) workspace.activate(pid);
    });
  });
}

void mosaro_activate_last_app() {
  ci::withEngine("mosaro_activate_last_app", [&](MosaroEngine& engine) {
    ci::onMain(engine, [&] {
      // Read inside the main-thread work, so it is the value at the time of activation, not at the
      // time of the call.
      const int32_t pid = engine.lastFrontPid.load();
      auto& workspace = engine.platform().workspace();
      if (pid > 0 && workspace.runningApplication(pid)) workspace.activate(pid);
    });
  });
}

void mosaro_post_key(int32_t keyCode, uint64_t flags) {
  if (!validKeyCode(keyCode)) return;
  ci::withEngine("mosaro_post_key", [&](MosaroEngine& engine) { postKey(engine, keyCode, flags, std::nullopt); });
}

void mosaro_post_key_to_pid(int32_t pid, int32_t keyCode, uint64_t flags) {
  // Unlike mosaro_post_key(), this needs a real target: a pid of 0 or below is dropped before the
  // engine is looked up.
  if (!validKeyCode(keyCode) || pid <= 0) return;
  ci::withEngine("mosaro_post_key_to_pid", [&](MosaroEngine& engine) { postKey(engine, keyCode, flags, pid); });
}

char* mosaro_app_info() {
  return ci::withEngine("mosaro_app_info", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    auto& facts = engine.platform().system();
    JsonValue info = JsonValue::object();
    // A missing bundle value becomes an empty text, so the key is present either way.
    info["version"] = mosaro::host::platformText(facts.bundleValue(mosaro::platform::BundleKey::shortVersion).value_or(""));
    info["build"] = mosaro::host::platformText(facts.bundleValue(mosaro::platform::BundleKey::version).value_or(""));
    // False also when the engine has no updates object.
    info["updates"] = engine.updates && engine.updates->isOn();
    return mosaro::host::jsonString(info);
  });
}

}  // extern "C"
