// The C functions of the system's own tiling switch and of menu inspection.
#include <nlohmann/json.hpp>

#include "Engine/CInterfaceSupport.h"
#include "Engine/MenuReading.h"
#include "Engine/MosaroInterface.h"
#include "Engine/SystemOptions.h"

using mosaro::host::Inspector;
using mosaro::host::MosaroEngine;
using mosaro::host::SystemOptions;
namespace ci = mosaro::host::cinterface;

extern "C" {

bool mosaro_system_tiling() {
  return ci::withEngine("mosaro_system_tiling", true, [](MosaroEngine& engine) {
    return SystemOptions::systemTiling(engine.platform().preferences());
  });
}

void mosaro_set_system_tiling(bool on) {
  ci::withEngine("mosaro_set_system_tiling",
                 [&](MosaroEngine& engine) { SystemOptions::setSystemTiling(engine.platform().preferences(), on); });
}

char* mosaro_inspect(int32_t pid) {
  return ci::withEngine("mosaro_inspect", static_cast<char*>(nullptr), [&](MosaroEngine& engine) {
    // A pid below 1 stands for the application last in front, so 0 and -1 both read lastFrontPid.
    // The engine sets that back to 0 when the application ends, so the target can still be 0 here.
    const int32_t target = pid < 1 ? engine.lastFrontPid.load() : pid;
    return mosaro::host::jsonString(Inspector::inspect(engine.platform(), target));
  });
}

bool mosaro_press_menu_item(int32_t pid, const char* identifier) {
  return ci::withEngine("mosaro_press_menu_item", false, [&](MosaroEngine& engine) {
    auto& ax = engine.platform().accessibility();
    // The pid is used as given: unlike mosaro_inspect, this does not turn 0 into the front
    // application.
    const auto item = Inspector::menuItem(ax, pid, ci::readText(identifier));
    // The item test comes first, so an identifier that matches nothing answers false without a
    // press; otherwise only a reported success counts as true.
    return item && ax.performAction(*item, "AXPress") == mosaro::platform::AXError::success;
  });
}

}  // extern "C"
