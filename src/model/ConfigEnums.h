#pragma once

#include <string_view>

#include "json/Enum.h"
#include "strings/Language.h"

namespace mosaro {

// Whether the built-in screen goes off while chosen monitors are attached. The index crosses the C
// interface.
enum class DisplayPolicy { none, builtinOff };

// Where the stack bar of a newly stacked zone goes; `lastUsed` follows the placement last chosen by hand.
enum class TabBarPlacement { lastUsed, inside, outside };

// Light or dark interface. The index crosses the C interface.
enum class Appearance { system, light, dark };

// Gesture hints the user can carry out, in the order they are stored.
enum class GestureHint { drag, divider, stack };

// The value names as stored in config.json.
const json::EnumTable<DisplayPolicy>& displayPolicyNames();
const json::EnumTable<TabBarPlacement>& tabBarPlacementNames();
const json::EnumTable<Appearance>& appearanceNames();
const json::EnumTable<AppLanguage>& appLanguageNames();
const json::EnumTable<GestureHint>& gestureHintNames();

std::string_view name(DisplayPolicy value);
std::string_view name(TabBarPlacement value);
std::string_view name(Appearance value);
std::string_view name(AppLanguage value);
std::string_view name(GestureHint value);

}  // namespace mosaro
