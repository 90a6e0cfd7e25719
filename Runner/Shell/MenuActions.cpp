/*
 * Passes the main menu's Settings choice on to the shared engine as a menu event; without an
 * engine nothing happens.
 */
#include "Shell/MenuActions.h"

#include <nlohmann/json.hpp>

#include "Engine/MosaroEngine.h"
#include "Engine/NativeEvents.h"

namespace mosaro::shell {

MenuActions& MenuActions::shared() {
  static MenuActions actions;
  return actions;
}

void MenuActions::settings() {
  if (const auto engine = host::MosaroEngine::shared()) engine->emit(host::events::menu("settings"));
}

}  // namespace mosaro::shell
