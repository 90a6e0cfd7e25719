/*
 * Converts the whole configuration to and from JSON. Writing goes through settingsJson(), which
 * produces everything except the presets, and toJson() then adds those. Several settings are left
 * out of the output in one state, and reading an absent key keeps the value a new MosaroConfig
 * starts with, so the omitted state and that starting value must agree. When reading, keys naming
 * applications, desktops and displays pass through a text repair before they are stored.
 */
#include "model/MosaroConfig.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "json/Reader.h"
#include "model/ConfigSnapshot.h"
#include "model/Decoding.h"

namespace mosaro {
namespace {

// Lenient names: anything that is not exactly a value name, of any JSON type, gives the default.
template <class E>
E lenientName(const json::EnumTable<E>& table, const json::Reader& object, std::string_view key, E fallback) {
  // The type test has to come first, because get_ref() throws when the value does not hold a
  // string.
  const json::Reader value = object.member(key);
  if (!value.value().is_string()) return fallback;
  return table.find(value.value().template get_ref<const std::string&>()).value_or(fallback);
}

template <class E>
void readLenient(const json::EnumTable<E>& table, const json::Reader& object, std::string_view key, E& field) {
  // The field serves as its own fallback, so a value that matches no name leaves it unchanged.
  field = lenientName(table, object, key, field);
}

// Keeps three cases apart: a group missing from the file is not touched, null stores an entry
// without a hotkey, and any other value is parsed as a hotkey. Group names that the table does not
// know are skipped.
void readHotkeys(const json::Reader& object, HotkeyOverrides& hotkeys) {
  for (const auto& [groupName, value] : object.entries("hotkeys")) {
    const auto group = hotkeyGroupNames().find(groupName);
    if (!group) continue;
    if (value.isNull()) {
      hotkeys.set(*group, std::nullopt);
    } else {
      hotkeys.set(*group, Hotkey::fromJson(value));
    }
  }
}

void readDesktopSets(const json::Reader& object, OrderedMap<DesktopBinding>& bindings) {
  // Keys written in the current form always win; an old key without a display part fills its new key
  // only when the file has no binding of its own there.
  for (const auto& [rawKey, value] : object.entries("desktopSets")) {
    const std::string key = decoding::repaired(rawKey);
    const DesktopBinding binding = DesktopBinding::fromJson(value);
    // An `@` anywhere in the repaired key marks the current form. Such a key is set without a
    // check, so it replaces a binding that an old key put there earlier in the loop.
    if (key.find('@') != std::string::npos) {
      bindings.set(key, binding);
    } else {
      const std::string newKey = DesktopBinding::keyOf(key, binding.display);
      // The check covers both orders: an old key read after the current one finds the place taken.
      // When two old keys lead to the same new key, the first one read stays.
      if (!bindings.contains(newKey)) bindings.set(newKey, binding);
    }
  }
}

// Accepts any map whose values have toJson(), which is why the window steps are written with it as
// well. Starting from an explicit object makes an empty map come out as {} instead of null.
json::Json sizesJson(const auto& sizes) {
  json::Json object = json::Json::object();
  for (const auto& [bundle, size] : sizes) json::addNewMember(object, bundle, size.toJson());
  return object;
}

}  // namespace

// Inside the parentheses `layouts` means the parameter, which hides the member of the same name.
MosaroConfig::MosaroConfig(std::vector<Layout> layouts) : layouts(std::move(layouts)) {}

json::Json MosaroConfig::toJson() const {
  json::Json out = settingsJson(*this);
  // settingsJson() has already put an empty array here, so a configuration without presets still
  // gives []. The reference stays valid in the loop because `out` gains no further keys.
  json::Json& presets = out["layouts"];
  for (const Layout& layout : layouts) presets.push_back(layout.toJson());
  return out;
}

json::Json settingsJson(const MosaroConfig& config) {
  json::Json out = json::Json::object();
  out["version"] = 1;
  out["gap"] = json::jd(config.gap);
  out["autoMode"] = config.autoMode;
  out["displayPolicy"] = name(config.displayPolicy);
  out["animate"] = config.animate;
  out["dividers"] = config.dividers;
  out["liveDrag"] = config.liveDrag;
  out["restoreWorkspace"] = config.restoreWorkspace;
  if (!config.autoMeasure) out["autoMeasure"] = false;
  if (config.tabBar != TabBarPlacement::lastUsed) out["tabBar"] = name(config.tabBar);
  if (config.lastTabBarInside) out["lastTabBarInside"] = true;
  // Written only when it holds a value, so an unset choice stays distinct from a stored false.
  if (config.usageTracking) out["usageTracking"] = *config.usageTracking;
  if (config.appearance != Appearance::system) out["appearance"] = name(config.appearance);
  if (config.language != AppLanguage::system) out["language"] = name(config.language);
  if (!config.gestureHints) out["gestureHints"] = false;
  if (!config.hintsDone.empty()) {
    // std::set keeps the enumeration's order, whatever the order of insertion.
    json::Json hints = json::Json::array();
    for (GestureHint hint : config.hintsDone) hints.push_back(name(hint));
    out["hintsDone"] = std::move(hints);
  }
  if (!config.hotkeys.empty()) {
    json::Json groups = json::Json::object();
    for (const auto& [group, hotkey] : config.hotkeys) {
      // An entry without a hotkey becomes null, which readHotkeys() turns back into the same
      // entry. Leaving it out would make it look like a group that was never changed.
      groups[std::string(name(group))] = hotkey ? hotkey->toJson() : json::Json(nullptr);
    }
    out["hotkeys"] = std::move(groups);
  }
  if (!config.usageExcluded.empty()) {
    // Sorting a copy makes the output depend only on what the set contains, not on the order in
    // which it is iterated.
    std::vector<std::string> sorted(config.usageExcluded.begin(), config.usageExcluded.end());
    std::sort(sorted.begin(), sorted.end());
    out["usageExcluded"] = sorted;
  }
  out["minSizes"] = sizesJson(config.minSizes);
  if (!config.maxSizes.empty()) out["maxSizes"] = sizesJson(config.maxSizes);
  json::Json names = json::Json::object();
  for (const auto& [desktop, desktopName] : config.desktopNames) json::addNewMember(names, desktop, desktopName);
  out["desktopNames"] = std::move(names);
  json::Json sets = json::Json::object();
  for (const auto& [key, binding] : config.desktopSets) json::addNewMember(sets, key, binding.toJson());
  out["desktopSets"] = std::move(sets);
  json::Json displays = json::Json::object();
  for (const auto& [uuid, display] : config.knownDisplays) json::addNewMember(displays, uuid, display.toJson());
  out["knownDisplays"] = std::move(displays);
  // Stays empty for callers that want the settings alone; toJson() appends the presets to it.
  out["layouts"] = json::Json::array();
  if (!config.trash.empty()) {
    json::Json trashed = json::Json::array();
    for (const TrashedSet& entry : config.trash) trashed.push_back(entry.toJson());
    out["trash"] = std::move(trashed);
  }
  if (!config.steps.empty()) out["steps"] = sizesJson(config.steps);
  return out;
}

MosaroConfig MosaroConfig::fromJson(const json::Reader& object) {
  // The clock is read once, so all trash entries of one file are parsed against the same moment.
  // Callers that need a fixed time use the other overload.
  return fromJson(object, json::toTimestamp(std::chrono::system_clock::now()));
}

MosaroConfig MosaroConfig::fromJson(const json::Reader& object, json::Timestamp now) {
  object.requireObject();
  MosaroConfig config;
  for (const json::Reader& preset : object.array("layouts")) {
    // Each preset must be an object before Layout::fromJson() sees it, while the trash entries
    // further down go straight to their own parser.
    preset.requireObject();
    config.layouts.push_back(Layout::fromJson(preset));
  }
  config.gap = object.number("gap", config.gap);
  config.autoMode = object.boolean("autoMode", config.autoMode);
  config.animate = object.boolean("animate", config.animate);
  config.dividers = object.boolean("dividers", config.dividers);
  config.liveDrag = object.boolean("liveDrag", config.liveDrag);
  config.restoreWorkspace = object.boolean("restoreWorkspace", config.restoreWorkspace);
  config.autoMeasure = object.boolean("autoMeasure", config.autoMeasure);
  config.lastTabBarInside = object.boolean("lastTabBarInside", config.lastTabBarInside);
  config.gestureHints = object.boolean("gestureHints", config.gestureHints);
  config.usageTracking = object.optionalBoolean("usageTracking");

  // The display policy is read through the table's strict(), unlike the three names after it: a
  // number under "appearance", for example, simply leaves that field at its starting value.
  config.displayPolicy = displayPolicyNames().strict(object, "displayPolicy", config.displayPolicy);
  readLenient(tabBarPlacementNames(), object, "tabBar", config.tabBar);
  readLenient(appearanceNames(), object, "appearance", config.appearance);
  readLenient(appLanguageNames(), object, "language", config.language);

  readHotkeys(object, config.hotkeys);
  // hintsDone is a set, so a hint listed twice in the file is kept once.
  for (GestureHint hint : gestureHintNames().skipUnknown(object, "hintsDone")) config.hintsDone.insert(hint);
  const std::vector<json::Reader> excluded = object.array("usageExcluded");
  // The array's length is an upper bound, since repeated entries collapse into one.
  config.usageExcluded.reserve(excluded.size());
  for (const json::Reader& bundle : excluded) config.usageExcluded.insert(decoding::asText(bundle));

  for (const auto& [bundle, size] : object.entries("minSizes")) {
    // The repair comes before the lookup, so raw keys that become the same text share one entry.
    config.minSizes.set(decoding::repaired(bundle), MinSize::fromJson(size));
  }
  for (const auto& [bundle, size] : object.entries("maxSizes")) {
    config.maxSizes.set(decoding::repaired(bundle), MaxSize::fromJson(size));
  }
  for (const auto& [desktop, desktopName] : object.entries("desktopNames")) {
    config.desktopNames.set(decoding::repaired(desktop), decoding::asText(desktopName));
  }
  readDesktopSets(object, config.desktopSets);
  for (const auto& [uuid, display] : object.entries("knownDisplays")) {
    config.knownDisplays.set(decoding::repaired(uuid), KnownDisplay::fromJson(display));
  }
  // `now` is handed to each entry and is used for nothing else here.
  for (const json::Reader& entry : object.array("trash")) config.trash.push_back(TrashedSet::fromJson(entry, now));
  for (const auto& [bundle, windowSteps] : object.entries("steps")) {
    config.steps.set(decoding::repaired(bundle), WindowSteps::fromJson(windowSteps));
  }
  return config;
}

}  // namespace mosaro
