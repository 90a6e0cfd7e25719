#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "json/Enum.h"
#include "model/Hotkey.h"

namespace mosaro {

// The hot keys come in groups that the user turns off or moves together. The order is the order of
// construction, registration and conflict search; the value names are the keys of the stored overrides.
enum class HotkeyGroup {
  layouts,
  smartPreset,
  leftRight,
  topBottom,
  maximize,
  thirds,
  twoThirds,
  center,
  nextDisplay,
  restore,
  builtinDisplay,
};

inline constexpr std::array<HotkeyGroup, 11> kHotkeyGroups = {
    HotkeyGroup::layouts,  HotkeyGroup::smartPreset, HotkeyGroup::leftRight, HotkeyGroup::topBottom,
    HotkeyGroup::maximize, HotkeyGroup::thirds,      HotkeyGroup::twoThirds, HotkeyGroup::center,
    HotkeyGroup::nextDisplay, HotkeyGroup::restore,  HotkeyGroup::builtinDisplay,
};

const json::EnumTable<HotkeyGroup>& hotkeyGroupNames();
std::string_view name(HotkeyGroup group);

// Registration ids with the host.
inline constexpr int kFirstLayoutHotkeyId = 100;  // presets 1 to 9 are 100 to 108
inline constexpr int kSmartPresetHotkeyId = 91;
inline constexpr int kBuiltinDisplayHotkeyId = 90;
// Quick actions are 1 to 13, in the order of the quick actions.
inline constexpr int kQuickActionCount = 13;

// One hot key in force under its registration id.
struct HotkeyBinding {
  int id = 0;
  Hotkey hotkey;

  bool operator==(const HotkeyBinding&) const = default;
};

// The built-in hot keys of a group, in id order as registered.
const std::vector<HotkeyBinding>& defaults(HotkeyGroup group);

// A group of one hot key takes the whole override; the others keep their keys and take only its
// modifiers.
bool isOneKeyGroup(HotkeyGroup group);

// The default hot key of quick action `id` (1 to 13); nothing for any other id.
std::optional<Hotkey> quickActionDefault(int id);

}  // namespace mosaro
