/*
 * Registers hot keys with the system and routes its events to two callbacks, with refs_ holding
 * the ids it accepted. One subscription serves all ids and reads the callbacks at each event, so
 * they can be replaced without listening again.
 */
#include "Shell/Hotkeys.h"

#include "Engine/NativeLog.h"

namespace mosaro::shell {

void Hotkeys::install(std::function<void(int)> onPress) {
  onPress_ = std::move(onPress);
  if (!system_ || listening_.active()) return;
  listening_ = system_->listen([this](const platform::HotkeyEvent& event) {
    const int id = static_cast<int>(event.id);
    switch (event.kind) {
      case platform::HotkeyEvent::Kind::pressed:
        if (onPress_) onPress_(id);
        return;
      case platform::HotkeyEvent::Kind::lost:
        host::debugLog("hotkeys: hot key " + std::to_string(event.id) +
                       " is held by another program after the keyboard changed; it is off until it is free again");
        // A lost id stays in refs_, so its return is reported without a new registration.
        if (onHeld_ && refs_.contains(event.id)) onHeld_(id, false);
        return;
      case platform::HotkeyEvent::Kind::regained:
        if (onHeld_ && refs_.contains(event.id)) onHeld_(id, true);
        return;
    }
  });
}

bool Hotkeys::registerHotkey(int id, int keyCode, int modifiers) {
  if (id < 0 || keyCode < 0 || modifiers < 0) return false;
  const auto key = static_cast<std::uint32_t>(id);
  // Released before the checks below: a refused combination leaves the id without a key.
  if (refs_.erase(key) && system_) system_->unregisterHotkey(key);
  // Beyond 0xFFFF the cast below would wrap, turning 65536 into key code 0.
  if (!system_ || keyCode > 0xFFFF || (static_cast<std::uint32_t>(modifiers) & ~platform::HotkeyModifier::all)) {
    return false;
  }
  if (!system_->registerHotkey(key, static_cast<std::uint16_t>(keyCode), static_cast<std::uint32_t>(modifiers))) {
    return false;
  }
  refs_.insert(key);
  return true;
}

void Hotkeys::unregisterAll() {
  if (system_) {
    for (std::uint32_t id : refs_) system_->unregisterHotkey(id);
  }
  refs_.clear();
}

}  // namespace mosaro::shell
