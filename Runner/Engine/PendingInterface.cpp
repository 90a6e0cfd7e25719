// C functions the library binds whose subsystems are not built yet: each answers as a system without
// the feature would, so that the library runs. A subsystem that lands its own function deletes it here.
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MosaroInterface.h"
#include "Engine/SystemInfo.h"

using mosaro::host::JsonValue;
using mosaro::host::MosaroEngine;
namespace ci = mosaro::host::cinterface;

extern "C" {

MOSARO_EXPORT char* mosaro_display_status(void) {
  return ci::withEngine("mosaro_display_status", static_cast<char*>(nullptr), [](MosaroEngine& engine) {
    const auto screens = ci::onMain(engine, [&] { return mosaro::host::SystemInfo(engine).screens(); });
    bool builtin = false;
    bool external = false;
    for (const auto& screen : screens) (screen.builtin ? builtin : external) = true;
    JsonValue status = JsonValue::object();
    status["anchors"] = JsonValue::array();
    status["available"] = false;
    status["builtinDisabled"] = false;
    status["builtinOnline"] = builtin;
    status["externalOnline"] = external;
    return mosaro::host::jsonString(status);
  });
}

MOSARO_EXPORT char* mosaro_display_modes(uint32_t) {
  return ci::withEngine("mosaro_display_modes", static_cast<char*>(nullptr),
                        [](MosaroEngine&) { return mosaro::host::jsonString(JsonValue::array()); });
}

MOSARO_EXPORT bool mosaro_set_display_mode(uint32_t, int32_t) { return false; }
MOSARO_EXPORT bool mosaro_toggle_builtin(void) { return false; }
MOSARO_EXPORT void mosaro_set_display_policy(int32_t) {}
MOSARO_EXPORT void mosaro_set_laptop_off_displays(const char*) {}

MOSARO_EXPORT void mosaro_set_mode(int32_t) {
  ci::withEngine("mosaro_set_mode", [](MosaroEngine& engine) {
    ci::posted(engine, [](MosaroEngine& e) {
      if (e.overlays) e.overlays->windowsChanged();
    });
  });
}

MOSARO_EXPORT void mosaro_set_panel_height(double) {}
MOSARO_EXPORT void mosaro_set_toolbar_controls(const char*) {}
MOSARO_EXPORT void mosaro_set_appearance(int32_t) {}
MOSARO_EXPORT void mosaro_set_overlays(const char*, const char*) {}
MOSARO_EXPORT void mosaro_move_overlay(const char*, double, double, double, double, bool) {}
MOSARO_EXPORT void mosaro_set_preview(const char*) {}
MOSARO_EXPORT void mosaro_show_toast(const char*) {}
MOSARO_EXPORT void mosaro_hide_toast(const char*) {}
MOSARO_EXPORT void mosaro_show_hint(const char*) {}
MOSARO_EXPORT void mosaro_hide_hint(void) {}

}  // extern "C"
