/*
 * Ties five enumerations to the strings that stand for them in the stored configuration. Each has
 * one table, built on the first call of its function and shared by every later call. The name()
 * overloads pick the table by argument type and look the value up there, so the tables are the one
 * place where a string is spelled. A new enumerator needs its pair here, and changing a string
 * changes the stored form.
 */
#include "model/ConfigEnums.h"

namespace mosaro {

const json::EnumTable<DisplayPolicy>& displayPolicyNames() {
  // The table is allocated once and never deleted, so code that runs during static destruction can
  // still use it. Initialisation of a local static is thread-safe.
  static const auto& table = *new json::EnumTable<DisplayPolicy>(
      "DisplayPolicy", {{DisplayPolicy::none, "none"}, {DisplayPolicy::builtinOff, "builtinOff"}});
  return table;
}

const json::EnumTable<TabBarPlacement>& tabBarPlacementNames() {
  static const auto& table = *new json::EnumTable<TabBarPlacement>(
      "TabBarPlacement", {{TabBarPlacement::lastUsed, "lastUsed"},
                          {TabBarPlacement::inside, "inside"},
                          {TabBarPlacement::outside, "outside"}});
  return table;
}

const json::EnumTable<Appearance>& appearanceNames() {
  static const auto& table = *new json::EnumTable<Appearance>(
      "Appearance", {{Appearance::system, "system"}, {Appearance::light, "light"}, {Appearance::dark, "dark"}});
  return table;
}

// This enumeration is declared outside ConfigEnums.h, so a change to its values has to be carried
// over here.
const json::EnumTable<AppLanguage>& appLanguageNames() {
  static const auto& table = *new json::EnumTable<AppLanguage>(
      "AppLanguage",
      {{AppLanguage::system, "system"}, {AppLanguage::russian, "russian"}, {AppLanguage::english, "english"}});
  return table;
}

const json::EnumTable<GestureHint>& gestureHintNames() {
  static const auto& table = *new json::EnumTable<GestureHint>(
      "GestureHint", {{GestureHint::drag, "drag"}, {GestureHint::divider, "divider"}, {GestureHint::stack, "stack"}});
  return table;
}

std::string_view name(DisplayPolicy value) { return displayPolicyNames().name(value); }
std::string_view name(TabBarPlacement value) { return tabBarPlacementNames().name(value); }
std::string_view name(Appearance value) { return appearanceNames().name(value); }
std::string_view name(AppLanguage value) { return appLanguageNames().name(value); }
std::string_view name(GestureHint value) { return gestureHintNames().name(value); }

}  // namespace mosaro
