/*
 * Holds the built-in hot keys of each group and translates between registration ids and quick
 * actions. The group table is the single source: the one-key test and the default hot key of an
 * action are both derived from it. The tables are built on first use and then only read, so
 * references to them stay valid while the program runs.
 */
#include "model/HotkeyGroup.h"

#include <algorithm>

namespace mosaro {
namespace {

// The masks are separate bits: 0x1000 | 0x800 is 0x1800, and with command added it is 0x1900.
constexpr int kCtrlOpt = Hotkey::kControl | Hotkey::kOption;
constexpr int kCtrlOptCmd = kCtrlOpt | Hotkey::kCommand;

// Key codes used by the defaults.
constexpr int kA = 0, kC = 8, kD = 2, kE = 14, kF = 3, kG = 5, kT = 17;
// These codes must agree with the tables in Keys.cpp, which supply the caps shown for them.
constexpr int kReturn = 36, kDelete = 51, kLeft = 123, kRight = 124, kDown = 125, kUp = 126;

// Gives digit i + 1 the id 100 + i, so key 5 (position 4, code 23) is registered as 104. The order
// of the codes therefore decides which preset a key calls.
std::vector<HotkeyBinding> layoutDefaults() {
  constexpr int digits[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
  std::vector<HotkeyBinding> bindings;
  for (int i = 0; i < 9; ++i) bindings.push_back({kFirstLayoutHotkeyId + i, Hotkey(digits[i], kCtrlOpt)});
  return bindings;
}

}  // namespace

const json::EnumTable<HotkeyGroup>& hotkeyGroupNames() {
  // Allocated once and never destroyed, so the table can still be used while other static objects
  // are torn down at exit.
  static const auto& table = *new json::EnumTable<HotkeyGroup>("HotkeyGroup", {
                                                                     {HotkeyGroup::layouts, "layouts"},
                                                                     {HotkeyGroup::smartPreset, "smartPreset"},
                                                                     {HotkeyGroup::leftRight, "leftRight"},
                                                                     {HotkeyGroup::topBottom, "topBottom"},
                                                                     {HotkeyGroup::maximize, "maximize"},
                                                                     {HotkeyGroup::thirds, "thirds"},
                                                                     {HotkeyGroup::twoThirds, "twoThirds"},
                                                                     {HotkeyGroup::center, "center"},
                                                                     {HotkeyGroup::nextDisplay, "nextDisplay"},
                                                                     {HotkeyGroup::restore, "restore"},
                                                                     {HotkeyGroup::builtinDisplay, "builtinDisplay"},
                                                                 });
  return table;
}

std::string_view name(HotkeyGroup group) { return hotkeyGroupNames().name(group); }

const std::vector<HotkeyBinding>& defaults(HotkeyGroup group) {
  // Indexed by the enum value, so the rows must stand in the order of HotkeyGroup. A new group
  // needs its row at the same position; swapped rows would still compile and hand out the wrong
  // keys. The numbers 1 to 13 are quick action ids and must match hotkeyId.
  static const std::array<std::vector<HotkeyBinding>, kHotkeyGroups.size()> table = {{
      layoutDefaults(),
      {{kSmartPresetHotkeyId, Hotkey(kA, kCtrlOptCmd)}},
      {{2, Hotkey(kLeft, kCtrlOpt)}, {3, Hotkey(kRight, kCtrlOpt)}},
      {{4, Hotkey(kUp, kCtrlOpt)}, {5, Hotkey(kDown, kCtrlOpt)}},
      {{1, Hotkey(kReturn, kCtrlOpt)}},
      {{6, Hotkey(kD, kCtrlOpt)}, {7, Hotkey(kF, kCtrlOpt)}, {8, Hotkey(kG, kCtrlOpt)}},
      {{9, Hotkey(kE, kCtrlOpt)}, {10, Hotkey(kT, kCtrlOpt)}},
      {{11, Hotkey(kC, kCtrlOpt)}},
      {{13, Hotkey(kRight, kCtrlOptCmd)}},
      {{12, Hotkey(kDelete, kCtrlOpt)}},
      {{kBuiltinDisplayHotkeyId, Hotkey(kD, kCtrlOptCmd)}},
  }};
  return table[static_cast<std::size_t>(group)];
}

// Looks at the defaults, not at the bindings in force, so a group that is switched off keeps its
// kind.
bool isOneKeyGroup(HotkeyGroup group) { return defaults(group).size() == 1; }

int hotkeyId(QuickAction action) { return static_cast<int>(action) + 1; }

std::optional<QuickAction> quickActionOfHotkey(int id) {
  const auto& actions = allQuickActions();
  // Ids start at 1, so 0 is rejected here before the subtraction below. The preset ids from 100
  // and the ids 90 and 91 lie above the range.
  if (id < 1 || id > static_cast<int>(actions.size())) return std::nullopt;
  return actions[static_cast<std::size_t>(id - 1)];
}

Hotkey defaultHotkey(QuickAction action) {
  // Built once from the group defaults, so that the two can never disagree.
  static const std::array<Hotkey, 13> table = [] {
    std::array<Hotkey, 13> built{};
    for (HotkeyGroup group : kHotkeyGroups) {
      for (const HotkeyBinding& binding : defaults(group)) {
        // Bindings of presets, the smart preset and the built-in display have no quick action and
        // are passed over. An action without a binding in the group table would keep the empty
        // Hotkey.
        if (const auto found = quickActionOfHotkey(binding.id)) built[static_cast<std::size_t>(*found)] = binding.hotkey;
      }
    }
    return built;
  }();
  return table[static_cast<std::size_t>(action)];
}

}  // namespace mosaro
