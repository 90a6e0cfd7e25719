#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "json/Enum.h"
#include "model/Hotkey.h"
#include "model/QuickAction.h"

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

// The registration id of a quick action: its position in the enumeration plus 1.
int hotkeyId(QuickAction action);
// The quick action of a registration id 1 to 13; nothing for any other id.
std::optional<QuickAction> quickActionOfHotkey(int id);
// The built-in hot key of a quick action, from the defaults of its group.
Hotkey defaultHotkey(QuickAction action);

}  // namespace mosaro
