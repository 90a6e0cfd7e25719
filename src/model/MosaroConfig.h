#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/DateTime.h"
#include "json/Json.h"
#include "model/ConfigEnums.h"
#include "model/DesktopBinding.h"
#include "model/HotkeyMap.h"
#include "model/KnownDisplay.h"
#include "model/Layout.h"
#include "model/OrderedMap.h"
#include "model/OrderedSet.h"
#include "model/SizeLimits.h"
#include "model/SizeStep.h"
#include "model/TrashedSet.h"

namespace mosaro {

namespace json {
class Reader;
}

// The whole persistent configuration: presets, desktop bindings, learned window sizes, displays met,
// trash, hot key overrides and every setting. The controller holds one, changes it in place and saves it
// whole. Move-only, like the presets it holds.
class MosaroConfig {
 public:
  explicit MosaroConfig(std::vector<Layout> layouts = {});
  MosaroConfig(MosaroConfig&&) = default;
  MosaroConfig& operator=(MosaroConfig&&) = default;

  // No presets and every default.
  static MosaroConfig defaults() { return MosaroConfig(); }

  std::vector<Layout> layouts;
  double gap = 8.0;  // points, for new presets, quick actions and automatic presets
  DisplayPolicy displayPolicy = DisplayPolicy::none;
  bool animate = false;
  OrderedMap<MinSize> minSizes;               // bundle id -> learned minimum window size
  OrderedMap<MaxSize> maxSizes;               // bundle id -> measured maximum window size
  OrderedMap<std::string> desktopNames;       // desktop key -> name given by the user
  OrderedMap<KnownDisplay> knownDisplays;     // screen uuid -> display met so far
  OrderedMap<DesktopBinding> desktopSets;     // binding key -> preset shown there
  std::vector<TrashedSet> trash;
  OrderedMap<WindowSteps> steps;              // bundle id -> size steps
  bool autoMode = true;
  bool dividers = true;
  bool liveDrag = false;
  bool restoreWorkspace = true;
  bool autoMeasure = true;
  TabBarPlacement tabBar = TabBarPlacement::lastUsed;
  bool lastTabBarInside = false;
  std::optional<bool> usageTracking;          // nothing: the user was not asked yet
  OrderedSet<std::string> usageExcluded;
  Appearance appearance = Appearance::system;
  AppLanguage language = AppLanguage::system;
  HotkeyOverrides hotkeys;
  bool gestureHints = true;
  std::set<GestureHint> hintsDone;

  // The form of config.json: members in their fixed order, conditional members only when they differ
  // from their default. Throws json::EncodeError for a number that is not finite.
  json::Json toJson() const;
  // Reads config.json's object. Absent and null members take their defaults; a member of the wrong type,
  // a top level that is not an object or an unknown display policy throws json::DecodeError naming the
  // path. Trash entries without a readable time get `now`.
  static MosaroConfig fromJson(const json::Reader& object, json::Timestamp now);
  // The same, with the current time for trash entries.
  static MosaroConfig fromJson(const json::Reader& object);
};

}  // namespace mosaro
