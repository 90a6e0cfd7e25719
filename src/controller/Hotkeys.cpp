// Global hot keys: registering those in force, changing one group, and what a press does.
#include <algorithm>

#include "controller/MosaroController.h"

namespace mosaro {

// With 3 presets, offsets 0 to 2 from kFirstLayoutHotkeyId are in force and 3 is not. The first
// test also keeps the subtraction from going negative before the cast.
bool MosaroController::_inForce(const HotkeyBinding& binding) const {
  // Preset keys exist only for the positions the list has.
  return binding.id < kFirstLayoutHotkeyId ||
         static_cast<std::size_t>(binding.id - kFirstLayoutHotkeyId) < config.layouts.size();
}

// Starts over each time, so it can follow any change of `hotkeys` or of the preset count, and it
// also ends a pauseHotkeys().
void MosaroController::_registerHotkeys() {
  engine.unregisterHotkeys();
  hotkeyConflicts.clear();
  for (const HotkeyBinding& binding : hotkeys.all()) {
    if (!_inForce(binding)) continue;
    if (!engine.registerHotkey(binding.id, binding.hotkey.key, binding.hotkey.mods)) {
      hotkeyConflicts.push_back(binding.hotkey.text());
    }
  }
}

void MosaroController::_onHotkeyHeld(std::int64_t id, bool held) {
  for (const HotkeyBinding& binding : hotkeys.all()) {
    if (binding.id != id || !_inForce(binding)) continue;
    const std::string label = binding.hotkey.text();
    const auto listed = std::find(hotkeyConflicts.begin(), hotkeyConflicts.end(), label);
    // Returns when the report tells nothing new: held and not listed, or lost and already listed.
    // Past this line `listed` is valid for the erase, and the push cannot add a duplicate.
    if (held == (listed == hotkeyConflicts.end())) return;
    if (held) {
      hotkeyConflicts.erase(listed);
    } else {
      hotkeyConflicts.push_back(label);
    }
    _syncTrayMenu();
    notify();
    return;
  }
}

// Only the host's registrations go; `hotkeys` and the conflict list stay until the next
// _registerHotkeys().
void MosaroController::pauseHotkeys() { engine.unregisterHotkeys(); }

void MosaroController::setHotkey(HotkeyGroup group, const std::optional<Hotkey>& hotkey,
                                 const std::optional<HotkeyGroup>& clearing) {
  auto held = batch();
  // Stored as none rather than erased, because a group without an entry has its default keys. Done
  // first, so that `group` wins if both name the same one.
  if (clearing) config.hotkeys.set(*clearing, std::nullopt);
  const std::vector<HotkeyBinding>& builtIn = defaults(group);
  // A group of several keys stores only its modifiers: the keys themselves stay the defaults.
  const bool isDefault = hotkey && !builtIn.empty() &&
                         (builtIn.size() == 1 ? *hotkey == builtIn.front().hotkey
                                              : hotkey->mods == builtIn.front().hotkey.mods);
  if (isDefault) {
    config.hotkeys.erase(group);
  } else {
    config.hotkeys.set(group, hotkey);
  }
  // Rebuilt before registering, since _registerHotkeys() reads this map.
  hotkeys = HotkeyMap(config.hotkeys);
  _registerHotkeys();
  _syncTrayMenu();
  _save();
  notify();
}

void MosaroController::_onHotkey(std::int64_t id) {
  if (id == kBuiltinDisplayHotkeyId) {
    toggleBuiltinDisplay();
  } else if (id == kSmartPresetHotkeyId) {
    autoArrange();
  } else if (id >= kFirstLayoutHotkeyId) {
    // The position is looked up at the press, so after a reorder the same key applies whichever
    // preset now stands there; one past the end does nothing.
    const auto position = static_cast<std::uint64_t>(id - kFirstLayoutHotkeyId);
    if (position < config.layouts.size()) applyLayout(config.layouts[position].id);
  } else if (id >= 1 && id <= 13) {
    if (const auto action = quickActionOfHotkey(static_cast<int>(id))) runQuickAction(*action);
  }
}

}  // namespace mosaro
