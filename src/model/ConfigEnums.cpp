#include "model/ConfigEnums.h"

namespace mosaro {

const json::EnumTable<DisplayPolicy>& displayPolicyNames() {
  static const json::EnumTable<DisplayPolicy> table(
      "DisplayPolicy", {{DisplayPolicy::none, "none"}, {DisplayPolicy::builtinOff, "builtinOff"}});
  return table;
}

const json::EnumTable<TabBarPlacement>& tabBarPlacementNames() {
  static const json::EnumTable<TabBarPlacement> table("TabBarPlacement", {{TabBarPlacement::lastUsed, "lastUsed"},
                                                                          {TabBarPlacement::inside, "inside"},
                                                                          {TabBarPlacement::outside, "outside"}});
  return table;
}

const json::EnumTable<Appearance>& appearanceNames() {
  static const json::EnumTable<Appearance> table(
      "Appearance", {{Appearance::system, "system"}, {Appearance::light, "light"}, {Appearance::dark, "dark"}});
  return table;
}

const json::EnumTable<AppLanguage>& appLanguageNames() {
  static const json::EnumTable<AppLanguage> table(
      "AppLanguage",
      {{AppLanguage::system, "system"}, {AppLanguage::russian, "russian"}, {AppLanguage::english, "english"}});
  return table;
}

const json::EnumTable<GestureHint>& gestureHintNames() {
  static const json::EnumTable<GestureHint> table(
      "GestureHint", {{GestureHint::drag, "drag"}, {GestureHint::divider, "divider"}, {GestureHint::stack, "stack"}});
  return table;
}

std::string_view name(DisplayPolicy value) { return displayPolicyNames().name(value); }
std::string_view name(TabBarPlacement value) { return tabBarPlacementNames().name(value); }
std::string_view name(Appearance value) { return appearanceNames().name(value); }
std::string_view name(AppLanguage value) { return appLanguageNames().name(value); }
std::string_view name(GestureHint value) { return gestureHintNames().name(value); }

}  // namespace mosaro
