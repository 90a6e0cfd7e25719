// The C functions of the built-in display and of display modes. Class M: the work runs on the main
// thread; JSON is read and written on the caller's.
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Engine/SystemInfo.h"

using mosaro::host::JsonValue;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

extern "C" {

// The manager is asked on the main thread for one complete snapshot, and the JSON is built from
// that copy afterwards. An engine without a display manager yields a default-constructed status,
// not an error.
MOSARO_EXPORT char* mosaro_display_status(void) {
  return ci::withEngine("mosaro_display_status", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    const auto status = ci::onMain(engine, [&] {
      return engine.displays ? engine.displays->status() : mosaro::host::DisplayStatus{};
    });
    JsonValue out = JsonValue::object();
    out["available"] = status.available;
    out["builtinDisabled"] = status.builtinDisabled;
    out["builtinOnline"] = status.builtinOnline;
    out["externalOnline"] = status.externalOnline;
    // Only 1 passes through; a status with another policy number is reported as 0.
    out["policy"] = status.policy == 1 ? 1 : 0;
    out["error"] = status.error ? JsonValue(mosaro::host::platformText(*status.error)) : JsonValue(nullptr);
    JsonValue anchors = JsonValue::array();
    for (const std::string& anchor : status.anchors) anchors.push_back(mosaro::host::platformText(anchor));
    out["anchors"] = std::move(anchors);
    return mosaro::host::jsonString(out);
  });
}

MOSARO_EXPORT void mosaro_set_laptop_off_displays(const char* json) {
  ci::withEngine("mosaro_set_laptop_off_displays", [&](MosaroEngine& engine) {
    // Anything but an array of texts counts as no monitor.
    std::set<std::string> monitors;
    // One item of another type discards the texts read before it: ["A", 5, "B"] gives an empty
    // set, not {A}. Duplicates collapse in the set. The result replaces the earlier choice, so an
    // empty set can light a laptop screen that was off for a chosen monitor.
    for (const JsonValue& item : ci::readJsonArray(json)) {
      if (!item.is_string()) {
        monitors.clear();
        break;
      }
      monitors.insert(item.get<std::string>());
    }
    ci::onMain(engine, [&] {
      if (engine.displays) engine.displays->setOffFor(std::move(monitors));
    });
  });
}

// True also covers a switch-off still waiting for the user's answer. False means there is no
// display manager, no external monitor is online, or the switch failed.
MOSARO_EXPORT bool mosaro_toggle_builtin(void) {
  return ci::withEngine("mosaro_toggle_builtin", false, [](MosaroEngine& engine) {
    return ci::onMain(engine, [&] { return engine.displays && engine.displays->toggleBuiltin(); });
  });
}

// The number is passed on as it is; setPolicy() takes 1 as the automatic switch-off and any other
// value as none.
MOSARO_EXPORT void mosaro_set_display_policy(int32_t policy) {
  ci::withEngine("mosaro_set_display_policy", [&](MosaroEngine& engine) {
    ci::onMain(engine, [&] {
      if (engine.displays) engine.displays->setPolicy(policy);
    });
  });
}

MOSARO_EXPORT char* mosaro_display_modes(uint32_t display) {
  return ci::withEngine("mosaro_display_modes", static_cast<char*>(nullptr), [&](MosaroEngine& engine) {
    const auto modes = ci::onMain(engine, [&] { return mosaro::host::SystemInfo(engine).displayModes(display); });
    return ci::jsonList(modes);
  });
}

MOSARO_EXPORT bool mosaro_set_display_mode(uint32_t display, int32_t modeId) {
  return ci::withEngine("mosaro_set_display_mode", false, [&](MosaroEngine& engine) {
    return ci::onMain(engine, [&] { return mosaro::host::SystemInfo(engine).setDisplayMode(display, modeId); });
  });
}

}  // extern "C"
